// The table's layout, the camera's zoom, the shadow's slide and the board's rules, by tables.
#include "board/board_camera.h"
#include "board/board_rules.h"
#include "board/table_layout.h"
#include "cards/card_node.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace kestrune;
using namespace kestrune::table;

namespace {

constexpr double PI = std::numbers::pi;

void expect_near(QPointF got, QPointF want) {
    EXPECT_NEAR(got.x(), want.x(), 1e-6);
    EXPECT_NEAR(got.y(), want.y(), 1e-6);
}

TEST(TableLayoutTest, SeatTurnsPutTheHeroAtEachSeat) {
    struct Case {
        int opponents;
        std::vector<QPointF> heroes;
        std::vector<double> angles;
    };
    const Case cases[] = {
        {1, {{3840, 1200}}, {PI}},
        {2, {{1580, 2160}, {6100, 2160}}, {PI / 2, -PI / 2}},
        {3, {{1580, 2160}, {3840, 1200}, {6100, 2160}}, {PI / 2, PI, -PI / 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opponents);
        const auto turns = seat_angles(c.opponents);
        ASSERT_EQ(turns.size(), c.heroes.size());
        for (size_t i = 0; i < turns.size(); ++i) {
            EXPECT_DOUBLE_EQ(turns[i].angle, c.angles[i]);
            expect_near(wp(HERO_X, HERO_Y, turns[i]), c.heroes[i]);
        }
    }
    for (int n : {0, 4, 7, -1})
        EXPECT_TRUE(seat_angles(n).empty()) << n;
    // Unturned, a point is itself; the top seat's hand row lies around (3840, 460).
    expect_near(wp(HERO_X, HERO_Y), QPointF(HERO_X, HERO_Y));
    expect_near(wp(HAND_X, HAND_Y, seat_angles(1)[0]), QPointF(3840, 460));
}

TEST(TableLayoutTest, RowsOfTheArenaHandChainAndDefenders) {
    struct Case {
        const char* what;
        std::vector<double> got;
        std::vector<double> want;
    };
    auto xs = [](int n, auto f) {
        std::vector<double> out;
        for (int i = 0; i < n; ++i)
            out.push_back(f(n, i));
        return out;
    };
    const Case cases[] = {
        {"arena of five", xs(5, [](int n, int i) { return arena_x(HERO_X, n, i); }), {2510, 2850, 3190, 4490, 4830}},
        {"arena of one", xs(1, [](int n, int i) { return arena_x(HERO_X, n, i); }), {3190}},
        {"hand of four", xs(4, [](int n, int i) { return hand_slot(n, i).x(); }), {3090, 3590, 4090, 4590}},
        {"chain of three", xs(3, [](int n, int i) { return chain_x(n, i); }), {3380, 3840, 4300}},
        {"two defenders", xs(2, [](int n, int i) { return row_x(4300, n, i, DEFENDER_STEP); }), {4230, 4370}},
        {"weapons", xs(4, [](int, int i) { return weapon_x(i); }), {3555, 4125, 4360, 4880}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
    EXPECT_EQ(hand_slot(4, 0).y(), 3860);
}

TEST(TableLayoutTest, EquipmentSlotsAndScales) {
    struct Case {
        std::vector<std::string> subtypes;
        QPointF slot;
    };
    for (const Case& c : {Case{{"Head"}, {CHEST_X, ROW_UP}}, Case{{"Chest"}, {CHEST_X, HERO_Y}},
                          Case{{"Arms"}, {ARMS_X, HERO_Y}}, Case{{"Legs"}, {CHEST_X, ROW_DOWN}},
                          Case{{"Off-Hand", "Legs"}, {CHEST_X, ROW_DOWN}}, Case{{}, {ARMS_X, ROW_DOWN}}})
        EXPECT_EQ(equip_slot(c.subtypes), c.slot);
    EXPECT_DOUBLE_EQ(norm_scale(1092, BF_SCALE), 0.25);
    EXPECT_DOUBLE_EQ(norm_scale(273, BF_SCALE), 1.0);
    EXPECT_DOUBLE_EQ(norm_scale(0, BF_SCALE), 0.5);
}

TEST(TableLayoutTest, BacksFromCountsAreBounded) {
    int left = MAX_BACKS_PER_REDRAW;
    EXPECT_EQ(bounded_backs(-5, left), 0);
    EXPECT_EQ(bounded_backs(7, left), 7);
    EXPECT_EQ(bounded_backs(qint64(1) << 40, left), MAX_BACKS_PER_ROW);
    for (int i = 0; i < 20; ++i)
        bounded_backs(1'000'000, left);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(bounded_backs(3, left), 0);
}

TEST(BoardCameraTest, FitsTheBoardIntoTheWindow) {
    struct Case {
        QSizeF window;
        std::optional<double> zoom;
    };
    for (const Case& c : {Case{{1920, 1080}, 0.25}, Case{{1920, 1200}, 0.25}, Case{{2560, 1080}, 0.25},
                          Case{{3840, 2160}, 0.5}, Case{{800, 600}, 800.0 / 7680}, Case{{0, 600}, std::nullopt},
                          Case{{800, 0}, std::nullopt}, Case{{-5, 600}, std::nullopt}})
        EXPECT_EQ(BoardCamera::zoom_for(c.window, {7680, 4320}), c.zoom) << c.window.width() << "x" << c.window.height();
    BoardCamera cam;
    EXPECT_TRUE(cam.update_zoom(QSize(1920, 1080)));
    EXPECT_FALSE(cam.update_zoom(QSize(0, 0)));
    EXPECT_DOUBLE_EQ(cam.zoom, 0.25);
    for (QPointF scale : {QPointF(2, 2), QPointF(-2, -2)}) {
        BoardCamera bg;
        bg.use_background({3840, 2160}, {3840, 2160}, scale);
        EXPECT_EQ(bg.board_size, QSizeF(7680, 4320));
    }
    BoardCamera empty;
    empty.use_background({100, 100}, {0, 2160}, {1, 1});
    EXPECT_EQ(empty.board_size, QSizeF(7680, 4320));
    EXPECT_EQ(empty.board_center, QPointF(100, 100));
}

TEST(CardNodeTest, TheShadowSlidesOutwardTowardTheEdges) {
    struct Case {
        double screen_x;
        std::optional<double> offset;
    };
    // A 1920-wide window: half width 960.
    for (const Case& c : {Case{960, 0.0}, Case{480, -60.0}, Case{1920, 120.0}, Case{5000, 120.0}, Case{-100, -120.0}})
        EXPECT_EQ(CardNode::shadow_offset(c.screen_x, 960, 120), c.offset) << c.screen_x;
    EXPECT_EQ(CardNode::shadow_offset(100, 0, 120), std::nullopt);
}

TEST(BoardRulesTest, FreePriorityCandidatesAndAutopass) {
    auto make = [] {
        auto gs = std::make_shared<com::GameState>();
        gs->you = std::make_shared<com::PlayerView>();
        gs->you->seat = 2;
        gs->your_priority = true;
        return gs;
    };
    auto gs = make();
    EXPECT_TRUE(board_rules::free_priority(gs.get()));
    EXPECT_TRUE(board_rules::should_autopass(gs.get(), true, true));
    EXPECT_FALSE(board_rules::should_autopass(gs.get(), false, true));
    EXPECT_FALSE(board_rules::should_autopass(gs.get(), true, false));
    gs->add_activatable_cards(9);
    EXPECT_FALSE(board_rules::should_autopass(gs.get(), true, true));
    EXPECT_TRUE(board_rules::is_candidate(gs.get(), {}, 9));
    gs->awaiting_payment = true;
    EXPECT_FALSE(board_rules::free_priority(gs.get()));
    EXPECT_FALSE(board_rules::is_candidate(gs.get(), {}, 9));

    gs = make();
    gs->has_choice = true;
    gs->choice = std::make_shared<com::ChoiceInfo>();
    gs->choice->chooser = 2;
    gs->choice->add_candidates(5);
    EXPECT_TRUE(board_rules::my_choice(gs.get()));
    EXPECT_FALSE(board_rules::free_priority(gs.get()));
    EXPECT_TRUE(board_rules::is_candidate(gs.get(), {}, 5));
    gs->choice->prompt = "search";
    EXPECT_FALSE(board_rules::is_candidate(gs.get(), {}, 5));
    gs->choice->chooser = 1;
    EXPECT_FALSE(board_rules::my_choice(gs.get()));

    gs = make();
    gs->awaiting_defense = true;
    const std::vector<qint64> addable{4};
    EXPECT_TRUE(board_rules::is_candidate(gs.get(), addable, 4));
    EXPECT_FALSE(board_rules::is_candidate(gs.get(), addable, 5));

    EXPECT_EQ(board_rules::result_text(true, true), "Draw.");
    EXPECT_EQ(board_rules::result_text(true, false), "Victory!");
    EXPECT_EQ(board_rules::result_text(false, false), "Defeat.");
}

} // namespace
