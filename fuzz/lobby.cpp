// Lobby updates and errors, whatever their bytes, through the lobby screen, as the session hands
// them over: the screen's intake, the frames that follow and a paint of the whole window.
#include "client_rig.h"

#include "shell/net.h"
#include "ui/screen_names.h"

using namespace kestrune;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::ClientRig* rig = new fuzz::ClientRig; // lives for the whole run, like the program
    fuzz::feed_screen(*rig, screen::LOBBY, {Net::MSG_LOBBY_UPDATE, Net::MSG_LOBBY_UPDATE, Net::MSG_LOBBY_ERROR}, data,
                      size);
    return 0;
}
