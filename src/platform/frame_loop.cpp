#include "platform/frame_loop.h"

#include <QCoreApplication>

namespace kestrune {

FrameLoop::FrameLoop(QObject* parent) : QObject(parent) {
    elapsed_.start();
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] {
        const qint64 now = now_ms();
        const qint64 delta = now - last_ms_;
        last_ms_ = now;
        run_frame(delta);
    });
}

FrameLoop::~FrameLoop() = default;

qint64 FrameLoop::now_ms() const { return manual_ ? fake_ms_ : elapsed_.elapsed(); }

int FrameLoop::add_frame_callback(FrameCallback cb) {
    const int id = next_id_++;
    callbacks_.push_back({id, std::move(cb)});
    return id;
}

void FrameLoop::remove_frame_callback(int id) {
    for (auto& e : callbacks_)
        if (e.id == id)
            e.cb = nullptr; // swept after the frame, so removal inside a callback is safe
}

void FrameLoop::defer(std::function<void()> fn) { deferred_.push_back(std::move(fn)); }

void FrameLoop::start(int interval_ms) {
    manual_ = false;
    last_ms_ = now_ms();
    timer_.start(interval_ms);
}

void FrameLoop::stop() { timer_.stop(); }

void FrameLoop::tick(qint64 ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fake_ms_ += ms;
    run_frame(ms);
}

bool FrameLoop::run_until(const std::function<bool()>& done, qint64 max_ms, qint64 step_ms) {
    const qint64 limit = fake_ms_ + max_ms;
    while (!done()) {
        if (fake_ms_ >= limit)
            return false;
        tick(step_ms);
    }
    return true;
}

void FrameLoop::run_frame(qint64 delta_ms) {
    ++frames_;
    // Only the callbacks registered before the frame began run in it: one registered while
    // the frame runs (a coroutine that polls and waits for the next frame) waits for the
    // next frame, otherwise such a loop would never leave the frame.
    const size_t count = callbacks_.size();
    for (size_t i = 0; i < count; ++i) {
        if (callbacks_[i].cb) {
            auto cb = callbacks_[i].cb; // keep it alive if it removes itself
            cb(delta_ms);
        }
    }
    std::erase_if(callbacks_, [](const Entry& e) { return !e.cb; });
    emit frame(delta_ms);
    // Calls deferred while the deferred calls run belong to the next frame.
    std::vector<std::function<void()>> now;
    now.swap(deferred_);
    for (auto& fn : now)
        fn();
}

} // namespace kestrune
