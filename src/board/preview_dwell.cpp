/*
 * Keeps one rest across frames: the call that starts it only records key and anchor and returns
 * false, so even a zero delay is met at the next call at the earliest.
 */
#include "board/preview_dwell.h"

#include <QLineF>

namespace kestrune {

bool PreviewDwell::step(const void* key, QPointF pointer_px, double delta, double delay) {
    if (!key) {
        clear();
        return false;
    }
    if (key != card_ || QLineF(anchor_, pointer_px).length() > DEADZONE_PX) {
        card_ = key;
        anchor_ = pointer_px;
        time_ = 0;
        return false;
    }
    time_ += delta > 0 ? delta : 0;
    return time_ >= delay;
}

void PreviewDwell::clear() {
    card_ = nullptr;
    time_ = 0;
}

} // namespace kestrune
