// The action bar's rows: the first that applies, its prompt line and buttons, Confirm's
// enabling, the labelled choice's numbering and the yes/no prompt's texts.
#include "board/action_bar_rules.h"

#include "board_states.h"

#include <gtest/gtest.h>

using namespace kestrune;
using namespace kestrune::action_bar;

namespace {


// Strips the bidi control characters from each button's text, so that the expected texts can be
// written as plain strings. The buttons keep their order.
QStringList texts(const Bar& bar) {
    QStringList out;
    for (const Button& b : bar.buttons)
        out << without_bidi_controls(b.text);
    return out;
}

// Each state sets up one row of the bar, and the prompt, the buttons and the pass button are
// checked together. A row that cannot apply gives way to a later one: "boost" without a candidate
// is no yes/no question and ends as a plain choice with Confirm. In "mode" three candidates meet
// two label lines, so the third button falls back to its id, "• 9".
TEST(ActionBarRules, TheFirstRowThatAppliesDecides) {
    struct Case {
        const char* name;
        std::shared_ptr<com::GameState> gs;
        QString prompt;
        QStringList buttons;
        bool pass;
    };
    auto paying = test::table_state();
    paying->awaiting_payment = true;
    paying->payment_cost = 3;
    paying->payment_have = 1;
    auto defending = test::table_state();
    defending->awaiting_defense = true;
    // Priority is taken away so that the defense row has to apply without it.
    defending->your_priority = false;
    auto waiting = test::table_state();
    waiting->your_priority = false;
    auto theirs = test::choice_state("may", {1});
    // The choice belongs to the other seat. It must not bring up its yes/no buttons here, and the
    // bar stays as with free priority, pass button included.
    theirs->choice->chooser = 1;
    const Case cases[] = {
        {"deck prompt", test::choice_state("search", {100}), "", {}, false},
        {"name prompt", test::choice_state("name_a_card", {}, "A\nB"), "", {}, false},
        {"payment", paying, "Pay 3 — click hand cards to pitch (have 1)", {"Cancel"}, false},
        {"yes/no on a named card", test::choice_state("may", {100}), "Optional — use Hand card?", {"Yes", "No"}, false},
        {"pay_extra with labels", test::choice_state("pay_extra", {5}, "Pay 2 more\nx"), "Optional cost — Pay 2 more?",
         {"Yes", "No"}, false},
        {"pay_extra unnamed", test::choice_state("pay_extra", {999}), "Use this optional ability?", {"Yes", "No"}, false},
        {"yes/no without a candidate falls through", test::choice_state("boost", {}),
         "Choose (boost): 0 to 1 card(s). [0 selected]", {"Confirm (0)"}, false},
        {"labels, fewer lines than candidates", test::choice_state("mode", {7, 8, 9}, "Red\nBlue"),
         "Choose one. [0 selected]", {"• Red", "• Blue", "• 9", "Confirm (0)"}, false},
        {"reveal", test::choice_state("reveal_hand", {100}),
         "Additional cost: reveal a card — click one to reveal. [0 selected]", {"Confirm (0)"}, false},
        {"defense", defending, "Defend — click cards to block with (0 selected), or confirm none",
         {"Confirm defense (0)"}, false},
        {"free priority", test::table_state(), "", {"Menu"}, true},
        {"opponent's priority", waiting, "", {"Menu"}, false},
        {"opponent's choice", theirs, "", {"Menu"}, true},
    };
    for (const Case& c : cases) {
        const Bar bar = build(c.gs.get(), {}, false);
        EXPECT_EQ(without_bidi_controls(bar.prompt), c.prompt) << c.name;
        EXPECT_EQ(texts(bar), c.buttons) << c.name;
        EXPECT_EQ(bar.pass_shown, c.pass) << c.name;
    }
    // The same state gives a Menu button in the table above, so the empty bar comes from the last
    // argument alone.
    EXPECT_TRUE(build(test::table_state().get(), {}, true).buttons.empty()) << "replay";
}

// The number is the place in the selection, not in the row. With {8, 7} selected, candidate 8
// (Blue) gets 1 and candidate 7 (Red) gets 2, while the buttons stay in the candidates' order.
TEST(ActionBarRules, LabelsAreNumberedInSelectionOrder) {
    const auto gs = test::choice_state("mode", {7, 8, 9}, "Red\nBlue\nGreen", 0, 3);
    const Bar bar = build(gs.get(), {8, 7}, false);
    EXPECT_EQ(texts(bar), (QStringList{"2. Red", "1. Blue", "• Green", "Confirm (2)"}));
    // A label button carries its candidate's id, not its index: the second button holds 8.
    EXPECT_EQ(bar.buttons[1].value, 8);
}

TEST(ActionBarRules, ConfirmIsEnabledWithinMinAndMax) {
    struct Case {
        unsigned min, max;
        std::vector<qint64> selected;
        bool enabled;
    };
    // Both bounds are inclusive. With 0..1 an empty selection may be confirmed; with 1..1 none is
    // too few, one is right and two are too many.
    const Case cases[] = {{0, 1, {}, true}, {1, 1, {}, false}, {1, 1, {100}, true}, {1, 1, {100, 101}, false}};
    for (const Case& c : cases) {
        const auto gs = test::choice_state("target", {100, 101}, "", c.min, c.max);
        const Bar bar = build(gs.get(), c.selected, false);
        // Without labels Confirm is the only button. This must hold before buttons[0] is read, so
        // it is an ASSERT.
        ASSERT_EQ(bar.buttons.size(), 1u);
        EXPECT_EQ(bar.buttons[0].enabled, c.enabled) << c.min << ".." << c.max << " with " << c.selected.size();
    }
}

// The number of candidates comes with the state, so it must not decide how many buttons are built.
// Of 10000 candidates only MAX_LABEL_BUTTONS get one, and the one added to the limit is Confirm,
// which must remain even when the labels are cut off.
TEST(ActionBarRules, LabelButtonsAreBounded) {
    std::vector<qint64> many(10000);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = qint64(i);
    const auto gs = test::choice_state("mode", many, "a");
    EXPECT_EQ(build(gs.get(), {}, false).buttons.size(), MAX_LABEL_BUTTONS + 1);
}

} // namespace
