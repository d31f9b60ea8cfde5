// The social lists from the server, whatever their bytes, through the overlay as the session
// hands them over: friends, notifications, conversations and groups, each while its own tab
// or another one shows, the frames that follow and a paint of the whole window.
#include "client_rig.h"

#include "shell/net.h"
#include "ui/screen_names.h"

using namespace kestrune;

namespace {

constexpr quint8 TYPES[4] = {Net::MSG_FRIENDS, Net::MSG_NOTIFICATIONS, Net::MSG_CONVERSATIONS, Net::MSG_GROUPS};
constexpr const char* TABS[4] = {"friends", "notifications", "chats", "friends"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::ClientRig* rig = new fuzz::ClientRig; // lives for the whole run, like the program
    rig->open(screen::MAIN_MENU);
    // The selector: bits 0-1 the list, bits 2-3 the tab it finds open, the top bit a frame's end.
    fuzz::for_each_message(data, size, [&](uint8_t selector, QByteArrayView payload) {
        rig->open_social_tab(TABS[(selector >> 2) & 3]);
        rig->deliver(TYPES[selector & 3], payload);
        if (selector & 0x80)
            rig->step();
    });
    rig->step(2);
    (void)rig->paint();
    return 0;
}
