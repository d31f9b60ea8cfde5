/*
 * Draws the friends page from the session's current list and sends friend requests and game
 * invitations through the session. Each `render()` builds the page afresh: the add row first, then
 * the friends, whose rows are handed to `_rows` to build from a copy of the list. A command that
 * goes out is announced with `answer_awaited`, one that does not with `not_connected`, so the tab
 * itself never waits for the server. Opening a chat is left to whoever listens to
 * `chat_requested`.
 */
#include "social/friends_tab.h"

#include "chat/chat_text.h"
#include "chat/social_texts.h"
#include "platform/text.h"
#include "shell/session.h"
#include "social/social_widgets.h"
#include "ui/dark_palette.h"
#include "ui/form_widgets.h"
#include "ui/widget_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrune::social {
namespace {

// The session keeps no more of a list than the overlay shows.
static_assert(MAX_ROWS >= Session::LIST_CAP);

// Case is ignored because the player may type "ANNA" for the account "Anna". Null entries in the
// list are passed over.
bool is_friend(const Session& session, const QString& name) {
    for (const auto& f : session.current_friends())
        if (f && QString::fromStdString(f->username).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

FriendsTab::FriendsTab(FrameLoop& loop, Session& session, QWidget* parent)
    : SocialTab("friends", parent), _session(session), _rows(loop) {}

void FriendsTab::render() {
    // Ends the earlier run of rows before a new page begins, so that none of them is built from
    // the old list. It stands here because the empty-list path below returns without reaching
    // `start()`.
    _rows.stop();
    QVBoxLayout* column = begin_scrolled_page();
    QWidget* parent = column->parentWidget();
    column->addWidget(header_line(QStringLiteral("Friends"), parent));

    auto* add_row = new QWidget(parent);
    auto* add_layout = new QHBoxLayout(add_row);
    add_layout->setContentsMargins(0, 0, 0, 0);
    QLineEdit* field = line_field(QStringLiteral("player name"), "friend_name_field", add_row);
    field->setMaxLength(256);
    auto* add = named_button(add_row, QStringLiteral("Add"), "friend_add_button", BUTTON_PX);
    add_layout->addWidget(field, 1);
    add_layout->addWidget(add);
    // The field is handed over by pointer, as each page has its own; the button and Return take
    // the same path.
    connect(add, &QPushButton::clicked, this, [this, field] { _add_friend(field); });
    connect(field, &QLineEdit::returnPressed, this, [this, field] { _add_friend(field); });
    column->addWidget(add_row);
    column->addWidget(separator(parent));

    const FriendInfoList& friends = _session.current_friends();
    if (friends.empty()) {
        column->addWidget(muted_note(QStringLiteral("No friends yet — add someone by name."), parent));
        show_scrolled_page();
        return;
    }
    // The rows get a list of their own, so their indexes hold even if the session's list changes.
    // Nulls are dropped while copying: from A, null, B the rows are 0 for A and 1 for B, and the
    // row builder needs no check.
    FriendInfoList shown_friends;
    for (const auto& info : friends) {
        if (qsizetype(shown_friends.size()) == MAX_ROWS)
            break;
        if (info)
            shown_friends.push_back(info);
    }
    // Counted before the list is moved into the lambda below; afterwards its size could not be
    // relied on.
    const qsizetype shown = qsizetype(shown_friends.size());
    _rows.start(column, shown, [this, shown_friends = std::move(shown_friends)](qsizetype i, QWidget* parent) -> QWidget* {
        const auto& info = shown_friends[size_t(i)];
        // The buttons capture this copy of the name, which stays valid after the row builder has
        // returned.
        const QString name = QString::fromStdString(info->username);
        auto* row = new QWidget(parent);
        row->setObjectName(QStringLiteral("friend_row"));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        const QString mark = info->online ? QStringLiteral("● ") : QStringLiteral("○ ");
        QLabel* label = name_line(mark + isolated(shown_name(name)), 21, info->online ? STATUS_SUCCESS : STATUS_MUTED, row);
        label->setObjectName(QStringLiteral("friend_label"));
        layout->addWidget(label, 1);
        if (info->online) {
            auto* play = named_button(row, QStringLiteral("Play"), "friend_play", BUTTON_PX);
            play->setToolTip(QStringLiteral("Invite to a game"));
            // An invitation passes no condition with `answer_awaited`, unlike a friend request,
            // which has a state in the list to watch for.
            connect(play, &QPushButton::clicked, this, [this, name] {
                if (!_session.send_game_invite(name))
                    emit not_connected();
                else
                    emit answer_awaited({});
            });
            layout->addWidget(play);
        }
        auto* chat = named_button(row, QStringLiteral("Chat"), "friend_chat", BUTTON_PX);
        connect(chat, &QPushButton::clicked, this, [this, name] { emit chat_requested(name); });
        layout->addWidget(chat);
        return row;
    });
    // The larger count wins, as the session may hold fewer friends than there are. With 50 held
    // and a total of 80 the note gets 80 against the rows shown; with a total still at 0 it gets
    // 50.
    add_more_note(column, std::max(qsizetype(friends.size()), _session.friends_total()), shown);
    show_scrolled_page();
}

void FriendsTab::_add_friend(QWidget* field_widget) {
    // The cast is unchecked: the method relies on both its callers in `render()` passing a
    // QLineEdit.
    auto* field = static_cast<QLineEdit*>(field_widget);
    const QString name = trim_blanks(field->text());
    if (name.isEmpty())
        return;
    // The typed name stays when nothing went out, so the player can try again.
    if (!_session.send_friend_request(name)) {
        emit not_connected();
        return;
    }
    // The server's word that the request went ends once the player is a friend.
    Session* session = &_session;
    // The condition is checked later, so it captures the session's address and a copy of the name
    // rather than the tab or the field, either of which may be gone by then.
    emit answer_awaited([session, name] { return is_friend(*session, name); });
    field->clear();
}

} // namespace kestrune::social
