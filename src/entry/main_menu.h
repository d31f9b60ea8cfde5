// The main menu, the hub after sign-in. It makes sure the session is open (the only place
// that connects again after a loss, and again every RETRY_MS while it shows and the session
// stays down, saying so), makes the session's deck choice, queues for a match and leads to the
// other screens. The pre-game router leads the player from here into a match.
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

    // How long after a lost connection or a failed attempt the menu tries again.
    static constexpr qint64 RETRY_MS = 5000;

    MainMenu(FrameLoop& loop, Screens& screens, Net& net, Session& session, QWidget* parent = nullptr);
    ~MainMenu() override;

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
    // Connects with the token held in memory; the end comes back as a signal.
    void _connect();
    // Says `reason` and tries again after RETRY_MS, counting the seconds down.
    void _retry_later(const QString& reason);
    void _frame(qint64 ms);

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
    // The wait before the next attempt (0 = none waiting), and what it follows.
    qint64 _retry_left_ms = 0;
    QString _retry_reason;
    int _frame_cb = 0;
};

} // namespace kestrune
