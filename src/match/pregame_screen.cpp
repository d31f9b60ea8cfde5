/*
 * Binds frame callbacks, session signals and screen changes to the life of one widget. Callbacks
 * are held by id, with 0 for none, and the destructor removes them; signal connections end with
 * the widget through Qt. Once the connection is lost or the match is over, ended_ stays set and
 * set_progress does nothing, while set_status still writes. A derived screen calls make_status and
 * add_back_to_menu before watch_disconnect, which may use both at once.
 */
#include "match/pregame_screen.h"

#include "platform/frame_loop.h"
#include "shell/session.h"
#include "ui/dark_palette.h"
#include "ui/plain_label.h"
#include "ui/screen_names.h"
#include "ui/screens.h"
#include "ui/widget_text.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrune {

PregameScreen::PregameScreen(FrameLoop& loop, Screens& screens, Session& session, PregameChain& chain,
                             QWidget* parent)
    : QWidget(parent), loop_(loop), screens_(screens), session_(session), chain_(chain) {}

// Both callbacks can refer to this screen, so they must leave the loop before it is gone.
PregameScreen::~PregameScreen() {
    if (frame_cb_)
        loop_.remove_frame_callback(frame_cb_);
    if (pending_cb_)
        loop_.remove_frame_callback(pending_cb_);
}

// A screen has one tick at most: a second call replaces the first.
void PregameScreen::on_frame(std::function<void(qint64)> tick) {
    if (frame_cb_)
        loop_.remove_frame_callback(frame_cb_);
    frame_cb_ = loop_.add_frame_callback(std::move(tick));
}

bool PregameScreen::is_current() const { return screens_.current() == this; }

void PregameScreen::change_now(const QString& name) {
    screens_.change_from(this, name);
}

void PregameScreen::change_later(const QString& name, qint64 ms) {
    if (ms <= 0) {
        screens_.change_from_deferred(this, name);
        return;
    }
    // A wait that belongs to this screen: it ends with the screen and acts only while the
    // screen is current, so it can never pull the player off a later one.
    pending_.push_back({name, loop_.now_ms() + ms});
    // One callback serves all waits. It stays registered after the list empties and then finds
    // nothing to do.
    if (pending_cb_)
        return;
    pending_cb_ = loop_.add_frame_callback([this](qint64) {
        for (auto it = pending_.begin(); it != pending_.end(); ++it)
            if (loop_.now_ms() >= it->due_ms) {
                // The name is copied because erase destroys the entry that holds it. Erasing also
                // invalidates the iterator, so the loop returns and any other due entry waits for
                // the next frame. With no delay given, change_later takes its deferred branch.
                const QString name = it->name;
                pending_.erase(it);
                change_later(name);
                return;
            }
    });
}

QLabel* PregameScreen::make_status(QWidget* parent) {
    status_ = plain_label(parent);
    status_->setObjectName(QStringLiteral("status"));
    set_font_px(status_, 22);
    return status_;
}

void PregameScreen::set_status(const QString& text) {
    if (status_)
        status_->setText(text);
}

void PregameScreen::set_status(const QString& text, const QColor& colour) {
    set_status(text);
    if (status_)
        set_colour(status_, colour);
}

void PregameScreen::set_progress(const QString& text) {
    if (!ended_)
        set_status(text);
}

void PregameScreen::add_back_to_menu(QVBoxLayout* layout) {
    back_to_menu_ = new QPushButton(QStringLiteral("Back to menu"), this);
    back_to_menu_->setObjectName(QStringLiteral("back_to_menu_button"));
    set_font_px(back_to_menu_, 22);
    back_to_menu_->hide();
    connect(back_to_menu_, &QPushButton::clicked, this, [this] { change_now(QLatin1String(screen::MAIN_MENU)); });
    layout->addWidget(back_to_menu_, 0, Qt::AlignHCenter);
}

void PregameScreen::show_back_to_menu() {
    if (back_to_menu_)
        back_to_menu_->show();
}

// The signal tells only of a loss still to come, so a session that is already down is checked for
// separately.
void PregameScreen::watch_disconnect() {
    connect(&session_, &Session::disconnected, this, &PregameScreen::_show_lost);
    if (!session_.is_session_open())
        _show_lost();
}

void PregameScreen::_show_lost() {
    ended_ = true;
    set_status(QLatin1String(CONNECTION_LOST), STATUS_FAILURE);
    show_back_to_menu();
}

void PregameScreen::watch_game_over(std::function<void()> close) {
    connect(&session_, &Session::game_over, this, [this, close = std::move(close)](bool you_won, bool draw) {
        // Runs before end_match, so the screen's offers are off by the time the outcome shows. A
        // draw is tested first and outranks you_won.
        close();
        if (draw)
            end_match(QStringLiteral("The match ended before its game — a draw."), STATUS_NOTICE);
        else if (you_won)
            end_match(QStringLiteral("The match ended before its game — you win."), STATUS_SUCCESS);
        else
            end_match(QStringLiteral("The match ended before its game — you lose."), STATUS_FAILURE);
    });
}

void PregameScreen::end_match(const QString& text, const QColor& colour) {
    ended_ = true;
    set_status(text, colour);
    show_back_to_menu();
}

void PregameScreen::show_no_pending_match(QVBoxLayout* layout) {
    layout->setAlignment(Qt::AlignCenter);
    QLabel* none = plain_label(this);
    none->setObjectName(QStringLiteral("no_request"));
    none->setText(QStringLiteral("No pending match."));
    layout->addWidget(none);
    auto* back = new QPushButton(QStringLiteral("Back"), this);
    back->setObjectName(QStringLiteral("back_button"));
    connect(back, &QPushButton::clicked, this, [this] { change_now(QLatin1String(screen::MAIN_MENU)); });
    layout->addWidget(back);
}

// Sets two palette roles so that one function serves both labels, which draw with WindowText, and
// buttons, which draw with ButtonText.
void PregameScreen::set_colour(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::ButtonText, c);
    w->setPalette(p);
}

} // namespace kestrune
