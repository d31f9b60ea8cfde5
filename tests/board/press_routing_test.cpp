// The routing of a press per state, and the drop band's edges.
#include "board/press_routing.h"
#include "board/preview_dwell.h"

#include <gtest/gtest.h>

namespace kestrune::press_routing {
namespace {

PressCard hand_card() { return {.exists = true, .has_id = true, .in_hand = true}; }
PressCard table_card(bool candidate = false) {
    return {.exists = true, .has_id = true, .candidate = candidate, .has_abilities = true};
}
PressCard pile_top() { return {.exists = true, .has_id = true, .zone_view = QStringLiteral("gy:0")}; }
PressCard arsenal() { return {.exists = true, .has_id = true, .arsenal_play = true}; }

struct Case {
    const char* name;
    PressInput in;
    Route want;
};

TEST(PressRouting, FirstStepThatAppliesWins) {
    const Case cases[] = {
        {"over a control", {.over_control = true, .left_press = true, .card = pile_top()}, Route::IGNORE},
        {"ability menu open", {.ability_menu_open = true, .left_press = true, .free_priority = true, .card = arsenal()},
         Route::IGNORE},
        {"release goes on", {.left_press = false, .free_priority = true, .card = arsenal()}, Route::CARD_MANAGER},
        {"pile during a choice", {.left_press = true, .my_choice = true, .card = pile_top()}, Route::ZONE_VIEW},
        {"pile while paying", {.left_press = true, .awaiting_payment = true, .card = pile_top()}, Route::ZONE_VIEW},
        {"arsenal at free priority", {.left_press = true, .free_priority = true, .card = arsenal()},
         Route::PLAY_ARSENAL},
        {"arsenal during a choice toggles", {.left_press = true, .my_choice = true, .card = arsenal()}, Route::TOGGLE},
        {"hand card while paying", {.left_press = true, .awaiting_payment = true, .card = hand_card()}, Route::PITCH},
        {"table card while paying", {.left_press = true, .awaiting_payment = true, .card = table_card()},
         Route::CARD_MANAGER},
        {"any card in a choice", {.left_press = true, .my_choice = true, .card = table_card(false)}, Route::TOGGLE},
        {"hand card in a choice", {.left_press = true, .my_choice = true, .card = hand_card()}, Route::TOGGLE},
        {"defender offered", {.left_press = true, .awaiting_defense = true, .card = table_card(true)}, Route::TOGGLE},
        {"defender not offered", {.left_press = true, .awaiting_defense = true, .card = table_card(false)},
         Route::NOTHING},
        {"card with abilities", {.left_press = true, .free_priority = true, .card = table_card()}, Route::ABILITY_MENU},
        {"hand card with abilities drags",
         {.left_press = true,
          .free_priority = true,
          .card = {.exists = true, .has_id = true, .in_hand = true, .has_abilities = true}},
         Route::CARD_MANAGER},
        {"abilities without priority", {.left_press = true, .card = table_card()}, Route::CARD_MANAGER},
        {"nothing under the pointer", {.left_press = true, .free_priority = true}, Route::CARD_MANAGER},
    };
    for (const Case& c : cases)
        EXPECT_EQ(route(c.in), c.want) << c.name;
}

TEST(PressRouting, DropBandEdges) {
    const std::pair<double, bool> cases[] = {{3479, true},  {3480, true}, {3481, false}, {3860, false},
                                             {4239, false}, {4240, true}, {4241, true},  {4320, true},
                                             {0, true}};
    for (const auto& [y, plays] : cases)
        EXPECT_EQ(drop_plays(y), plays) << y;
}

TEST(PreviewDwell, DueOnTheSecondFrameOfRestWithinTheDeadZone) {
    PreviewDwell d;
    int a = 0, b = 0;
    EXPECT_FALSE(d.step(&a, {100, 100}, 0.016, 0));
    EXPECT_TRUE(d.step(&a, {135, 100}, 0.016, 0)) << "35 px stays in the rest";
    d.clear();
    EXPECT_FALSE(d.step(&a, {100, 100}, 0.016, 0));
    EXPECT_FALSE(d.step(&a, {136, 100}, 0.016, 0)) << "36 px starts a new rest";
    EXPECT_TRUE(d.step(&a, {136, 100}, 0.016, 0));
    EXPECT_FALSE(d.step(&b, {136, 100}, 0.016, 0)) << "another card starts a new rest";
    EXPECT_FALSE(d.step(nullptr, {136, 100}, 0.016, 0));
    EXPECT_EQ(d.card(), nullptr);
    // Held touch: half a second.
    EXPECT_FALSE(d.step(&a, {0, 0}, 0.016, 0.5));
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(d.step(&a, {0, 0}, 0.1, 0.5));
    EXPECT_TRUE(d.step(&a, {0, 0}, 0.1, 0.5));
}

} // namespace
} // namespace kestrune::press_routing
