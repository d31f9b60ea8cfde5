/*
 * Keeps the board's centre, size and zoom, and applies them to a graphics view.
 */
#include "board/board_camera.h"

#include <QGraphicsView>

#include <algorithm>
#include <cmath>

namespace kestrune {

void BoardCamera::use_background(QPointF position, QSizeF image_pixels, QPointF scale) {
    board_center = position;
    // The scale's sign is dropped, so a mirrored image still has a positive size.
    const QSizeF size(image_pixels.width() * std::abs(scale.x()), image_pixels.height() * std::abs(scale.y()));
    board_size = size.width() > 0 && size.height() > 0 ? size : QSizeF(REFERENCE_W, REFERENCE_H);
}

std::optional<double> BoardCamera::zoom_for(QSizeF window, QSizeF board) {
    // Written as negated comparisons so that NaN is refused too.
    if (!(window.width() > 0) || !(window.height() > 0) || !(board.width() > 0) || !(board.height() > 0))
        return std::nullopt;
    // The tighter side decides: 1920 by 1200 over 7680 by 4320 gives 0.25, not 0.278.
    const double z = std::min(window.width() / board.width(), window.height() / board.height());
    if (!(z > 0))
        return std::nullopt;
    return z;
}

bool BoardCamera::update_zoom(QSize window) {
    const auto z = zoom_for(QSizeF(window), board_size);
    if (!z || *z == zoom)
        return false;
    zoom = *z;
    return true;
}

void BoardCamera::apply(QGraphicsView& view) const {
    // The scene rectangle is set first, since centerOn scrolls within it.
    view.setSceneRect(QRectF(board_center - QPointF(board_size.width() / 2, board_size.height() / 2), board_size));
    view.setTransform(QTransform::fromScale(zoom, zoom));
    view.centerOn(board_center);
}

} // namespace kestrune
