/*
 * Draws a pressable card tile and works out where such tiles sit. The tile leaves the picture to a
 * child CardTile and turns mouse presses into a signal. The free functions find the card under a
 * point and wrap tiles into a grid; place_tiles divides by its column count, so it needs at least
 * 1, which tile_columns gives.
 */
#include "events/pack_tile.h"

#include "cards/card_tile.h"

#include <QAbstractScrollArea>
#include <QGridLayout>
#include <QMouseEvent>

#include <algorithm>

namespace kestrune {

PackTile::PackTile(const QImage& image, bool foil, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pack_tile"));
    setFixedSize(TILE_W, TILE_H);
    card_ = new CardTile(this);
    card_->setFixedSize(TILE_W, TILE_H);
    card_->set_image(image);
    card_->set_foil(foil);
}

void PackTile::set_pickable(bool on) {
    pickable_ = on;
    card_->set_look(on ? QColor(Qt::white) : QColor::fromRgbF(0.5f, 0.5f, 0.5f), 1.0);
}

void PackTile::set_pointer_off(bool off) {
    pointer_off_ = off;
    setAttribute(Qt::WA_TransparentForMouseEvents, off);
}

void PackTile::mousePressEvent(QMouseEvent* event) {
    // Accepted even when the tile is dimmed, so the press does not travel on to the parent widget.
    event->accept();
    if (pickable_ && !pointer_off_)
        emit pressed(event->button());
}

} // namespace kestrune

namespace kestrune {

CardTile* tile_under(const std::vector<PackTile*>& tiles, const QAbstractScrollArea* scroll, QPoint global) {
    if (!scroll || !scroll->isVisible())
        return nullptr;
    // A tile scrolled out of sight still counts as visible to Qt, so the point must first lie
    // inside the viewport.
    const QWidget* view = scroll->viewport();
    if (!QRect(view->mapToGlobal(QPoint(0, 0)), view->size()).contains(global))
        return nullptr;
    for (PackTile* t : tiles)
        if (t->previews() && QRect(t->mapToGlobal(QPoint(0, 0)), t->size()).contains(global))
            return t->card();
    return nullptr;
}

// A row of n tiles has n - 1 gaps, hence the one spacing added to the room: 630 pixels at a
// spacing of 10 give 640 / 160 = 4 columns, 629 give 3.
int tile_columns(int room, int spacing) {
    spacing = std::max(0, spacing);
    return std::max(1, (room + spacing) / (PackTile::TILE_W + spacing));
}

int tile_columns(const QGridLayout* grid, const QWidget* view) {
    if (!grid || !view)
        return 1;
    const auto sides = [](const QLayout* l) {
        const QMargins m = l->contentsMargins();
        return m.left() + m.right();
    };
    int room = view->width();
    const QWidget* w = grid->parentWidget();
    // When the grid is the widget's own layout, the loop below takes its margins off; doing so
    // here too would count them twice.
    if (w && w->layout() != grid)
        room -= sides(grid); // a layout nested in the widget's own
    for (; w && w != view; w = w->parentWidget())
        if (w->layout())
            room -= sides(w->layout());
    return tile_columns(room, grid->horizontalSpacing());
}

void place_tiles(QGridLayout* grid, const std::vector<PackTile*>& tiles, int columns) {
    for (PackTile* t : tiles)
        grid->removeWidget(t);
    for (size_t i = 0; i < tiles.size(); ++i) {
        grid->addWidget(tiles[i], int(i) / columns, int(i) % columns);
        tiles[i]->show(); // at once, not when the layout gets round to it
    }
}

} // namespace kestrune
