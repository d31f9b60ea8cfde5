// The main menu, the hub after sign-in. It makes sure the session is open (the only place
// that connects again after a loss), keeps Session::selected_deck_id on the chosen deck,
// queues for a match, leads to the other screens and follows the match flow.
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "shell/session.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace kestrune {

class FrameLoop;
class Net;
class Screens;

class MainMenu : public QWidget {
    Q_OBJECT
public:
    // The most decks the selector lists; a longer list from the server is cut there.
    static constexpr int MAX_DECKS = 1000;

    MainMenu(FrameLoop& loop, Screens& screens, Net& net, Session& session, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void _on_session_connected();
    void _on_session_failed(const QString& reason);
    void _on_session_disconnected();
    void _on_decks(const DeckList& decks);
    void _on_match_found(qint64 match_id, const QString& opponent);
    void _on_queue_rejected(const QString& reason);
    void _on_find_match_pressed();
    void _on_logout_pressed();
    void _update_find_match_enabled();
    void _focus_first_control();
    qint64 _selected_deck_id() const;
    void _change_scene(const QString& scene);
    // A match-flow change, made at the end of the frame while this menu still shows.
    void _change_scene_at_frame_end(const QString& scene);

    FrameLoop& loop_;
    Screens& screens_;
    Net& net_;
    Session& session_;

    QPushButton* find_match_button = nullptr;
    QPushButton* decks_button = nullptr;
    QPushButton* replays_button = nullptr;
    QLabel* status_label = nullptr;
    QComboBox* _deck_select = nullptr;
    QList<qint64> _deck_ids;
    // Where the menu itself last put focus.
    QPointer<QWidget> _placed_focus;
};

} // namespace kestrune
