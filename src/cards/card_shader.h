// The card shader, painted in software (tests and many players have no GL): the face tilted
// in 3D by `x_rot` and `y_rot` with a perspective look (the back when it faces away), a foil
// sheen of strength `foil_intensity` and pattern scale `foil_scale` (none at strength 0), and
// the dissolve, a noise-threshold mask that eats the card as `dissolve_value` goes from 1 to 0.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

class QPainter;

namespace kestrune {

struct CardShaderParams {
    double x_rot = 0.0;          // degrees about the horizontal axis; + turns the top edge away
    double y_rot = 0.0;          // degrees about the vertical axis; + turns the right edge away
    double foil_intensity = 0.0; // 0 = no sheen
    double foil_scale = 0.0;     // width of one sheen band, as a fraction of the card's width
    double dissolve_value = 1.0; // 1 = whole card, 0 = gone
    bool dissolving = false;     // the dissolve mask applies (only while a card is destroyed)
};

// The field of view of the tilt, in degrees: the eye stands where a card's half diagonal
// spans half this angle, so even a quarter turn keeps every corner in front of the eye.
inline constexpr double CARD_FOV_DEG = 90.0;

// The perspective transform that tilts a flat rectangle of `size` centred on the origin.
QTransform card_tilt(QSizeF size, double x_rot_deg, double y_rot_deg, double fov_deg = CARD_FOV_DEG);

// Whether the face looks away from the viewer at this tilt (then the back is shown).
bool card_faces_away(double x_rot_deg, double y_rot_deg);

// Paints `face` (or `back` when the tilt turns it away) into `target` with the shader's look.
// `target` is in the painter's current coordinates; the tilt pivots on its centre. Untilted,
// unfoiled, whole cards take the plain drawPixmap path.
void paint_card(QPainter& p, const QRectF& target, const QPixmap& face, const QPixmap& back,
                const CardShaderParams& params);

// The foil sheen alone over `rect` (the flat foil look of card tiles); `phase` slides the bands
// (the tilt moves them on a tilted card).
void paint_foil_sheen(QPainter& p, const QRectF& rect, double intensity, double scale, double phase = 0.0);

// The dissolve mask at `value`: opaque where the card remains, transparent where it is gone.
// 1 keeps everything, 0 nothing; the noise is fixed, so a card dissolves the same way each time.
QImage dissolve_mask(QSize size, double value);

} // namespace kestrune
