// Draft updates, whatever their bytes, through the draft screen, as the session hands them over:
// the screen's intake, the frames that follow and a paint of the whole window.
#include "client_rig.h"

#include "shell/net.h"
#include "ui/screen_names.h"

using namespace kestrune;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::ClientRig* rig = new fuzz::ClientRig; // lives for the whole run, like the program
    fuzz::feed_screen(*rig, screen::DRAFT, {Net::MSG_DRAFT_UPDATE}, data, size);
    return 0;
}
