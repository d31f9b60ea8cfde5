// The screen "FirstPlayer": every seat with its hero; the player the server chose decides who
// takes the first turn, the others wait; a countdown that only informs (the server picks at
// random when it runs out). Leads on to the sideboard.
#pragma once

#include "match/pregame_screen.h"

#include <QList>

class QLabel;
class QPushButton;

namespace kestrune {

class FirstPlayer : public PregameScreen {
    Q_OBJECT
public:
    static constexpr double WARN_SECONDS = 15.0;
    // The most seats shown (each makes a line and a button); the rest are not shown.
    static constexpr qsizetype MAX_SEATS = 16;

    FirstPlayer(FrameLoop& loop, Screens& screens, Session& session, PregameChain& chain, QWidget* parent = nullptr);

    // The countdown's text and whether it shows the warning colour, for `time_left` seconds.
    static QString countdown_text(double time_left);
    static bool countdown_warns(double time_left) { return time_left <= WARN_SECONDS; }

private:
    void _choose(qint64 match_id, qint64 seat);
    void _update_countdown();

    QLabel* countdown_ = nullptr;
    QList<QPushButton*> buttons_;
    // Seconds left; counted down in whole milliseconds so that the thresholds fall exactly.
    double _time_left = 0.0;
    qint64 _left_ms = 0;
    bool _decided = false;
};

} // namespace kestrune
