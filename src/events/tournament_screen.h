// The screen Tournament: the round being played, the server's status text and the standings
// in columns, the player's own row highlighted, and the way back to the menu once the
// tournament is over. It follows the server into the player's next match.
#pragma once

#include "shell/session.h"

#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;

namespace kestrune {

class FrameLoop;
class Screens;

class Tournament : public QWidget {
    Q_OBJECT
public:
    // The colour of the player's own row.
    static QColor highlight();

    Tournament(FrameLoop& loop, Screens& screens, Session& session, QWidget* parent = nullptr);

private:
    void _render(const com::TournamentUpdate& update);
    void _on_back_to_menu();
    void _change_at_frame_end(const QString& screen);

    FrameLoop& loop_;
    Screens& screens_;
    Session& session_;
    QLabel* title_ = nullptr;
    QLabel* status_ = nullptr;
    QListWidget* rows_ = nullptr;
    QPushButton* back_ = nullptr;
    QLabel* heading_ = nullptr;
};

} // namespace kestrune
