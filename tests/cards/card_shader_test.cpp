// The software card shader: the tilt's perspective, the back when turned away, the foil
// sheen and the dissolve, read back from painted pixels.
#include "cards/card_shader.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

using namespace kestrune;

namespace {

QPixmap filled(QColor c, QSize size = QSize(100, 140)) {
    QPixmap p(size);
    p.fill(c);
    return p;
}

// The card covers x 50 to 149 and y 30 to 169 on a black ground, with its centre at (100, 100).
// Red means face, blue back and black no card.
QImage paint(const CardShaderParams& params, QColor face = Qt::red, QColor back = Qt::blue) {
    QImage out(200, 200, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::black);
    QPainter p(&out);
    paint_card(p, QRectF(50, 30, 100, 140), filled(face), filled(back), params);
    p.end();
    return out;
}

TEST(CardShaderTest, TheTiltMovesTheEdgeThatTurnsAway) {
    const QSizeF size(546, 762);
    EXPECT_TRUE(card_tilt(size, 0, 0).isIdentity());
    // +y_rot: the right edge goes away (looks shorter), the left edge comes near (taller).
    const QTransform y = card_tilt(size, 0, 15);
    // The transform has its origin at the card's centre, so the corners lie at half the size,
    // (±273, ±381). Subtracting the mapped corners gives the length of an edge as seen on the
    // screen.
    const double right = y.map(QPointF(273, 381)).y() - y.map(QPointF(273, -381)).y();
    const double left = y.map(QPointF(-273, 381)).y() - y.map(QPointF(-273, -381)).y();
    EXPECT_LT(right, 762);
    EXPECT_GT(left, 762);
    // +x_rot: the top edge goes away (looks narrower).
    const QTransform x = card_tilt(size, 15, 0);
    const double top = x.map(QPointF(273, -381)).x() - x.map(QPointF(-273, -381)).x();
    const double bottom = x.map(QPointF(273, 381)).x() - x.map(QPointF(-273, 381)).x();
    EXPECT_LT(top, 546);
    EXPECT_GT(bottom, 546);
    // The centre stays put.
    EXPECT_NEAR(y.map(QPointF(0, 0)).x(), 0.0, 1e-9);
}

TEST(CardShaderTest, ShowsTheBackWhenTurnedAway) {
    struct Case {
        double x, y;
        bool away;
    };
    // One angle past 90 degrees shows the back. Turned by 180 on both axes the card faces the
    // viewer again, since the two half turns cancel out.
    for (const Case& c : {Case{0, 0, false}, Case{15, -15, false}, Case{0, 120, true}, Case{170, 0, true},
                          Case{180, 180, false}}) {
        EXPECT_EQ(card_faces_away(c.x, c.y), c.away) << c.x << " " << c.y;
        // Samples the centre, which stays in place under a tilt, so the pixel is on the card at
        // all these angles.
        const QImage img = paint({.x_rot = c.x, .y_rot = c.y});
        EXPECT_EQ(img.pixelColor(100, 100), c.away ? QColor(Qt::blue) : QColor(Qt::red)) << c.x << " " << c.y;
    }
}

TEST(CardShaderTest, AnUntiltedCardFillsItsRectExactly) {
    // The last pixels inside are 50 + 100 - 1 = 149 and 30 + 140 - 1 = 169. The columns at 49 and
    // 150 must stay black, so the edge may not bleed outwards.
    const QImage img = paint({});
    EXPECT_EQ(img.pixelColor(50, 30), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(149, 169), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(49, 100), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(150, 100), QColor(Qt::black));
}

TEST(CardShaderTest, TheFoilBrightensOnlyAtStrengthAboveZero) {
    const QColor grey(90, 90, 90);
    const QImage plain = paint({.foil_intensity = 0.0, .foil_scale = 0.4}, grey);
    const QImage foil = paint({.foil_intensity = 0.3, .foil_scale = 0.4}, grey);
    int brighter = 0;
    for (int y = 30; y < 170; y += 5)
        for (int x = 50; x < 150; x += 5) {
            // At strength 0 the colour must come through exactly, with no rounding from a foil
            // pass.
            EXPECT_EQ(plain.pixelColor(x, y), grey);
            brighter += foil.pixelColor(x, y).lightness() > grey.lightness();
        }
    // 28 rows of 20 samples make 560, and more than 100 of them must be lighter than the grey.
    EXPECT_GT(brighter, 100);
    // Nothing spills outside the card.
    EXPECT_EQ(foil.pixelColor(40, 100), QColor(Qt::black));
}

TEST(CardShaderTest, TheDissolveEatsTheCardAsItsValueFalls) {
    // The share of the card's 100 x 140 pixels that still show the red face. Black ground showing
    // through a dissolved spot does not count.
    auto red_share = [](const QImage& img) {
        int red = 0;
        for (int y = 30; y < 170; ++y)
            for (int x = 50; x < 150; ++x)
                red += img.pixelColor(x, y).red() > 128;
        return red / double(100 * 140);
    };
    const double whole = red_share(paint({.dissolve_value = 1.0, .dissolving = true}));
    const double half = red_share(paint({.dissolve_value = 0.5, .dissolving = true}));
    const double gone = red_share(paint({.dissolve_value = 0.0, .dissolving = true}));
    EXPECT_DOUBLE_EQ(whole, 1.0);
    // The bounds are wide because the pattern decides how much is left at 0.5; only the two ends
    // are exact.
    EXPECT_GT(half, 0.2);
    EXPECT_LT(half, 0.8);
    EXPECT_DOUBLE_EQ(gone, 0.0);
    // Equal arguments must give the same mask, or the holes would jump about between two paints of
    // the same value.
    EXPECT_EQ(dissolve_mask(QSize(8, 8), 0.3), dissolve_mask(QSize(8, 8), 0.3));
}

} // namespace
