#include "social/chats_tab.h"

#include "chat/chat_services.h"
#include "chat/chat_text.h"
#include "chat/social_texts.h"
#include "platform/text.h"
#include "social/conversation_view.h"
#include "social/direct_conversation.h"
#include "social/group_conversation.h"
#include "social/social_widgets.h"
#include "social/status_line.h"
#include "ui/dark_palette.h"
#include "ui/form_widgets.h"
#include "ui/widget_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

namespace kestrune::social {
namespace {

// Rows on the panel's dark ground, so that the pale yellow of unseen messages reads.
QString row_style(bool unseen) {
    return QStringLiteral("QPushButton { %1 background: #2a2e36; text-align: left; padding: 6px;"
                          " border: 1px solid #3a3f47; border-radius: 4px; }")
        .arg(colour_style(unseen ? STATUS_NOTICE : PANEL_BRIGHT));
}

// A left-aligned row button of the chat list (font size 21); `text` is ready for a button.
QPushButton* list_row(const QString& text, bool unseen, const char* name, QWidget* parent) {
    auto* b = named_button(parent, text, name, 21);
    b->setStyleSheet(row_style(unseen));
    return b;
}

QSet<quint64> group_ids(const GroupChats& groups) {
    QSet<quint64> ids;
    for (const auto& g : groups.groups())
        if (g)
            ids.insert(quint64(g->id));
    return ids;
}

} // namespace

ChatsTab::ChatsTab(Session& session, ChatServices& chat, StatusLine& status, QWidget* parent)
    : SocialTab("chats", parent), _session(session), _chat(chat), _status(status),
      _direct(new DirectConversation(chat.chats, this)), _group(new GroupConversation(chat.groups, session, this)) {
    connect(&chat.chats, &DirectChats::changed, this, &ChatsTab::_on_changed);
    connect(&chat.chats, &DirectChats::unseen_changed, this, &ChatsTab::_on_unseen);
    connect(&chat.chats, &DirectChats::identity_changed, this, [this](const QString& peer, const QString&) {
        if (active() && IdentityKeys::same_player(_chat.chats.open_peer(), peer))
            render();
    });
    connect(&chat.groups, &GroupChats::changed, this, &ChatsTab::_on_changed);
    connect(&chat.groups, &GroupChats::unseen_changed, this, &ChatsTab::_on_unseen);
    connect(_group, &GroupConversation::not_connected, this, &SocialTab::not_connected);
    connect(_group, &GroupConversation::renamed, this, &ChatsTab::render);
    connect(_group, &GroupConversation::answer_awaited, this, [this] { emit answer_awaited({}); });
    connect(_direct, &DirectConversation::answer_awaited, this, [this] { emit answer_awaited({}); });
}

bool ChatsTab::conversation_open() const { return _chat.chats.chat_open() || _chat.groups.group_open(); }

void ChatsTab::render() {
    if (_creating_chat)
        return _render_new_chat();
    if (_chat.chats.chat_open())
        return _render_conversation(false);
    if (_chat.groups.group_open())
        return _render_conversation(true);
    _render_list();
}

void ChatsTab::_render_list() {
    QVBoxLayout* column = begin_scrolled_page();
    QWidget* parent = column->parentWidget();
    column->addWidget(header_line(QStringLiteral("Chats"), parent));
    auto* add = named_button(parent, QStringLiteral("＋  New chat"), "chat_new", BUTTON_PX);
    connect(add, &QPushButton::clicked, this, [this] {
        _creating_chat = true;
        render();
    });
    column->addWidget(add);
    DirectConversation::add_identity_notice(column, _chat.chats);

    // Conversations and groups share the one bound; what is past it is counted under the list.
    qsizetype rows = 0;
    qsizetype total = 0;
    for (const auto& c : _chat.chats.conversations()) {
        if (!c)
            continue;
        if (total++ >= MAX_ROWS)
            continue;
        ++rows;
        auto* b = list_row(button_text(_chat.chats.row_text(*c)), _chat.chats.unseen(c->id) > 0, "chat_row", parent);
        const qint64 id = c->id;
        const QString peer = QString::fromStdString(c->peer);
        connect(b, &QPushButton::clicked, this, [this, id, peer] {
            _chat.chats.open_conversation(id, peer);
            render();
            emit seen();
        });
        column->addWidget(b);
    }
    for (const auto& g : _chat.groups.groups()) {
        if (!g)
            continue;
        if (total++ >= MAX_ROWS)
            continue;
        ++rows;
        auto* b = list_row(button_text(_chat.groups.row_text(*g)), _chat.groups.unseen(qint64(g->id)) > 0, "group_row", parent);
        const qint64 id = qint64(g->id);
        connect(b, &QPushButton::clicked, this, [this, id] { _open_group(id); });
        column->addWidget(b);
    }
    add_more_note(column, total, rows);
    if (rows == 0)
        column->addWidget(muted_note(
            QStringLiteral("No chats yet. Tap “New chat” and pick one friend (direct) or several (group)."), parent));
    show_scrolled_page();
}

void ChatsTab::_render_new_chat() {
    QVBoxLayout* column = begin_scrolled_page();
    QWidget* parent = column->parentWidget();
    auto leave = [this] {
        _creating_chat = false;
        render();
    };
    QHBoxLayout* top = top_row(column, "chat_form_back", QStringLiteral("New chat"), "chat_form_title");
    connect(static_cast<QPushButton*>(top->itemAt(0)->widget()), &QPushButton::clicked, this, leave);

    QLineEdit* name = line_field(QStringLiteral("Group name (only for 2+ friends)"), "chat_group_name", parent);
    name->setMaxLength(int(MAX_CHAT_NAME_CHARS));
    column->addWidget(name);
    column->addWidget(muted_note(QStringLiteral("Pick friends — 1 = direct chat, 2 or more = group:"), parent));

    QList<QWidget*> ticks;
    for (const auto& f : _session.current_friends()) {
        if (!f)
            continue;
        if (ticks.size() == MAX_ROWS)
            break;
        const QString friend_name = QString::fromStdString(f->username);
        const QString mark = f->online ? QStringLiteral("● ") : QStringLiteral("○ ");
        auto* tick = new QCheckBox(button_text(mark + isolated(shown_name(friend_name))), parent);
        tick->setObjectName(QStringLiteral("chat_pick"));
        tick->setProperty("friend", friend_name);
        set_font_px(tick, 20);
        tick->setStyleSheet(colour_style(f->online ? STATUS_SUCCESS : PANEL_SOFT));
        column->addWidget(tick);
        ticks << tick;
    }
    if (ticks.isEmpty())
        column->addWidget(muted_note(QStringLiteral("You have no friends to chat with yet."), parent));

    auto* buttons = new QHBoxLayout;
    auto* start = named_button(parent, QStringLiteral("Start"), "chat_start", BUTTON_PX);
    auto* cancel = named_button(parent, QStringLiteral("Cancel"), "chat_cancel", BUTTON_PX);
    connect(start, &QPushButton::clicked, this, [this, name, ticks] { _submit_new_chat(name, ticks); });
    connect(name, &QLineEdit::returnPressed, this, [this, name, ticks] { _submit_new_chat(name, ticks); });
    connect(cancel, &QPushButton::clicked, this, leave);
    buttons->addWidget(start);
    buttons->addWidget(cancel);
    column->addLayout(buttons);
    show_scrolled_page();
    name->setFocus(Qt::OtherFocusReason);
}

void ChatsTab::_submit_new_chat(QWidget* name_field, const QList<QWidget*>& ticks) {
    QStringList names;
    for (QWidget* w : ticks)
        if (static_cast<QCheckBox*>(w)->isChecked())
            names << w->property("friend").toString();
    if (names.isEmpty()) {
        _status.show_text(QStringLiteral("Pick at least one friend."), StatusLine::Tone::failure);
        return;
    }
    if (names.size() == 1) {
        _creating_chat = false;
        open_chat_with(names.front());
        return;
    }
    // What the list holds now: the new group is the one that is not among them.
    const QSet<quint64> before = group_ids(_chat.groups);
    // Nothing went out: the form stays as the player filled it.
    if (!_session.create_group(trim_blanks(static_cast<QLineEdit*>(name_field)->text()), names)) {
        emit not_connected();
        return;
    }
    _creating_chat = false;
    // The text, and the server's word on it, end when the group is listed.
    const auto listed = [this, before] { return !(group_ids(_chat.groups) - before).isEmpty(); };
    emit answer_awaited(listed);
    _status.show_text(QStringLiteral("Creating group…"), StatusLine::Tone::success, listed);
    render();
}

void ChatsTab::open_chat_with(const QString& peer) {
    _creating_chat = false;
    _chat.groups.close();
    _chat.chats.open_chat_with(peer);
    render();
    emit seen();
}

void ChatsTab::_open_group(qint64 group_id) {
    _creating_chat = false;
    _chat.chats.close_chat();
    _chat.groups.open(group_id);
    render();
    emit seen();
}

void ChatsTab::_render_conversation(bool group) {
    OpenConversation& conversation = group ? static_cast<OpenConversation&>(*_group) : *_direct;
    auto* view = new ConversationView(conversation);
    connect(view, &ConversationView::back, this, [this] {
        _creating_chat = false;
        render();
        emit conversation_closed();
    });
    connect(view, &ConversationView::refused, this, [this] {
        if (!_session.is_session_open())
            emit not_connected();
    });
    show_page(view);
    // The message field is the view's first field: it has the keys while the panel shows it,
    // unless the player was typing in another field of the view, which keeps them.
    if (view->field() && active() && !view->isAncestorOf(QApplication::focusWidget()))
        view->field()->setFocus(Qt::OtherFocusReason);
}

void ChatsTab::close_views() {
    _creating_chat = false;
    _chat.chats.close_chat();
    _chat.groups.close();
}

void ChatsTab::forget() {
    _creating_chat = false;
    _direct->forget();
    _group->forget();
}

void ChatsTab::_on_changed() {
    _status.check();
    if (active())
        render();
}

void ChatsTab::_on_unseen() {
    if (active() && !_creating_chat && !conversation_open())
        render();
}

} // namespace kestrune::social
