// Playing on the board with the pointer: drag-to-play and the redraw mid-drag, pitching,
// defending, choices, the menus and the zone piles; each checks the exact GameActions that
// reached the server, and that a question answered is not asked again within one snapshot.
#include "board_fixture.h"

#include "board/board_rules.h"

#include "cards/card_preview.h"

#include <QLabel>
#include <QMenu>

using namespace kestrune;
using namespace kestrune::test;

namespace {

using com::GameAction;

// A GameAction boiled down to values that compare and print. The defaults let a test write down
// just what matters: {PLAY_CARD, 100} also demands no cards and ability index 0, so a stray value
// in an omitted field still fails.
struct Sent {
    qint64 kind;
    qint64 card = 0;
    std::vector<qint64> cards = {};
    qint64 ability_index = 0;
    bool operator==(const Sent&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Sent& s) {
    os << "{kind " << s.kind << ", card " << s.card << ", cards";
    for (qint64 c : s.cards)
        os << ' ' << c;
    return os << ", ability " << s.ability_index << '}';
}

class InputTest : public BoardFixture {
public:
    // Flushes first, so that actions still on their way are counted. Reading does not empty the
    // list: a later call returns the earlier actions too, which lets a test prove that nothing was
    // added since.
    std::vector<Sent> sent() {
        flush();
        std::vector<Sent> out;
        for (const GameAction& a : sent_actions()) {
            Sent s{a.kind, qint64(a.card), {}, a.ability_index};
            for (qint64 c : board_rules::live(a._cards, a._cards_size))
                s.cards.push_back(c);
            out.push_back(s);
        }
        return out;
    }
    // The selections sent while defending, in sending order. They travel as frames of their own
    // type and not as GameActions, so sent() does not show them.
    std::vector<std::vector<qint64>> queries() {
        flush();
        std::vector<std::vector<qint64>> out;
        for (const auto& f : conn_->frames())
            if (f.type == Net::MSG_DEFENSE_QUERY) {
                com::DefenseQuery q;
                q.ParseFromBytes(f.payload);
                const auto live = board_rules::live(q._selected, q._selected_size);
                out.emplace_back(live.begin(), live.end());
            }
        return out;
    }
    // The scene position of a node, the form that mouse() and click_at() take. It is looked up
    // afresh at each call, so it stays right after a push has moved nodes.
    QPointF at(const char* zone, size_t i = 0) { return board()->nodes_in_zone(QLatin1String(zone)).at(i)->pos(); }
    // Runs 400 ms of loop time for cards to come to rest; a shorter run could leave one part of
    // the way home and fail an exact comparison of positions.
    void settle_frames() {
        for (int i = 0; i < 40; ++i)
            loop_.tick(10);
    }
};

TEST_F(InputTest, ADropOutOfTheHandBandPlaysAndARedrawMidDragCarriesTheDragOn) {
    auto gs = table_state(1, 2);
    gs->add_playable_cards(100);
    gs->add_playable_cards(101);
    open_board(gs);
    GameBoard* b = board();
    CardNode* card = b->nodes_in_zone(QStringLiteral("you:hand")).front();
    const QPointF home = card->pos();
    mouse(QEvent::MouseMove, home);
    mouse(QEvent::MouseButtonPress, home);
    ASSERT_EQ(b->card_being_dragged, card);
    // Still in the band: it goes home and nothing is sent.
    mouse(QEvent::MouseMove, {2000, 3600});
    loop_.tick(16);
    mouse(QEvent::MouseButtonRelease, {2000, 3600});
    settle_frames();
    EXPECT_EQ(card->pos(), home);
    EXPECT_TRUE(sent().empty());

    // A snapshot mid-drag keeps the card's node, and the drag goes on with it.
    mouse(QEvent::MouseButtonPress, home);
    ASSERT_EQ(b->card_being_dragged, card);
    // A QPointer turns null when its node is deleted. If the redraw built a new node for card 100,
    // the comparison below would fail, even if the new node landed at the same address.
    QPointer<CardNode> old(card);
    push(gs);
    ASSERT_TRUE(b->card_being_dragged);
    EXPECT_EQ(b->card_being_dragged.data(), old.data());
    EXPECT_EQ(b->card_being_dragged->tags.instance_id, 100);
    // y = 1500 lies above the hand's band, where y = 3600 was still inside it, so this release
    // plays the card.
    mouse(QEvent::MouseMove, {2500, 1500});
    loop_.tick(0);
    loop_.tick(16);
    mouse(QEvent::MouseButtonRelease, {2500, 1500});
    EXPECT_EQ(sent(), (std::vector<Sent>{{GameAction::PLAY_CARD, 100}}));
    EXPECT_FALSE(b->card_being_dragged);

    // A snapshot in which the card may no longer be dragged ends the drag.
    mouse(QEvent::MouseButtonPress, at("you:hand", 1));
    ASSERT_TRUE(b->card_being_dragged);
    auto waiting = table_state(1, 2);
    waiting->your_priority = false;
    push(waiting);
    EXPECT_FALSE(b->card_being_dragged);
    mouse(QEvent::MouseButtonRelease, {2500, 1500});
    EXPECT_EQ(sent().size(), 1u);
}

TEST_F(InputTest, AReleaseOverAControlEndsTheDrag) {
    auto gs = table_state(1, 1);
    gs->add_playable_cards(100);
    open_board(gs);
    GameBoard* b = board();
    mouse(QEvent::MouseMove, at("you:hand"));
    mouse(QEvent::MouseButtonPress, at("you:hand"));
    ASSERT_TRUE(b->card_being_dragged);
    // The press's grab gives the release to the board even over the pass button.
    QPushButton* pass = board_button("pass_button");
    const QPointF over = b->mapToScene(pass->geometry().center());
    mouse(QEvent::MouseMove, over);
    loop_.tick(16);
    mouse(QEvent::MouseButtonRelease, over);
    EXPECT_FALSE(b->card_being_dragged);
}

// Neither hand card is listed as playable, yet both can be pitched: awaiting_payment decides what
// a press means.
TEST_F(InputTest, WhilePayingAPressOnAHandCardPitchesAndCancelPasses) {
    auto gs = table_state(1, 2);
    gs->your_priority = true;
    gs->awaiting_payment = true;
    gs->payment_cost = 2;
    open_board(gs);
    EXPECT_EQ(board_text("choice_label"), "Pay 2 — click hand cards to pitch (have 0)");
    click_at(at("you:hand", 1));
    click_at(at("you:hand", 0));
    board_button("cancel_button")->click();
    board_button("cancel_button")->click();
    // Both pitches fall in one snapshot and both are sent, in click order. Cancel differs: its
    // second click adds no second PASS_PRIORITY.
    EXPECT_EQ(sent(), (std::vector<Sent>{{GameAction::PITCH, 101}, {GameAction::PITCH, 100}, {GameAction::PASS_PRIORITY}}));
}

TEST_F(InputTest, DefendingQueriesTheWholeSelectionAndConfirmsItInOrder) {
    auto gs = table_state(1, 3);
    gs->your_priority = false;
    gs->awaiting_defense = true;
    gs->add_defender_candidates(100);
    gs->add_defender_candidates(102);
    open_board(gs);
    click_at(at("you:hand", 2));
    click_at(at("you:hand", 1)); // not offered: nothing
    click_at(at("you:hand", 0));
    click_at(at("you:hand", 2));
    click_at(at("you:hand", 2));
    // Traced: 102 is picked, 100 joins it, the next click on 102 takes it out, and the last one
    // puts it back at the end. The order is therefore that of picking, not of the hand, and a
    // query holds the full selection, not the change.
    EXPECT_EQ(queries(), (std::vector<std::vector<qint64>>{{102}, {102, 100}, {100}, {100, 102}}));
    EXPECT_EQ(board_button("confirm_defense_button")->text(), "Confirm defense (2)");
    board_button("confirm_defense_button")->click();
    // The button is disabled at once, without waiting for the server. A click() on a disabled
    // button does nothing, so one declaration is sent.
    EXPECT_FALSE(board_button("confirm_defense_button")->isEnabled());
    board_button("confirm_defense_button")->click();
    EXPECT_EQ(sent(), (std::vector<Sent>{{GameAction::DECLARE_DEFENDERS, 0, {100, 102}}}));
    EXPECT_TRUE(board()->selected().empty());
    // The next snapshot asks again: confirming none is an answer too.
    push(gs);
    // The button is enabled again with nothing picked, and the action goes out with an empty card
    // list.
    board_button("confirm_defense_button")->click();
    EXPECT_EQ(sent().back(), (Sent{GameAction::DECLARE_DEFENDERS}));
}


// Labels pair with candidates by position: the first line is 7, the second 8. The answer carries
// the candidates' values and not the label positions.
TEST_F(InputTest, ALabelledChoiceAnswersInSelectionOrderOncePerSnapshot) {
    open_board(choice_state("mode", {7, 8}, "Draw & discard\n<b>Gain</b>", 1, 2, 2));
    auto labels = [&] {
        QStringList out;
        for (QPushButton* b : board()->findChildren<QPushButton*>(QStringLiteral("label_button")))
            if (b->parent())
                out << without_bidi_controls(b->text());
        return out;
    };
    // Server texts as they are: '&' doubled for the button, no markup.
    EXPECT_EQ(labels(), (QStringList{"• Draw && discard", "• <b>Gain</b>"}));
    EXPECT_FALSE(board_button("confirm_button")->isEnabled());
    board()->findChildren<QPushButton*>(QStringLiteral("label_button"))[1]->click();
    loop_.tick(0);
    board()->findChildren<QPushButton*>(QStringLiteral("label_button"))[0]->click();
    loop_.tick(0);
    // The bullet gives way to the place in the picking order: 8 was picked first and shows 1, 7
    // shows 2.
    EXPECT_EQ(labels(), (QStringList{"2. Draw && discard", "1. <b>Gain</b>"}));
    // No card is a candidate, yet a press on one adds it.
    click_at(at("you:hand", 0));
    EXPECT_EQ(board()->selected(), (std::vector<qint64>{8, 7, 100}));
    click_at(at("you:hand", 0));
    ASSERT_EQ(board_button("confirm_button")->text(), "Confirm (2)");
    board_button("confirm_button")->click();
    board_button("confirm_button")->click();
    EXPECT_EQ(sent(), (std::vector<Sent>{{GameAction::MAKE_CHOICE, 0, {8, 7}}}));
}

// Yes sends the one candidate, card 100. No sends the same MAKE_CHOICE with an empty list, so
// declining is an answer too and not silence.
TEST_F(InputTest, YesAndNoAnswerTheTokenOrNothing) {
    for (bool yes : {true, false}) {
        restart();
        open_board(choice_state("may", {100}, "", 0, 1, 2));
        EXPECT_EQ(board_text("choice_label"), "Optional — use Hand card?");
        board_button(yes ? "yes_button" : "no_button")->click();
        EXPECT_FALSE(board_button("yes_button")->isEnabled());
        // After yes this would be a contradicting second answer, after no a repeat; the exact list
        // below shows that neither is sent.
        board_button("no_button")->click();
        const std::vector<qint64> want = yes ? std::vector<qint64>{100} : std::vector<qint64>{};
        EXPECT_EQ(sent(), (std::vector<Sent>{{GameAction::MAKE_CHOICE, 0, want}})) << yes;
    }
}

// The candidate, card 300, is itself in the pile. The press could be taken as picking it, but it
// opens the grid and the selection stays empty.
TEST_F(InputTest, APileOpensItsGridEvenDuringAChoice) {
    auto gs = choice_state("target", {300}, "", 1, 1, 2);
    gs->you->add_graveyard()->instance_id = 300;
    open_board(gs);
    click_at(at("you:graveyard"));
    ASSERT_TRUE(board()->zone_grid()->isVisible());
    EXPECT_EQ(board_text("grid_title"), "Your graveyard (1)");
    EXPECT_TRUE(board()->selected().empty());
}

TEST_F(InputTest, TheAbilityMenuActivatesTheWeaponOrAnAbility) {
    auto gs = table_state(1, 1);
    auto& hero = *gs->_opponents.front()->hero;
    // The index decides the action: -1 is sent as ACTIVATE_WEAPON without an index, 2 as
    // ACTIVATE_ABILITY with index 2. An entry that is not playable is still listed, but disabled.
    for (auto [index, label, playable] : {std::tuple{-1, "Swing & hit", true}, {2, "Ward", true}, {3, "Later", false}}) {
        auto ab = hero.add_abilities();
        ab->index = index;
        ab->label = label;
        ab->playable = playable;
    }
    gs->you->_hand.front()->add_abilities()->label = "in hand";
    open_board(gs);
    // A hand card with abilities drags instead.
    gs->add_playable_cards(100);
    push(gs);
    mouse(QEvent::MouseMove, at("you:hand"));
    mouse(QEvent::MouseButtonPress, at("you:hand"));
    EXPECT_TRUE(board()->card_being_dragged);
    EXPECT_FALSE(board()->ability_menu()->isVisible());
    mouse(QEvent::MouseButtonRelease, at("you:hand"));
    click_at(at("opp0:hero"));
    QMenu* menu = board()->ability_menu();
    ASSERT_TRUE(menu->isVisible());
    const auto entries = menu->actions();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0]->text(), "Swing && hit");
    EXPECT_FALSE(entries[2]->isEnabled());
    // While it is open the board takes no press.
    click_at(at("opp0:hero"));
    // Unlike a click, trigger() runs an entry without closing the menu. hide() has to follow,
    // because an open menu keeps the next press from the board.
    entries[0]->trigger();
    menu->hide();
    click_at(at("opp0:hero"));
    board()->ability_menu()->actions()[1]->trigger();
    board()->ability_menu()->hide();
    EXPECT_EQ(sent(), (std::vector<Sent>{{GameAction::ACTIVATE_WEAPON, 1000}, {GameAction::ACTIVATE_ABILITY, 1000, {}, 2}}));
}

TEST_F(InputTest, TheGameMenuProposesRequestsAndConcedes) {
    auto gs = table_state();
    gs->you_proposed_draw = true;
    open_board(gs);
    board_button("game_menu_button")->click();
    QMenu* menu = board()->game_menu();
    ASSERT_TRUE(menu->isVisible());
    // These actions are used again after the next snapshot, so the test also holds the board to
    // keeping the same entries and updating their enabled state.
    const auto entries = menu->actions();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0]->text(), "Propose draw");
    EXPECT_FALSE(entries[0]->isEnabled());
    EXPECT_EQ(entries[1]->text(), "Request rollback");
    EXPECT_TRUE(entries[1]->isEnabled());
    entries[1]->trigger();
    menu->hide();
    auto later = table_state();
    later->you_requested_rollback = true;
    push(later);
    board_button("game_menu_button")->click();
    EXPECT_TRUE(entries[0]->isEnabled());
    EXPECT_FALSE(entries[1]->isEnabled());
    entries[0]->trigger();
    entries[2]->trigger();
    menu->hide();
    QWidget* dialog = board_widget("confirm_concede");
    ASSERT_TRUE(dialog->isVisible());
    // Declining sends nothing: CONCEDE appears once in the final list, from the accept below. The
    // same dialog pointer serves both rounds, so the window has to be reused and not rebuilt.
    dialog->findChild<QPushButton*>(QStringLiteral("decline"))->click();
    EXPECT_FALSE(dialog->isVisible());
    entries[2]->trigger();
    dialog->findChild<QPushButton*>(QStringLiteral("accept"))->click();
    EXPECT_EQ(sent(), (std::vector<Sent>{{GameAction::REQUEST_ROLLBACK},
                                         {GameAction::INTENTIONAL_DRAW},
                                         {GameAction::CONCEDE}}));
}

TEST_F(InputTest, TheClockCountsTheRunningSeatDownToZeroUntilTheNextSnapshot) {
    auto gs = table_state();
    gs->clock_enabled = true;
    gs->clock_running_seat = 0;
    // Times are cut down to whole seconds: 61500 ms shows as 1:01, not 1:02.
    gs->clock_you_ms = 61500;
    gs->_opponents.front()->clock_ms = 90000;
    open_board(gs);
    QWidget* column = board_widget("clock_column");
    ASSERT_TRUE(column->isVisible());
    auto texts = [&] {
        QStringList out;
        for (QLabel* l : column->findChildren<QLabel*>())
            out << without_bidi_controls(l->text());
        return out;
    };
    // Opponents come first and the own seat last. TheClockStopsWhenTheMatchEnds depends on this
    // order when it takes the last label.
    EXPECT_EQ(texts(), (QStringList{"● opp1  1:30", "★ You  1:01"}));
    // 70 seconds against 61.5 on the clock, to run past zero: the time stops at 0:00. The
    // opponent's 1:30 does not move, because the running seat is 0.
    for (int i = 0; i < 70; ++i)
        loop_.tick(1000);
    EXPECT_EQ(texts(), (QStringList{"● opp1  1:30", "★ You  0:00"}));
    // An opponent not in the first clocked snapshot never gets a label; no seat runs now.
    gs->clock_running_seat = -1;
    gs->add_opponents()->seat = 5;
    push(gs);
    // The push set the clock back to 61500 ms, and with no seat running these 5 seconds leave it
    // at 1:01.
    loop_.tick(5000);
    EXPECT_EQ(texts(), (QStringList{"● opp1  1:30", "★ You  1:01"}));
    gs->clock_enabled = false;
    push(gs);
    EXPECT_FALSE(column->isVisible());
}

TEST_F(InputTest, ACardBackIsNeverPreviewed) {
    open_board(table_state(1, 1));
    GameBoard* b = board();
    // Without art every face here is the back: resting on it opens nothing.
    mouse(QEvent::MouseMove, b->nodes_in_zone(QStringLiteral("opp0:hand")).front()->pos());
    for (int i = 0; i < 5; ++i)
        loop_.tick(16);
    EXPECT_FALSE(b->preview()->is_previewing());
}

} // namespace

namespace {

TEST_F(InputTest, TheHoverEndsWhenThePointerLeavesTheTableForAControl) {
    open_board(table_state(1, 3));
    GameBoard* b = board();
    CardNode* card = b->nodes_in_zone(QStringLiteral("you:hand")).front();
    mouse(QEvent::MouseMove, card->pos());
    settle_frames();
    ASSERT_TRUE(b->is_hovering_on_card);
    // A node without a base_scale counts as 1.0. The check that the card has grown gives the later
    // return to base its meaning: otherwise a hover that did nothing would pass too.
    const double base = card->tags.base_scale.value_or(1.0);
    ASSERT_GT(card->scale(), base);
    // Onto the action bar, the preview or a menu: the table gets the leave, not another move.
    QEvent leave(QEvent::Leave);
    // The leave goes to the viewport, the widget that gets the table's mouse events. sendEvent
    // delivers it at once and takes no ownership, so an event on the stack will do.
    QApplication::sendEvent(b->viewport(), &leave);
    settle_frames();
    EXPECT_FALSE(b->is_hovering_on_card);
    EXPECT_NEAR(card->scale(), base, 0.01);
    EXPECT_FALSE(b->preview()->is_previewing());
}

TEST_F(InputTest, TheClockStopsWhenTheMatchEnds) {
    auto gs = table_state();
    gs->clock_enabled = true;
    gs->clock_running_seat = 0;
    gs->clock_you_ms = 61500;
    open_board(gs);
    conn_->send_frame(Net::MSG_GAME_OVER, com::GameOver().SerializeToBytes());
    ASSERT_TRUE(settle([&] { return board_widget("game_over_panel")->isVisible(); }));
    QLabel* own = board_widget("clock_column")->findChildren<QLabel*>().back();
    // Read after the panel is up, as time may have run off during the wait. Ten more seconds would
    // show if the clock still ran: 1:01 would become 0:51.
    const QString at_end = own->text();
    for (int i = 0; i < 10; ++i)
        loop_.tick(1000);
    EXPECT_EQ(own->text(), at_end);
}

} // namespace
