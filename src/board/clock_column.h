// The chess clock: one line per seat (the opponents, then the player), taken from each
// snapshot and counted down every frame for the running seat until the match ends.
#pragma once

#include "protocol/com.h"

#include <QHash>
#include <QWidget>

#include <memory>
#include <utility>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace kestrune {

class ClockColumn : public QWidget {
    Q_OBJECT
public:
    explicit ClockColumn(QWidget* board);

    // The times of `gs` (hidden when the match has no clock); `by_name` names the own seat by
    // its player.
    void sync(const std::shared_ptr<com::GameState>& gs, bool by_name);
    // One frame of `delta` seconds off the running seat.
    void tick(double delta);
    // The match ended: no clock runs any more.
    void stop();
    bool running() const { return running_seat_ >= 0; }

    // Lays the column out at the top right of the board, under `top` px of the board.
    void place(QSize board, int top);
    static constexpr int WIDTH = 240;

private:
    void refresh();

    QVBoxLayout* col_;
    std::vector<std::pair<qint64, QLabel*>> labels_;
    QHash<qint64, double> ms_;
    qint64 running_seat_ = -1;
    std::shared_ptr<com::GameState> state_;
    bool by_name_ = false;
};

} // namespace kestrune
