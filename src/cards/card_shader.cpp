/*
 * Draws a card with QPainter alone: paint_card picks the front or back from the tilt, sets up the
 * perspective transform, and then either draws the pixmap directly or, while dissolving, builds
 * the picture in a separate layer. The sheen goes over the face in both cases, but never over the
 * back. The dissolve mask comes from a hash-based noise field with no stored state, so equal sizes
 * and values give equal masks.
 */
#include "cards/card_shader.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace kestrune {

namespace {

constexpr double DEG = std::numbers::pi / 180.0;

// A fixed value-noise field, smoothed between lattice points.
constexpr int NOISE_CELLS = 16;

// Hashes a lattice point to a value from 0 to 1 inclusive. The arithmetic is unsigned, so overflow
// wraps with a defined result, and neighbouring cells that share a corner get the same value
// there.
double lattice(int x, int y) {
    quint32 h = quint32(x) * 374761393u + quint32(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return double((h ^ (h >> 16)) & 0xffff) / 65535.0;
}

double noise_at(double u, double v) {
    const double x = u * NOISE_CELLS;
    const double y = v * NOISE_CELLS;
    const int x0 = int(std::floor(x));
    const int y0 = int(std::floor(y));
    const double fx = x - x0;
    const double fy = y - y0;
    // The smoothstep curve has zero slope at 0 and 1, so the cell borders do not show as creases
    // in the noise.
    const double sx = fx * fx * (3 - 2 * fx);
    const double sy = fy * fy * (3 - 2 * fy);
    const double top = lattice(x0, y0) + (lattice(x0 + 1, y0) - lattice(x0, y0)) * sx;
    const double bottom = lattice(x0, y0 + 1) + (lattice(x0 + 1, y0 + 1) - lattice(x0, y0 + 1)) * sx;
    return top + (bottom - top) * sy;
}

} // namespace

QTransform card_tilt(QSizeF size, double x_rot_deg, double y_rot_deg, double fov_deg) {
    const double a = x_rot_deg * DEG;
    const double b = y_rot_deg * DEG;
    const double half_diagonal = 0.5 * std::hypot(size.width(), size.height());
    // At 90 degrees the tangent is 1 and the eye distance equals the half diagonal: 250 for a 300
    // by 400 card. Turned 15 degrees about y, its right edge then lands at about 125 from the
    // centre and its left edge at about 172. The clamp and the minimum of 1 keep the divisions by
    // the tangent and by the eye distance valid, even for an empty size.
    const double eye = std::max(1.0, half_diagonal / std::tan(std::clamp(fov_deg, 1.0, 179.0) * DEG / 2.0));
    // The point (x, y, 0) turned about x (top edge away for a > 0), then about y (right edge
    // away for b > 0), seen from `eye` in front of the card: w = 1 + depth / eye.
    //   X = x cos b + y sin a sin b,  Y = y cos a,  depth = x sin b - y sin a cos b
    return QTransform(std::cos(b), 0.0, std::sin(b) / eye,                              //
                      std::sin(a) * std::sin(b), std::cos(a), -std::sin(a) * std::cos(b) / eye, //
                      0.0, 0.0, 1.0);
}

bool card_faces_away(double x_rot_deg, double y_rot_deg) {
    // Two half turns cancel out: 180 degrees about both axes gives (-1) * (-1) = 1, so the face is
    // seen again.
    return std::cos(x_rot_deg * DEG) * std::cos(y_rot_deg * DEG) < 0.0;
}

void paint_foil_sheen(QPainter& p, const QRectF& rect, double intensity, double scale, double phase) {
    if (!(intensity > 0.0) || rect.isEmpty())
        return;
    const double band = std::max(2.0, std::clamp(scale, 0.02, 4.0) * rect.width());
    const QPointF start = rect.topLeft() + QPointF(phase * band, 0.0);
    QLinearGradient sheen(start, start + QPointF(band, band * 0.6));
    sheen.setSpread(QGradient::RepeatSpread);
    // The first and last stops are the same fully transparent colour, so the repeated bands join
    // without a visible seam.
    sheen.setColorAt(0.00, QColor(255, 80, 180, 0));
    sheen.setColorAt(0.20, QColor(255, 120, 200, 200));
    sheen.setColorAt(0.40, QColor(120, 220, 255, 230));
    sheen.setColorAt(0.60, QColor(160, 255, 160, 200));
    sheen.setColorAt(0.80, QColor(255, 240, 140, 160));
    sheen.setColorAt(1.00, QColor(255, 80, 180, 0));
    p.save();
    p.setOpacity(p.opacity() * std::min(1.0, intensity));
    p.setCompositionMode(QPainter::CompositionMode_Screen);
    p.fillRect(rect, sheen);
    p.restore();
}

QImage dissolve_mask(QSize size, double value) {
    QImage mask(size, QImage::Format_ARGB32_Premultiplied);
    if (mask.isNull())
        return mask;
    const double keep = std::clamp(value, 0.0, 1.0);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(mask.scanLine(y));
        const double v = (y + 0.5) / size.height();
        for (int x = 0; x < size.width(); ++x) {
            // A pixel stays while its noise lies below the remaining share; the last tenth
            // above it fades, so the edge is soft rather than jagged.
            const double n = noise_at((x + 0.5) / size.width(), v);
            // The ramp is centred on the threshold: with keep 0.5, noise 0.45 gives alpha 1, 0.5
            // gives 0.5 and 0.55 gives 0. A full keep skips the ramp, which would otherwise thin
            // pixels whose noise is close to 1.
            const double alpha = keep >= 1.0 ? 1.0 : std::clamp((keep - n) / 0.1 + 0.5, 0.0, 1.0);
            const int a = int(alpha * 255.0 + 0.5);
            line[x] = qRgba(a, a, a, a);
        }
    }
    return mask;
}

void paint_card(QPainter& p, const QRectF& target, const QPixmap& face, const QPixmap& back,
                const CardShaderParams& params) {
    if (target.isEmpty())
        return;
    const double dissolve = params.dissolving ? params.dissolve_value : 1.0;
    if (!(dissolve > 0.0))
        return;
    const bool away = card_faces_away(params.x_rot, params.y_rot);
    const QPixmap& shown = away ? back : face;
    if (shown.isNull())
        return;
    const bool tilted = std::abs(params.x_rot) > 1e-6 || std::abs(params.y_rot) > 1e-6;
    p.save();
    if (tilted) {
        const QPointF c = target.center();
        // QTransform applies the left factor first: the centre moves to the origin, the card tilts
        // there, and it moves back. Combining with the painter's transform below keeps the
        // caller's own coordinates in force.
        const QTransform pivot = QTransform::fromTranslate(-c.x(), -c.y()) *
                                 card_tilt(target.size(), params.x_rot, params.y_rot) *
                                 QTransform::fromTranslate(c.x(), c.y());
        p.setTransform(pivot, true);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
    }
    const bool foil = params.foil_intensity > 0.0 && !away;
    // The tilt slides the sheen, as light moves over a turned foil card.
    const double phase = (params.y_rot + params.x_rot) / 30.0;
    if (dissolve < 1.0) {
        // The mask is applied in a layer of its own because DestinationIn would also erase
        // whatever the painter had already drawn under the card. The inner block ends the layer's
        // painter before the layer is drawn.
        QImage layer(shown.size(), QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        {
            QPainter lp(&layer);
            lp.drawPixmap(0, 0, shown);
            if (foil)
                paint_foil_sheen(lp, layer.rect(), params.foil_intensity, params.foil_scale, phase);
            lp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            lp.drawImage(0, 0, dissolve_mask(layer.size(), dissolve));
        }
        p.drawImage(target, layer);
    } else {
        p.drawPixmap(target, shown, QRectF(shown.rect()));
        if (foil) {
            p.setClipRect(target, Qt::IntersectClip);
            paint_foil_sheen(p, target, params.foil_intensity, params.foil_scale, phase);
        }
    }
    p.restore();
}

} // namespace kestrune
