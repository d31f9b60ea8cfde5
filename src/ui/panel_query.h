// Whether the social overlay's panel is open: the board's Space key passes only while it is
// shut. The application answers it from the overlay once there is one; until then it is shut.
#pragma once

#include <functional>

namespace kestrune {

class PanelQuery {
public:
    // The answer; empty means "shut".
    std::function<bool()> is_open;
    bool open() const { return is_open && is_open(); }
};

} // namespace kestrune
