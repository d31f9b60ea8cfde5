// The frame loop on its fake clock and the awaitables that coroutines wait on.
#include "platform/awaitables.h"
#include "platform/data_dir.h"
#include "platform/frame_loop.h"

#include "support/coro.h"

#include <QDir>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

using namespace kestrune;

namespace {

// Q_OBJECT in a .cpp needs the include of frame_loop_test.moc further down; without it the signal
// has no body and the file does not link.
class Emitter : public QObject {
    Q_OBJECT
signals:
    void fired(int value, QString text);
};

// Both the loop and the count live in the coroutine's frame, the loop as a reference, so the loop
// must outlive the task.
QCoro::Task<int> count_frames(FrameLoop& loop, int n) {
    for (int i = 0; i < n; ++i)
        co_await next_frame(loop);
    co_return n;
}

QCoro::Task<std::optional<std::tuple<int, QString>>> wait_fired(FrameLoop& loop, Emitter* e, qint64 ms) {
    // The result holds the signal's arguments as a tuple. It is empty when the time runs out or
    // when the emitter is destroyed first.
    co_return co_await signal_or_timeout(loop, e, &Emitter::fired, ms);
}

QCoro::Task<std::optional<std::tuple<int, QString>>> wait_fired_while(FrameLoop& loop, Emitter* e,
                                                                    std::function<bool()> keep_waiting) {
    // The wait is a named local, so it lives in the coroutine's frame until the await is over.
    auto wait = wait_signal_while(loop, e, &Emitter::fired, std::move(keep_waiting));
    co_return co_await wait;
}

} // namespace

// A coroutine that waits for the next frame inside a frame resumes in the next one, not
// again in the same one.
TEST(FrameLoop, NextFrameResumesOncePerFrame) {
    FrameLoop loop;
    auto done = test::run_task(count_frames(loop, 3));
    loop.tick(16);
    loop.tick(16);
    // Two ticks have ended two of the three waits. Had a wait ended twice within one frame, the
    // task would be done by now.
    EXPECT_FALSE(done->has_value());
    loop.tick(16);
    ASSERT_TRUE(done->has_value());
    EXPECT_EQ(**done, 3);
    EXPECT_EQ(loop.now_ms(), 48);
    EXPECT_EQ(loop.frame_count(), 3);
}

TEST(FrameLoop, DeferredCallsRunAtTheEndOfTheFrame) {
    FrameLoop loop;
    std::vector<std::string> order;
    loop.add_frame_callback([&](qint64 d) {
        order.push_back("frame " + std::to_string(d));
        // The size is 1 only in the first frame, so the second frame defers nothing itself and
        // "deferred later" can come only from the nested call.
        if (order.size() == 1)
            loop.defer([&] {
                order.push_back("deferred");
                loop.defer([&] { order.push_back("deferred later"); });
            });
    });
    loop.tick(10);
    loop.tick(20);
    // A call deferred while deferred calls run waits for the end of the next frame: the nested one
    // comes after "frame 20", not right after "deferred".
    EXPECT_EQ(order, (std::vector<std::string>{"frame 10", "deferred", "frame 20", "deferred later"}));
}

TEST(FrameLoop, SignalOrTimeoutOnTheFakeClock) {
    FrameLoop loop;
    Emitter e;
    {
        auto r = test::run_task(wait_fired(loop, &e, 100));
        loop.tick(50);
        // 50 of the 100 ms have passed, and the coroutine resumes inside the emit, with no further
        // tick.
        emit e.fired(7, "seven");
        ASSERT_TRUE(r->has_value());
        ASSERT_TRUE(r->value().has_value());
        EXPECT_EQ(std::get<0>(*r->value()), 7);
        EXPECT_EQ(std::get<1>(*r->value()), "seven");
    }
    {
        auto r = test::run_task(wait_fired(loop, &e, 100));
        loop.tick(99);
        EXPECT_FALSE(r->has_value());
        // 99 + 1 reaches 100 exactly, and the wait ends at its limit, not one tick past it.
        loop.tick(1);
        ASSERT_TRUE(r->has_value());
        EXPECT_FALSE(r->value().has_value()) << "timed out";
        emit e.fired(1, "late"); // nothing is waiting any more
    }
    {
        auto* gone = new Emitter;
        // With -1 and no tick, only the deletion below can end this wait.
        auto r = test::run_task(wait_fired(loop, gone, -1));
        delete gone;
        ASSERT_TRUE(r->has_value());
        EXPECT_FALSE(r->value().has_value()) << "the object was destroyed";
    }
}

TEST(DataDir, OverriddenAndCreatedOnDemand) {
    QTemporaryDir tmp;
    // Neither a nor b exists yet, so the call to data_dir has to create both levels.
    const QString dir = tmp.path() + "/a/b";
    set_data_dir_for_tests(dir);
    EXPECT_EQ(data_dir(), dir);
    EXPECT_TRUE(QDir(dir).exists());
    // An empty path ends the override, which would otherwise stay set for later tests in the
    // process.
    set_data_dir_for_tests({});
    EXPECT_NE(data_dir(), dir);
}

#include "frame_loop_test.moc"

TEST(FrameLoop, WaitSignalWhileEndsWhenItsConditionFails) {
    FrameLoop loop;
    Emitter e;
    bool open = true;
    // The flag is captured by reference, so a wait already running sees it change.
    const std::function<bool()> still_open = [&open] { return open; };
    {
        auto r = test::run_task(wait_fired_while(loop, &e, still_open));
        loop.tick(10'000);
        EXPECT_FALSE(r->has_value()) << "no time limit";
        emit e.fired(3, "three");
        ASSERT_TRUE(r->has_value());
        ASSERT_TRUE(r->value().has_value());
        EXPECT_EQ(std::get<0>(*r->value()), 3);
    }
    {
        auto r = test::run_task(wait_fired_while(loop, &e, still_open));
        // Changing the flag wakes nobody: the coroutine ends its wait only when the next tick asks
        // the condition.
        open = false;
        EXPECT_FALSE(r->has_value()) << "the condition is asked once a frame";
        loop.tick(16);
        ASSERT_TRUE(r->has_value());
        EXPECT_FALSE(r->value().has_value());
    }
    {
        // The flag is still false from the block above, so the task is done without a tick.
        auto r = test::run_task(wait_fired_while(loop, &e, still_open));
        ASSERT_TRUE(r->has_value()) << "a condition already false does not wait";
        EXPECT_FALSE(r->value().has_value());
    }
}
