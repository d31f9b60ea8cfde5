// The overlay's shell: the chrome, opening and closing, the tabs, the status line, the badge,
// what it asks for on connecting and on opening, and the account it holds lists for.
#include "social/social_ui.h"

#include "chat/social_texts.h"
#include "social/social_widgets.h"
#include "ui/plain_label.h"
#include "ui/screen_names.h"
#include "ui/screens.h"
#include "ui/widget_text.h"
#include "ui/social_corner.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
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

// Black at 45 %: the screen beneath stays visible but takes no press while the panel is open.
class DimLayer : public QWidget {
public:
    std::function<void()> on_press;
    explicit DimLayer(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, 115));
    }
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        if (on_press)
            on_press();
    }
};

bool is_entry_screen(const QString& name) {
    return name == QLatin1String(screen::LOGIN) || name == QLatin1String(screen::REGISTER);
}

} // namespace

SocialUI::SocialUI(FrameLoop& loop, Session& session, social::ChatServices& chat, Settings& settings,
                   Screens& screens, QWidget* parent)
    : QWidget(parent), _loop(loop), _session(session), _chat(chat), _settings(settings) {
    setObjectName(QStringLiteral("social_overlay"));
    setFocusPolicy(Qt::NoFocus);
    _frame_cb = _loop.add_frame_callback([this](qint64) { _add_more_rows(); });
    _build_chrome();
    hide();

    connect(&_session, &Session::connected, this, &SocialUI::_on_connected);
    connect(&_session, &Session::disconnected, this, &SocialUI::_on_disconnected);
    connect(&_session, &Session::notifications_received, this, &SocialUI::_on_notifications);
    connect(&_session, &Session::friends_received, this, &SocialUI::_on_friends);
    connect(&_session, &Session::social_result, this, &SocialUI::_on_social_result);
    connect(&_session, &Session::game_invite_received, this, &SocialUI::_on_game_invite);
    // The one-to-one chats' conversations, identity keys and messages reach the overlay
    // through the chat services, which follow those signals themselves.
    social::DirectChats& chats = _chat.chats;
    connect(&chats, &social::DirectChats::changed, this, &SocialUI::_on_chats_changed);
    connect(&chats, &social::DirectChats::unseen_changed, this, &SocialUI::_on_chats_unseen);
    connect(&chats, &social::DirectChats::status_changed, this,
            [this] { _set_status(_chat.chats.status(), _chat.chats.status_is_error()); });
    connect(&chats, &social::DirectChats::identity_changed, this, [this](const QString& peer, const QString&) {
        if (_showing_chats() && _chat.chats.open_peer() == peer)
            _render();
    });
    social::GroupChats& groups = _chat.groups;
    connect(&groups, &social::GroupChats::changed, this, &SocialUI::_on_chats_changed);
    connect(&groups, &social::GroupChats::unseen_changed, this, &SocialUI::_on_chats_unseen);
    // Beyond the fourteen: a logout ends the account, and sign-in screens show none.
    connect(&_session, &Session::logged_out, this, &SocialUI::_on_logged_out);
    connect(&screens, &Screens::screen_changed, this, &SocialUI::_on_screen_changed);
    _on_entry_screen = is_entry_screen(screens.current_name());

    if (_session.is_session_open())
        _on_connected();
}

SocialUI::~SocialUI() {
    _loop.remove_frame_callback(_frame_cb);
    // Dialogs are windows of their own: they go with the overlay.
    delete _invite_dialog.data();
    delete _bug_dialog.data();
}

// ---- Chrome ----

void SocialUI::_build_chrome() {
    auto* dim = new DimLayer(this);
    dim->setObjectName(QStringLiteral("social_dim"));
    dim->on_press = [this] { _toggle(false); };
    dim->hide();
    _dim = dim;

    _burger = social::named_button(QStringLiteral("☰"), "social_burger", this);
    _burger->setFocusPolicy(Qt::NoFocus);
    _burger->setFixedSize(BURGER_SIZE, BURGER_SIZE);
    set_font_px(_burger, 34);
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
        pal.setColor(QPalette::Window, QColor(22, 24, 30, 245));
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
    auto* close = social::named_button(QStringLiteral("✕"), "social_close", _panel);
    close->setFocusPolicy(Qt::NoFocus);
    set_font_px(close, 22);
    close->setFixedWidth(36);
    connect(close, &QPushButton::clicked, this, [this] { _toggle(false); });
    header->addWidget(close);
    panel_layout->addLayout(header);
    panel_layout->addWidget(social::separator(_panel));

    // The status line keeps its place, shown or not, so that the rows below never move under
    // the pointer; a text longer than its lines is cut.
    auto* status_line = new QWidget(_panel);
    status_line->setObjectName(QStringLiteral("social_status_line"));
    auto* status_layout = new QVBoxLayout(status_line);
    status_layout->setContentsMargins(0, 0, 0, 0);
    _status_label = social::text_line(QString(), 16, "#7ee07e", status_line);
    _status_label->setObjectName(QStringLiteral("social_status"));
    _status_label->hide();
    status_layout->addWidget(_status_label);
    status_layout->addStretch(1);
    status_line->setFixedHeight(STATUS_LINES * _status_label->fontMetrics().lineSpacing() + 4);
    panel_layout->addWidget(status_line);

    _scroll = new QScrollArea(_panel);
    _scroll->setObjectName(QStringLiteral("social_scroll"));
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setFrameShape(QFrame::NoFrame);
    // A press in the panel's empty space leaves the keys where they were.
    _scroll->setFocusPolicy(Qt::NoFocus);
    _scroll->viewport()->setAutoFillBackground(false);
    panel_layout->addWidget(_scroll, 1);
    _render();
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
    }
    if (!open && _open) {
        // Keys go back where they went before the panel opened, never to whatever widget of
        // the screen follows a hidden field in the focus chain.
        QWidget* focused = QApplication::focusWidget();
        if (focused && isAncestorOf(focused)) {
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
    _update_badge();
    if (!open) {
        // What the column shows stays, an open chat included, and keeps receiving.
        return;
    }
    _panel->raise();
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
    _close_chat_views();
    _set_status(QString());
    if (key == QLatin1String("notifications"))
        _session.mark_notifications_read();
    _render();
}

void SocialUI::_render() {
    // The tab buttons mark the current tab.
    for (QAbstractButton* b : _tabs->buttons())
        if (b->objectName() == QStringLiteral("social_tab_%1").arg(_tab))
            b->setChecked(true);

    // The open chat's field keeps the keys across a redraw.
    if (QWidget* old = _scroll->widget()) {
        QWidget* focused = QApplication::focusWidget();
        _chat_input_focused = focused && old->isAncestorOf(focused) &&
                              (focused->objectName() == QLatin1String("chat_input") ||
                               focused->objectName() == QLatin1String("group_input"));
    }
    // The old column may hold the button whose press led here: it is freed later.
    if (QWidget* old = _scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    _row_maker = nullptr;
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("social_content"));
    _column = new QVBoxLayout(content);
    _column->setContentsMargins(0, 4, 8, 4);
    _column->setSpacing(10);
    if (_tab == QLatin1String("notifications"))
        _render_notifications();
    else if (_tab == QLatin1String("friends"))
        _render_friends();
    else if (_tab == QLatin1String("options"))
        _render_options();
    else
        _render_chats();
    _column->addStretch(1);
    _scroll->setWidget(content);
}

void SocialUI::_add_rows(qsizetype count, std::function<QWidget*(qsizetype, QWidget*)> make) {
    _row_maker = std::move(make);
    _next_row = 0;
    _row_count = count;
    _row_at = _column->count();
    _add_more_rows();
}

void SocialUI::_add_more_rows() {
    if (!_row_maker)
        return;
    // Each batch has a box of its own: a new one leaves the boxes above it as they were, so a
    // frame lays out its own rows and not every row made before.
    auto* batch = new QWidget(_column->parentWidget());
    batch->setObjectName(QStringLiteral("social_rows"));
    auto* rows = new QVBoxLayout(batch);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(_column->spacing());
    const qsizetype end = std::min(_row_count, _next_row + ROW_BATCH);
    for (; _next_row < end; ++_next_row)
        if (QWidget* row = _row_maker(_next_row, batch))
            rows->addWidget(row);
    _column->insertWidget(_row_at++, batch);
    if (_next_row >= _row_count)
        _row_maker = nullptr;
}

void SocialUI::_set_status(const QString& text, bool error) {
    const int line_width = std::min(PANEL_W, std::max(width(), 1)) - 16; // the panel less its margins
    _status_label->setText(
        fit_lines(outside_text(text, social::MAX_BODY_CHARS), _status_label->fontMetrics(), line_width, STATUS_LINES));
    _status_label->setStyleSheet(QStringLiteral("color: %1;").arg(error ? QLatin1String("#ff6b6b")
                                                                         : QLatin1String("#7ee07e")));
    _status_label->setVisible(!text.isEmpty());
}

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
}

// ---- The account ----

void SocialUI::_forget_account() {
    _drop_invite_dialog();
    if (_bug_dialog) {
        _bug_dialog->hide();
        _bug_dialog->deleteLater();
        _bug_dialog = nullptr;
    }
    _account.clear();
    _shown = false;
    _apply_visibility();
    _open = false;
    _dim->hide();
    _panel->hide();
    _burger->show();
    _tab = QStringLiteral("chats");
    _creating_chat = false;
    _group_draft.clear();
    _group_draft_id = -1;
    _chat_draft.clear();
    _chat_draft_peer.clear();
    _set_status(QString());
    // Drawn anew from what is left (nothing), so no widget holds the old account's texts.
    _render();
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
    if (_session.is_session_open())
        _session.get_friends(); // an accepted request changes the friends
    if (_open && _tab == QLatin1String("notifications"))
        _render();
}

void SocialUI::_on_friends() {
    if (_open && _tab == QLatin1String("friends"))
        _render();
}

void SocialUI::_on_social_result(bool ok, const QString& message) {
    // A refused start is forgotten by the chat services themselves.
    _set_status(message, !ok);
}

// ---- Chats ----
// The Chats tab is drawn in social_chats.cpp.

} // namespace kestrune
