// Awaitables for coroutines (QCoro::Task) on the frame loop's clock: the next frame, a
// signal, or a signal within a time limit. They resume the coroutine from inside the frame
// or from inside the signal's emission, so the waiting code runs at once, like a handler.
#pragma once

#include "platform/frame_loop.h"

#include <QObject>
#include <QPointer>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>

namespace kestrune {

// co_await next_frame(loop): resumes at the next frame.
class NextFrame {
public:
    explicit NextFrame(FrameLoop& loop) : loop_(loop) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) {
        auto id = std::make_shared<int>(0);
        // The loop runs only the callbacks registered before a frame began, so a wait that
        // starts inside a frame ends in the next one, and a polling loop cannot spin inside
        // one frame.
        *id = loop_.add_frame_callback([this_loop = &loop_, id, h](qint64) {
            this_loop->remove_frame_callback(*id);
            h.resume();
        });
    }
    void await_resume() const noexcept {}

private:
    FrameLoop& loop_;
};

inline NextFrame next_frame(FrameLoop& loop) { return NextFrame(loop); }

namespace detail {

template <typename... Args>
struct SignalState {
    std::coroutine_handle<> handle;
    std::optional<std::tuple<std::decay_t<Args>...>> result;
    QMetaObject::Connection signal_conn;
    QMetaObject::Connection destroyed_conn;
    FrameLoop* loop = nullptr;
    int frame_cb = 0;
    bool done = false;

    void finish() {
        if (done)
            return;
        done = true;
        QObject::disconnect(signal_conn);
        QObject::disconnect(destroyed_conn);
        if (frame_cb)
            loop->remove_frame_callback(frame_cb);
        auto h = handle;
        handle = {};
        if (h)
            h.resume();
    }
};

} // namespace detail

// co_await signal_or_timeout(loop, obj, &Obj::sig, ms): the signal's arguments as a tuple,
// or nothing when `ms` passed on the loop's clock first (ms < 0: no limit) or when the
// object was destroyed.
template <typename T, typename... Args>
class SignalOrTimeout {
public:
    using Result = std::optional<std::tuple<std::decay_t<Args>...>>;

    SignalOrTimeout(FrameLoop& loop, T* obj, void (T::*sig)(Args...), qint64 timeout_ms,
                    std::function<bool()> keep_waiting = {})
        : loop_(loop), obj_(obj), sig_(sig), timeout_ms_(timeout_ms), keep_waiting_(std::move(keep_waiting)),
          state_(std::make_shared<detail::SignalState<Args...>>()) {}

    bool await_ready() const { return obj_.isNull() || (keep_waiting_ && !keep_waiting_()); }

    void await_suspend(std::coroutine_handle<> h) {
        auto st = state_;
        st->handle = h;
        st->loop = &loop_;
        st->signal_conn = QObject::connect(obj_.data(), sig_, obj_.data(), [st](Args... args) {
            if (st->done)
                return;
            st->result.emplace(args...);
            st->finish();
        }, Qt::DirectConnection);
        st->destroyed_conn = QObject::connect(obj_.data(), &QObject::destroyed, [st] { st->finish(); });
        if (timeout_ms_ >= 0 || keep_waiting_) {
            const qint64 deadline = timeout_ms_ >= 0 ? loop_.now_ms() + timeout_ms_ : -1;
            FrameLoop* loop = &loop_;
            st->frame_cb = loop_.add_frame_callback([st, loop, deadline, keep = keep_waiting_](qint64) {
                if ((deadline >= 0 && loop->now_ms() >= deadline) || (keep && !keep()))
                    st->finish();
            });
        }
    }

    Result await_resume() { return std::move(state_->result); }

private:
    FrameLoop& loop_;
    QPointer<T> obj_;
    void (T::*sig_)(Args...);
    qint64 timeout_ms_;
    std::function<bool()> keep_waiting_;
    std::shared_ptr<detail::SignalState<Args...>> state_;
};

template <typename T, typename U, typename... Args>
    requires std::is_base_of_v<U, T>
SignalOrTimeout<U, Args...> signal_or_timeout(FrameLoop& loop, T* obj, void (U::*sig)(Args...),
                                              qint64 timeout_ms) {
    return SignalOrTimeout<U, Args...>(loop, obj, sig, timeout_ms);
}

// co_await wait_signal(loop, obj, &Obj::sig): like signal_or_timeout without a limit.
template <typename T, typename U, typename... Args>
    requires std::is_base_of_v<U, T>
SignalOrTimeout<U, Args...> wait_signal(FrameLoop& loop, T* obj, void (U::*sig)(Args...)) {
    return SignalOrTimeout<U, Args...>(loop, obj, sig, -1);
}

// co_await wait_signal_while(loop, obj, &Obj::sig, keep_waiting): like wait_signal, but also
// nothing as soon as `keep_waiting` says false (asked before waiting, then once a frame).
template <typename T, typename U, typename... Args>
    requires std::is_base_of_v<U, T>
SignalOrTimeout<U, Args...> wait_signal_while(FrameLoop& loop, T* obj, void (U::*sig)(Args...),
                                              std::function<bool()> keep_waiting) {
    return SignalOrTimeout<U, Args...>(loop, obj, sig, -1, std::move(keep_waiting));
}

} // namespace kestrune
