/*
 * Checks the rules of a draft without a window or a server. DraftView::of turns an update into
 * what the screen shows, and DraftStep is reset from such a view and then decides whether a press
 * counts. Countdown stands apart: it takes whole seconds, is stepped by milliseconds per frame and
 * gives the text to show.
 */
#include "events/draft_rules.h"

#include <gtest/gtest.h>

using namespace kestrune;

namespace {

// Builds an update for booster 2 of 3, pick 4. Pack cards are named P0, P1 and so on, picked ones
// K0, K1, so the first card's ref tells which list a view took. picked_count is 9 whatever the
// length of the picked list, which shows that the picks line comes from the count.
com::DraftUpdate update(bool finished, bool review, bool waiting, int pack = 3, int picked = 2) {
    com::DraftUpdate u;
    u.booster = 2;
    u.total_boosters = 3;
    u.pick_number = 4;
    u.seconds = 12;
    u.picked_count = 9;
    u.finished = finished;
    u.review = review;
    u.waiting = waiting;
    for (int i = 0; i < pack; ++i)
        u.add_pack()->ref = "P" + std::to_string(i);
    for (int i = 0; i < picked; ++i)
        u.add_picked()->ref = "K" + std::to_string(i);
    return u;
}

} // namespace

// Finished outranks review, and review outranks the pick; waiting changes the status and what is
// enabled, not the mode. A finished view drops the cards and the time: the update holds 3 pack
// cards, 2 picks and 12 seconds, yet the view has 0 tiles and 0 seconds.
TEST(DraftRules, FinishedBeforeReviewBeforeThePick) {
    using M = DraftView::Mode;
    const struct {
        const char* name;
        com::DraftUpdate u;
        M mode;
        const char* header;
        const char* status;
        // In these cases locked is the opposite of tiles_enabled. It is false just for a pick that
        // isn't waiting.
        bool continue_shown, continue_enabled, tiles_enabled, locked;
        size_t tiles;
        const char* first;
        qint64 seconds;
    } cases[] = {
        {"finished", update(true, false, false), M::FINISHED, "Draft complete!",
         "Building your card-pool — hero selection is next…", false, false, false, true, 0, "", 0},
        {"finished and review", update(true, true, true), M::FINISHED, "Draft complete!",
         "Building your card-pool — hero selection is next…", false, false, false, true, 0, "", 0},
        {"review", update(false, true, false), M::REVIEW, "Review your picks — Booster 2/3 coming up",
         "Review your drafted cards, then Continue", true, true, false, true, 2, "K0", 12},
        {"review waiting", update(false, true, true), M::REVIEW, "Review your picks — Booster 2/3 coming up",
         "Waiting for the other players…", true, false, false, true, 2, "K0", 12},
        {"pick", update(false, false, false), M::PICK, "Draft — Booster 2/3 · Pick 4", "Pick a card", false, false,
         true, false, 3, "P0", 12},
        {"pick waiting", update(false, false, true), M::PICK, "Draft — Booster 2/3 · Pick 4",
         "Waiting for the other players to pick…", false, false, false, true, 3, "P0", 12},
        // Counts from outside are bounded before they make tiles.
        {"huge pack", update(false, false, false, 1000), M::PICK, "Draft — Booster 2/3 · Pick 4", "Pick a card",
         false, false, true, false, size_t(draft::MAX_PACK_CARDS), "P0", 12},
        {"huge review", update(false, true, false, 0, 1000), M::REVIEW, "Review your picks — Booster 2/3 coming up",
         "Review your drafted cards, then Continue", true, true, false, true, size_t(draft::MAX_PICKED_CARDS), "K0",
         12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DraftView v = DraftView::of(c.u);
        EXPECT_EQ(v.mode, c.mode);
        EXPECT_EQ(v.header, QString::fromUtf8(c.header));
        EXPECT_EQ(v.status, QString::fromUtf8(c.status));
        EXPECT_EQ(v.picks_line, "Your picks: 9");
        EXPECT_EQ(v.continue_shown, c.continue_shown);
        EXPECT_EQ(v.continue_enabled, c.continue_enabled);
        EXPECT_EQ(v.tiles_enabled, c.tiles_enabled);
        EXPECT_EQ(v.locked, c.locked);
        // Fatal, because the check of front() below needs a list that isn't empty.
        ASSERT_EQ(v.cards.size(), c.tiles);
        if (c.tiles) {
            EXPECT_EQ(v.cards.front()->ref, c.first);
        }
        EXPECT_EQ(v.seconds, c.seconds);
    }
}

// The text is the time left rounded up to a whole second. From 12 seconds, 600 ms leaves 11400 and
// shows "12s", 1000 ms leaves 11000 and shows "11s", and 11999 ms leaves 1 ms, which still shows
// "1s".
TEST(DraftRules, TheCountdownRoundsUp) {
    const struct {
        qint64 seconds;
        std::vector<qint64> frames;
        const char* shown;
        bool running;
    } cases[] = {
        {12, {}, "12s", true},
        {12, {600}, "12s", true}, // 11.4 seconds left
        {12, {1000}, "11s", true},
        {12, {1001}, "11s", true},
        {12, {11999}, "1s", true},
        {12, {6000, 6000}, "0s", false},
        {12, {20000}, "0s", false}, // never below 0
        {1, {16, 16, 16}, "1s", true},
        {0, {16}, "0s", false},
        {qint64(1) << 40, {}, "86400s", true}, // a day at most
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        Countdown cd;
        cd.start(c.seconds);
        // The frames add up: 6000 and 6000 use up 12 seconds, while three of 16 take 48 ms off one
        // second and leave "1s". An empty list checks the text straight after start.
        for (qint64 ms : c.frames)
            cd.step(ms);
        EXPECT_EQ(cd.text(), c.shown);
        EXPECT_EQ(cd.running(), c.running);
    }
    Countdown done;
    done.start(1);
    // step returns true for the frame that runs the time out and false for the next, so a caller
    // that redraws on true still gets to show the zero.
    EXPECT_TRUE(done.step(1000)); // the frame that reaches 0 still shows "0s"
    EXPECT_FALSE(done.step(16));
}

// The lock comes from picked(true), not from the press: a pick that couldn't be sent must leave
// the player able to try again. reset with a new view replaces the lock with what that view
// allows.
TEST(DraftRules, OnePressOnePickAndOnlyASentOneLocks) {
    DraftStep step;
    step.reset(DraftView::of(update(false, false, false)));
    EXPECT_FALSE(step.may_pick(Qt::RightButton));
    EXPECT_FALSE(step.may_pick(Qt::MiddleButton));
    ASSERT_TRUE(step.may_pick(Qt::LeftButton));
    // Nothing could be written: the tiles stay pickable.
    EXPECT_EQ(step.picked(false), "Not connected.");
    // pointer_off follows the lock, so it is still off the table after a failed send and turns
    // true after a sent one.
    EXPECT_FALSE(step.pointer_off());
    ASSERT_TRUE(step.may_pick(Qt::LeftButton));
    EXPECT_EQ(step.picked(true), "Waiting for the other players to pick…");
    EXPECT_TRUE(step.pointer_off());
    EXPECT_FALSE(step.may_pick(Qt::LeftButton));
    // Only the next update opens picking again.
    step.reset(DraftView::of(update(false, false, false)));
    EXPECT_TRUE(step.may_pick(Qt::LeftButton));
    // Here the lock comes from the update itself: a waiting view refuses a left press although
    // nothing was picked since the reset.
    step.reset(DraftView::of(update(false, false, true)));
    EXPECT_FALSE(step.may_pick(Qt::LeftButton));

    step.reset(DraftView::of(update(false, true, false)));
    EXPECT_FALSE(step.may_pick(Qt::LeftButton));
    ASSERT_TRUE(step.may_continue());
    // Continue keeps the same rule as a pick: a failed send leaves it open, a sent one closes it
    // until a reset.
    EXPECT_EQ(step.continued(false), "Not connected.");
    ASSERT_TRUE(step.may_continue());
    EXPECT_EQ(step.continued(true), "Waiting for the other players…");
    EXPECT_FALSE(step.may_continue());
    step.reset(DraftView::of(update(false, true, true)));
    EXPECT_FALSE(step.may_continue());
}
