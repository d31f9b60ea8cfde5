// Display orientation requests. Phones turn the display to landscape following the
// sensor; a desktop window has nothing to turn, so the desktop request does nothing.
#pragma once

namespace kestrune {

class Orientation {
public:
    virtual ~Orientation() = default;
    virtual void request_sensor_landscape() = 0;
};

class DesktopOrientation final : public Orientation {
public:
    void request_sensor_landscape() override {}
};

} // namespace kestrune
