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
    event->accept();
    if (pickable_ && !pointer_off_)
        emit pressed(event->button());
}

} // namespace kestrune

namespace kestrune {

CardTile* tile_under(const std::vector<PackTile*>& tiles, const QAbstractScrollArea* scroll, QPoint global) {
    if (!scroll || !scroll->isVisible())
        return nullptr;
    const QWidget* view = scroll->viewport();
    if (!QRect(view->mapToGlobal(QPoint(0, 0)), view->size()).contains(global))
        return nullptr;
    for (PackTile* t : tiles)
        if (t->previews() && QRect(t->mapToGlobal(QPoint(0, 0)), t->size()).contains(global))
            return t->card();
    return nullptr;
}

int tile_columns(int width) { return std::max(1, (width - 12) / (PackTile::TILE_W + 6)); }

void place_tiles(QGridLayout* grid, const std::vector<PackTile*>& tiles, int columns) {
    for (PackTile* t : tiles)
        grid->removeWidget(t);
    for (size_t i = 0; i < tiles.size(); ++i) {
        grid->addWidget(tiles[i], int(i) / columns, int(i) % columns);
        tiles[i]->show(); // at once, not when the layout gets round to it
    }
}

} // namespace kestrune
