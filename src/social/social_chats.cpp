// The Chats tab: the list of conversations and groups, the new-chat form and the one-to-one
// chat view. What they show comes from the chat services (social/direct_chats.h); this file
// only draws it and forwards the player's presses.
#include "social/social_ui.h"
#include "ui/widget_text.h"

#include "platform/text.h"
#include "chat/chat_text.h"
#include "chat/social_texts.h"
#include "social/social_widgets.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrune {
namespace {

using social::DirectChats;

// Rows on the panel's dark ground, so that the yellow of unseen messages reads.
constexpr const char* UNSEEN_STYLE = "QPushButton { color: #ffd84a; background: #2a2e36; text-align: left; padding: 6px;"
                                     " border: 1px solid #3a3f47; border-radius: 4px; }";
// The same box as the unseen style, with the text colour as the one difference, so a row keeps its
// size and place when its messages are seen.
constexpr const char* ROW_STYLE = "QPushButton { color: #f2f2f2; background: #2a2e36; text-align: left; padding: 6px;"
                                  " border: 1px solid #3a3f47; border-radius: 4px; }";

// A left-aligned row button of the chat list (font size 21); `text` is ready for a button.
QPushButton* list_row(const QString& text, bool unseen, const char* name, QWidget* parent) {
    auto* b = social::named_button(button_text(text), name, parent);
    set_font_px(b, 21);
    b->setStyleSheet(QLatin1String(unseen ? UNSEEN_STYLE : ROW_STYLE));
    return b;
}

// A changed identity's warning line and its one button, "Trust the new key", which runs
// `trust` (the view redraws from the service's change).
void add_identity_warning(QVBoxLayout* column, const QString& warning, const char* name, std::function<void()> trust) {
    QWidget* parent = column->parentWidget();
    QLabel* line = social::text_line(warning, 16, "#ffb347", parent);
    // The line's name comes from the caller, while the button below has one name everywhere. A
    // group with several changed members therefore holds several "identity_trust" buttons.
    line->setObjectName(QLatin1String(name));
    column->addWidget(line);
    auto* button = social::named_button(QStringLiteral("Trust the new key"), "identity_trust", parent);
    // With `parent` as the connection's context, the handler goes when that widget is destroyed,
    // and so does whatever `trust` has captured.
    QObject::connect(button, &QPushButton::clicked, parent, std::move(trust));
    column->addWidget(button, 0, Qt::AlignLeft);
}

// "←" and a title, the top row of the form and of each chat.
QHBoxLayout* top_row(QVBoxLayout* column, const char* back_name, const QString& title, const char* title_name) {
    QWidget* parent = column->parentWidget();
    auto* row = new QHBoxLayout;
    auto* back = social::named_button(QStringLiteral("←"), back_name, parent);
    back->setFixedWidth(44);
    // The button has to stay the row's first item. The callers take it back with itemAt(0) and an
    // unchecked cast to QPushButton to connect their own way out, so a widget put before it would
    // break each of them.
    row->addWidget(back);
    QLabel* t = social::header_line(title, parent);
    t->setObjectName(QLatin1String(title_name));
    // The title takes the spare width, so a button that a caller appends later, such as "New key",
    // ends up at the right edge.
    row->addWidget(t, 1);
    // From here the column owns the row. The caller may still add to the returned pointer, but
    // must not delete it.
    column->addLayout(row);
    return row;
}

QLineEdit* line_field(const QString& placeholder, const char* name, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    field->setPlaceholderText(placeholder);
    // The limit for a message is the default. The fields for a group's or a friend's name replace
    // it with MAX_CHAT_NAME_CHARS after this call.
    field->setMaxLength(int(social::MAX_CHAT_MESSAGE_CHARS));
    set_font_px(field, 18);
    return field;
}

// The open chat's or group's messages: a list view over the chat services' model, new lines
// at the bottom as they come.
QListView* message_view(QAbstractItemModel* model, const char* name, QWidget* parent) {
    auto* view = new QListView(parent);
    view->setObjectName(QLatin1String(name));
    // A view does not own the model it is given. The model stays with the chat service, and each
    // redraw attaches a new view to it.
    view->setModel(model);
    view->setWordWrap(true);
    // Messages wrap to different numbers of lines, so each item's height must be measured. With
    // uniform sizes one item's height would serve for all of them.
    view->setUniformItemSizes(false);
    // Lays the items out again whenever the view is resized, so that the wrapping follows the
    // panel's width.
    view->setResizeMode(QListView::Adjust);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    // A click on the messages must not take the keyboard away from the message field.
    view->setFocusPolicy(Qt::NoFocus);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setMinimumHeight(240);
    view->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    set_font_px(view, 20);
    // Connected after setModel, so the view's own slots have taken in the new rows before it
    // scrolls. A row inserted anywhere, not just at the end, brings the view to the bottom. The
    // view is the context, so a view that is gone gets no more calls from a model that outlives
    // it.
    QObject::connect(model, &QAbstractItemModel::rowsInserted, view, [view] { view->scrollToBottom(); });
    QObject::connect(model, &QAbstractItemModel::modelReset, view, [view] { view->scrollToBottom(); });
    return view;
}

// Why no chat can start here, or that this device has a new identity; nothing when all is well.
void add_identity_notice(QVBoxLayout* column, const DirectChats& chats) {
    const QString notice = chats.identity_notice();
    if (notice.isEmpty())
        return;
    QLabel* line = social::text_line(notice, 16, "#ffb347", column->parentWidget());
    line->setObjectName(QStringLiteral("chat_identity_notice"));
    column->addWidget(line);
}

} // namespace

// The message field and "Send" under an open chat or group; `draft` keeps what is typed
// across redraws.
QLineEdit* SocialUI::_add_input_row(const char* field_name, const char* send_name, QString& draft,
                                    void (SocialUI::*submit)(QWidget*)) {
    QWidget* parent = _column->parentWidget();
    auto* input_row = new QHBoxLayout;
    QLineEdit* field = line_field(QStringLiteral("Message…"), field_name, parent);
    // The draft goes in before textChanged is connected, so restoring it does not write it back to
    // itself.
    field->setText(draft);
    // The handler keeps a reference to `draft` for as long as the field lives. The argument must
    // therefore be a member such as _chat_draft or _group_draft. A caller's local string would
    // dangle at the first key press.
    connect(field, &QLineEdit::textChanged, this, [&draft](const QString& text) { draft = text; });
    auto* send = social::named_button(QStringLiteral("Send"), send_name, parent);
    connect(send, &QPushButton::clicked, this, [this, field, submit] { (this->*submit)(field); });
    // Enter and "Send" run the same `submit`, which reads the text from the field at that moment
    // and not from the draft.
    connect(field, &QLineEdit::returnPressed, this, [this, field, submit] { (this->*submit)(field); });
    input_row->addWidget(field, 1);
    input_row->addWidget(send);
    _column->addLayout(input_row);
    return field;
}

// Picks one of four views by state, in a fixed order: the new-chat form, the open one-to-one chat,
// the open group, then the list. The first that applies hides the others, so code that opens one
// of them must also clear those tested before it.
void SocialUI::_render_chats() {
    if (_creating_chat)
        return _render_new_chat();
    if (_chat.chats.chat_open())
        return _render_chat();
    if (_chat.groups.group_open())
        return _render_group_chat();

    QWidget* parent = _column->parentWidget();
    _column->addWidget(social::header_line(QStringLiteral("Chats"), parent));
    auto* add = social::named_button(QStringLiteral("＋  New chat"), "chat_new", parent);
    connect(add, &QPushButton::clicked, this, [this] {
        _creating_chat = true;
        _render();
    });
    _column->addWidget(add);
    add_identity_notice(_column, _chat.chats);

    qsizetype rows = 0;
    for (const auto& c : _chat.chats.conversations()) {
        if (!c || rows++ == social::MAX_ROWS)
            break;
        auto* b = list_row(_chat.chats.row_text(*c), _chat.chats.unseen(c->id) > 0, "chat_row", parent);
        // The handler gets copies of the id and the name instead of the list's element, so a press
        // does not depend on the service's list staying as it was drawn.
        const qint64 id = c->id;
        const QString peer = QString::fromStdString(c->peer);
        // There is no group to close and no form to leave here: these rows are drawn only when
        // _render_chats found none of the three other views open.
        connect(b, &QPushButton::clicked, this, [this, id, peer] {
            _chat.chats.open_conversation(id, peer);
            _render();
            _update_badge();
        });
        _column->addWidget(b);
    }
    for (const auto& g : _chat.groups.groups()) {
        if (!g || rows++ == social::MAX_ROWS)
            break;
        auto* b = list_row(_chat.groups.row_text(*g), _chat.groups.unseen(qint64(g->id)) > 0, "group_row", parent);
        const qint64 id = qint64(g->id);
        connect(b, &QPushButton::clicked, this, [this, id] { _open_group(id); });
        _column->addWidget(b);
    }
    // `rows` runs on through both loops, so the note appears only when neither a conversation nor
    // a group was listed.
    if (rows == 0)
        _column->addWidget(social::muted_note(
            QStringLiteral("No chats yet. Tap “New chat” and pick one friend (direct) or several (group)."), parent));
}

void SocialUI::_render_new_chat() {
    QWidget* parent = _column->parentWidget();
    // Shared by "←" and "Cancel". What was typed and ticked is not kept: the next form starts
    // empty.
    auto leave = [this] {
        _creating_chat = false;
        _render();
    };
    QHBoxLayout* top = top_row(_column, "chat_form_back", QStringLiteral("New chat"), "chat_form_title");
    connect(static_cast<QPushButton*>(top->itemAt(0)->widget()), &QPushButton::clicked, this, leave);

    QLineEdit* name = line_field(QStringLiteral("Group name (only for 2+ friends)"), "chat_group_name", parent);
    name->setMaxLength(int(social::MAX_CHAT_NAME_CHARS));
    _column->addWidget(name);
    _column->addWidget(social::muted_note(QStringLiteral("Pick friends — 1 = direct chat, 2 or more = group:"), parent));

    QList<QWidget*> ticks;
    for (const auto& f : _session.current_friends()) {
        if (!f)
            continue;
        // Counts the boxes made, so a null entry skipped above takes no place in the limit.
        if (ticks.size() == social::MAX_ROWS)
            break;
        const QString friend_name = QString::fromStdString(f->username);
        const QString mark = f->online ? QStringLiteral("● ") : QStringLiteral("○ ");
        auto* tick = new QCheckBox(button_text(mark + social::shown_name(friend_name)), parent);
        tick->setObjectName(QStringLiteral("chat_pick"));
        // The raw user name travels with the box because its label cannot give it back: that has
        // the online mark in front and went through shown_name and button_text. _submit_new_chat
        // reads this property.
        tick->setProperty("friend", friend_name);
        set_font_px(tick, 20);
        tick->setStyleSheet(QLatin1String(f->online ? "color: #7ee07e;" : "color: #c8ccd2;"));
        _column->addWidget(tick);
        ticks << tick;
    }
    if (ticks.isEmpty())
        _column->addWidget(social::muted_note(QStringLiteral("You have no friends to chat with yet."), parent));

    auto* buttons = new QHBoxLayout;
    auto* start = social::named_button(QStringLiteral("Start"), "chat_start", parent);
    auto* cancel = social::named_button(QStringLiteral("Cancel"), "chat_cancel", parent);
    // The lambdas copy `ticks`, so they must be made after the loop that fills it. Connected
    // earlier, they would hold an empty list and no friend would ever count as picked.
    connect(start, &QPushButton::clicked, this, [this, name, ticks] { _submit_new_chat(name, ticks); });
    connect(name, &QLineEdit::returnPressed, this, [this, name, ticks] { _submit_new_chat(name, ticks); });
    connect(cancel, &QPushButton::clicked, this, leave);
    buttons->addWidget(start);
    buttons->addWidget(cancel);
    _column->addLayout(buttons);
    name->setFocus(Qt::OtherFocusReason);
}

// The number of ticked friends decides what starts. None gives a message and leaves the form, one
// opens a direct chat, and two or more ask the server for a group. With three boxes ticked,
// create_group gets the three names and the trimmed group name, which may be empty.
void SocialUI::_submit_new_chat(QWidget* name_field, const QList<QWidget*>& ticks) {
    QStringList names;
    // `ticks` holds nothing but the QCheckBox widgets made by _render_new_chat, which is what
    // makes the unchecked cast valid.
    for (QWidget* w : ticks)
        if (static_cast<QCheckBox*>(w)->isChecked())
            names << w->property("friend").toString();
    if (names.isEmpty()) {
        // Returns without a redraw, because a new form would lose the group name already typed.
        _set_status(QStringLiteral("Pick at least one friend."));
        return;
    }
    if (names.size() == 1) {
        _creating_chat = false;
        // A group name typed for a single friend is not used. The call draws the chat and updates
        // the badge itself, so nothing is left to do here.
        _open_chat_with(names.front());
        return;
    }
    // Nothing went out: the form stays as the player filled it.
    if (!_session.create_group(trim_blanks(static_cast<QLineEdit*>(name_field)->text()), names)) {
        _not_connected();
        return;
    }
    // Cleared only once the request has gone out. The redraw below then shows the list, with the
    // groups known so far.
    _creating_chat = false;
    _set_status(QStringLiteral("Creating group…"), false);
    _render();
}

// Can be called from another tab or with another view open, so it sets the tab and leaves the form
// before it draws.
void SocialUI::_open_chat_with(const QString& peer) {
    _tab = QStringLiteral("chats");
    _creating_chat = false;
    // A group left open would stay hidden behind this chat, since _render_chats tests the chat
    // first, and would appear in place of the list when "←" closes the chat.
    _chat.groups.close();
    _chat.chats.open_chat_with(peer);
    _render();
    _update_badge();
}

void SocialUI::_render_chat() {
    QWidget* parent = _column->parentWidget();
    DirectChats& chats = _chat.chats;
    const QString peer = chats.open_peer();
    // For display only. The services and the draft check below work with the raw `peer`.
    const QString shown_peer = social::shown_name(peer);
    // One draft is kept, for the last peer drawn. Text typed to A survives redraws and a trip to
    // the list, but drawing B's chat empties it, and A's field is then empty too on return. This
    // must come before _add_input_row, which fills the field from the draft.
    if (peer != _chat_draft_peer) {
        _chat_draft.clear();
        _chat_draft_peer = peer;
    }

    QHBoxLayout* top = top_row(_column, "chat_back", shown_peer, "chat_title");
    connect(static_cast<QPushButton*>(top->itemAt(0)->widget()), &QPushButton::clicked, this, [this] {
        _chat.chats.close_chat();
        _render();
    });
    auto* new_key = social::named_button(QStringLiteral("New key"), "chat_new_key", parent);
    new_key->setToolTip(QStringLiteral("Start a fresh end-to-end encrypted conversation (new key exchange)"));
    connect(new_key, &QPushButton::clicked, this, [this] { _chat.chats.new_key(); });
    top->addWidget(new_key);

    // The safety number, and the session key's fingerprint once the key is here.
    _column->addWidget(social::text_line(
        QStringLiteral("🔒 Safety number — compare with %1 to confirm no one is intercepting.").arg(shown_peer), 16,
        "#c8ccd2", parent));
    // The dots hold the place until the safety_number call below delivers the text.
    QLabel* number = social::text_line(QStringLiteral("…"), 18, "#f2f2f2", parent);
    number->setObjectName(QStringLiteral("chat_safety_number"));
    // A changed copy of the label's own font, so the size and the other attributes stay and the
    // digits get equal widths, which makes two numbers easier to compare.
    QFont mono = number->font();
    mono.setFamily(QStringLiteral("monospace"));
    number->setFont(mono);
    _column->addWidget(number);
    const QString session_key = chats.session_key_line();
    if (!session_key.isEmpty()) {
        QLabel* line = social::text_line(session_key, 16, "#c8ccd2", parent);
        line->setObjectName(QStringLiteral("chat_session_key"));
        _column->addWidget(line);
    }
    add_identity_notice(_column, chats);
    const QString warning = chats.identity_warning(peer);
    if (!warning.isEmpty())
        add_identity_warning(_column, warning, "chat_identity_warning", [this] { _chat.chats.trust_new_key(); });
    // The answer may come after a redraw has destroyed this label. The guarded pointer is null by
    // then and the late text is dropped, while the new label has made a request of its own.
    QPointer<QLabel> number_ptr(number);
    chats.safety_number(peer, [number_ptr](const QString& text) {
        if (number_ptr)
            number_ptr->setText(text);
    });

    _column->addWidget(social::separator(parent));
    if (chats.body() == DirectChats::Body::messages) {
        _column->addWidget(message_view(&chats.messages(), "chat_messages", parent), 1);
        // Asked once the view is attached and connected, so rows that arrive in answer scroll it
        // to the bottom.
        chats.request_history();
    } else {
        QLabel* note = social::muted_note(chats.notice(), parent);
        note->setObjectName(QStringLiteral("chat_notice"));
        _column->addWidget(note);
        // Just these two states offer a restart, which runs the same new_key as the button at the
        // top. In the others the note stands alone.
        if (chats.body() == DirectChats::Body::other_device_notice ||
            chats.body() == DirectChats::Body::wrong_peer_notice) {
            auto* again = social::named_button(QStringLiteral("Start a new conversation"), "chat_restart", parent);
            again->setToolTip(QStringLiteral("Runs a new key exchange so you can chat from this device"));
            connect(again, &QPushButton::clicked, this, [this] { _chat.chats.new_key(); });
            _column->addWidget(again);
        }
    }

    _column->addWidget(social::separator(parent));
    // Drawn under a notice as well as under messages. Whether a text can go out is decided by the
    // service when it is sent.
    QLineEdit* field = _add_input_row("chat_input", "chat_send", _chat_draft, &SocialUI::_submit_chat_message);
    // The message field is the view's first field: it has the keys while the panel is open.
    if (_chat_input_focused || _open)
        field->setFocus(Qt::OtherFocusReason);
}

void SocialUI::_submit_chat_message(QWidget* field_widget) {
    // _add_input_row passes its own QLineEdit, as a plain QWidget to match the type of `submit`,
    // so the cast holds.
    auto* field = static_cast<QLineEdit*>(field_widget);
    switch (_chat.chats.send(field->text())) {
    case DirectChats::SendResult::empty:
        return;
    // Clearing the field also empties _chat_draft through the textChanged connection, so the next
    // redraw does not bring the sent text back.
    case DirectChats::SendResult::sent:
        // Shown when the server sends it back.
        field->clear();
        return;
    case DirectChats::SendResult::refused:
        // The text stays for another try.
        if (!_session.is_session_open())
            _not_connected();
        // With the session open, a refusal leaves the status line as it is.
        return;
    }
}

// Resets the three states that _render_chats tests, so the next draw of the tab shows the list. It
// does not draw by itself, and the drafts stay.
void SocialUI::_close_chat_views() {
    _creating_chat = false;
    _chat.chats.close_chat();
    _chat.groups.close();
}

// A redraw makes new widgets, message field included. That is why typed messages are kept in the
// draft members and not in the field alone.
void SocialUI::_on_chats_changed() {
    if (_showing_chats())
        _render();
}

// The badge changes whatever is on screen. The redraw is limited to the list, the one view whose
// rows show unseen messages: elsewhere it would change nothing useful and would empty a
// half-filled form.
void SocialUI::_on_chats_unseen() {
    _update_badge();
    if (_showing_chats() && !_creating_chat && !_chat.chats.chat_open() && !_chat.groups.group_open())
        _render();
}

// ---- Groups ----

void SocialUI::_open_group(qint64 group_id) {
    _tab = QStringLiteral("chats");
    _creating_chat = false;
    // Needed for the group to show at all: _render_chats tests the chat first and would draw that
    // one again.
    _chat.chats.close_chat();
    _chat.groups.open(group_id);
    _render();
    _update_badge();
}

void SocialUI::_render_group_chat() {
    QWidget* parent = _column->parentWidget();
    social::GroupChats& groups = _chat.groups;
    const qint64 id = groups.open_group_id();
    // The same rule as for one-to-one chats, keyed by the group's id, so a rename does not lose
    // the draft.
    if (id != _group_draft_id) {
        _group_draft.clear();
        _group_draft_id = id;
    }
    QHBoxLayout* top = top_row(_column, "group_back", groups.title(), "group_title");
    connect(static_cast<QPushButton*>(top->itemAt(0)->widget()), &QPushButton::clicked, this, [this] {
        _chat.groups.close();
        _creating_chat = false;
        _render();
    });

    // May be empty while a group counts as open. The title, messages and message field are still
    // drawn then, without the rename row and the members.
    const auto group = groups.open_group();
    if (group && group->you_can_manage) {
        auto* row = new QHBoxLayout;
        QLineEdit* name = line_field(QStringLiteral("group name"), "group_name_field", parent);
        name->setMaxLength(int(social::MAX_CHAT_NAME_CHARS));
        // Filled from the current title on each draw. Unlike the message field it has no draft, so
        // a redraw drops an unfinished new name.
        name->setText(groups.title());
        auto* rename = social::named_button(QStringLiteral("Rename"), "group_rename", parent);
        connect(rename, &QPushButton::clicked, this, [this, name] {
            if (!_chat.groups.rename(name->text()))
                _not_connected();
            else
                _render();
        });
        row->addWidget(name, 1);
        row->addWidget(rename);
        _column->addLayout(row);
    }
    if (group)
        _add_member_rows(*group);
    // One warning and one button per changed member. If two members changed, each button trusts
    // the key of its own member, because the handler keeps a copy of that name.
    for (const QString& name : groups.changed_members())
        add_identity_warning(_column, groups.identity_warning(name), "group_identity_warning",
                             [this, name] { _chat.groups.trust_new_key(name); });

    _column->addWidget(social::separator(parent));
    // Without the key the note stands in for the messages and no history is requested. The message
    // field below depends on removed() alone.
    if (groups.has_key()) {
        _column->addWidget(message_view(&groups.messages(), "group_messages", parent), 1);
        groups.request_history();
    } else {
        QLabel* note = social::muted_note(social::GroupChats::SECURING_NOTE, parent);
        note->setObjectName(QStringLiteral("group_notice"));
        _column->addWidget(note);
    }

    _column->addWidget(social::separator(parent));
    if (groups.removed()) {
        // Nothing the player writes could be read by anyone: no message field at all.
        QLabel* note = social::muted_note(social::GroupChats::REMOVED_NOTE, parent);
        note->setObjectName(QStringLiteral("group_removed_notice"));
        _column->addWidget(note);
        // Leaves before the message field is made. The head and the messages drawn above stay
        // readable.
        return;
    }
    QLineEdit* field = _add_input_row("group_input", "group_send", _group_draft, &SocialUI::_submit_group_message);
    if (_chat_input_focused || _open)
        field->setFocus(Qt::OtherFocusReason);
}

void SocialUI::_add_member_rows(const com::GroupInfo& group) {
    QWidget* parent = _column->parentWidget();
    const QString creator = QString::fromStdString(group.creator);
    _column->addWidget(social::text_line(QStringLiteral("Members"), 16, "#9aa0a6", parent));
    qsizetype shown = 0;
    for (const auto& m : group.members()) {
        if (!m || !m->active)
            continue;
        // Members who are not active were skipped before this count and use up no place. With a
        // limit of 3, the rows drawn find 0, 1 and 2 here, and a fourth active member finds 3 and
        // ends the list.
        if (shown++ == social::MAX_ROWS)
            break;
        // The raw name serves the comparisons and the service calls below. Only the label shows it
        // through shown_name.
        const QString name = QString::fromStdString(m->username);
        auto* row = new QWidget(parent);
        row->setObjectName(QStringLiteral("group_member"));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        // The creator is tested first, so a creator who can also manage gets the star and not the
        // gear.
        const QString mark = name == creator ? QStringLiteral("  ★") : m->can_manage ? QStringLiteral("  ⚙") : QString();
        QLabel* label = social::text_line((m->online ? QStringLiteral("● ") : QStringLiteral("○ ")) +
                                              social::shown_name(name) + mark,
                                          18, m->online ? "#7ee07e" : "#9aa0a6", row);
        label->setObjectName(QStringLiteral("group_member_label"));
        layout->addWidget(label, 1);
        // Neither the player's own row nor the creator's is offered a change.
        if (name != _session.username() && name != creator) {
            // The two rights are tested separately. A manager who is not the creator gets "Remove"
            // but no manager button, and a player with neither right sees plain rows.
            if (group.you_are_creator) {
                // Kept as it was when the row was drawn, so a press asks for what its label says:
                // with `can` true the button reads "Revoke mgr" and sends false.
                const bool can = m->can_manage;
                auto* b = social::named_button(can ? QStringLiteral("Revoke mgr") : QStringLiteral("Make mgr"),
                                               "group_manager", row);
                connect(b, &QPushButton::clicked, this, [this, name, can] {
                    if (!_chat.groups.set_manager(name, !can))
                        _not_connected();
                });
                layout->addWidget(b);
            }
            if (group.you_can_manage) {
                auto* b = social::named_button(QStringLiteral("Remove"), "group_remove", row);
                connect(b, &QPushButton::clicked, this, [this, name] {
                    if (!_chat.groups.remove_member(name))
                        _not_connected();
                });
                layout->addWidget(b);
            }
        }
        _column->addWidget(row);
    }
    if (group.you_can_manage) {
        auto* row = new QHBoxLayout;
        QLineEdit* add = line_field(QStringLiteral("add friend by name"), "group_add_field", parent);
        add->setMaxLength(int(social::MAX_CHAT_NAME_CHARS));
        auto* b = social::named_button(QStringLiteral("Add"), "group_add", parent);
        // The field is cleared once the request is accepted, ready for the next name. After a
        // failure the typed name stays for another try.
        connect(b, &QPushButton::clicked, this, [this, add] {
            if (!_chat.groups.add_member(add->text()))
                _not_connected();
            else
                add->clear();
        });
        row->addWidget(add, 1);
        row->addWidget(b);
        _column->addLayout(row);
    }
}

// Handles the three outcomes as _submit_chat_message does: an empty text does nothing, a sent one
// clears the field and with it _group_draft, and a refused one stays in the field.
void SocialUI::_submit_group_message(QWidget* field_widget) {
    auto* field = static_cast<QLineEdit*>(field_widget);
    switch (_chat.groups.send(field->text())) {
    case social::GroupChats::SendResult::empty:
        return;
    case social::GroupChats::SendResult::sent:
        field->clear();
        return;
    case social::GroupChats::SendResult::refused:
        if (!_session.is_session_open())
            _not_connected();
        return;
    }
}

} // namespace kestrune
