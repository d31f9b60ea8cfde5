// A card node painted on a table turned by quarter turns and placed between pixels: the face
// shows exactly as its image (copied, not resampled), in the turn of the table, with the
// shadow beside it and the tint and decor over it; a tilted card still takes the shader.
#include "cards/card_images.h"
#include "cards/card_node.h"
#include "platform/frame_loop.h"

#include <QGraphicsScene>
#include <QPainter>

#include <gtest/gtest.h>

using namespace kestrune;

namespace {

// Vertical stripes one pixel wide, black and white, with a red top row: resampling between
// pixels would show grey, and the red row tells where the top went.
QImage striped() {
    QImage img(40, 60, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, y == 0 ? qRgb(255, 0, 0) : (x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0)));
    return img;
}

struct Table {
    FrameLoop loop;
    CardImages images{QStringLiteral("/nonexistent")};
    QGraphicsScene scene{-200, -200, 400, 400};
    CardNode* node = new CardNode(loop, &images);

    Table() {
        node->set_texture(striped());
        scene.addItem(node);
        node->enter_board();
    }
    // The scene painted with the table turned by `degrees`, its centre at (100.3, 100.6).
    QImage paint(double degrees) {
        QImage out(200, 200, QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::darkGreen);
        QPainter p(&out);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.translate(100.3, 100.6);
        p.rotate(degrees);
        scene.render(&p, QRectF(-200, -200, 400, 400), QRectF(-200, -200, 400, 400));
        return out;
    }
};

bool black_or_white(QRgb c) { return c == qRgb(0, 0, 0) || c == qRgb(255, 255, 255); }

TEST(CardNodeTest, OnATableTurnedByQuarterTurnsTheFaceIsCopiedExactly) {
    struct Case {
        double degrees;
        QPointF red; // where the face's top row lands, relative to the centre
    };
    for (const Case& c : {Case{0, {0, -30}}, Case{90, {29.5, 0}}, Case{180, {0, 29.5}}, Case{270, {-30, 0}}}) {
        Table t;
        const QImage img = t.paint(c.degrees);
        const QPoint centre(100, 100);
        int checked = 0;
        for (int dy = -12; dy <= 12; ++dy)
            for (int dx = -12; dx <= 12; ++dx, ++checked)
                ASSERT_TRUE(black_or_white(img.pixel(centre + QPoint(dx, dy))))
                    << c.degrees << ": " << dx << "," << dy << " " << QColor(img.pixel(centre + QPoint(dx, dy))).name().toStdString();
        EXPECT_GT(checked, 600);
        // Stripes run across the turn: neighbours along the face's width differ.
        const QPoint along = int(c.degrees) % 180 ? QPoint(0, 1) : QPoint(1, 0);
        EXPECT_NE(img.pixel(centre), img.pixel(centre + along)) << c.degrees;
        // The red top row lies where the table's turn takes the card's top.
        QPointF sum;
        int reds = 0;
        for (int y = 50; y < 150; ++y)
            for (int x = 50; x < 150; ++x)
                if (img.pixel(x, y) == qRgb(255, 0, 0)) {
                    sum += QPointF(x - centre.x(), y - centre.y());
                    ++reds;
                }
        ASSERT_GT(reds, 30) << c.degrees;
        EXPECT_NEAR(sum.x() / reds, c.red.x(), 1.0) << c.degrees;
        EXPECT_NEAR(sum.y() / reds, c.red.y(), 1.0) << c.degrees;
    }
}

TEST(CardNodeTest, ShadowTintAndDecorShowOnATurnedTable) {
    Table t;
    CardDecor decor;
    decor.tint = QColor(128, 128, 128);
    decor.border = QColor(0, 255, 0);
    decor.border_factor = 40.0 / 546.0;
    t.node->set_decor(decor);
    const QImage img = t.paint(90);
    // The tint halves the white stripes.
    const QRgb c = img.pixel(100, 100);
    EXPECT_TRUE(c == qRgb(0, 0, 0) || c == qRgb(128, 128, 128)) << QColor(c).name().toStdString();
    // The border runs along the face's edges (60 x 40 on the screen).
    EXPECT_GT(QColor(img.pixel(100, 100 + 20)).green(), 200);
    EXPECT_GT(QColor(img.pixel(100, 100 - 21)).green(), 200);
    // The shadow drops below the face in the card's own down, which is left on this table.
    EXPECT_LT(QColor(img.pixel(100 - 30 - 42 + 5, 100)).green(), QColor(Qt::darkGreen).green());
}

TEST(CardNodeTest, ATiltedCardStillTakesTheShader) {
    Table t;
    t.node->set_tilt(0, 120); // turned away: the back shows
    const QImage img = t.paint(90);
    EXPECT_FALSE(black_or_white(img.pixel(100, 100)));
    EXPECT_EQ(img.pixel(100, 100), t.images.scaled(t.images.back(), QSize(40, 60)).toImage().pixel(20, 30));
}

} // namespace
