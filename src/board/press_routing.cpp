#include "board/press_routing.h"

#include <cmath>

namespace kestrune::press_routing {

Route route(const PressInput& in) {
    if (in.over_control || in.ability_menu_open)
        return Route::IGNORE;
    if (!in.left_press)
        return Route::CARD_MANAGER;
    const PressCard& c = in.card;
    // A pile's top card always shows its pile, whatever is pending: its cards are played there.
    if (c.exists && !c.zone_view.isEmpty())
        return Route::ZONE_VIEW;
    if (in.free_priority && c.exists && c.arsenal_play)
        return Route::PLAY_ARSENAL;
    if (in.awaiting_payment && c.has_id && c.in_hand)
        return Route::PITCH;
    if ((in.my_choice || in.awaiting_defense) && c.has_id) {
        // The server names the defenders that may join; any other card is left alone.
        if (in.awaiting_defense && !c.candidate)
            return Route::NOTHING;
        return Route::TOGGLE;
    }
    if (in.free_priority && c.has_id && !c.in_hand && c.has_abilities)
        return Route::ABILITY_MENU;
    return Route::CARD_MANAGER;
}

bool drop_plays(double board_y) { return !(std::abs(board_y - HAND_Y) < HAND_BAND); }

} // namespace kestrune::press_routing
