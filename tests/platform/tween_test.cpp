// Tweens on the fake clock: eased values, one handle per kind, restarts inside a step.
#include "platform/frame_loop.h"
#include "platform/tween.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kestrune;

namespace {

TEST(TweenTest, StepsAnEasedValueToItsEndAndThenStops) {
    FrameLoop loop;
    Tween tween;
    std::vector<double> seen;
    int done = 0;
    tween.start(loop, 100, QEasingCurve::Linear, [&](double t) { seen.push_back(Tween::lerp(10, 20, t)); },
                [&] { ++done; });
    // Four ticks of 25 fill the 100 ms: t = 0.25 gives 10 + 0.25 * 10 = 12.5, and t = 1 gives 20.
    // The two extra ticks must add no step and no second end call.
    for (int i = 0; i < 6; ++i)
        loop.tick(25);
    EXPECT_EQ(seen, (std::vector<double>{12.5, 15, 17.5, 20}));
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(tween.running());
}

TEST(TweenTest, ANewAnimationOfAHandleStopsTheOld) {
    FrameLoop loop;
    Tween tween;
    int old_steps = 0;
    double value = 0;
    tween.start(loop, 100, QEasingCurve::Linear, [&](double) { ++old_steps; });
    loop.tick(10);
    tween.start(loop, 100, QEasingCurve::OutElastic, [&](double t) { value = t; });
    loop.tick(200);
    EXPECT_EQ(old_steps, 1);
    // A tick far past the end still delivers exactly 1, even with a curve that overshoots on its
    // way.
    EXPECT_DOUBLE_EQ(value, 1.0);
    tween.start(loop, 100, QEasingCurve::Linear, [&](double t) { value = t; });
    tween.stop();
    loop.tick(50);
    // The value is left from the run before. Had the stopped run taken its step, it would be 0.5.
    EXPECT_DOUBLE_EQ(value, 1.0);
}

TEST(TweenTest, ARestartInsideTheLastStepRuns) {
    FrameLoop loop;
    Tween tween;
    int second = 0;
    // The end call starts the same handle again, so the tween must not clear its state after
    // making that call, or the new run would be lost.
    tween.start(loop, 10, QEasingCurve::Linear, [](double) {},
                [&] { tween.start(loop, 10, QEasingCurve::Linear, [&](double) { ++second; }); });
    loop.tick(20);
    EXPECT_TRUE(tween.running());
    loop.tick(20);
    // The new run takes its single step in the second tick, as 20 ms is more than its 10.
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(tween.running());
}

TEST(TweenTest, AZeroDurationEndsAtOnce) {
    FrameLoop loop;
    Tween tween;
    double value = -1;
    // No tick follows: start itself delivers the last value.
    tween.start(loop, 0, QEasingCurve::InOutCubic, [&](double t) { value = t; });
    EXPECT_DOUBLE_EQ(value, 1.0);
    EXPECT_FALSE(tween.running());
}

} // namespace
