/*
 * Lists the seats and their heroes, and lets the deciding player send who goes first. The
 * constructor builds everything from the request waiting in the pre-game chain; without one it
 * shows only the notice of no pending match. A frame callback runs the countdown, and _choose
 * sends the seat picked. _decided is the shared end state: once set, by a sent choice or by the
 * end of the game, the countdown is blank and further choices are ignored.
 */
#include "match/first_player_screen.h"

#include "shell/session.h"
#include "ui/plain_label.h"
#include "ui/screen_names.h"
#include "ui/pregame_chain.h"
#include "ui/widget_text.h"
#include "ui/social_corner.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace kestrune {

FirstPlayer::FirstPlayer(FrameLoop& loop, Screens& screens, Session& session, PregameChain& chain, QWidget* parent)
    : PregameScreen(loop, screens, session, chain, parent) {
    auto* column = new QVBoxLayout(this);
    keep_clear_of_social_corner(column);
    column->setAlignment(Qt::AlignCenter);
    const auto request = chain_.waiting_first_player();
    // Returning here leaves countdown_ null, which holds because the callbacks that use it are set
    // up only further down.
    if (!request) {
        show_no_pending_match(column);
        return;
    }
    auto* title = new QLabel(QStringLiteral("Heroes revealed"), this);
    title->setObjectName(QStringLiteral("title"));
    set_font_px(title, 36);
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto seats = request->seats();
    // Cut once, before both loops, so that lines and buttons cover the same seats. The index of a
    // seat is also the number sent to the server, so the list must not be reordered or filtered.
    if (qsizetype(seats.size()) > MAX_SEATS)
        seats.resize(size_t(MAX_SEATS));
    for (qsizetype i = 0; i < qsizetype(seats.size()); ++i) {
        QLabel* line = plain_label(this);
        line->setObjectName(QStringLiteral("seat_line"));
        // All three texts go into one arg call, which replaces in a single pass: a username
        // holding "%2" is shown as it is.
        line->setText(QStringLiteral("%1 — %2%3")
                          .arg(text(seats[size_t(i)]->username), text(seats[size_t(i)]->hero),
                               i == request->your_seat ? QStringLiteral("  (you)") : QString()));
        set_font_px(line, 24);
        column->addWidget(line);
    }
    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    column->addWidget(rule);
    column->addWidget(make_status(this));
    countdown_ = plain_label(this);
    countdown_->setObjectName(QStringLiteral("countdown"));
    column->addWidget(countdown_);

    // A negative timeout counts as 0, which shows 0:00 from the start.
    _left_ms = std::max<qint64>(0, request->timeout_seconds) * 1000;
    _time_left = double(_left_ms) / 1000.0;
    _update_countdown();

    if (request->you_decide) {
        set_status(QStringLiteral("You were randomly chosen — pick who takes the first turn:"));
        for (qsizetype i = 0; i < qsizetype(seats.size()); ++i) {
            const QString label = i == request->your_seat
                                      ? QStringLiteral("%1 go first").arg(QStringLiteral("You"))
                                      : QStringLiteral("%1 goes first").arg(text(seats[size_t(i)]->username));
            auto* b = new QPushButton(button_text(label), this);
            b->setObjectName(QStringLiteral("seat_button"));
            set_font_px(b, 22);
            // The match number is held by value, so a click answers for the request this screen
            // was built from.
            const qint64 match_id = request->match_id;
            connect(b, &QPushButton::clicked, this, [this, match_id, i] { _choose(match_id, i); });
            column->addWidget(b);
            buttons_ << b;
        }
    } else {
        set_status(QStringLiteral("Waiting for %1 to choose who takes the first turn…").arg(text(request->decider_name)));
    }
    add_back_to_menu(column);

    connect(&session_, &Session::opponent_left, this, [this] {
        change_later(QLatin1String(screen::MAIN_MENU));
    });
    watch_game_over([this] {
        // The server no longer waits for a decision: the countdown stops.
        _decided = true;
        _update_countdown();
        for (QPushButton* b : buttons_)
            b->setEnabled(false);
    });
    watch_disconnect();
    on_frame([this](qint64 ms) {
        // The remaining time stops at 0 and the text stays at 0:00; running out neither sends a
        // choice nor disables the buttons.
        if (_decided || _left_ms <= 0)
            return;
        _left_ms = std::max<qint64>(0, _left_ms - ms);
        _time_left = double(_left_ms) / 1000.0;
        _update_countdown();
    });
}

// Part seconds are dropped and negative times count as 0: 75.9 becomes 75 and shows as 1:15, and
// 5.2 shows as 0:05.
QString FirstPlayer::countdown_text(double time_left) {
    const qint64 t = qint64(std::floor(std::max(0.0, time_left)));
    return QStringLiteral("Time to decide: %1:%2 — after that, the first player is chosen at random.")
        .arg(t / 60)
        .arg(t % 60, 2, 10, QLatin1Char('0'));
}

void FirstPlayer::_update_countdown() {
    if (_decided) {
        countdown_->clear();
        return;
    }
    countdown_->setText(countdown_text(_time_left));
    set_colour(countdown_, countdown_warns(_time_left) ? rgb(1.0, 0.45, 0.2) : rgb(0.75, 0.75, 0.8));
}

void FirstPlayer::_choose(qint64 match_id, qint64 seat) {
    // Stops a second choice once one has gone out, or once the game is over.
    if (_decided)
        return;
    if (!session_.send_first_player_choice(match_id, seat)) {
        // Nothing went out: the player can try again.
        set_status(QLatin1String(NOT_CONNECTED));
        return;
    }
    // The chain is told only after the send succeeded; a failed send returns above with the
    // request unanswered and the buttons still enabled.
    chain_.answered(PregameStep::FIRST_PLAYER, match_id);
    _decided = true;
    _update_countdown();
    set_status(QStringLiteral("Choice sent — preparing sideboard…"));
    // Goes through every button below this screen by name, so the way back to the menu stays
    // usable after the choice.
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->objectName() != QLatin1String("back_to_menu_button"))
            b->setEnabled(false);
}

} // namespace kestrune
