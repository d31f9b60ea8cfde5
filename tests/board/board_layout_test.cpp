// The board as a player sees it at 800 x 600, 1280 x 720 and 1920 x 1080, with one and three
// opponents, with each window and question open in turn: no two visible controls overlap,
// none leaves the window or enters the social button's corner, and no text is cut.
#include "board_fixture.h"

#include "support/layout_check.h"

#include <QMenu>

using namespace kestrune;
using namespace kestrune::test;

namespace {

struct Opened {
    const char* what;
    // The snapshot to open the board with (for `opponents` opponents).
    std::function<std::shared_ptr<com::GameState>(int opponents)> state;
    // What the player does then; empty: the table itself is checked.
    std::function<void(BoardFixture&)> open;
    const char* window;
};

std::shared_ptr<com::GameState> busy(int opponents) {
    auto gs = table_state(opponents, 5);
    gs->clock_enabled = true;
    gs->clock_running_seat = 0;
    gs->clock_you_ms = 300000;
    for (auto& o : gs->_opponents) {
        o->clock_ms = 300000;
        o->username = std::string(60, 'N');
    }
    gs->you->username = std::string(60, 'Y');
    for (int i = 0; i < 3; ++i) {
        auto c = gs->add_stack();
        c->name = "Stack item " + std::to_string(i);
        c->text = "Deal 3 damage to any target, then draw a card if it was destroyed this way.";
        c->controller_seat = 1;
    }
    for (int i = 0; i < 9; ++i) {
        auto g = gs->you->add_graveyard();
        g->instance_id = 900 + i;
        g->name = "Gone";
    }
    gs->you->graveyard_count = 9;
    return gs;
}

std::shared_ptr<com::GameState> with_choice(int opponents, const char* prompt, const char* labels, qint64 context = 0) {
    auto gs = busy(opponents);
    gs->has_choice = true;
    gs->choice = std::make_shared<com::ChoiceInfo>();
    gs->choice->chooser = 0;
    gs->choice->prompt = prompt;
    gs->choice->labels = labels;
    gs->choice->min = 1;
    gs->choice->max = 1;
    gs->choice->context_card = context;
    const QStringList lines = QString::fromUtf8(labels).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (int i = 0; i < lines.size(); ++i)
        gs->choice->add_candidates(i);
    return gs;
}

class LayoutTest : public BoardFixture {};

TEST_F(LayoutTest, EveryWindowAtEverySizeWithOneAndThreeOpponents) {
    QStringList many;
    for (int i = 0; i < 30; ++i)
        many << QStringLiteral("Mode number %1 with a longer label than the bar").arg(i);
    const std::string many_labels = many.join(QLatin1Char('\n')).toStdString();
    const Opened cases[] = {
        {"the table with the stack, the clock and a labelled choice",
         [&](int n) { return with_choice(n, "choose_mode", many_labels.c_str()); }, {}, nullptr},
        {"the zone grid", busy,
         [](BoardFixture& t) { t.click_at(t.board()->nodes_in_zone(QStringLiteral("you:graveyard")).front()->pos()); },
         "zone_grid"},
        {"the deck prompt window (put where)",
         [](int n) { return with_choice(n, "put_where", "", 100); }, [](BoardFixture&) {}, "deck_prompt_window"},
        {"the deck prompt window (search)",
         [](int n) { return with_choice(n, "search", "Alpha\nBeta\nGamma\nDelta\nEpsilon\nZeta\nEta\nTheta"); },
         [](BoardFixture&) {}, "deck_prompt_window"},
        {"the name picker", [](int n) { return with_choice(n, "name_a_card", "Alpha\nBeta\nGamma"); },
         [](BoardFixture&) {}, "name_picker"},
        {"the draw offer",
         [](int n) {
             auto gs = busy(n);
             gs->opponent_proposed_draw = true;
             return gs;
         },
         [](BoardFixture&) {}, "draw_prompt"},
        {"the rollback request",
         [](int n) {
             auto gs = busy(n);
             gs->opponent_requests_rollback = true;
             return gs;
         },
         [](BoardFixture&) {}, "rollback_prompt"},
        {"the concession", busy,
         [](BoardFixture& t) { t.board()->game_menu()->actions()[2]->trigger(); }, "confirm_concede"},
        {"the result panel", busy,
         [](BoardFixture& t) {
             t.conn_->send_frame(Net::MSG_GAME_OVER, com::GameOver().SerializeToBytes());
             ASSERT_TRUE(t.settle([&] { return t.board_widget("game_over_panel")->isVisible(); }));
         },
         "game_over_panel"},
    };
    for (const Opened& c : cases)
        for (int opponents : {1, 3}) {
            SCOPED_TRACE(QStringLiteral("%1, %2 opponent(s)").arg(QLatin1String(c.what)).arg(opponents).toStdString());
            restart();
            open_board(c.state(opponents));
            if (c.open)
                c.open(*this);
            for (QSize size : {QSize(800, 600), QSize(1280, 720), QSize(1920, 1080)}) {
                host_.resize(size);
                for (int pass = 0; pass < 4; ++pass)
                    loop_.tick(0);
                QWidget* root = c.window ? board_widget(c.window) : board();
                ASSERT_TRUE(root && root->isVisible());
                LayoutRules rules;
                rules.grounds = {board()->viewport()};
                rules.keep_clear = social_corner(size);
                rules.least_drawn = 3;
                rules.sideways_rows = QLatin1String(c.window) == QLatin1String("deck_prompt_window");
                check_layout(&host_, root, size, loop_, rules);
            }
        }
}

} // namespace
