// Snapshots from the server, whatever their bytes, through the board as the session hands them
// over: the board's state intake, the frames that follow and a paint of the whole window. The
// board stays open between inputs, as it does through a match; a new one is opened now and
// then, and whenever the last input made it leave.
#include "client_rig.h"

#include "protocol/com.h"
#include "shell/net.h"
#include "ui/screen_names.h"

using namespace kestrune;

namespace {

// The snapshot that opens each board: an own side and one opponent.
QByteArray opening_state() {
    com::GameState gs;
    gs.match_id = 1;
    gs.your_turn = true;
    gs.your_priority = true;
    gs.you = std::make_shared<com::PlayerView>();
    gs.you->username = "carol";
    gs.you->life = 20;
    gs.you->hero = std::make_shared<com::CardInfo>();
    gs.you->hero->instance_id = 1;
    gs.you->hero->name = "Own hero";
    auto o = gs.add_opponents();
    o->seat = 1;
    o->username = "dave";
    o->hand_count = 4;
    return gs.SerializeToBytes();
}

// What may follow a snapshot within a match, chosen by the selector's low three bits.
constexpr quint8 TYPES[8] = {Net::MSG_GAME_UPDATE,   Net::MSG_GAME_UPDATE,        Net::MSG_GAME_UPDATE,
                             Net::MSG_GAME_START,    Net::MSG_DEFENSE_CANDIDATES, Net::MSG_GAME_OVER,
                             Net::MSG_OPPONENT_LEFT, Net::MSG_REPLAY_DATA};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::ClientRig* rig = new fuzz::ClientRig; // lives for the whole run, like the program
    static const QByteArray opening = opening_state();
    static unsigned inputs = 0;
    if (++inputs % 256 == 0)
        rig->open(screen::MAIN_MENU);
    if (rig->screens().current_name() != QLatin1String(screen::GAME)) {
        rig->open(screen::MAIN_MENU);
        rig->deliver(Net::MSG_GAME_START, opening);
        rig->step();
        if (rig->screens().current_name() != QLatin1String(screen::GAME))
            std::abort(); // the rig itself is broken: no input could reach the board
    }
    // The selector's top bit ends a frame after the message; without it the next one arrives
    // within the same frame (the board draws the newest once).
    fuzz::for_each_message(data, size, [&](uint8_t selector, QByteArrayView payload) {
        rig->deliver(TYPES[selector & 7], payload);
        if (selector & 0x80)
            rig->step();
    });
    rig->step(2);
    (void)rig->paint();
    return 0;
}
