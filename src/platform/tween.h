// Eased animations stepped by the frame loop (tests step them with the fake clock). One
// `Tween` is one handle: starting it again stops what it was running, so an object keeps one
// handle per kind of animation (its scale, its tilt...) and a new one of a kind stops the old.
#pragma once

#include <QEasingCurve>
#include <QPointer>

#include <functional>

namespace kestrune {

class FrameLoop;

class Tween {
public:
    // Called once per frame with the eased progress: 0 at the start, 1 at the end (elastic and
    // back curves overshoot in between).
    using Step = std::function<void(double eased)>;

    Tween() = default;
    ~Tween();
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    // Stops the running animation and starts one of `duration_ms` on `loop`'s clock; `done`
    // runs after the last step (not when stopped). A duration of 0 or less steps to the end at
    // once. `step` and `done` may start or stop this handle.
    void start(FrameLoop& loop, qint64 duration_ms, QEasingCurve curve, Step step, std::function<void()> done = {});
    // Stops at the current value; nothing more is called.
    void stop();
    bool running() const { return callback_ != 0; }

    // The value between `from` and `to` at eased progress `t` (beyond both when t overshoots).
    static double lerp(double from, double to, double t) { return from + (to - from) * t; }

private:
    void finish(quint64 generation);

    QPointer<FrameLoop> loop_;
    int callback_ = 0;
    // Tells a stale frame callback (from before a restart inside a step) to do nothing.
    quint64 generation_ = 0;
};

} // namespace kestrune
