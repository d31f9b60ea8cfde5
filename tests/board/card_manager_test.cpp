// The card manager over real pointer events on its view: topmost order, z-order memory,
// hover growth and tilt, the sway step, drags clamped to the board, drops on a slot, and the
// touch path chosen by the system's name.
#include "board/card_manager.h"
#include "cards/card_images.h"
#include "platform/frame_loop.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace kestrune;

namespace {

// Feeds pointer events straight to the view's viewport and advances time by hand through loop_, so
// hover, drag and animation don't depend on the real clock. A test calls make() first, then places
// cards with card() and moves the pointer with mouse(), which turns board units into window
// pixels. Growth, tilt and dissolve need ticks before they can be checked. A card must not be
// touched again after remove_card or delete.
class CardManagerTest : public ::testing::Test {
protected:
    // The system's name is passed in, so the touch path can be tested on a desktop. At 1920 by
    // 1080 the zoom is 0.25: one pixel covers four board units. The frame of no time lets the view
    // settle before the first event.
    void make(const QString& os = QStringLiteral("Linux")) {
        manager_ = std::make_unique<CardManager>(loop_, os);
        manager_->resize(1920, 1080);
        manager_->show();
        loop_.tick(0);
    }
    // A card of the scene's default size at `pos`, scale 0.5.
    CardNode* card(QPointF pos, double z = 0) {
        auto* c = new CardNode(loop_, &images_);
        manager_->add_card(c);
        c->setPos(pos);
        c->setZValue(z);
        c->tags.base_scale = 0.5;
        c->setScale(0.5);
        return c;
    }
    // Rounds to whole pixels. The tests move the pointer to board positions divisible by four,
    // which at zoom 0.25 come back exactly; a drag to (2000, 1000) could otherwise not be compared
    // for equality.
    QPoint view_pos(QPointF board) const { return manager_->mapFromScene(board); }
    void mouse(QEvent::Type type, QPointF board, Qt::MouseButton button = Qt::NoButton) {
        const QPointF local = manager_->viewport()->mapFrom(manager_.get(), view_pos(board));
        send_at(type, local, button);
    }
    // Takes viewport coordinates, which may lie outside the window. A press and the moves after it
    // carry the left button as held, a release does not, as in real Qt events; pressed_ remembers
    // this between events.
    void send_at(QEvent::Type type, QPointF local, Qt::MouseButton button = Qt::NoButton) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress || pressed_ ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent e(type, local, manager_->viewport()->mapToGlobal(local), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : held, Qt::NoModifier);
        pressed_ = type == QEvent::MouseButtonPress ? true : (type == QEvent::MouseButtonRelease ? false : pressed_);
        QApplication::sendEvent(manager_->viewport(), &e);
    }
    // Goes in steps of 10 ms, so animations pass through their middle. A time that isn't a
    // multiple of 10 is rounded up: 25 gives three ticks, 30 ms.
    void run_ms(int ms) {
        for (int t = 0; t < ms; t += 10)
            loop_.tick(10);
    }

    // The order matters: members are destroyed from the last to the first, so the manager and its
    // cards go before the loop and the images they use.
    QTemporaryDir dir_;
    CardImages images_{dir_.path()};
    FrameLoop loop_;
    std::unique_ptr<CardManager> manager_;
    bool pressed_ = false;
};

// The point 3020 lies on both cards. With equal z the later one wins; a z of 1 puts the first on
// top.
TEST_F(CardManagerTest, TheTopmostCardIsTheHigherZThenTheLaterOne) {
    make();
    CardNode* first = card({3000, 2000});
    CardNode* second = card({3050, 2000});
    EXPECT_EQ(manager_->raycast_check_for_card({3020, 2000}), second);
    first->setZValue(1);
    EXPECT_EQ(manager_->raycast_check_for_card({3020, 2000}), first);
    EXPECT_EQ(manager_->raycast_check_for_card({100, 100}), nullptr);
    // (0, 0) asks for the pointer's place.
    mouse(QEvent::MouseMove, {3040, 2000});
    EXPECT_EQ(manager_->raycast_check_for_card(), first);
    // A card whose hit area is off is not found.
    first->hit_enabled = false;
    EXPECT_EQ(manager_->raycast_check_for_card({3020, 2000}), second);
}

// The second raise must not store 2 as the z to return to, or restore would give 2 instead of 5. A
// permanent raise gives up the stored 5, so a later restore leaves 4.
TEST_F(CardManagerTest, RaisesRememberTheFirstZOrder) {
    make();
    CardNode* c = card({3000, 2000}, 5);
    manager_->bring_card_to_front_temporarily(c);
    manager_->bring_card_to_front_temporarily(c);
    EXPECT_EQ(c->zValue(), 2);
    manager_->restore_card_z_index(c);
    EXPECT_EQ(c->zValue(), 5);
    manager_->bring_card_to_front_temporarily(c);
    manager_->bring_card_to_front_permanently(c);
    EXPECT_EQ(c->zValue(), 4);
    manager_->restore_card_z_index(c);
    EXPECT_EQ(c->zValue(), 4);
}

TEST_F(CardManagerTest, NothingKeyedByAFreedCardSurvives) {
    make();
    CardNode* a = card({3000, 2000});
    CardNode* b = card({5000, 2000});
    manager_->bring_card_to_front_temporarily(a);
    manager_->bring_card_to_front_temporarily(b);
    EXPECT_EQ(manager_->remembered_z_indexes(), 2);
    manager_->remove_card(a);
    EXPECT_EQ(manager_->remembered_z_indexes(), 1);
    delete b; // freed by another path: its key goes with it
    EXPECT_EQ(manager_->remembered_z_indexes(), 0);
    loop_.tick(0);
    EXPECT_TRUE(manager_->cards().empty() || !manager_->cards().front());
}

TEST_F(CardManagerTest, HoverGrowsTiltsAndLevelsTheCard) {
    make();
    CardNode* c = card({3840, 2160});
    mouse(QEvent::MouseMove, {3840, 2160});
    EXPECT_TRUE(manager_->is_hovering_on_card);
    EXPECT_EQ(manager_->card_receiving_input, c);
    run_ms(500);
    EXPECT_NEAR(c->scale(), 0.6, 1e-9);
    // The pointer at the card's right edge turns it +15 about its vertical axis; at its top
    // edge +15 about its horizontal axis; at its centre not at all.
    const double half_w = CardNode::DEFAULT_W / 2 * c->scale();
    const double half_h = CardNode::DEFAULT_H / 2 * c->scale();
    struct Case {
        QPointF at;
        double x_rot, y_rot;
    };
    for (const Case& k : {Case{{3840 + half_w - 0.01, 2160}, 0, 15}, Case{{3840 - half_w + 0.01, 2160}, 0, -15},
                          Case{{3840, 2160 - half_h + 0.01}, 15, 0}, Case{{3840, 2160 + half_h - 0.01}, -15, 0},
                          Case{{3840, 2160}, 0, 0}}) {
        // Goes to on_input directly, because mouse() rounds to whole pixels and could miss the
        // edge by up to two board units.
        manager_->on_input(c, {CardPointerEvent::MOTION, k.at, Qt::NoButton});
        EXPECT_NEAR(c->x_rot(), k.x_rot, 0.01);
        EXPECT_NEAR(c->y_rot(), k.y_rot, 0.01);
        EXPECT_EQ(c->shadow_x_rot(), c->x_rot());
    }
    manager_->on_input(c, {CardPointerEvent::MOTION, {3840 + half_w - 0.01, 2160}, Qt::NoButton});
    mouse(QEvent::MouseMove, {100, 100});
    EXPECT_FALSE(manager_->is_hovering_on_card);
    run_ms(560);
    EXPECT_NEAR(c->scale(), 0.5, 1e-9);
    EXPECT_NEAR(c->y_rot(), 0, 1e-9);
}

TEST_F(CardManagerTest, TheSwayStep) {
    make();
    CardNode* c = card({4000, 2000});
    // The first step measures from the origin: a card far right gets the full push.
    manager_->rotate_velocity(c, 0.016);
    // The full push is 2.0, damped by 10 times the step: 1 - 0.16 = 0.84, which gives 1.68.
    EXPECT_NEAR(c->oscillator_velocity, 2.0 * (1 - 10 * 0.016), 1e-9);
    EXPECT_GT(c->rotation(), 0);
    for (int i = 0; i < 50; ++i) {
        c->setPos(c->pos() + QPointF(i % 2 ? -3000 : 3000, 0));
        manager_->rotate_velocity(c, 0.016);
        EXPECT_LE(std::abs(c->rotation()), 90.0 + 1e-9);
    }
    // A frame of no time is skipped, and no NaN enters the sway.
    const double before = c->displacement;
    manager_->rotate_velocity(c, 0.0);
    manager_->rotate_velocity(c, -1.0);
    EXPECT_EQ(c->displacement, before);
    // A NaN spreads through each sum it enters, so without a reset the card would never get a
    // finite angle again.
    c->displacement = std::nan("");
    c->setPos(c->pos() + QPointF(10, 0));
    manager_->rotate_velocity(c, 0.016);
    EXPECT_TRUE(std::isfinite(c->displacement));
    EXPECT_TRUE(std::isfinite(c->rotation()));
}

TEST_F(CardManagerTest, ADragFollowsThePointerWithinTheBoardAndDrops) {
    make();
    CardNode* c = card({3000, 2000});
    auto* slot = new CardSlot();
    manager_->add_slot(slot);
    slot->setPos(6000, 3000);
    mouse(QEvent::MouseMove, {3000, 2000});
    mouse(QEvent::MouseButtonPress, {3000, 2000}, Qt::LeftButton);
    ASSERT_EQ(manager_->card_being_dragged, c);
    // Far outside the window: the card stays at the visible board's edge.
    send_at(QEvent::MouseMove, QPointF(5000, -400));
    loop_.tick(16);
    const QRectF visible = manager_->visible_board_rect();
    EXPECT_NEAR(c->pos().x(), visible.right(), 1e-6);
    EXPECT_NEAR(c->pos().y(), visible.top(), 1e-6);
    // A frame of 0 ms while dragging leaves no NaN.
    loop_.tick(0);
    EXPECT_TRUE(std::isfinite(c->rotation()));
    // Released over no slot: stays, and stands upright after 0.3 s.
    mouse(QEvent::MouseMove, {2000, 1000});
    loop_.tick(16);
    mouse(QEvent::MouseButtonRelease, {2000, 1000}, Qt::LeftButton);
    EXPECT_EQ(manager_->card_being_dragged, nullptr);
    run_ms(320);
    EXPECT_EQ(c->pos(), QPointF(2000, 1000));
    EXPECT_NEAR(c->rotation(), 0, 1e-9);
    // Dropped on the slot: it moves there.
    mouse(QEvent::MouseButtonPress, {2000, 1000}, Qt::LeftButton);
    mouse(QEvent::MouseMove, {6000, 3000});
    loop_.tick(16);
    mouse(QEvent::MouseButtonRelease, {6000, 3000}, Qt::LeftButton);
    EXPECT_EQ(c->pos(), QPointF(6000, 3000));
}

// The two ticks and the release come after the card is gone: each could reach a dead pointer if
// the drag were not ended with the removal.
TEST_F(CardManagerTest, AFreedDraggedCardEndsTheDrag) {
    make();
    CardNode* c = card({3000, 2000});
    mouse(QEvent::MouseMove, {3000, 2000});
    mouse(QEvent::MouseButtonPress, {3000, 2000}, Qt::LeftButton);
    ASSERT_EQ(manager_->card_being_dragged, c);
    manager_->remove_card(c);
    EXPECT_EQ(manager_->card_being_dragged, nullptr);
    loop_.tick(16);
    loop_.tick(16);
    mouse(QEvent::MouseButtonRelease, {3000, 2000}, Qt::LeftButton);
    EXPECT_TRUE(manager_->cards().empty());
}

TEST_F(CardManagerTest, TheTouchPathIsChosenByTheSystemName) {
    make(QStringLiteral("Android"));
    ASSERT_TRUE(manager_->is_touch());
    CardNode* c = card({3000, 2000});
    // No hover between touches.
    mouse(QEvent::MouseMove, {3000, 2000});
    EXPECT_FALSE(manager_->is_hovering_on_card);
    mouse(QEvent::MouseButtonPress, {3000, 2000}, Qt::LeftButton);
    EXPECT_EQ(manager_->card_being_touched, c);
    // A touch grows the card as a hover does on the desktop, from 0.5 to 0.6, and lifting the
    // finger takes it back.
    run_ms(500);
    EXPECT_NEAR(c->scale(), 0.6, 1e-9);
    mouse(QEvent::MouseButtonRelease, {3000, 2000}, Qt::LeftButton);
    EXPECT_EQ(manager_->card_being_touched, nullptr);
    run_ms(560);
    EXPECT_NEAR(c->scale(), 0.5, 1e-9);
}

TEST_F(CardManagerTest, FoilIsReadOnEnteringAndParametersAreEachCardsOwn) {
    make();
    auto* before = new CardNode(loop_, &images_);
    before->foil_active = true;
    manager_->add_card(before);
    CardNode* after = card({100, 100});
    // The flag is set after add_card has read it, so the foil intensity stays 0.
    after->foil_active = true;
    EXPECT_DOUBLE_EQ(before->face_params().foil_intensity, 0.3);
    EXPECT_DOUBLE_EQ(before->face_params().foil_scale, 0.4);
    EXPECT_DOUBLE_EQ(after->face_params().foil_intensity, 0.0);
    before->set_tilt(10, -5);
    EXPECT_EQ(after->x_rot(), 0);
    EXPECT_NEAR(after->angle_x_max, 15.0 * std::numbers::pi / 180.0, 1e-12);
}

TEST_F(CardManagerTest, TheCameraFitsTheWindow) {
    make();
    manager_->resize(1920, 1200);
    loop_.tick(0);
    // The smaller fit wins: the board is 7680 by 4320, so 1920 / 7680 = 0.25 beats 1200 / 4320,
    // about 0.28. The wide window below is limited by its height, 1080 / 4320 = 0.25.
    EXPECT_DOUBLE_EQ(manager_->camera().zoom, 0.25);
    EXPECT_NEAR(manager_->mapToScene(manager_->viewport()->rect().center()).x(), 3840, 4);
    manager_->resize(2560, 1080);
    EXPECT_DOUBLE_EQ(manager_->camera().zoom, 0.25);
}

} // namespace

namespace {

// The dissolve value falls to 0 in two seconds, while the shadow is gone after the first; 2010 ms
// in all leave a frame to spare.
TEST_F(CardManagerTest, TheDissolveRunsTwoSecondsAndLeavesTheNode) {
    make();
    CardNode* c = card({3000, 2000});
    c->destroy();
    run_ms(1000);
    EXPECT_NEAR(c->shadow_opacity(), 0.0, 1e-9);
    EXPECT_GT(c->dissolve_value(), 0.0);
    EXPECT_LT(c->dissolve_value(), 1.0);
    run_ms(1010);
    EXPECT_NEAR(c->dissolve_value(), 0.0, 1e-9);
    // destroy() only plays the effect: the node stays on the board and can still be hit
    // afterwards.
    EXPECT_EQ(manager_->raycast_check_for_card({3000, 2000}), c);
}

// The node is deleted directly and not through remove_card, so the hover is checked after a frame,
// by which both the flag and the pointer must be cleared.
TEST_F(CardManagerTest, AFreedHoveredCardLeavesTheHoverOnTheNextFrame) {
    make();
    CardNode* c = card({3000, 2000});
    mouse(QEvent::MouseMove, {3000, 2000});
    ASSERT_TRUE(manager_->is_hovering_on_card);
    delete c;
    loop_.tick(16);
    EXPECT_FALSE(manager_->is_hovering_on_card);
    EXPECT_EQ(manager_->card_receiving_input, nullptr);
}

} // namespace
