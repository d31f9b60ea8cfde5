// The stack: what waits to resolve, the top first, each with its image, name, controller and
// target and text. It takes presses only on its card images; the rest of it lets the table
// beneath take them.
#pragma once

#include "board/board_widgets.h"
#include "protocol/com.h"

#include <QFrame>

#include <functional>

class QVBoxLayout;

namespace kestrune {

class StackPanel : public QFrame {
    Q_OBJECT
public:
    using TexFor = std::function<QImage(const com::CardInfo&)>;
    StackPanel(QWidget* board, QWidget* table, TexFor tex_for, WindowImage::Hover hover);

    // Shows the stack of `gs` (hidden when it is empty).
    void show_state(const com::GameState* gs);
    // Lays the panel out at the left of the board, within `room`.
    void place(QRect room);

private:
    TexFor tex_for_;
    WindowImage::Hover hover_;
    PassThrough* through_;
    QWidget* entries_;
    QVBoxLayout* box_;
};

} // namespace kestrune
