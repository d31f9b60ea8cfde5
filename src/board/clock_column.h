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

    // Lays the column out at the top right of a board of `size`, its right edge at most at
    // `right`, clear of `obstacles` (the opponents' cards, in board pixels) and of the social
    // corner: at the look of the table (34 px, 304 px wide, wider when the names need it)
    // where that fits, else at the largest size that does; names are cut only when even the
    // smallest does not hold them.
    void place(QSize size, int right, const std::vector<QRect>& obstacles);
    static constexpr int WIDTH = 304;
    static constexpr int FONT_PX = 34;
    int font_px() const { return font_px_; }

private:
    void refresh();
    // The column's size with labels of `px` and names cut to `name_room` px (0: whole).
    QSize size_at(int px, int name_room) const;
    QString label_text(qint64 seat, const QFontMetrics& fm, int name_room) const;
    void set_font(int px);

    QVBoxLayout* col_;
    std::vector<std::pair<qint64, QLabel*>> labels_;
    QHash<qint64, double> ms_;
    qint64 running_seat_ = -1;
    std::shared_ptr<com::GameState> state_;
    bool by_name_ = false;
    int font_px_ = FONT_PX;
    // The room for a name in the current placing; 0: names whole.
    int name_room_ = 0;
};

} // namespace kestrune
