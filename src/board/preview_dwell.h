// The rest of the pointer on one card that opens the card preview: a new rest starts when the
// key changes or the pointer leaves the dead zone around where the rest began; the preview is
// due once the rest has lasted the delay (0 with a pointer: the second frame of rest).
#pragma once

#include <QPointF>

namespace kestrune {

class PreviewDwell {
public:
    static constexpr double DEADZONE_PX = 35.0;
    static constexpr double TOUCH_DELAY = 0.5;

    // One frame: `key` is what the pointer rests on (null: nothing), `delta` the frame's seconds.
    // True when the preview is due.
    bool step(const void* key, QPointF pointer_px, double delta, double delay);
    void clear();
    const void* card() const { return card_; }
    double time() const { return time_; }

private:
    const void* card_ = nullptr;
    double time_ = 0;
    QPointF anchor_;
};

} // namespace kestrune
