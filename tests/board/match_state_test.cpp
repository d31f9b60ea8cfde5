// The match state between snapshots, by tables: what a new snapshot keeps of the selection and
// the defence, the one-answer latch, the opponent's pending questions and replay mode.
#include "board/match_state.h"

#include "board_states.h"

#include <gtest/gtest.h>

using namespace kestrune;
using namespace kestrune::test;

namespace {

std::shared_ptr<com::GameState> defending(std::vector<qint64> offered) {
    auto gs = table_state();
    gs->awaiting_defense = true;
    for (qint64 id : offered)
        gs->add_defender_candidates(id);
    return gs;
}

TEST(MatchStateTest, TheSelectionStaysOnlyWhileSomethingIsChosen) {
    struct Case {
        const char* what;
        std::shared_ptr<com::GameState> next;
        bool kept;
    };
    const Case cases[] = {
        {"a choice", choice_state("pick", {100, 101}), true},
        {"a defence", defending({100}), true},
        {"free priority", table_state(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MatchState m;
        m.take(table_state());
        m.toggle(101);
        m.take(c.next);
        EXPECT_EQ(m.selected(), c.kept ? std::vector<qint64>{101} : std::vector<qint64>{});
    }
}

TEST(MatchStateTest, ADefenceKeepsTheAddableCardsOfItsFirstSnapshot) {
    MatchState m;
    m.take(defending({100, 101}));
    m.set_defense_addable({100});
    m.take(defending({100, 101}));
    EXPECT_EQ(m.defense_addable(), std::vector<qint64>{100});
    m.take(table_state());
    EXPECT_TRUE(m.defense_addable().empty());
    m.take(defending({101}));
    EXPECT_EQ(m.defense_addable(), std::vector<qint64>{101});
}

TEST(MatchStateTest, EachSnapshotReArmsTheOneAnswer) {
    MatchState m;
    m.take(table_state());
    m.mark_answered();
    EXPECT_TRUE(m.answered());
    const quint64 before = m.serial();
    m.take(table_state());
    EXPECT_FALSE(m.answered());
    EXPECT_EQ(m.serial(), before + 1);
}

TEST(MatchStateTest, TheOpponentsQuestionsWaitUntilDeclinedOrGone) {
    auto proposed = table_state();
    proposed->opponent_proposed_draw = true;
    proposed->opponent_requests_rollback = true;
    MatchState m;
    m.take(proposed);
    EXPECT_TRUE(m.draw_wanted());
    EXPECT_TRUE(m.rollback_wanted());
    m.decline_draw();
    EXPECT_FALSE(m.draw_wanted());
    proposed->over = true;
    m.take(proposed);
    EXPECT_FALSE(m.rollback_wanted());
}

TEST(MatchStateTest, AReplayStepFramesNoCandidateAndAsksNothing) {
    auto gs = choice_state("pick", {100, 101});
    gs->opponent_proposed_draw = true;
    MatchState live;
    live.take(gs);
    EXPECT_TRUE(live.is_candidate(100));
    MatchState replay;
    replay.set_replay(true);
    replay.show_step(gs);
    EXPECT_FALSE(replay.is_candidate(100));
    EXPECT_FALSE(replay.draw_wanted());
}

} // namespace
