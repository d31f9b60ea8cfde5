// What a pointer press on the board means in the current snapshot, and whether a dropped hand
// card is played. Plain decisions over what the board knows at that moment, tested by tables.
#pragma once

#include <QString>

namespace kestrune::press_routing {

// The y of the own hand row and the half height of the band in which a dropped card goes home
// (board units).
constexpr double HAND_Y = 3860.0;
constexpr double HAND_BAND = 380.0;

enum class Route {
    IGNORE,       // the event is not the board's (over a control, or the ability menu is open)
    NOTHING,      // a left press that does nothing at all (a defender the server did not offer)
    ZONE_VIEW,    // open the pile's zone grid
    PLAY_ARSENAL, // play the face-down arsenal card
    PITCH,        // pitch the hand card toward the payment
    TOGGLE,       // flip the card in the selection
    ABILITY_MENU, // open the card's ability menu
    CARD_MANAGER, // hand the event on (a drag starts on a draggable card, a release drops it)
};

// The card under the pointer as far as routing cares.
struct PressCard {
    bool exists = false;
    bool has_id = false;
    bool in_hand = false; // its id is a key of the own hand
    bool candidate = false;
    bool has_abilities = false;
    bool arsenal_play = false;
    QString zone_view = {};
};

struct PressInput {
    bool over_control = false;
    bool ability_menu_open = false;
    bool left_press = false; // every other event goes on to the card manager
    bool free_priority = false;
    bool awaiting_payment = false;
    bool awaiting_defense = false;
    bool my_choice = false;
    PressCard card = {};
};

Route route(const PressInput& in);

// A dragged hand card released at `board_y` is played when it leaves the hand band.
bool drop_plays(double board_y);

} // namespace kestrune::press_routing
