// The pre-game chain as the router leads it, through the client's own screens over the local
// server: a lost connection ends the chain at each of its steps, a round's requests that come
// while the board's result panel shows are followed from the standings to the furthest step,
// and a round or a tournament that ends before its game leaves nothing behind to trap the
// player.
#include "match/pregame_fixture.h"

#include "support/local_pregame.h"

#include <QTest>

using namespace kestrune;
using namespace kestrune::test;

namespace {

// Tests start signed in at the main menu. SetUp runs once per test, so a test that loops over
// several cases has to call restart(), resume_to_main_menu() and register_missing_screens() itself
// for each case.
struct PregameRouterTest : PregameFixture {
    void SetUp() override {
        // GoogleTest calls only this override, so the base set-up has to be called by hand, and
        // before anything that uses the client.
        PregameFixture::SetUp();
        resume_to_main_menu();
        register_missing_screens();
    }

    // Frames stepped without the clock: what the screens change at the end of a frame has
    // been changed, and nothing waits on time.
    void frames(int n = 3) {
        // More than one tick, because a change of screen made at the end of one frame may lead to
        // another in the next.
        for (int i = 0; i < n; ++i)
            loop_.tick(0);
    }

    // A small state: carol with a named hero and one opponent in seat 1. The nested messages are
    // held by pointers that start out empty, so each must be made before its fields are written.
    static std::shared_ptr<com::GameState> game(qint64 match_id) {
        auto gs = std::make_shared<com::GameState>();
        gs->match_id = match_id;
        gs->you = std::make_shared<com::PlayerView>();
        gs->you->username = "carol";
        gs->you->hero = std::make_shared<com::CardInfo>();
        gs->you->hero->name = "Own hero";
        auto o = gs->add_opponents();
        o->seat = 1;
        o->username = "rook";
        o->hero = std::make_shared<com::CardInfo>();
        return gs;
    }

    // The total is fixed at three rounds, so standings(1, false) is a tournament under way and
    // standings(3, true) one that ended with its last round. The single row is the player's own.
    static com::TournamentUpdate standings(int round, bool finished) {
        com::TournamentUpdate t;
        t.round = round;
        t.total_rounds = 3;
        t.finished = finished;
        auto me = t.add_standings();
        me->rank = 1;
        me->username = "carol";
        me->is_you = true;
        return t;
    }

    // Round 1 of a tournament played to the board's result panel.
    void round_one_to_the_result_panel() {
        // The standings go first, so the game starts inside a tournament the client already knows
        // of. The last step waits for the panel's button, so a test can click it as soon as this
        // helper is done. A failed ASSERT leaves only the helper, not the test that called it.
        push(Net::MSG_TOURNAMENT_UPDATE, standings(1, false));
        push(Net::MSG_GAME_START, *game(1));
        ASSERT_EQ(screen_name(), "Game");
        com::GameOver over;
        over.you_won = true;
        push(Net::MSG_GAME_OVER, over);
        ASSERT_TRUE(settle([&] { return visible_button(QStringLiteral("Back to menu")) != nullptr; }));
    }
    // Round 2's three requests, each in a frame of its own, while the result panel shows.
    void round_two_requests() {
        // These requests carry match id 2 while the board still shows match 1, as its GameOver has
        // arrived but the player has not left. push() waits until the client has logged a frame
        // before the next one goes out, so they are handled one after the other.
        push(Net::MSG_HERO_CHOICE_REQUEST, LocalPregame::hero_request(2));
        push(Net::MSG_FIRST_PLAYER_REQUEST, LocalPregame::first_player_request(2, QStringLiteral("carol")));
        push(Net::MSG_SIDEBOARD_REQUEST, LocalPregame::sideboard_request(2, QStringLiteral("rook"), true));
        ASSERT_EQ(screen_name(), "Game") << "the board keeps the player on its result";
    }
};

} // namespace

// Each pass goes one step further before the connection is lost: "HeroChoice" stops at the first
// screen, "FirstPlayer" also picks a booster and a hero, and "Sideboard" picks a seat on top of
// that.
TEST_F(PregameRouterTest, ALostConnectionAtEachStepLeadsBackToTheMenuAndStaysThere) {
    for (const char* step : {"HeroChoice", "FirstPlayer", "Sideboard"}) {
        SCOPED_TRACE(step);
        // Starting over keeps the last pass's match and its lost connection out of this one.
        // register_missing_screens() skips names that are already there, so repeating it does no
        // harm.
        restart();
        resume_to_main_menu();
        register_missing_screens();
        QTest::mouseClick(button("find_match_button"), Qt::LeftButton);
        // The server must have the player's deck in its queue before the match is run, or the
        // chain would start ahead of the search.
        ASSERT_TRUE(settle([&] { return !server().queued_decks().isEmpty(); }));
        // The callback is empty because no pass goes on to a game.
        server().feature<LocalPregame>()->run(*conn(), "carol", 42, [] {});
        // The name alone is not enough: the next steps take element 0 of the button list, which
        // must not be empty.
        ASSERT_TRUE(settle([&] { return screen_name() == "HeroChoice" && !all<QPushButton>("pack_button").isEmpty(); }));
        if (QLatin1String(step) != QLatin1String("HeroChoice")) {
            QTest::mouseClick(all<QPushButton>("pack_button")[0], Qt::LeftButton);
            // The hero button is looked up only after a tick, so that the opened booster has had a
            // frame to show its heroes.
            loop_.tick(0);
            QTest::mouseClick(all<QPushButton>("hero_button")[0], Qt::LeftButton);
            ASSERT_TRUE(settle([&] { return screen_name() == "FirstPlayer"; }));
        }
        if (QLatin1String(step) == QLatin1String("Sideboard")) {
            QTest::mouseClick(all<QPushButton>("seat_button")[0], Qt::LeftButton);
            ASSERT_TRUE(settle([&] { return screen_name() == "Sideboard"; }));
        }
        lose_connection();
        // Losing the connection does not move the player by itself. The step stays up with its
        // message until the player presses the way back.
        EXPECT_EQ(screen_name(), QLatin1String(step));
        EXPECT_EQ(text_of("status"), "Connection lost.");
        QPushButton* back = button("back_to_menu_button");
        ASSERT_TRUE(back && back->isVisible());
        QTest::mouseClick(back, Qt::LeftButton);
        frames();
        EXPECT_EQ(screen_name(), "MainMenu") << "the dead chain is not shown again";
        // The menu opens the session again, and stays the menu: a new match can be looked for.
        ASSERT_TRUE(settle([&] { return button("find_match_button")->isEnabled(); }));
        // Three more frames with the session open again: a step of the old match that was still
        // remembered would be followed here and replace the menu.
        frames();
        EXPECT_EQ(screen_name(), "MainMenu");
    }
}

TEST_F(PregameRouterTest, ARoundsRequestsDuringTheResultPanelLeadFromTheStandingsToTheFurthestStep) {
    round_one_to_the_result_panel();
    round_two_requests();
    QTest::mouseClick(visible_button(QStringLiteral("Back to menu")), Qt::LeftButton);
    frames();
    // The hero choice and first player requests came earlier and are passed over, since the
    // sideboard request is the furthest step of the same match.
    EXPECT_EQ(screen_name(), "Sideboard");
    EXPECT_TRUE(button("confirm_button")->isVisible());
    // This text answers to the `true` given to sideboard_request() in round_two_requests().
    EXPECT_TRUE(text_of("header").endsWith("ON THE PLAY (you go first)"));
}

TEST_F(PregameRouterTest, ARoundThatEndsBeforeItsGameLeavesNothingWaiting) {
    round_one_to_the_result_panel();
    round_two_requests();
    // The round is decided on time while the player still looks at round 1's result, and the
    // tournament ends with it.
    com::GameOver lost;
    // A GameOver left at its defaults has you_won false, so it reads as a loss. It has to drop the
    // three waiting requests of round 2.
    push(Net::MSG_GAME_OVER, lost);
    push(Net::MSG_TOURNAMENT_UPDATE, standings(3, true));
    QTest::mouseClick(visible_button(QStringLiteral("Back to menu")), Qt::LeftButton);
    frames();
    // With nothing waiting, the way back from the board stops at the standings instead of going on
    // to the sideboard as in the test before.
    ASSERT_EQ(screen_name(), "Tournament");
    EXPECT_EQ(text_of("title_label"), QString::fromUtf8("Tournament finished — final standings"));
    QTest::mouseClick(button("back_to_menu_button"), Qt::LeftButton);
    frames();
    EXPECT_EQ(screen_name(), "MainMenu") << "no dead round's sideboard";
    // Leaving the final standings also clears the tournament from the session, so later screens do
    // not take it for one under way.
    EXPECT_FALSE(app_->session().current_tournament());

    // A new match's hero choice is followed from the menu.
    push(Net::MSG_HERO_CHOICE_REQUEST, LocalPregame::hero_request(9));
    // No frames() is needed, since push() ends with a tick of its own that carries out the change
    // of screen.
    EXPECT_EQ(screen_name(), "HeroChoice");
    EXPECT_FALSE(all<QPushButton>("pack_button").isEmpty());
}

TEST_F(PregameRouterTest, AnOpponentLeavingAfterTheResultKeepsTheNextRoundWaiting) {
    round_one_to_the_result_panel();
    round_two_requests();
    // A second end message of round 1, or an opponent leaving the tournament: neither is the
    // end of round 2.
    push_bytes(Net::MSG_OPPONENT_LEFT, {});
    QTest::mouseClick(visible_button(QStringLiteral("Back to menu")), Qt::LeftButton);
    frames();
    // Unlike the GameOver in the test above, this message leaves the waiting requests alone, so
    // the chain is still followed to its furthest step.
    ASSERT_EQ(screen_name(), "Sideboard");
    EXPECT_TRUE(button("confirm_button")->isVisible());
}

TEST_F(PregameRouterTest, AHeroChoiceWhoseMatchEndsSaysSoAndTheNextMatchsIsShownAnew) {
    push(Net::MSG_HERO_CHOICE_REQUEST, LocalPregame::hero_request(1));
    ASSERT_EQ(screen_name(), "HeroChoice");
    QTest::mouseClick(all<QPushButton>("pack_button")[0], Qt::LeftButton);
    loop_.tick(0);
    QTest::mouseClick(all<QPushButton>("hero_button")[0], Qt::LeftButton);
    // The choice must have reached the server before the match ends, so the end arrives while the
    // screen has nothing left to ask.
    ASSERT_TRUE(wait_sent<com::HeroChoice>(Net::MSG_HERO_CHOICE));

    // The round is decided before its game.
    push(Net::MSG_GAME_OVER, com::GameOver());
    EXPECT_EQ(text_of("status"), QString::fromUtf8("The match ended before its game — you lose."));
    EXPECT_TRUE(visible_button(QStringLiteral("Back to menu")));

    // The request names the screen that is already showing, so a change of screen by name alone
    // would leave the old match's message and buttons in place. The checks below look for contents
    // built anew.
    push(Net::MSG_HERO_CHOICE_REQUEST, LocalPregame::hero_request(2));
    frames();
    ASSERT_EQ(screen_name(), "HeroChoice");
    EXPECT_FALSE(visible_button(QStringLiteral("Back to menu")));
    // Exactly one: the booster of match 1 must not stay beside that of match 2.
    ASSERT_EQ(all<QPushButton>("pack_button").size(), 1);
    QTest::mouseClick(all<QPushButton>("pack_button")[0], Qt::LeftButton);
    loop_.tick(0);
    QTest::mouseClick(all<QPushButton>("hero_button")[0], Qt::LeftButton);
    // sent() reads the frames received on this connection from its start, so the choice for match
    // 1 is still among them. Waiting for one would succeed at once; waiting for two proves that
    // the new choice arrived, and back() is then that one.
    ASSERT_TRUE(wait_sent<com::HeroChoice>(Net::MSG_HERO_CHOICE, 2));
    EXPECT_EQ(sent<com::HeroChoice>(Net::MSG_HERO_CHOICE).back().match_id, 2);
}

TEST_F(PregameRouterTest, AFirstPlayerWhoseMatchEndsSaysSoAndTheNextMatchsIsShownAnew) {
    push(Net::MSG_FIRST_PLAYER_REQUEST, LocalPregame::first_player_request(1, QStringLiteral("carol")));
    ASSERT_EQ(screen_name(), "FirstPlayer");
    push(Net::MSG_GAME_OVER, com::GameOver());
    EXPECT_EQ(text_of("status"), QString::fromUtf8("The match ended before its game — you lose."));
    EXPECT_TRUE(visible_button(QStringLiteral("Back to menu")));
    // all() also returns disabled buttons, while visible_button() skips them. Hidden seat buttons
    // would satisfy this loop as well, because either way no choice can be made.
    for (QPushButton* b : all<QPushButton>("seat_button"))
        EXPECT_FALSE(b->isEnabled()) << "no choice for a match that is over";

    push(Net::MSG_FIRST_PLAYER_REQUEST, LocalPregame::first_player_request(2, QStringLiteral("carol")));
    frames();
    ASSERT_EQ(screen_name(), "FirstPlayer");
    ASSERT_FALSE(all<QPushButton>("seat_button").isEmpty());
    QTest::mouseClick(all<QPushButton>("seat_button")[0], Qt::LeftButton);
    // A count of one is enough here, as no seat was chosen for match 1.
    ASSERT_TRUE(wait_sent<com::FirstPlayerChoice>(Net::MSG_FIRST_PLAYER_CHOICE));
    EXPECT_EQ(sent<com::FirstPlayerChoice>(Net::MSG_FIRST_PLAYER_CHOICE).back().match_id, 2);
}

TEST_F(PregameRouterTest, OpeningABoosterAfterALostConnectionKeepsConnectionLost) {
    auto request = LocalPregame::hero_request(1);
    // The first booster is added a second time so that one is still left to open after the first,
    // and the status is checked after both.
    request.add_packs(request.packs()[0]);
    push(Net::MSG_HERO_CHOICE_REQUEST, request);
    ASSERT_EQ(screen_name(), "HeroChoice");
    lose_connection();
    ASSERT_EQ(text_of("status"), "Connection lost.");
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(all<QPushButton>("pack_button")[0], Qt::LeftButton);
        loop_.tick(0);
        EXPECT_EQ(text_of("status"), "Connection lost.") << "after booster " << i + 1;
    }
    EXPECT_TRUE(visible_button(QStringLiteral("Back to menu")));
}

TEST_F(PregameRouterTest, ASideboardAskedInTheFrameItsMatchEndsIsNotOpened) {
    for (const bool from_first_player : {true, false}) {
        SCOPED_TRACE(from_first_player ? "on the first player" : "on the menu");
        restart();
        resume_to_main_menu();
        register_missing_screens();
        if (from_first_player) {
            // The choice is made and sent, so the screen is waiting for the next request when the
            // sideboard request and the end of the match arrive together.
            push(Net::MSG_FIRST_PLAYER_REQUEST, LocalPregame::first_player_request(2, QStringLiteral("carol")));
            ASSERT_EQ(screen_name(), "FirstPlayer");
            QTest::mouseClick(all<QPushButton>("seat_button")[0], Qt::LeftButton);
            ASSERT_TRUE(wait_sent<com::FirstPlayerChoice>(Net::MSG_FIRST_PLAYER_CHOICE));
        }
        // Both frames are read before the frame ends.
        const qsizetype before = app_->session().net_log().line_count();
        // push() is not used, because it steps frames until its message is logged and then ticks,
        // which would open the sideboard before the end of the match is read.
        conn()->send_frame(Net::MSG_SIDEBOARD_REQUEST,
                           LocalPregame::sideboard_request(2, QStringLiteral("rook"), true).SerializeToBytes());
        conn()->send_frame(Net::MSG_GAME_OVER, com::GameOver().SerializeToBytes());
        // The log must grow by two lines, one for each frame. Stopping at the first would let the
        // check run before the end of the match was handled.
        ASSERT_TRUE(settle([&] { return app_->session().net_log().line_count() >= before + 2; }));
        frames();
        // The first player screen belongs to the match that ended, so it reports the loss and
        // offers the way back. The menu has no part in that match and simply stays.
        if (from_first_player) {
            EXPECT_EQ(screen_name(), "FirstPlayer");
            EXPECT_EQ(text_of("status"), QString::fromUtf8("The match ended before its game — you lose."));
            EXPECT_TRUE(visible_button(QStringLiteral("Back to menu")));
        } else {
            EXPECT_EQ(screen_name(), "MainMenu");
        }
    }
}
