// The screen Lobby, titled "Multiplayer": choose a deck, create a private lobby or join one
// by its code, then follow the lobby the server reports until the event starts; the pre-game
// router leads the player on from there.
#pragma once

#include "events/lobby_rules.h"
#include "shell/session.h"

#include <QList>
#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kestrune {

class FrameLoop;
class Screens;

class Lobby : public QWidget {
    Q_OBJECT
public:
    // `memory` outlives every lobby screen (it keeps the code the player left last).
    Lobby(FrameLoop& loop, Screens& screens, Session& session, LobbyMemory& memory, QWidget* parent = nullptr);

private:
    void _on_decks(const DeckList& decks);
    void _on_deck_chosen();
    void _on_format_changed();
    void _refresh_size_choices();
    void _on_create();
    void _on_join();
    void _on_start();
    void _on_leave();
    void _on_back();
    void _on_lobby_updated(const std::shared_ptr<com::LobbyUpdate>& update);
    void _show_lobby_panel(bool in_lobby);
    // Sets the status: "" when the request went out, "Not connected." when nothing was sent.
    void _sent(bool written);
    void _set_status(const QString& text);

    // Routing at the end of the frame.
    void _change(const QString& screen);

    LobbyRules::Setup _setup() const;
    qint64 _selected_deck_id() const;
    int _selected_size() const;

    FrameLoop& loop_;
    Screens& screens_;
    Session& session_;
    LobbyPresence presence_;
    // Whether the panels were set once: the first setting is the opening, not a switch.
    bool panel_shown_once_ = false;
    QList<qint64> _deck_ids;

    QComboBox* deck_list_ = nullptr;
    QWidget* setup_panel_ = nullptr;
    QComboBox* format_list_ = nullptr;
    QComboBox* mode_list_ = nullptr;
    QLabel* set_label_ = nullptr;
    QComboBox* set_list_ = nullptr;
    QComboBox* players_list_ = nullptr;
    QComboBox* timer_list_ = nullptr;
    QLineEdit* code_field_ = nullptr;
    QWidget* lobby_panel_ = nullptr;
    QLabel* summary_ = nullptr;
    QList<QLabel*> member_lines_;
    QPushButton* start_button_ = nullptr;
    QLabel* status_ = nullptr;
};

} // namespace kestrune
