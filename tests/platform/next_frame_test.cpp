// Waiting for the next frame from inside a frame resumes in the following frame, once per
// frame, however often a coroutine waits in a loop.
#include "platform/awaitables.h"
#include "platform/frame_loop.h"

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

using namespace kestrune;

namespace {

QCoro::Task<void> count_frames(FrameLoop& loop, int& resumed, std::vector<qint64>& frames, int times) {
    for (int i = 0; i < times; ++i) {
        co_await next_frame(loop);
        ++resumed;
        frames.push_back(loop.frame_count());
    }
}

TEST(NextFrame, APollingLoopResumesOncePerFrame) {
    FrameLoop loop;
    int resumed = 0;
    std::vector<qint64> frames;
    auto task = count_frames(loop, resumed, frames, 5); // first wait begins outside a frame
    EXPECT_EQ(resumed, 0);
    for (int i = 1; i <= 5; ++i) {
        loop.tick(16);
        EXPECT_EQ(resumed, i);
    }
    loop.tick(16);
    EXPECT_EQ(resumed, 5);
    EXPECT_EQ(frames, (std::vector<qint64>{1, 2, 3, 4, 5}));
}

TEST(NextFrame, AWaitStartedInsideAFrameEndsInTheNextOne) {
    FrameLoop loop;
    int resumed = 0;
    std::vector<qint64> frames;
    std::optional<QCoro::Task<void>> task;
    const int id = loop.add_frame_callback([&](qint64) {
        if (!task)
            task.emplace(count_frames(loop, resumed, frames, 1));
    });
    loop.tick(16);
    EXPECT_EQ(resumed, 0);
    loop.tick(16);
    EXPECT_EQ(resumed, 1);
    EXPECT_EQ(frames, (std::vector<qint64>{2}));
    loop.remove_frame_callback(id);
}

} // namespace
