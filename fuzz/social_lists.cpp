// The social lists from the server, whatever their bytes, through the overlay as the session
// hands them over: friends, notifications, conversations and groups, while their own tab or
// another one shows, and the frames that follow, which draw what the lists changed. The
// overlay and its open tab stay from one input to the next, as they do while the player
// looks at them: each input costs what its lists cost the program, not a fresh tab.
#include "client_rig.h"

#include "shell/net.h"
#include "ui/screen_names.h"

#include <utility>

using namespace kestrune;

namespace {

constexpr quint8 TYPES[4] = {Net::MSG_FRIENDS, Net::MSG_NOTIFICATIONS, Net::MSG_CONVERSATIONS, Net::MSG_GROUPS};
constexpr const char* TABS[4] = {"friends", "notifications", "chats", "friends"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::ClientRig* rig = new fuzz::ClientRig; // lives for the whole run, like the program
    rig->open(screen::MAIN_MENU);
    // The selector: bits 0-1 the list, the top bit a frame's end; bits 2-3 of the first one the
    // tab the lists find open (the player changes tabs now and then, not between two lists).
    bool first = true;
    fuzz::for_each_message(data, size, [&](uint8_t selector, QByteArrayView payload) {
        if (std::exchange(first, false))
            rig->open_social_tab(TABS[(selector >> 2) & 3]);
        rig->deliver(TYPES[selector & 3], payload);
        if (selector & 0x80)
            rig->step();
    });
    rig->step(2);
    return 0;
}
