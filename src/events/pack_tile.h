// One tile of the booster and draft screens: a card image (or a face-down booster) at the
// tile size, pressable, drawn at half brightness while disabled. A disabled tile still shows
// its preview; a tile whose pointer is off takes nothing, previews included.
#pragma once

#include <QImage>
#include <QWidget>

#include <vector>

namespace kestrune {

class CardTile;

class PackTile : public QWidget {
    Q_OBJECT
public:
    static constexpr int TILE_W = 150;
    static constexpr int TILE_H = 209;

    PackTile(const QImage& image, bool foil, QWidget* parent = nullptr);

    CardTile* card() const { return card_; }
    // Disabled: half brightness, no presses (the preview still works).
    void set_pickable(bool on);
    bool pickable() const { return pickable_; }
    void set_pointer_off(bool off);
    bool pointer_off() const { return pointer_off_; }
    // Whether the preview may open on this tile.
    bool previews() const { return !pointer_off_ && isVisible(); }

signals:
    void pressed(Qt::MouseButton button);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    CardTile* card_ = nullptr;
    bool pickable_ = true;
    bool pointer_off_ = false;
};

} // namespace kestrune

class QAbstractScrollArea;
class QGridLayout;

namespace kestrune {

// The card of the tile under `global` among `tiles` inside `scroll`'s view, or null.
CardTile* tile_under(const std::vector<PackTile*>& tiles, const QAbstractScrollArea* scroll, QPoint global);
// Columns of a wrapping row of tiles `spacing` pixels apart in `room` pixels: as many whole
// tiles as fit, at least one.
int tile_columns(int room, int spacing);
// The same for `grid` inside the scrolled `view`: the room is the view's width less the side
// margins of every layout from the view down to the grid, so that the last tile never
// touches the frame nor makes the view scroll sideways.
int tile_columns(const QGridLayout* grid, const QWidget* view);
// Puts `tiles` in a wrapping row of `columns` (again, when the columns change).
void place_tiles(QGridLayout* grid, const std::vector<PackTile*>& tiles, int columns);

} // namespace kestrune
