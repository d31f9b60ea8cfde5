// The screen Tournament: the round being played, the server's status text and the standings
// in a table of columns, the player's own row highlighted, and the way back to the menu once the
// tournament is over, or once the connection is lost. The pre-game router leads the player
// from here into the next match.
#pragma once

#include "shell/session.h"

#include <QWidget>

class QLabel;
class QTableWidget;
class QPushButton;

namespace kestrune {

class FrameLoop;
class PregameChain;
class Screens;

class Tournament : public QWidget {
    Q_OBJECT
public:
    // The colour of the player's own row.
    static QColor highlight();

    Tournament(FrameLoop& loop, Screens& screens, Session& session, PregameChain& chain, QWidget* parent = nullptr);

private:
    void _render(const com::TournamentUpdate& update);
    void _on_back_to_menu();
    void _show_lost();

    FrameLoop& loop_;
    Screens& screens_;
    Session& session_;
    PregameChain& chain_;
    QLabel* title_ = nullptr;
    QLabel* status_ = nullptr;
    QTableWidget* rows_ = nullptr;
    QPushButton* back_ = nullptr;
};

} // namespace kestrune
