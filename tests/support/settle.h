// Steps a frame loop without advancing its fake clock until a condition holds: for the work
// that runs on real threads (the password derivation, key pairs), so the wait is bounded in
// real time.
#pragma once

#include "platform/frame_loop.h"

#include <QElapsedTimer>

#include <functional>

namespace kestrune::test {

inline bool settle_frames(FrameLoop& loop, const std::function<bool()>& done, qint64 real_limit_ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > real_limit_ms)
            return false;
        loop.tick(0);
    }
    return true;
}

} // namespace kestrune::test
