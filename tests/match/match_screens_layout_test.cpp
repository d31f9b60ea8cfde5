// The pre-game screens and the replay list with realistic content at each window size:
// nothing overlaps, nothing is cut, nothing leaves the window or lies under the social button.
#include "match/pregame_fixture.h"

#include "match/replay_recorder.h"
#include "support/layout_check.h"

#include <QDir>
#include <QFile>

using namespace kestrune;
using namespace kestrune::test;

namespace {

struct MatchScreensLayout : PregameFixture {
    void SetUp() override {
        PregameFixture::SetUp();
        resume_to_main_menu();
        register_missing_screens();
    }
};

// Four heroes with long names and three boosters of fifteen cards give the screen a lot to place.
// Names and classes are added in the same order as the references, since they are matched by
// position.
com::HeroChoiceRequest hero_request() {
    com::HeroChoiceRequest r;
    r.match_id = 31;
    for (const char* h : {"HERO_A", "HERO_B", "HERO_C", "HERO_D"})
        r.add_hero_options(h);
    for (const char* n : {"Ashe, Ember Warden", "Brum the Unbending", "Corvina of the Long Night", "Dane"})
        r.add_hero_option_names(n);
    for (const char* c : {"Warrior", "Guardian", "Runeblade", "Ranger"})
        r.add_hero_option_classes(c);
    for (int p = 0; p < 3; ++p) {
        auto pack = r.add_packs();
        for (int c = 0; c < 15; ++c) {
            auto card = pack->add_cards();
            card->name = "Card " + std::to_string(p) + "." + std::to_string(c);
            card->ref = "REF" + std::to_string(c);
        }
        pack->foil_index = 2;
    }
    return r;
}

// The player is the decider, so the seat buttons are shown as well as the seat lines. The long
// player and hero names stretch both.
com::FirstPlayerRequest first_player_request() {
    com::FirstPlayerRequest r;
    r.match_id = 9;
    r.you_decide = true;
    r.decider_name = "carol";
    r.your_seat = 0;
    r.timeout_seconds = 75;
    for (const char* name : {"carol", "player_with_a_long_name"}) {
        auto s = r.add_seats();
        s->username = name;
        s->hero = "Corvina of the Long Night";
    }
    return r;
}

// Cards 0 and 1 are weapons, 2 to 5 are one piece of equipment for each slot, and the remaining 24
// are actions. Each card gets one quantity, in the same order, cycling through 1, 2 and 3. That
// makes 60 copies, 48 of them actions, which is above the minimum deck of 40.
com::SideboardRequest sideboard_request() {
    com::SideboardRequest r;
    r.match_id = 55;
    r.hero = "Ashe, Ember Warden";
    r.opponent = "player_with_a_long_name";
    r.opponent_hero = "Brum the Unbending";
    r.timeout_seconds = 125;
    r.min_deck = 40;
    for (int i = 0; i < 30; ++i) {
        auto card = r.add_pool();
        card->name = "Pool card " + std::to_string(i);
        card->ref = "REF" + std::to_string(i);
        card->add_types(i < 2 ? "Weapon" : i < 6 ? "Equipment" : "Action");
        if (i >= 2 && i < 6)
            card->add_subtypes(i == 2 ? "Head" : i == 3 ? "Chest" : i == 4 ? "Arms" : "Legs");
        r.add_pool_quantities(1 + i % 3);
    }
    return r;
}

} // namespace

TEST_F(MatchScreensLayout, TheHeroChoiceFitsEverySize) {
    push(Net::MSG_HERO_CHOICE_REQUEST, hero_request());
    ASSERT_EQ(screen_name(), "HeroChoice");
    // No booster is clicked, so the layout measured is the one with closed boosters, before the
    // hero buttons appear.
    check_layout_sizes(&host_, screen(), loop_);
}

TEST_F(MatchScreensLayout, TheFirstPlayerChoiceFitsEverySize) {
    push(Net::MSG_FIRST_PLAYER_REQUEST, first_player_request());
    ASSERT_EQ(screen_name(), "FirstPlayer");
    check_layout_sizes(&host_, screen(), loop_);
}

TEST_F(MatchScreensLayout, TheSideboardFitsEverySize) {
    push(Net::MSG_SIDEBOARD_REQUEST, sideboard_request());
    ASSERT_EQ(screen_name(), "Sideboard");
    check_layout_sizes(&host_, screen(), loop_);
}

TEST_F(MatchScreensLayout, TheReplayListFitsEverySize) {
    // The files have to exist before the screen is opened, so that the list has its rows when the
    // layout is checked.
    const QString folder = app_->replay_recorder().account_dir();
    ASSERT_TRUE(QDir().mkpath(folder));
    for (int i = 0; i < 30; ++i) {
        // The day runs from 01 to 28 and then starts again, so it is valid in any month. Files 0
        // and 28 share day 01, but their match numbers 1000 and 1028 keep the names apart.
        const QString name = QStringLiteral("replay_2026-12-%1_match_%2").arg(i % 28 + 1, 2, 10, QLatin1Char('0')).arg(1000 + i);
        QFile f(folder + QLatin1Char('/') + name + QLatin1String(ReplayRecorder::EXTENSION));
        // Opening for writing is enough to create an empty file, and it is closed when f goes out
        // of scope.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(app_->screens().change_to(QStringLiteral("Replays")), Screens::OK);
    check_layout_sizes(&host_, screen(), loop_);
}
