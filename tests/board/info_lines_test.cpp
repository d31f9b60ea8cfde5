// The clock's texts and colours at the thresholds, the seat names and the info lines.
#include "board/info_lines.h"

#include "board_states.h"

#include <gtest/gtest.h>

using namespace kestrune;
using namespace kestrune::info_lines;

namespace {

const QColor ORANGE = QColor::fromRgbF(1.0f, 0.45f, 0.2f);
const QColor YELLOW = QColor::fromRgbF(1.0f, 0.95f, 0.5f);
const QColor GREY = QColor::fromRgbF(0.6f, 0.6f, 0.65f);

TEST(InfoLines, ClockTextsAndColoursAtTheThresholds) {
    // The running flag matters for the colour alone; the text depends on ms.
    struct Case {
        double ms;
        bool running;
        const char* text;
        QColor colour;
    };
    // Milliseconds are cut, not rounded: 61999 is 61 whole seconds, so 1:01. Exactly 60000 is
    // already orange while 60001 is still yellow, though both read 1:00. Orange also takes
    // precedence over the grey of a stopped clock, negative time reads as 0:00, and minutes run
    // past an hour: 5400 seconds are 90:00.
    const Case cases[] = {{61999, true, "1:01", YELLOW}, {60000, true, "1:00", ORANGE}, {60001, true, "1:00", YELLOW},
                          {60001, false, "1:00", GREY},  {0, false, "0:00", ORANGE},    {-5, true, "0:00", ORANGE},
                          {5400000, false, "90:00", GREY}};
    for (const Case& c : cases) {
        EXPECT_EQ(fmt_clock(c.ms), c.text) << c.ms;
        EXPECT_EQ(clock_color(c.ms, c.running), c.colour) << c.ms << c.running;
    }
}

TEST(InfoLines, TurnLineSeatNamesAndStatus) {
    auto gs = test::table_state();
    gs->phase = com::Phase(1);
    gs->combat_step = 2;
    EXPECT_EQ(without_bidi_controls(turn_line(*gs)), "Your turn · Action · you have priority  ⚔ Attack step");
    gs->your_turn = false;
    gs->your_priority = false;
    gs->turn_player = 1;
    // No seat 9 exists, so the name falls back to "?". Likewise combat_step 7 adds no step text,
    // and a phase of -1 reads as Start instead of indexing outside the names.
    gs->priority = 9;
    gs->phase = com::Phase(7);
    gs->combat_step = 7;
    gs->you_eliminated = true;
    EXPECT_EQ(without_bidi_controls(turn_line(*gs)), "opp1's turn · End · ? has priority  —  YOU ARE ELIMINATED (spectating)");
    gs->phase = com::Phase(-1);
    EXPECT_TRUE(turn_line(*gs).contains(" · Start · "));
    EXPECT_EQ(seat_name(nullptr, 0), "?");
    EXPECT_EQ(seat_name(gs.get(), 0), "You");

    auto& o = *gs->_opponents.front();
    o.life = 18;
    o.resource = 1;
    o.action_points = 1;
    o.arsenal_count = 1;
    o.deck_count = 30;
    o.graveyard_count = 2;
    EXPECT_EQ(without_bidi_controls(opponent_line(o)), "● opp1   ♥18  ◈1  AP1   [hand 4 · ars 1 · deck 30 · gy 2]");
    // Chi has a place in the line once it is above zero; the line before had none. Elimination
    // changes the leading sign and leaves the numbers alone.
    o.chi = 2;
    o.eliminated = true;
    EXPECT_EQ(without_bidi_controls(opponent_line(o)), "☠ opp1   ♥18  ◈1  氣2  AP1   [hand 4 · ars 1 · deck 30 · gy 2]");
    gs->you_eliminated = false;
    EXPECT_EQ(without_bidi_controls(you_line(*gs)), "★ carol   ♥20  ◈0  AP0   [hand 3 · ars 0 · deck 0 · gy 0]");
}

} // namespace
