// The program's one frame loop: per-frame callbacks with the frame's delta, then the calls
// deferred to the end of the frame. The program drives it with a precise timer; tests
// step it by hand over a fake millisecond clock.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <vector>

namespace kestrune {

class FrameLoop : public QObject {
    Q_OBJECT
public:
    using FrameCallback = std::function<void(qint64 delta_ms)>;

    explicit FrameLoop(QObject* parent = nullptr);
    ~FrameLoop() override;

    // Milliseconds since the loop was made: real time when driven by the timer, the fake
    // clock when stepped with tick().
    qint64 now_ms() const;
    qint64 frame_count() const { return frames_; }

    // Registers a callback run once per frame; returns an id for remove_frame_callback.
    int add_frame_callback(FrameCallback cb);
    void remove_frame_callback(int id);

    // Runs `fn` at the end of the current frame (or of the next one, outside a frame).
    void defer(std::function<void()> fn);

    // Drives the loop from a precise timer (the program).
    void start(int interval_ms = 16);
    void stop();

    // Manual stepping (tests): processes pending Qt events so that sockets progress,
    // advances the fake clock by `ms` and runs one frame.
    void tick(qint64 ms = 16);
    // Steps frames of `step_ms` until `done()` holds or `max_ms` of fake time has passed.
    // Returns whether `done()` held.
    bool run_until(const std::function<bool()>& done, qint64 max_ms = 10000, qint64 step_ms = 16);

signals:
    // Emitted after the per-frame callbacks and before the deferred calls.
    void frame(qint64 delta_ms);

private:
    void run_frame(qint64 delta_ms);

    struct Entry {
        int id;
        FrameCallback cb;
    };
    std::vector<Entry> callbacks_;
    std::vector<std::function<void()>> deferred_;
    int next_id_ = 1;
    qint64 frames_ = 0;
    bool manual_ = true;
    qint64 fake_ms_ = 0;
    qint64 last_ms_ = 0;
    QElapsedTimer elapsed_;
    QTimer timer_;
};

} // namespace kestrune
