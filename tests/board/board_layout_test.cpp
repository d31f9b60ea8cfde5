// The board as a player sees it at 800 x 600, 1280 x 720 and 1920 x 1080, with one and three
// opponents whose names are as long as the sign-up form allows, with each window and question
// open in turn: no two visible controls overlap, none leaves the window or enters the social
// button's corner, no text is cut or elided but a name, every card of a window is whole in
// sight without scrolling (at 1280 x 720 and larger), and the clock, the own line and the
// action bar keep off the cards.
#include "board_fixture.h"

#include "board/clock_column.h"
#include "support/layout_check.h"

#include <QMenu>

using namespace kestrune;
using namespace kestrune::test;

namespace {

// 32 characters, the most the sign-up form allows.
const std::string OWN_NAME = "Yolanda-Featherstonehaugh-Smythe";
// Also 32 characters. busy() replaces the last one with a letter per opponent, so the names keep
// their full length and still differ.
const std::string RIVAL_NAME = "Bartholomew-Worthington-Ashcroft";
// The two names differ only in their last word, so a label cut off at the end would leave them
// looking the same.
const char* const LONG_CARD_RED = "Searing Emberblade Strike of the North (red)";
const char* const LONG_CARD_BLUE = "Searing Emberblade Strike of the North (blue)";

// One case of the big test: the state to open with, the step that brings up what is to be checked,
// and where to look. A window that the snapshot opens by itself needs no step.
struct Opened {
    const char* what;
    // The snapshot to open the board with (for `opponents` opponents).
    std::function<std::shared_ptr<com::GameState>(int opponents)> state;
    // What the player does then; empty: the table itself is checked.
    std::function<void(BoardFixture&)> open;
    // Object name of the window to check. Null means the board itself, and brings in the further
    // checks of the clock, the own line and the action bar against the cards.
    const char* window;
};

// A table with much on it at once: five hand cards, a running clock, full-length names, three
// items on the stack and nine cards in the graveyard. The cases build on it, so that windows are
// checked over a crowded board.
std::shared_ptr<com::GameState> busy(int opponents) {
    auto gs = table_state(opponents, 5);
    gs->clock_enabled = true;
    gs->clock_running_seat = 0;
    gs->clock_you_ms = 300000;
    int i = 0;
    for (auto& o : gs->_opponents) {
        o->clock_ms = 300000;
        o->username = RIVAL_NAME.substr(0, RIVAL_NAME.size() - 1) + char('A' + i++);
        o->life = 20;
        o->deck_count = 30;
    }
    gs->you->username = OWN_NAME;
    gs->you->deck_count = 30;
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

// Each non-empty line of `labels` becomes a candidate numbered from 0, so three lines give 0, 1
// and 2. Empty labels give none, and the caller can add card ids instead, as hand_choice does. The
// least number of picks is fixed at 1; the most is up to the case.
std::shared_ptr<com::GameState> with_choice(int opponents, const char* prompt, const char* labels, qint64 max = 1,
                                            qint64 context = 0) {
    auto gs = busy(opponents);
    gs->has_choice = true;
    gs->choice = std::make_shared<com::ChoiceInfo>();
    gs->choice->chooser = 0;
    gs->choice->prompt = prompt;
    gs->choice->labels = labels;
    gs->choice->min = 1;
    gs->choice->max = max;
    gs->choice->context_card = context;
    // Without SkipEmptyParts an empty text would split into one empty line and bring in a
    // candidate 0 that has no label.
    const QStringList lines = QString::fromUtf8(labels).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (int i = 0; i < lines.size(); ++i)
        gs->choice->add_candidates(i);
    return gs;
}

// A question about cards of the own hand (by card), whose names are long.
std::shared_ptr<com::GameState> hand_choice(int opponents, const char* prompt) {
    // Empty labels keep with_choice from adding numbered candidates; the loop then offers cards
    // 100, 101 and 102, three of the five in the hand.
    auto gs = with_choice(opponents, prompt, "");
    const char* names[] = {LONG_CARD_RED, LONG_CARD_BLUE, "Ember Strike"};
    for (int i = 0; i < 3; ++i) {
        gs->you->get_hand(i + 1)->name = names[i];
        gs->choice->add_candidates(100 + i);
    }
    return gs;
}

// Where a card node shows on the board widget.
QRect on_board(GameBoard* b, const CardNode* n) {
    // mapFromScene gives viewport coordinates. Adding the viewport's position turns them into the
    // board's own, in which the clock, the own line and the action bar are compared; without it
    // the rectangles would be off by that distance.
    return b->mapFromScene(n->sceneBoundingRect()).boundingRect().translated(b->viewport()->pos());
}

class LayoutTest : public BoardFixture {};

// Opens each case with one and with three opponents, after a restart, and then takes the open
// board through the sizes. The window is not reopened in between, so a layout made just once, on
// opening, would fail here.
TEST_F(LayoutTest, EveryWindowAtEverySizeWithOneAndThreeOpponentsAndLongNames) {
    QStringList many;
    for (int i = 0; i < 30; ++i)
        many << QStringLiteral("Mode number %1 with a longer label than the bar").arg(i);
    // The cases capture these strings by reference and read them when a state is built, so they
    // have to outlive the loop over the cases.
    const std::string many_labels = many.join(QLatin1Char('\n')).toStdString();
    const std::string search_labels = std::string(LONG_CARD_RED) + "\n" + LONG_CARD_BLUE + "\nEmber Strike";
    const Opened cases[] = {
        {"the table with the stack, the clock and a labelled choice",
         [&](int n) { return with_choice(n, "choose_mode", many_labels.c_str()); }, {}, nullptr},
        {"the table with a reveal prompt", [](int n) { return with_choice(n, "reveal_hand", ""); }, {}, nullptr},
        {"the table while defending",
         [](int n) {
             auto gs = busy(n);
             gs->your_priority = false;
             gs->awaiting_defense = true;
             return gs;
         },
         {}, nullptr},
        {"the zone grid", busy,
         [](BoardFixture& t) { t.click_at(t.board()->nodes_in_zone(QStringLiteral("you:graveyard")).front()->pos()); },
         "zone_grid"},
        {"the deck prompt window (put on deck)", [](int n) { return hand_choice(n, "put_on_deck"); },
         [](BoardFixture&) {}, "deck_prompt_window"},
        {"the deck prompt window (put where)", [](int n) { return with_choice(n, "put_where", "", 1, 100); },
         [](BoardFixture&) {}, "deck_prompt_window"},
        {"the deck prompt window (search up to 2)",
         [&](int n) { return with_choice(n, "search_multi", search_labels.c_str(), 2); }, [](BoardFixture&) {},
         "deck_prompt_window"},
        {"the deck prompt window (search)",
         [](int n) { return with_choice(n, "search", "Alpha\nBeta\nGamma\nDelta\nEpsilon\nZeta\nEta\nTheta"); },
         [](BoardFixture&) {}, "deck_prompt_window"},
        {"the deck prompt window (order triggers)",
         [](int n) { return with_choice(n, "order_triggers", "First trigger\nSecond trigger\nThird trigger"); },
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
        {"the concession", busy, [](BoardFixture& t) { t.board()->game_menu()->actions()[2]->trigger(); },
         "confirm_concede"},
        {"the result panel", busy,
         [](BoardFixture& t) {
             t.conn_->send_frame(Net::MSG_GAME_OVER, com::GameOver().SerializeToBytes());
             // In a lambda ASSERT_TRUE leaves just the lambda. The test itself is stopped by the
             // visibility check on the root further down.
             ASSERT_TRUE(t.settle([&] { return t.board_widget("game_over_panel")->isVisible(); }));
         },
         "game_over_panel"},
    };
    QStringList names = many;
    // A card's label in a deck window wraps whole: it alone names a card without an image.
    names << QString::fromStdString(OWN_NAME);
    // Built by the same formula as in busy(), for up to three opponents. If one changes the other
    // has to follow, or a name that was cut would fail the test.
    for (int i = 0; i < 3; ++i)
        names << QString::fromStdString(RIVAL_NAME.substr(0, RIVAL_NAME.size() - 1) + char('A' + i));
    for (const Opened& c : cases)
        for (int opponents : {1, 3}) {
            SCOPED_TRACE(QStringLiteral("%1, %2 opponent(s)").arg(QLatin1String(c.what)).arg(opponents).toStdString());
            restart();
            open_board(c.state(opponents));
            if (c.open)
                c.open(*this);
            for (QSize size : layout_sizes()) {
                SCOPED_TRACE(QStringLiteral("at %1x%2").arg(size.width()).arg(size.height()).toStdString());
                host_.resize(size);
                settle_layout(loop_);
                QWidget* root = c.window ? board_widget(c.window) : board();
                ASSERT_TRUE(root && root->isVisible());
                LayoutRules rules;
                // The viewport lies under the controls across the table, so it is declared as
                // ground and not as something they overlap.
                rules.grounds = {board()->viewport()};
                rules.keep_clear = social_corner(size);
                rules.least_drawn = 3;
                rules.whole_texts = true;
                rules.outside_names = names;
                // This text ends in an ellipsis of its own, which must not be taken for a sign of
                // cutting.
                rules.own_ellipses = {QStringLiteral("Downloading…")};
                // Every card of a window in sight, where the board has the room for it.
                const bool window_of_cards = QLatin1String(c.window) == QLatin1String("deck_prompt_window") ||
                                             QLatin1String(c.window) == QLatin1String("zone_grid");
                // At 800 x 600 is_card stays unset and cards may need scrolling; from 1280 wide
                // the cells must be in sight as a whole. zone_cell is matched by prefix,
                // vision_cell by its full name.
                if (window_of_cards && size.width() >= 1280)
                    rules.is_card = [](const QWidget* w) {
                        return w->objectName().startsWith(QLatin1String("zone_cell")) ||
                               w->objectName() == QLatin1String("vision_cell");
                    };
                check_layout(&host_, root, size, loop_, rules);
                // KESTRUNE_SHOTS=<folder>: what was checked, for a person to look at.
                if (const QString shots = qEnvironmentVariable("KESTRUNE_SHOTS"); !shots.isEmpty())
                    board()->grab().save(QStringLiteral("%1/%2-%3-%4.png")
                                             .arg(shots, QString::fromLatin1(c.what).replace(QLatin1Char(' '), QLatin1Char('_')))
                                             .arg(opponents)
                                             .arg(size.width()));
                if (c.window)
                    continue;
                // On the table: the clock keeps off the opponents' cards, the own line and the
                // action bar off the hand.
                GameBoard* b = board();
                const QRect clock = b->clock_column()->geometry();
                const QRect own = b->findChild<QLabel*>(QStringLiteral("you_label"))->geometry();
                const QRect bar = board_widget("action_bar")->geometry();
                for (const auto& n : b->spawned()) {
                    if (!n)
                        continue;
                    const QRect r = on_board(b, n);
                    // The prefix takes in the zones of whichever opponents there are, such as
                    // opp0:hero and opp0:hand, so the loop needs no count of them.
                    if (n->tags.zone.startsWith(QLatin1String("opp"))) {
                        EXPECT_FALSE(clock.intersects(r))
                            << "the clock covers " << n->tags.zone.toStdString() << " at " << r.x() << "," << r.y()
                            << " " << r.width() << "x" << r.height() << "; the clock at " << clock.x() << ","
                            << clock.y() << " " << clock.width() << "x" << clock.height();
                    } else if (n->tags.zone == QLatin1String("you:hand")) {
                        EXPECT_FALSE(own.intersects(r)) << "the own line runs under the hand";
                        EXPECT_FALSE(bar.intersects(r)) << "the action bar covers the hand";
                    }
                }
            }
        }
}

TEST_F(LayoutTest, TheClockKeepsItsLookWhereItFitsAndItsNamesWholeAtFullHd) {
    // Short names have to leave the clock at its standard font and width. Long ones may change
    // both, but must still show without an ellipsis at 1920 x 1080.
    for (bool long_names : {false, true}) {
        SCOPED_TRACE(long_names ? "long names" : "short names");
        restart();
        auto gs = busy(3);
        if (!long_names)
            for (auto& o : gs->_opponents)
                o->username = "opp";
        open_board(gs);
        host_.resize(1920, 1080);
        settle_layout(loop_);
        auto* clock = board()->findChild<ClockColumn*>();
        ASSERT_TRUE(clock && clock->isVisible());
        if (!long_names) {
            EXPECT_EQ(clock->font_px(), ClockColumn::FONT_PX);
            EXPECT_EQ(clock->width(), ClockColumn::WIDTH);
        }
        for (QLabel* l : clock->findChildren<QLabel*>()) {
            const QString shown = without_bidi_controls(l->text());
            // 0x2026 is the ellipsis character, the mark of a name that was shortened.
            EXPECT_FALSE(shown.contains(QChar(0x2026))) << shown.toStdString();
            EXPECT_EQ(l->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
        }
    }
}

} // namespace

#include "match/replay_recorder.h"
#include "support/local_pregame.h"

namespace {

TEST_F(LayoutTest, TheReplayBarFitsEverySizeAndCutsOnlyALongName) {
    // One pair that has to show whole, and one of 32 characters each that may be cut. The name
    // alice also serves as the switch between the two below, so changing it here alone would
    // loosen the check.
    for (const auto& [me, rival] : {std::pair<std::string, std::string>{"alice", "Rook (bot)"},
                                    std::pair<std::string, std::string>{OWN_NAME, RIVAL_NAME}}) {
        SCOPED_TRACE(me);
        restart();
        resume_to_main_menu();
        auto& recorder = app_->replay_recorder();
        // The path is set before the change of screen: it is what makes the Game screen open as a
        // replay, which is asserted before anything is measured.
        recorder.viewing_path = recorder.save_download(LocalPregame::scripted_replay(42, QString::fromStdString(me), QString::fromStdString(rival), 40, 0));
        ASSERT_EQ(app_->screens().change_to(QStringLiteral("Game")), Screens::OK);
        loop_.tick(0);
        ASSERT_TRUE(board() && board()->replay_mode());
        QWidget* bar = board_widget("replay_bar");
        ASSERT_TRUE(bar);
        for (QSize size : layout_sizes()) {
            LayoutRules rules;
            rules.least_drawn = 7;
            rules.whole_texts = true;
            // Short names show whole; a long one may be cut, never our words or figures.
            if (me != "alice")
                rules.outside_names = {QString::fromStdString(me), QString::fromStdString(rival)};
            host_.resize(size);
            settle_layout(loop_);
            SCOPED_TRACE(QStringLiteral("at %1x%2").arg(size.width()).arg(size.height()).toStdString());
            // This looks at the bar by itself, so its place is checked separately: inside the
            // board, below the table and clear of the own line.
            check_widget(bar, rules);
            EXPECT_TRUE(board()->rect().contains(bar->geometry()));
            // The table and the own line keep above the bar.
            EXPECT_LE(board()->viewport()->geometry().bottom(), bar->geometry().top());
            EXPECT_FALSE(board()->findChild<QLabel*>(QStringLiteral("you_label"))->geometry().intersects(bar->geometry()));
            // The length of the name tells the pairs apart in the file names, 5 for alice and 32
            // for the long one, so one round does not overwrite the other's pictures. With the
            // variable unset or empty, none are saved.
            if (const QString shots = qEnvironmentVariable("KESTRUNE_SHOTS"); !shots.isEmpty())
                board()->grab().save(QStringLiteral("%1/replay-%2-%3.png").arg(shots).arg(me.size()).arg(size.width()));
        }
    }
}

} // namespace
