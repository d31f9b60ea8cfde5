/*
 * Computes placements without touching any widget. The desktop and android functions choose a
 * scale and centre for the card, and keep_tilt_inside can then correct such a placement using the
 * bounds of the tilted card. An image without width or height leaves the scale at 0, which rect()
 * turns into an empty rectangle and the later steps pass through unchanged.
 */
#include "cards/preview_layout.h"

#include "cards/card_shader.h"

#include <algorithm>

namespace kestrune::preview_layout {

QRectF Placement::rect() const {
    if (image.height() <= 0 || scale <= 0)
        return {};
    const QSizeF size = image * scale;
    return QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height());
}

Placement desktop(QSizeF screen, QSizeF image, QRectF source, double preview_scale) {
    Placement p;
    p.image = image;
    if (image.height() <= 0 || image.width() <= 0)
        return p;
    const double W = screen.width(), H = screen.height();
    const double room_left = source.left() - MARGIN;
    const double room_right = W - source.right() - MARGIN;
    p.right = room_right >= room_left;
    // The minimum keeps the scale positive even when the source leaves no room on either side; the
    // card may then reach past the screen's edge.
    const double room = std::max(MIN_ROOM, p.right ? room_right : room_left);
    p.scale = H * preview_scale / image.height();
    if (image.width() * p.scale > room)
        p.scale = room / image.width();
    const double half_w = image.width() * p.scale / 2;
    const double half_h = image.height() * p.scale / 2;
    const double x = p.right ? source.right() + MARGIN + half_w : source.left() - MARGIN - half_w;
    const double lo = half_h + EDGE, hi = H - half_h - EDGE;
    // When the card is too tall for both margins, lo exceeds hi, which std::clamp does not allow;
    // the card is then pinned to the top margin.
    const double y = lo <= hi ? std::clamp(source.center().y(), lo, hi) : lo;
    p.centre = QPointF(x, y);
    return p;
}

Placement android(QSizeF screen, QSizeF image) {
    Placement p;
    p.image = image;
    if (image.height() <= 0 || image.width() <= 0)
        return p;
    // A screen 1080 high gives a card 850 high. Below 80 the scale turns negative, and rect()
    // answers with an empty rectangle.
    p.scale = (screen.height() - ANDROID_BORDER) * ANDROID_FILL / image.height();
    if (image.width() * p.scale > ANDROID_FILL * screen.width())
        p.scale = ANDROID_FILL * screen.width() / image.width();
    p.centre = QPointF(screen.width() / 2, screen.height() / 2);
    return p;
}

QRectF tilted_bounds(const Placement& p) {
    const QRectF card = p.rect();
    if (card.isEmpty())
        return {};
    const QRectF flat(-card.width() / 2, -card.height() / 2, card.width(), card.height());
    // Joins the flat card with its four extreme tilts, since perspective enlarges the nearer edge
    // beyond the flat outline.
    QRectF box = flat;
    for (double x : {-TILT_MAX, TILT_MAX})
        for (double y : {-TILT_MAX, TILT_MAX})
            box |= card_tilt(card.size(), x, y).mapRect(flat);
    return box.translated(p.centre);
}

Placement keep_tilt_inside(Placement p, QSizeF screen) {
    QRectF box = tilted_bounds(p);
    if (box.isEmpty())
        return p;
    const double room_w = screen.width() - 2 * EDGE, room_h = screen.height() - 2 * EDGE;
    if (room_w <= 0 || room_h <= 0)
        return p;
    // The tilt leans by a share of the card's size whatever its scale: shrink in proportion.
    const double shrink = std::min({1.0, room_w / box.width(), room_h / box.height()});
    // Shrinking comes before shifting: once the box fits the room, it can stick out on only one
    // side of each axis, which the either-or tests below rely on.
    if (shrink < 1.0) {
        p.scale *= shrink;
        box = tilted_bounds(p);
    }
    QPointF shift;
    if (box.left() < EDGE)
        shift.rx() = EDGE - box.left();
    else if (box.right() > screen.width() - EDGE)
        shift.rx() = screen.width() - EDGE - box.right();
    if (box.top() < EDGE)
        shift.ry() = EDGE - box.top();
    else if (box.bottom() > screen.height() - EDGE)
        shift.ry() = screen.height() - EDGE - box.bottom();
    p.centre += shift;
    return p;
}

QRectF caption_rect(const QRectF& card) {
    if (card.width() <= 0)
        return {};
    // For a card whose top is at 30, the band would start at -24; it starts at 2 instead and
    // overlaps the card.
    return QRectF(card.left(), std::max(CAPTION_TOP_MIN, card.top() - CAPTION_H), card.width(), CAPTION_H);
}

Tilt tilt(const QRectF& map, QPointF pointer, Tilt current) {
    if (map.width() <= 0 || map.height() <= 0)
        return current;
    const double fx = std::clamp((pointer.x() - map.left()) / map.width(), 0.0, 1.0);
    const double fy = std::clamp((pointer.y() - map.top()) / map.height(), 0.0, 1.0);
    // The pointer at the map's top left gives (15, -15), at its centre (0, 0) and at its bottom
    // right (-15, 15); positions outside count as the nearest edge.
    return {TILT_MAX - 2 * TILT_MAX * fy, -TILT_MAX + 2 * TILT_MAX * fx};
}

} // namespace kestrune::preview_layout
