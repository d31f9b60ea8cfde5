// The overlay's shell: the chrome, opening and closing, the tabs and the status line they
// share, the badge, the invitation card, what it asks for on connecting and on opening, and
// the account it holds lists for.
#include "social/social_ui.h"

#include "chat/social_texts.h"
#include "social/alerts_tab.h"
#include "social/chats_tab.h"
#include "social/dim_layer.h"
#include "social/friends_tab.h"
#include "social/invitation_card.h"
#include "social/options_tab.h"
#include "social/social_widgets.h"
#include "social/status_line.h"
#include "ui/form_widgets.h"
#include "ui/screen_names.h"
#include "ui/screens.h"
#include "ui/social_corner.h"
#include "ui/widget_text.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kestrune {
namespace {

constexpr int BURGER_SIZE = SOCIAL_BUTTON_SIDE; // the corner every screen keeps clear
constexpr int BURGER_MARGIN = SOCIAL_BUTTON_INSET;
constexpr int BADGE_TOP = 14;
constexpr int BADGE_FROM_RIGHT = 30;
constexpr int BADGE_MIN = 22;

struct TabInfo {
    const char* key;
    const char* label;
};
constexpr TabInfo TABS[] = {
    {"chats", "Chats"}, {"friends", "Friends"}, {"notifications", "Alerts"}, {"options", "Options"}};

bool is_entry_screen(const QString& name) {
    return name == QLatin1String(screen::LOGIN) || name == QLatin1String(screen::REGISTER);
}

} // namespace

SocialUI::SocialUI(FrameLoop& loop, Session& session, social::ChatServices& chat, Settings& settings,
                   Screens& screens, QWidget* parent)
    : QWidget(parent), _loop(loop), _session(session), _chat(chat) {
    setObjectName(QStringLiteral("social_overlay"));
    setFocusPolicy(Qt::NoFocus);
    _build_chrome();
    _chats = new social::ChatsTab(session, chat, *_status, _stack);
    _friends = new social::FriendsTab(loop, session, _stack);
    _alerts = new social::AlertsTab(loop, session, _stack);
    _options = new social::OptionsTab(loop, session, settings, _stack);
    for (social::SocialTab* tab : std::initializer_list<social::SocialTab*>{_chats, _friends, _alerts, _options})
        _add_tab(tab);
    connect(_chats, &social::ChatsTab::seen, this, &SocialUI::_update_badge);
    connect(_chats, &social::ChatsTab::conversation_closed, this, &SocialUI::_show_held_news);
    connect(_friends, &social::FriendsTab::chat_requested, this, [this](const QString& peer) {
        // What the Friends tab said is not about the chat.
        _status->clear();
        _tab = QStringLiteral("chats");
        _show_current_tab();
        _chats->open_chat_with(peer);
    });
    connect(_options, &social::OptionsTab::uploading_changed, this, [this](bool uploading) {
        _uploading = uploading;
        _apply_visibility();
    });
    _show_current_tab();
    _render();
    hide();

    connect(&_session, &Session::connected, this, &SocialUI::_on_connected);
    connect(&_session, &Session::disconnected, this, &SocialUI::_on_disconnected);
    connect(&_session, &Session::notifications_received, this, &SocialUI::_on_notifications);
    connect(&_session, &Session::friends_received, this, &SocialUI::_on_friends);
    connect(&_session, &Session::social_result, this, &SocialUI::_on_social_result);
    connect(&_session, &Session::game_invite_received, this, &SocialUI::_on_game_invite);
    // The chats' conversations, identity keys and messages reach the Chats tab through the
    // chat services, which follow those signals themselves.
    connect(&chat.chats, &social::DirectChats::unseen_changed, this, &SocialUI::_update_badge);
    connect(&chat.groups, &social::GroupChats::unseen_changed, this, &SocialUI::_update_badge);
    connect(&chat.chats, &social::DirectChats::status_changed, this, [this] {
        _status->show_line(_chat.chats.status(), _chat.chats.status_is_error() ? social::StatusLine::Tone::failure
                                                                               : social::StatusLine::Tone::success);
    });
    // Beyond the fourteen: a logout ends the account, and sign-in screens show none.
    connect(&_session, &Session::logged_out, this, &SocialUI::_on_logged_out);
    connect(&screens, &Screens::screen_changed, this, &SocialUI::_on_screen_changed);
    _on_entry_screen = is_entry_screen(screens.current_name());

    if (_session.is_session_open())
        _on_connected();
}

SocialUI::~SocialUI() {
    qApp->removeEventFilter(this);
    // The invitation's answer must not be sent by its going.
    if (_invitation)
        _invitation->disconnect(this);
}

QWidget* SocialUI::shown_page() const {
    auto* tab = static_cast<social::SocialTab*>(_stack->currentWidget());
    return tab ? tab->page() : nullptr;
}

// ---- Chrome ----

void SocialUI::_build_chrome() {
    auto* dim = new social::DimLayer(this);
    dim->setObjectName(QStringLiteral("social_dim"));
    dim->on_press = [this] { _toggle(false); };
    dim->hide();
    _dim = dim;

    _burger = named_button(this, QStringLiteral("☰"), "social_burger", 34);
    _burger->setFocusPolicy(Qt::NoFocus);
    _burger->setFixedSize(BURGER_SIZE, BURGER_SIZE);
    connect(_burger, &QPushButton::clicked, this, [this] { _toggle(!_open); });

    _badge = new QLabel(this);
    _badge->setObjectName(QStringLiteral("social_badge"));
    _badge->setTextFormat(Qt::PlainText);
    _badge->setAlignment(Qt::AlignCenter);
    _badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    _badge->setMinimumSize(BADGE_MIN, BADGE_MIN);
    set_font_px(_badge, 18);
    _badge->setStyleSheet(QStringLiteral("background: #d93636; color: white; border-radius: 11px; padding: 0 5px;"));
    _badge->hide();

    _panel = new QWidget(this);
    _panel->setObjectName(QStringLiteral("social_panel"));
    // The panel's ground by palette: a style sheet here would put every row of every list
    // under the style-sheet style, which makes hundreds of rows slow to polish.
    _panel->setAutoFillBackground(true);
    {
        QPalette pal = _panel->palette();
        pal.setColor(QPalette::Window, social::PANEL_GROUND);
        _panel->setPalette(pal);
    }
    _panel->hide();
    auto* panel_layout = new QVBoxLayout(_panel);
    panel_layout->setContentsMargins(8, 10, 8, 10);
    panel_layout->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(2);
    _tabs = new QButtonGroup(this);
    _tabs->setExclusive(true);
    for (const TabInfo& t : TABS) {
        auto* b = new QPushButton(QLatin1String(t.label), _panel);
        b->setObjectName(QStringLiteral("social_tab_%1").arg(QLatin1String(t.key)));
        b->setCheckable(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumWidth(0);
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        set_font_px(b, 22);
        _tabs->addButton(b);
        header->addWidget(b, 1);
        const QString key = QLatin1String(t.key);
        connect(b, &QPushButton::clicked, this, [this, key] { _switch_tab(key); });
    }
    auto* close = named_button(_panel, QStringLiteral("✕"), "social_close", 22);
    close->setFocusPolicy(Qt::NoFocus);
    close->setFixedWidth(36);
    connect(close, &QPushButton::clicked, this, [this] { _toggle(false); });
    header->addWidget(close);
    panel_layout->addLayout(header);
    panel_layout->addWidget(social::separator(_panel));

    _status = new social::StatusLine(_panel);
    panel_layout->addWidget(_status);

    _stack = new QStackedWidget(_panel);
    _stack->setObjectName(QStringLiteral("social_tabs"));
    panel_layout->addWidget(_stack, 1);
}

void SocialUI::_add_tab(social::SocialTab* tab) {
    _stack->addWidget(tab);
    connect(tab, &social::SocialTab::not_connected, this, &SocialUI::_not_connected);
    connect(tab, &social::SocialTab::answer_awaited, this, [this](std::function<bool()> ended) {
        _answer_awaited = true;
        _answer_ended = std::move(ended);
    });
}

void SocialUI::_layout_chrome() {
    const int w = width();
    const int h = height();
    _dim->setGeometry(rect());
    _burger->move(w - BURGER_MARGIN - BURGER_SIZE, BURGER_MARGIN);
    const QSize badge = _badge->sizeHint().expandedTo(QSize(BADGE_MIN, BADGE_MIN));
    _badge->setGeometry(w - BADGE_FROM_RIGHT, BADGE_TOP, badge.width(), badge.height());
    const int panel_w = std::min(PANEL_W, w);
    _panel->setGeometry(w - panel_w, 0, panel_w, h);
    _place_invitation();
    _update_mask();
}

void SocialUI::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _layout_chrome();
}

void SocialUI::_update_mask() {
    if (_open) {
        clearMask();
        return;
    }
    QRegion region(_burger->geometry());
    if (_badge->isVisibleTo(this))
        region += _badge->geometry();
    if (_invitation && _invitation->armed() && _invitation->isVisibleTo(this))
        region += _invitation->geometry();
    setMask(region);
}

// What reaches the overlay itself while shut lies on the part of the badge beside the burger:
// the badge marks the burger, so it opens the panel like the burger does.
void SocialUI::mousePressEvent(QMouseEvent* event) {
    if (!_open && _badge->isVisibleTo(this) && _badge->geometry().contains(event->position().toPoint())) {
        event->accept();
        _toggle(true);
        return;
    }
    QWidget::mousePressEvent(event);
}

// Escape closes the open panel, whichever widget of the window has the keys; a dialog or a
// menu of its own keeps its Escape.
bool SocialUI::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (_open && (type == QEvent::KeyPress || type == QEvent::ShortcutOverride) &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == window() && isVisible()) {
            event->accept();
            if (type == QEvent::KeyPress)
                _toggle(false);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SocialUI::_apply_visibility() {
    const bool visible = _shown && !_uploading && !_on_entry_screen;
    if (visible != isVisible())
        setVisible(visible);
}

// ---- Opening, closing, tabs ----

void SocialUI::_toggle(bool open) {
    if (open && !_open) {
        QWidget* focused = QApplication::focusWidget();
        _focus_before = focused && !isAncestorOf(focused) ? focused : nullptr;
        qApp->installEventFilter(this);
    }
    if (!open && _open) {
        qApp->removeEventFilter(this);
        // Keys go back where they went before the panel opened, never to whatever widget of
        // the screen follows a hidden field in the focus chain.
        QWidget* focused = QApplication::focusWidget();
        if (focused && isAncestorOf(focused) && !(_invitation && _invitation->isAncestorOf(focused))) {
            focused->clearFocus();
            if (_focus_before && _focus_before->isVisible())
                _focus_before->setFocus(Qt::OtherFocusReason);
        }
    }
    _open = open;
    _dim->setVisible(open);
    _panel->setVisible(open);
    // The panel covers the burger and its badge; they show again when it shuts.
    _burger->setVisible(!open);
    _show_current_tab();
    _place_invitation();
    _update_badge();
    if (!open) {
        // What the tabs show stays, an open chat included, and keeps receiving.
        return;
    }
    _panel->raise();
    if (_invitation)
        _invitation->raise();
    if (!_session.is_session_open())
        return; // the old content, nothing asked for
    _session.get_notifications();
    _session.get_friends();
    _session.get_conversations();
    _session.request_groups();
    if (_tab == QLatin1String("notifications"))
        _session.mark_notifications_read();
    _render();
    _update_badge();
}

void SocialUI::_switch_tab(const QString& key) {
    _tab = key;
    _chats->close_views();
    _status->clear();
    if (key == QLatin1String("notifications"))
        _session.mark_notifications_read();
    _show_current_tab();
    _render();
    _show_held_news();
}

void SocialUI::_show_current_tab() {
    // The tab buttons mark the current tab.
    for (QAbstractButton* b : _tabs->buttons())
        if (b->objectName() == QStringLiteral("social_tab_%1").arg(_tab))
            b->setChecked(true);
    for (int i = 0; i < _stack->count(); ++i) {
        auto* tab = static_cast<social::SocialTab*>(_stack->widget(i));
        const bool current = tab->key() == _tab;
        if (current)
            _stack->setCurrentWidget(tab);
        tab->set_active(_open && current);
    }
}

void SocialUI::_render() { static_cast<social::SocialTab*>(_stack->currentWidget())->render(); }

void SocialUI::_update_badge() {
    const QString text =
        social::badge_text(social::badge_count(_session.unread_notifications(),
                                               {{0, qint64(_chat.chats.unseen_total())}},
                                               {{0, qint64(_chat.groups.unseen_total())}}));
    _badge->setText(text);
    _badge->setVisible(!text.isEmpty() && !_open);
    _layout_chrome();
    _badge->raise();
    _panel->raise();
    if (_invitation)
        _invitation->raise();
}

void SocialUI::_not_connected() { _status->show_text(QStringLiteral("Not connected."), social::StatusLine::Tone::failure); }

// ---- The invitation ----

void SocialUI::_drop_invitation() {
    if (!_invitation)
        return;
    social::InvitationCard* old = _invitation;
    _invitation = nullptr;
    // No answer: its going must not send one.
    old->disconnect(this);
    QObject::disconnect(old, nullptr, this, nullptr);
    old->hide();
    old->deleteLater();
    _update_mask();
}

void SocialUI::_on_game_invite(const QString& from_username) {
    _drop_invitation();
    auto* card = new social::InvitationCard(_loop, from_username, this);
    _invitation = card;
    connect(card, &social::InvitationCard::armed_changed, this, &SocialUI::_update_mask);
    connect(card, &social::InvitationCard::answered, this, [this, card, from_username](bool accepted) {
        if (_invitation == card)
            _invitation = nullptr;
        _update_mask();
        if (!_session.respond_game_invite(from_username, accepted))
            _not_connected();
    });
    card->adjustSize();
    card->show();
    card->raise();
    _place_invitation();
    _update_mask();
}

// In the middle of the screen; while the panel is open, in the middle of what it leaves free.
void SocialUI::_place_invitation() {
    if (!_invitation)
        return;
    const int free_w = _open ? std::max(0, width() - std::min(PANEL_W, width())) : width();
    const QSize size = _invitation->sizeHint().expandedTo(_invitation->minimumSize());
    const int x = std::max(0, (free_w - size.width()) / 2);
    const int y = std::max(0, (height() - size.height()) / 2);
    _invitation->setGeometry(x, y, size.width(), size.height());
}

// ---- The account ----

void SocialUI::_forget_account() {
    _drop_invitation();
    _options->drop_dialog();
    _account.clear();
    _shown = false;
    _apply_visibility();
    if (_open)
        qApp->removeEventFilter(this);
    _open = false;
    _dim->hide();
    _panel->hide();
    _burger->show();
    _tab = QStringLiteral("chats");
    _chats->forget();
    _status->clear();
    _held_news.clear();
    _answer_awaited = false;
    _answer_ended = nullptr;
    _show_current_tab();
    // Drawn anew from what is left (nothing), so no widget holds the old account's texts.
    for (int i = 0; i < _stack->count(); ++i)
        static_cast<social::SocialTab*>(_stack->widget(i))->render();
    _update_badge();
}

void SocialUI::_on_connected() {
    if (!_account.isEmpty() && _account.compare(_session.username(), Qt::CaseInsensitive) != 0)
        _forget_account();
    _account = _session.username();
    _shown = true;
    _apply_visibility();
    _update_badge();
    _session.get_conversations();
    _session.request_groups();
}

void SocialUI::_on_disconnected() {
    _shown = false;
    _apply_visibility();
}

void SocialUI::_on_logged_out() { _forget_account(); }

void SocialUI::_on_screen_changed(const QString& name) {
    _on_entry_screen = is_entry_screen(name);
    _apply_visibility();
}

void SocialUI::_on_notifications() {
    _update_badge();
    _status->check();
    if (_session.is_session_open())
        _session.get_friends(); // an accepted request changes the friends
    if (_alerts->active())
        _alerts->render();
}

void SocialUI::_on_friends() {
    _status->check();
    if (_friends->active())
        _friends->render();
}

// The answer to what the player sent shows as a success or a failure; anything else the server
// says of its own accord (another player declined, accepted) is news, in the notice colour, and
// waits while a conversation is open. A failure is a failure whoever it answers.
void SocialUI::_on_social_result(bool ok, const QString& message) {
    using Tone = social::StatusLine::Tone;
    std::function<bool()> ended = std::move(_answer_ended);
    // An awaited answer whose subject is already settled (the group it creates is listed)
    // is no longer waited for: what comes now is news.
    const bool answer = _answer_awaited && !(ended && ended());
    _answer_awaited = false;
    _answer_ended = nullptr;
    // A refused start is forgotten by the chat services themselves.
    if (message.isEmpty() || !ok) {
        _status->show_text(message, Tone::failure);
        return;
    }
    if (answer) {
        _status->show_text(message, Tone::success, std::move(ended));
        return;
    }
    _held_news = message;
    _show_held_news();
}

void SocialUI::_show_held_news() {
    if (_held_news.isEmpty() || _chats->conversation_open())
        return;
    _status->show_text(_held_news, social::StatusLine::Tone::news);
    _held_news.clear();
}

} // namespace kestrune
