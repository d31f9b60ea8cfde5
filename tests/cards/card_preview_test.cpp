/*
 * Checks where a large card preview is placed and when it opens and closes. The layout tests call
 * the preview_layout functions with plain rectangles and need no widgets. The PreviewTest fixture
 * puts a tile in a scroll area and gives CardPreview a pointer and a touch state that the tests
 * set by hand. Time moves only through loop.tick(), so a change to the pointer, touch or scroll
 * position shows its effect at the next tick. A managed preview finds the tile under the pointer
 * by itself, while in owner mode the test calls open() and close().
 */
#include "cards/card_preview.h"
#include "cards/card_tile.h"
#include "cards/preview_layout.h"
#include "platform/frame_loop.h"
#include "shell/settings.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace kestrune;
namespace pl = kestrune::preview_layout;

TEST(PreviewLayout, DesktopHeightSideAndClamps) {
    struct Case {
        const char* what;
        QSizeF screen;
        QRectF source;
        double scale;
        double height;
        bool right;
    };
    const QSizeF image(500, 700);
    // With enough room the height is the screen's height times the scale, 1080 * 0.65 = 702.
    // Otherwise the width beside the source decides: 1000 - 550 - 24 = 426 wide gives 700 * 426 /
    // 500 = 596.4 high. Equal room on both sides goes right.
    const Case cases[] = {
        {"default scale", {1920, 1080}, {100, 400, 118, 164}, 0.65, 702, true},
        {"lowest scale", {1920, 1080}, {100, 400, 118, 164}, 0.2, 216, true},
        {"highest scale", {1920, 1080}, {100, 400, 118, 164}, 0.9, 972, true},
        {"equal room goes right", {1000, 1080}, {450, 400, 100, 164}, 0.65, 700 * (1000 - 550 - 24) / 500.0, true},
        {"more room on the left", {1920, 1080}, {1700, 400, 118, 164}, 0.65, 702, false},
        {"narrow room", {600, 1080}, {250, 400, 100, 164}, 0.65, 700 * 226 / 500.0, true},
    };
    for (const Case& c : cases) {
        const auto p = pl::desktop(c.screen, image, c.source, c.scale);
        EXPECT_NEAR(p.rect().height(), c.height, 1e-6) << c.what;
        EXPECT_EQ(p.right, c.right) << c.what;
        // Measures the gap on the side the card was put on, which must be 24 pixels there, also
        // when the room limits the size.
        const double edge = c.right ? p.rect().left() - c.source.right() : c.source.left() - p.rect().right();
        EXPECT_NEAR(edge, 24, 1e-6) << c.what;
    }
    // Near the top: the card stays 8 pixels down, the caption 2 pixels below the screen's top.
    const auto top = pl::desktop({1920, 1080}, image, {100, 0, 118, 40}, 0.65);
    EXPECT_NEAR(top.rect().top(), 8, 1e-6);
    // Directly above a card at 8 the caption, 54 high, would start at -46, so it is held at 2 and
    // overlaps the card.
    EXPECT_EQ(pl::caption_rect(top.rect()), QRectF(top.rect().left(), 2, top.rect().width(), 54));
    const auto mid = pl::desktop({1920, 1080}, image, {100, 500, 118, 164}, 0.65);
    // Further down nothing is clamped, and the caption's bottom edge rests on the card's top.
    EXPECT_NEAR(pl::caption_rect(mid.rect()).top(), mid.rect().top() - 54, 1e-6);
    // An image without height has no proportions to scale by, so the result is an empty rectangle.
    EXPECT_TRUE(pl::desktop({1920, 1080}, QSizeF(500, 0), {100, 500, 118, 164}, 0.65).rect().isEmpty());
}

TEST(PreviewLayout, TheTiltedCardStaysWithinTheScreen) {
    const QSizeF image(500, 700);
    struct Case {
        const char* what;
        QSizeF screen;
        QRectF source;
        double scale;
    };
    const Case cases[] = {
        {"a tile at the top of full HD", {1920, 1080}, {100, 120, 150, 209}, 0.65},
        {"a tile at the bottom of full HD", {1920, 1080}, {100, 860, 150, 209}, 0.9},
        {"a small window", {800, 600}, {20, 100, 150, 209}, 0.9},
        {"the left edge", {1920, 1080}, {1700, 400, 150, 209}, 0.9},
    };
    for (const Case& c : cases) {
        const auto placed = pl::desktop(c.screen, image, c.source, c.scale);
        const auto kept = pl::keep_tilt_inside(placed, c.screen);
        // The tilted card must keep 8 pixels from the screen's edges; the missing 0.01 leaves room
        // for rounding.
        const QRectF inside = QRectF(QPointF(0, 0), c.screen).adjusted(7.99, 7.99, -7.99, -7.99);
        EXPECT_TRUE(inside.contains(pl::tilted_bounds(kept))) << c.what;
        // Fitting may shrink or move the card but must not enlarge it.
        EXPECT_LE(kept.scale, placed.scale) << c.what;
    }
    // Where the tilt has room, the placement is left as it was.
    const auto mid = pl::desktop({1920, 1080}, image, {100, 400, 150, 209}, 0.5);
    const auto kept = pl::keep_tilt_inside(mid, {1920, 1080});
    EXPECT_EQ(kept.centre, mid.centre);
    EXPECT_EQ(kept.scale, mid.scale);
}

TEST(PreviewLayout, AndroidAndTilt) {
    EXPECT_NEAR(pl::android({2400, 1080}, {500, 700}).rect().height(), 850, 1e-6);
    EXPECT_EQ(pl::android({2400, 1080}, {500, 700}).centre, QPointF(1200, 540));
    // Here the width is the limit: at 850 high the card would be about 607 wide on a screen of
    // 400, so it comes down to 340.
    EXPECT_NEAR(pl::android({400, 1080}, {500, 700}).rect().width(), 340, 1e-6);
    const QRectF r(100, 100, 200, 300);
    struct Case {
        QPointF at;
        double x_rot, y_rot;
    };
    // The angles run from -15 to 15 across the rectangle and are 0 at its centre (200, 250). A
    // point to the left of the card moves y_rot, one above it x_rot. The last point lies outside
    // on both axes and is held at the limits.
    for (const Case& c : {Case{{100, 100}, 15, -15}, Case{{200, 250}, 0, 0}, Case{{300, 400}, -15, 15},
                          Case{{-50, 900}, -15, -15}}) {
        const auto t = pl::tilt(r, c.at, {});
        EXPECT_DOUBLE_EQ(t.x_rot, c.x_rot);
        EXPECT_DOUBLE_EQ(t.y_rot, c.y_rot);
    }
    // A rectangle with no width gives no relative position, so the previous angles are returned
    // unchanged.
    const auto kept = pl::tilt(QRectF(0, 0, 0, 10), {5, 5}, {3, 4});
    EXPECT_EQ(kept.x_rot, 3);
    EXPECT_EQ(kept.y_rot, 4);
}

namespace {

// The order of the members matters: settings needs dir's path, and scroll needs screen as its
// parent. The scroll area, the content and the tile are freed through Qt's parent chain when
// screen goes.
struct PreviewTest : ::testing::Test {
    QTemporaryDir dir;
    Settings settings{dir.path()};
    FrameLoop loop;
    QWidget screen;
    QScrollArea* scroll = new QScrollArea(&screen);
    QWidget* content = new QWidget;
    CardTile* tile = new CardTile(content);
    QPoint pointer;
    bool touch = false;
    QImage face = QImage(500, 700, QImage::Format_ARGB32_Premultiplied);

    // The caller owns the preview and drops it before the fixture's screen is destroyed, so its
    // parent does not delete it a second time.
    std::unique_ptr<CardPreview> make(bool android, bool managed = true) {
        auto p = std::make_unique<CardPreview>(&screen, loop, settings, CardPreview::DEFAULT_ORDER, android);
        // The lambdas read the fixture's fields at the time of the call, so a test can move the
        // pointer or lift the touch after the preview is made.
        p->set_pointer([this] { return pointer; }, [this] { return touch; });
        if (managed)
            p->setup(scroll, [this](QPoint g) -> CardTile* {
            // The tile's place is worked out anew at every call, so the hit test follows the tile
            // as the content scrolls.
            return QRect(tile->mapToGlobal(QPoint(0, 0)), tile->size()).contains(g) ? tile : nullptr;
        });
        return p;
    }
    PreviewTest() {
        face.fill(Qt::red);
        screen.resize(1280, 800);
        scroll->setGeometry(0, 0, 400, 800);
        // 3000 high in a view of 800 gives the scroll bar a range; without it setValue(1) would
        // change nothing.
        content->resize(380, 3000);
        tile->move(20, 20);
        tile->set_image(face);
        tile->set_foil(true);
        scroll->setWidget(content);
        screen.show();
        // Taken after show(), because the global position depends on where the window ends up.
        pointer = tile->mapToGlobal(QPoint(50, 60));
    }
};

} // namespace

TEST_F(PreviewTest, ManagedOpensOnTheSecondRestingFrameAndClosesOnScroll) {
    auto preview = make(false);
    loop.tick(16);
    EXPECT_FALSE(preview->is_previewing());
    loop.tick(16);
    ASSERT_TRUE(preview->is_previewing());
    EXPECT_NEAR(preview->card_rect().height(), 800 * 0.65, 1e-6);
    EXPECT_DOUBLE_EQ(preview->shader().foil_intensity, CardPreview::FOIL_INTENSITY);
    EXPECT_FALSE(preview->caption_shown());
    EXPECT_EQ(preview->dim_opacity(), 0.0);
    // One pixel is enough to close it, although the pointer is still over the tile.
    scroll->verticalScrollBar()->setValue(1);
    loop.tick(16);
    EXPECT_FALSE(preview->is_previewing());

    // Leaving the source image closes a managed preview on a desktop.
    scroll->verticalScrollBar()->setValue(0);
    loop.tick(16);
    loop.tick(16);
    ASSERT_TRUE(preview->is_previewing());
    // A point inside the window but off the tile.
    pointer = screen.mapToGlobal(QPoint(1000, 700));
    loop.tick(16);
    EXPECT_FALSE(preview->is_previewing());
}

TEST_F(PreviewTest, OwnerModeStaysOpenOutsideAndOpenNeedsAnImage) {
    auto preview = make(false, false);
    preview->open(QImage(), "nothing");
    EXPECT_FALSE(preview->is_previewing());
    pointer = screen.mapToGlobal(QPoint(600, 400));
    preview->open(face, "Target: Bob");
    ASSERT_TRUE(preview->is_previewing());
    EXPECT_TRUE(preview->caption_shown());
    EXPECT_EQ(preview->caption_rect().height(), 54);
    EXPECT_DOUBLE_EQ(preview->shader().foil_intensity, 0.0);
    EXPECT_DOUBLE_EQ(preview->shader().x_rot, 0.0);
    // A null image is ignored also while a preview is open: the card and its caption stay.
    preview->open(QImage(), "other");
    EXPECT_EQ(preview->caption(), "Target: Bob");
    // The tile starts at (20, 20), so this point misses it. A managed preview would close at the
    // next tick.
    pointer = screen.mapToGlobal(QPoint(10, 10));
    loop.tick(16);
    EXPECT_TRUE(preview->is_previewing());
    EXPECT_DOUBLE_EQ(preview->shader().x_rot, 0.0); // no longer tilting
    preview->close();
    EXPECT_FALSE(preview->is_previewing());
}

TEST_F(PreviewTest, AndroidNeedsAHeldTouchAndDims) {
    screen.resize(1280, 1080);
    auto preview = make(true);
    loop.tick(16);
    loop.tick(16);
    EXPECT_FALSE(preview->is_previewing());
    touch = true;
    loop.tick(16);
    // Held for 16 + 400 = 416 the touch is still too short; the next tick brings it to 516 and
    // opens the preview.
    loop.tick(400);
    EXPECT_FALSE(preview->is_previewing());
    loop.tick(100);
    ASSERT_TRUE(preview->is_previewing());
    EXPECT_NEAR(preview->card_rect().height(), 850, 1e-6);
    EXPECT_EQ(preview->card_rect().center(), QPointF(640, 540));
    loop.tick(50);
    // The dimming grows evenly from the tick that opened the preview: 0.41 after 50 and 0.82 after
    // 100.
    EXPECT_NEAR(preview->dim_opacity(), 0.41, 1e-6);
    loop.tick(50);
    EXPECT_NEAR(preview->dim_opacity(), 0.82, 1e-6);
    touch = false;
    loop.tick(16);
    EXPECT_FALSE(preview->is_previewing());
}
