// The Alerts tab (notifications and the answers to friend requests), the Friends tab (adding by
// name, online marks, Play and Chat) and the game invitation dialog.
#include "social/social_ui.h"
#include "ui/widget_text.h"

#include "platform/text.h"
#include "chat/social_texts.h"
#include "social/social_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrune {
namespace {

// Draws the notification and friend pages into `_column` and runs the dialog that asks for an
// answer to a game invitation. Each page adds its header first, then a muted note if the list is
// empty, or else rows built by `_add_rows` through a maker that holds its own data. Accept,
// Decline, Add and Play call `_session`, and a false return leads to `_not_connected`. Names and
// bodies pass through `outside_text` for display, while the unaltered name goes back to the
// session. `_invite_dialog` tracks at most one invitation, since a new one drops the last.
QString text(const std::string& s) { return QString::fromStdString(s); }

// The session keeps no more of a list than the overlay shows.
static_assert(social::MAX_ROWS >= Session::LIST_CAP);

// "…and N more" under a list cut at its bound: `total` as the server sent it, `shown` rows.
void add_more_note(QVBoxLayout* column, qsizetype total, qsizetype shown) {
    // With a total of 120 and 50 rows shown the note says 70 more; an equal or smaller total adds
    // nothing.
    if (total > shown)
        column->addWidget(
            social::muted_note(QStringLiteral("…and %1 more.").arg(total - shown), column->parentWidget()));
}

} // namespace

// `_column` must already be installed on a widget, because a layout without one has no
// `parentWidget()` to give the rows a parent.
void SocialUI::_render_notifications() {
    QWidget* parent = _column->parentWidget();
    _column->addWidget(social::header_line(QStringLiteral("Notifications"), parent));
    const auto& list = _session.current_notifications();
    // A null list counts as zero items, so it shows the same note as an empty one.
    const qsizetype count = list ? list->items_size() : 0;
    if (count == 0) {
        _column->addWidget(social::muted_note(QStringLiteral("Nothing new."), parent));
        return;
    }
    const qsizetype rows = std::min(count, social::MAX_ROWS);
    // The list is held by the maker, so that rows still to come never outlive it.
    _add_rows(rows, [this, list](qsizetype i, QWidget* parent) -> QWidget* {
        // Rows count from 0 but `get_items` is asked from 1: row 0 takes item 1, and the last row
        // takes item `rows`.
        const auto item = list->get_items(i + 1);
        if (!item)
            return nullptr;
        auto* row = new QWidget(parent);
        row->setObjectName(QStringLiteral("notification_row"));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        QLabel* body = social::text_line(outside_text(text(item->body), social::MAX_BODY_CHARS), 20, "#e8e8e8", row);
        body->setObjectName(QStringLiteral("notification_body"));
        layout->addWidget(body, 1);
        if (item->kind == "friend_request" && !item->resolved) {
            // Copied by value, so a later press depends on neither `item` nor the list.
            const qint64 id = item->id;
            auto* accept = social::named_button(QStringLiteral("Accept"), "notification_accept", row);
            auto* decline = social::named_button(QStringLiteral("Decline"), "notification_decline", row);
            // The row changes only when the server's next list shows the request resolved.
            connect(accept, &QPushButton::clicked, this, [this, id] {
                if (!_session.respond_friend_request(id, true))
                    _not_connected();
            });
            connect(decline, &QPushButton::clicked, this, [this, id] {
                if (!_session.respond_friend_request(id, false))
                    _not_connected();
            });
            layout->addWidget(accept, 0, Qt::AlignTop);
            layout->addWidget(decline, 0, Qt::AlignTop);
        }
        return row;
    });
    // The larger count wins, so a server total below what is held can't hide a cut: 40 held, a
    // total of 0 and 30 rows still give 10 more.
    add_more_note(_column, std::max(count, _session.notifications_total()), rows);
}

void SocialUI::_render_friends() {
    QWidget* parent = _column->parentWidget();
    _column->addWidget(social::header_line(QStringLiteral("Friends"), parent));

    auto* add_row = new QWidget(parent);
    auto* add_layout = new QHBoxLayout(add_row);
    add_layout->setContentsMargins(0, 0, 0, 0);
    auto* field = new QLineEdit(add_row);
    field->setObjectName(QStringLiteral("friend_name_field"));
    field->setPlaceholderText(QStringLiteral("player name"));
    field->setMaxLength(256);
    set_font_px(field, 18);
    auto* add = social::named_button(QStringLiteral("Add"), "friend_add_button", add_row);
    add_layout->addWidget(field, 1);
    add_layout->addWidget(add);
    // The button and Return share one path. The bare `field` pointer holds because both widgets
    // are children of `add_row` and go with it.
    connect(add, &QPushButton::clicked, this, [this, field] { _add_friend(field); });
    connect(field, &QLineEdit::returnPressed, this, [this, field] { _add_friend(field); });
    _column->addWidget(add_row);
    _column->addWidget(social::separator(parent));

    const FriendInfoList& friends = _session.current_friends();
    // The add row is in place before this return, so a player with no friends can still add one.
    if (friends.empty()) {
        _column->addWidget(social::muted_note(QStringLiteral("No friends yet — add someone by name."), parent));
        return;
    }
    // A list of its own, not the session's reference, which could change before later rows are
    // made. Null entries are left out here, so the maker can use each index without a check.
    FriendInfoList shown_friends;
    for (const auto& info : friends) {
        if (qsizetype(shown_friends.size()) == social::MAX_ROWS)
            break;
        if (info)
            shown_friends.push_back(info);
    }
    // Read before the lambda below moves the list away; afterwards its size would no longer be
    // reliable.
    const qsizetype shown = qsizetype(shown_friends.size());
    _add_rows(shown, [this, shown_friends = std::move(shown_friends)](qsizetype i, QWidget* parent) -> QWidget* {
        const auto& info = shown_friends[size_t(i)];
        // Kept unaltered for Play and Chat, which must name the friend exactly; only the label
        // gets the display form.
        const QString name = text(info->username);
        auto* row = new QWidget(parent);
        row->setObjectName(QStringLiteral("friend_row"));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        const QString mark = info->online ? QStringLiteral("● ") : QStringLiteral("○ ");
        QLabel* label = social::text_line(mark + outside_text(name, social::MAX_NAME_CHARS), 21,
                                          info->online ? "#7ee07e" : "#9aa0a6", row);
        label->setObjectName(QStringLiteral("friend_label"));
        layout->addWidget(label, 1);
        // Play is offered for online friends only, whereas Chat is there for offline ones too.
        if (info->online) {
            auto* play = social::named_button(QStringLiteral("Play"), "friend_play", row);
            play->setToolTip(QStringLiteral("Invite to a game"));
            connect(play, &QPushButton::clicked, this, [this, name] {
                if (!_session.send_game_invite(name))
                    _not_connected();
            });
            layout->addWidget(play);
        }
        auto* chat = social::named_button(QStringLiteral("Chat"), "friend_chat", row);
        connect(chat, &QPushButton::clicked, this, [this, name] { _open_chat_with(name); });
        layout->addWidget(chat);
        return row;
    });
    add_more_note(_column, std::max(qsizetype(friends.size()), _session.friends_total()), shown);
}

// The cast is unchecked, so callers must pass a `QLineEdit`. A name that is blank after trimming
// sends nothing and shows no message.
void SocialUI::_add_friend(QWidget* field_widget) {
    auto* field = static_cast<QLineEdit*>(field_widget);
    const QString name = trim_blanks(field->text());
    if (name.isEmpty())
        return;
    // The typed name stays when nothing went out, so the player can try again.
    if (!_session.send_friend_request(name)) {
        _not_connected();
        return;
    }
    field->clear();
}

void SocialUI::_drop_invite_dialog() {
    if (!_invite_dialog)
        return;
    // The member is cleared before the dialog is taken down, so nothing finds the old one through
    // it. `deleteLater` puts off the freeing until control is back in the event loop, hence the
    // hiding at once.
    QMessageBox* old = _invite_dialog;
    _invite_dialog = nullptr;
    // No answer: the dialog's own ending must not send one.
    old->disconnect(this);
    QObject::disconnect(old, nullptr, this, nullptr);
    old->hide();
    old->deleteLater();
}

void SocialUI::_on_game_invite(const QString& from_username) {
    _drop_invite_dialog();
    auto* box = new QMessageBox(window());
    box->setObjectName(QStringLiteral("invite_dialog"));
    // Frees the dialog once it is closed by an answer. Hiding is not closing, which is why
    // `_drop_invite_dialog` calls `deleteLater` itself.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Question);
    box->setWindowTitle(QStringLiteral("Game invitation"));
    // Without this, a name containing markup could be rendered as rich text rather than shown as
    // typed.
    box->setTextFormat(Qt::PlainText);
    box->setText(QStringLiteral("%1 invites you to play.\nAccept?").arg(outside_text(from_username, social::MAX_NAME_CHARS)));
    QPushButton* accept = box->addButton(QStringLiteral("Accept"), QMessageBox::AcceptRole);
    accept->setObjectName(QStringLiteral("invite_accept"));
    QPushButton* decline = box->addButton(QStringLiteral("Decline"), QMessageBox::RejectRole);
    decline->setObjectName(QStringLiteral("invite_decline"));
    box->setDefaultButton(accept);
    // Closing the dialog in any other way (Escape, the window's close) declines: the inviter
    // then learns at once that no game follows.
    box->setEscapeButton(decline);
    _invite_dialog = box;
    QPointer<QPushButton> accept_ptr(accept);
    connect(box, &QMessageBox::finished, this, [this, box, accept_ptr, from_username] {
        // `clickedButton()` may be null, and so may `accept_ptr` once its button is gone; without
        // the first test two nulls would compare equal and count as acceptance.
        const bool accepted = accept_ptr && box->clickedButton() == accept_ptr;
        // Clears the member only if it still points to this box, so a newer invitation stays
        // tracked.
        if (_invite_dialog == box)
            _invite_dialog = nullptr;
        if (!_session.respond_game_invite(from_username, accepted))
            _not_connected();
    });
    // `open()` returns at once instead of waiting for the answer, which arrives later through
    // `finished`; the handler must therefore be connected before this.
    box->open();
}

} // namespace kestrune
