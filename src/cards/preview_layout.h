// Where the card preview puts the enlarged card, its caption and its tilt: plain geometry,
// tested by tables without a window. All in pixels of the screen the preview covers.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace kestrune::preview_layout {

inline constexpr double MARGIN = 24.0;
inline constexpr double MIN_ROOM = 40.0;
inline constexpr double EDGE = 8.0;
inline constexpr double CAPTION_H = 54.0;
inline constexpr double CAPTION_TOP_MIN = 2.0;
inline constexpr double TILT_MAX = 15.0;
inline constexpr double ANDROID_FILL = 0.85;
inline constexpr double ANDROID_BORDER = 80.0;

struct Placement {
    double scale = 0.0;
    QPointF centre;
    bool right = true;
    // The card's rectangle on screen; empty for an image of no height.
    QRectF rect() const;
    QSizeF image;
};

// Beside `source` on the side with more room (a tie goes right), `preview_scale` of the
// screen's height, narrowed to the room and kept 8 pixels inside the top and bottom.
Placement desktop(QSizeF screen, QSizeF image, QRectF source, double preview_scale);
// Centred, 0.85 of the height less 80 pixels, narrowed to 0.85 of the width.
Placement android(QSizeF screen, QSizeF image);
// The screen area the card of `p` can cover at its most tilted: the drawn card leans out of
// its rectangle toward the pointer, by up to TILT_MAX about either axis.
QRectF tilted_bounds(const Placement& p);
// `p` moved, and made smaller only where the screen is too small for it, so that the card at
// any tilt stays EDGE pixels inside a screen of `screen` size.
Placement keep_tilt_inside(Placement p, QSizeF screen);

// The caption's 54-pixel band above the card, as wide as it, never above 2 pixels from the top.
QRectF caption_rect(const QRectF& card);

struct Tilt {
    double x_rot = 0.0;
    double y_rot = 0.0;
};
// The tilt for `pointer` over `map`; a rectangle without width or height keeps `current`.
Tilt tilt(const QRectF& map, QPointF pointer, Tilt current);

} // namespace kestrune::preview_layout
