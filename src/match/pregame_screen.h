// What the pre-game screens (hero choice, first player, sideboard) share: the singletons they
// talk to, a per-frame callback that ends with the screen, changes of screen that act only
// while this screen is still the current one, the status line with its colour, and the "Back
// to menu" button that shows when the player could otherwise be stranded (the connection is
// lost, the opponent left, or the match ended before its game).
#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kestrune {

class FrameLoop;
class PregameChain;
class Screens;
class Session;

class PregameScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr char NOT_CONNECTED[] = "Not connected.";

    static constexpr char CONNECTION_LOST[] = "Connection lost.";

    PregameScreen(FrameLoop& loop, Screens& screens, Session& session, PregameChain& chain,
                  QWidget* parent = nullptr);
    ~PregameScreen() override;

    // The colours the screens give their texts.
    static QColor rgb(double r, double g, double b) { return QColor::fromRgbF(float(r), float(g), float(b)); }

protected:
    // Runs `tick` with the frame's milliseconds every frame while the screen lives.
    void on_frame(std::function<void(qint64 ms)> tick);
    // Changes to `name` at the end of the frame, or after `ms` on the loop's clock; nothing
    // happens when another screen has become current in between.
    void change_later(const QString& name, qint64 ms = 0);
    void change_now(const QString& name);
    bool is_current() const;

    // The status line; a text set without a colour keeps the colour set last.
    void set_status(const QString& text);
    void set_status(const QString& text, const QColor& colour);
    // A text of the screen's own progress: it never replaces the news that the connection is
    // lost or the match is over.
    void set_progress(const QString& text);
    QLabel* status_label() const { return status_; }
    QLabel* make_status(QWidget* parent);

    // The "Back to menu" button, hidden until show_back_to_menu; `layout` receives it.
    void add_back_to_menu(QVBoxLayout* layout);
    void show_back_to_menu();
    // Says "Connection lost." and shows "Back to menu" when the session is lost, or at once
    // when it is down already.
    void watch_disconnect();
    // The match this screen waits on is over before its game: says `text` and shows "Back to
    // menu".
    void end_match(const QString& text, const QColor& colour);
    // On `game_over`: `close` turns off what the screen offers, then end_match says the outcome.
    void watch_game_over(std::function<void()> close);
    // Without a request: only "No pending match." and "Back" to the menu, at once.
    void show_no_pending_match(QVBoxLayout* layout);

public:
    static void set_colour(QWidget* w, const QColor& c);
    static QString text(const std::string& s) { return QString::fromStdString(s); }

protected:

    FrameLoop& loop_;
    Screens& screens_;
    Session& session_;
    PregameChain& chain_;

private:
    void _show_lost();
    // The connection is lost or the match is over: progress texts no longer show.
    bool ended_ = false;
    int frame_cb_ = 0;
    QLabel* status_ = nullptr;
    QPushButton* back_to_menu_ = nullptr;
    // The timers of change_later, counted down on the loop's clock.
    struct Pending {
        QString name;
        qint64 due_ms;
    };
    std::vector<Pending> pending_;
    int pending_cb_ = 0;
};

} // namespace kestrune
