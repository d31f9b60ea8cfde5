// What holds the board's input: a question or a window over the table takes Space and every
// press until it is answered or closed, and no second one opens over it; the action bar and
// the stack panel take presses only on what they draw, so the table beneath stays playable.
// At the window's minimum size (800 x 600), through the widget that lies under each point.
#include "board_fixture.h"

#include <QLabel>
#include <QMenu>
#include <QTest>

using namespace kestrune;
using namespace kestrune::test;

namespace {

using com::GameAction;

class HoldTest : public BoardFixture {
public:
    // A card's centre in the board widget's coordinates.
    QPoint at(const CardNode* card) const {
        GameBoard* b = board();
        return b->viewport()->mapTo(b, b->mapFromScene(card->pos()));
    }
    // A press and release where the player points: delivered to whatever widget lies there.
    void press_at(QPoint pos) {
        GameBoard* b = board();
        QWidget* under = b->childAt(pos);
        if (!under)
            under = b;
        const QPoint local = under->mapFrom(b, pos);
        QPointer<QWidget> target(under);
        QTest::mousePress(under, Qt::LeftButton, {}, local);
        // A press that redraws may take the widget it landed on away.
        if (target && target->parentWidget())
            QTest::mouseRelease(target, Qt::LeftButton, {}, local);
    }
    int passes() {
        flush();
        int n = 0;
        for (qint64 kind : actions())
            n += kind == GameAction::PASS_PRIORITY;
        return n;
    }
};

TEST_F(HoldTest, AnOpenQuestionOrWindowTakesSpaceAndPresses) {
    struct Case {
        const char* what;
        std::function<void(com::GameState&)> state;
        std::function<void(HoldTest&)> open;
        const char* shown;
    };
    const Case cases[] = {
        {"the draw offer", [](com::GameState& gs) { gs.opponent_proposed_draw = true; }, [](HoldTest&) {},
         "draw_prompt"},
        {"the rollback request", [](com::GameState& gs) { gs.opponent_requests_rollback = true; }, [](HoldTest&) {},
         "rollback_prompt"},
        {"the concession",
         [](com::GameState&) {},
         [](HoldTest& t) {
             t.board_button("game_menu_button")->click();
             t.board()->game_menu()->actions()[2]->trigger();
             t.board()->game_menu()->hide();
         },
         "confirm_concede"},
        {"the zone grid",
         [](com::GameState& gs) {
             auto c = gs.you->add_graveyard();
             c->instance_id = 500;
             c->name = "Gone";
             gs.you->graveyard_count = 1;
         },
         [](HoldTest& t) { t.press_at(t.at(t.board()->nodes_in_zone(QStringLiteral("you:graveyard")).front())); },
         "zone_grid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        auto gs = table_state();
        gs->add_playable_cards(100);
        c.state(*gs);
        open_board(gs);
        c.open(*this);
        ASSERT_TRUE(board_widget(c.shown)->isVisible());
        QTest::keyClick(board(), Qt::Key_Space);
        QPushButton* pass = board_button("pass_button");
        press_at(pass->mapTo(board(), pass->rect().center()));
        CardNode* card = board()->nodes_in_zone(QStringLiteral("you:hand")).front();
        press_at(at(card));
        EXPECT_FALSE(board()->card_being_dragged);
        EXPECT_TRUE(board_widget(c.shown)->isVisible());
        EXPECT_EQ(passes(), 0);
    }
}

TEST_F(HoldTest, ASecondQuestionNeverOpensOverTheFirst) {
    auto gs = table_state();
    gs->opponent_requests_rollback = true;
    open_board(gs);
    ASSERT_TRUE(board_widget("rollback_prompt")->isVisible());
    // The menu's concession waits: it does not stack a panel over the request.
    board()->game_menu()->actions()[2]->trigger();
    EXPECT_FALSE(board_widget("confirm_concede")->isVisible());
    // A draw offer arriving meanwhile opens once the request is answered.
    gs->opponent_proposed_draw = true;
    push(gs);
    EXPECT_FALSE(board_widget("draw_prompt")->isVisible());
    board_widget("rollback_prompt")->findChild<QPushButton*>(QStringLiteral("decline"))->click();
    EXPECT_TRUE(board_widget("draw_prompt")->isVisible());
}

TEST_F(HoldTest, TheTableBeneathTheActionBarAndTheStackPanelTakesPresses) {
    // Seven hand cards: the rightmost reach the table's right edge, where no column of the
    // action bar takes their presses.
    auto gs = choice_state("pick", {}, "", 0, 5, 7);
    for (int i = 0; i < 5; ++i) {
        auto c = gs->you->add_arena();
        c->instance_id = 300 + i;
        c->name = "Arena card";
        c->ready = true;
        gs->choice->add_candidates(300 + i);
    }
    for (int i = 0; i < 3; ++i)
        gs->add_stack()->name = "Item " + std::to_string(i);
    open_board(gs);
    ASSERT_TRUE(board()->stack_panel()->isVisible());
    // The arena cards left of the hero lie under the panel, and each takes its press.
    int under_panel = 0;
    for (CardNode* card : board()->nodes_in_zone(QStringLiteral("you:arena"))) {
        const qint64 id = *card->tags.instance_id;
        if (!board()->stack_panel()->geometry().contains(at(card)))
            continue;
        ++under_panel;
        press_at(at(card));
        EXPECT_TRUE(std::count(board()->selected().begin(), board()->selected().end(), id)) << id;
    }
    EXPECT_EQ(under_panel, 3);
    EXPECT_EQ(board()->selected().size(), 3u);

    // A hand card beside the action bar's buttons starts a drag.
    auto free = table_state(1, 7);
    for (int i = 0; i < 7; ++i)
        free->add_playable_cards(100 + i);
    push(free);
    CardNode* right = nullptr;
    for (CardNode* c : board()->nodes_in_zone(QStringLiteral("you:hand")))
        if (!right || c->pos().x() > right->pos().x())
            right = c;
    ASSERT_TRUE(right);
    const QRect old_bar(800 - 380, 600 - 80 - 46 * 8, 360, 46 * 8);
    ASSERT_TRUE(old_bar.contains(at(right)));
    GameBoard* b = board();
    QWidget* under = b->childAt(at(right));
    ASSERT_TRUE(under);
    QTest::mousePress(under, Qt::LeftButton, {}, under->mapFrom(b, at(right)));
    EXPECT_EQ(b->card_being_dragged, right);
    QTest::mouseRelease(under, Qt::LeftButton, {}, under->mapFrom(b, at(right)));
}

} // namespace
