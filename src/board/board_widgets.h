// The pieces the board's windows are made of: the dimmed backdrop that holds the input while a
// window or a question shows, the card image that feeds the board's preview, plain labels and
// buttons for outside text, and the pass-through that hands presses on a window's empty parts
// to the table beneath.
#pragma once

#include "ui/social_corner.h"

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPointer>

#include <functional>

class QBoxLayout;
class QKeyEvent;
class QMouseEvent;
class QPushButton;

namespace kestrune {

// The social button's corner is the overlay's on every screen: the board keeps this many px
// square clear at its top right, the corner and a gap.
constexpr int SOCIAL_CORNER = SOCIAL_CORNER_SIDE + 26;

// A window over the whole board: a dimmed backdrop with a centred panel of a wished size, or
// of what it holds when none is wished (kept within the board, 12 px clear of each edge). It takes every press and key beneath it; a
// press on the panel never counts as one on the backdrop.
class BoardWindow : public QWidget {
    Q_OBJECT
public:
    BoardWindow(QWidget* board, QSize wished, const char* name, const char* panel_name);
    // A tall window gives up width rather than height to keep clear of the social corner.
    void set_tall(bool on) { tall_ = on; }
    // The panel is at least this wide (within the board), whatever its contents say.
    void set_least_width(int px) { least_width_ = px; }

    QFrame* panel() const { return panel_; }
    // Follows the board's size.
    virtual void place();
    // Shows the window over everything else of the board, with the keyboard's focus.
    void open_window();
    // Hands a key the board received while the window holds it.
    void key(QKeyEvent* event) { keyPressEvent(event); }

signals:
    void backdrop_pressed();

protected:
    // Enter and Escape while the window holds the keys: true when the window acted on it.
    // Every other key stops at the window, so nothing beneath acts on it.
    virtual bool take_key(int key) {
        (void)key;
        return false;
    }
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QFrame* panel_;
    QSize wished_;
    bool tall_ = false;
    int least_width_ = 0;
};

// A card image in a window: the pointer on it shows its card in the board's preview.
class WindowImage : public QLabel {
public:
    using Hover = std::function<void(const QImage& tex, bool in)>;
    WindowImage(QWidget* parent, QImage tex, QSize size, Hover hover, std::function<void()> press = {});
    const QImage& tex() const { return tex_; }
    void set_framed(bool on);
    bool framed() const { return framed_; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QImage tex_;
    Hover hover_;
    std::function<void()> press_;
    bool framed_ = false;
};

// Hands the pointer events that reach a watched widget (and were not taken by a control on
// it) to `target`, at the same place on the screen: a panel that draws a frame around a few
// cards does not keep the table beneath its empty parts from the player.
class PassThrough : public QObject {
public:
    PassThrough(QWidget* target, QObject* parent);
    void watch(QWidget* w);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> target_;
};

// Sends a copy of `event` to `target` at the same place on the screen.
void forward_mouse(QWidget* target, const QMouseEvent& event);

// A white plain-text label of a pixel size, with a name when given.
QLabel* text_label(QWidget* parent, const QString& text, int px, const char* name = nullptr);
// A white (or `colour`) word-wrapping label for a line of ours that holds isolated names:
// fixed left to right (ui/plain_label.h: line_label).
QLabel* line_text_label(QWidget* parent, const QString& text, int px, const char* name,
                        const QColor& colour = Qt::white);
// A button that shows `text` as written ('&' doubled), out of the keyboard focus.
QPushButton* window_button(QWidget* parent, const QString& text, int px, const char* name);
// A borderless scroll area added to `into` with its content widget.
QWidget* scroll_content(QWidget* parent, QBoxLayout* into, bool horizontal);
// Frees the child widgets of `holder` at the end of the event (never inside their own handler).
void clear_children(QWidget* holder);

// How many cells a window makes at most from one list sent by the server.
constexpr qsizetype MAX_WINDOW_CELLS = 200;

} // namespace kestrune
