/*
 * Runs an animation as a frame loop callback that works out the progress from the loop's clock and
 * hands the eased value to the step. Every stop or start raises a generation number, which a
 * callback compares with its own to learn that it was replaced.
 */
#include "platform/tween.h"

#include "platform/frame_loop.h"

#include <algorithm>

namespace kestrune {

Tween::~Tween() { stop(); }

void Tween::stop() {
    ++generation_;
    if (callback_ != 0 && loop_)
        loop_->remove_frame_callback(callback_);
    callback_ = 0;
}

void Tween::start(FrameLoop& loop, qint64 duration_ms, QEasingCurve curve, Step step, std::function<void()> done) {
    stop();
    const quint64 generation = generation_;
    if (duration_ms <= 0) {
        step(curve.valueForProgress(1.0));
        // The step may have stopped or restarted this handle; the generation has then moved on and
        // `done` must not run.
        if (generation_ == generation && done)
            done();
        return;
    }
    loop_ = &loop;
    const qint64 start_ms = loop.now_ms();
    callback_ = loop.add_frame_callback(
        [this, generation, start_ms, duration_ms, curve = std::move(curve), step = std::move(step),
         done = std::move(done)](qint64) {
            if (generation != generation_ || !loop_)
                return;
            // A late frame still ends exactly at 1: 250 ms into a 200 ms run gives 1.25, clamped
            // to 1.0.
            const double t = std::clamp(double(loop_->now_ms() - start_ms) / double(duration_ms), 0.0, 1.0);
            // Copies: the step may restart this handle, which replaces the callback holding them.
            const Step run = step;
            const std::function<void()> finished = done;
            run(curve.valueForProgress(t));
            if (t < 1.0 || generation != generation_)
                return;
            // Stopped before `finished` runs, so that a start made in there is not cancelled
            // afterwards.
            finish(generation);
            if (finished)
                finished();
        });
}

void Tween::finish(quint64 generation) {
    if (generation == generation_)
        stop();
}

} // namespace kestrune
