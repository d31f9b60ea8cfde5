// The board camera: fits the board's fixed coordinate space into the window at one uniform
// zoom, centred, with empty bands where the window's proportions differ from the board's.
#pragma once

#include <QPointF>
#include <QSize>
#include <QSizeF>

#include <optional>

class QGraphicsView;

namespace kestrune {

class BoardCamera {
public:
    static constexpr double REFERENCE_W = 7680.0;
    static constexpr double REFERENCE_H = 4320.0;

    QPointF board_center{REFERENCE_W / 2, REFERENCE_H / 2};
    QSizeF board_size{REFERENCE_W, REFERENCE_H};
    double zoom = 1.0;

    // A background image beside the camera: its position becomes the centre and its pixel
    // size times |scale| the area to fit, or the reference size when that is not positive.
    void use_background(QPointF position, QSizeF image_pixels, QPointF scale);

    // The zoom that fits `board` into `window`; nothing when either has no area.
    static std::optional<double> zoom_for(QSizeF window, QSizeF board);
    // Takes the zoom for `window` when there is one; says whether it changed.
    bool update_zoom(QSize window);

    // Shows `view`'s scene at the zoom around the centre.
    void apply(QGraphicsView& view) const;
};

} // namespace kestrune
