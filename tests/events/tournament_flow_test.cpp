// Tournaments on the local server played through the client's own screens, from the lobby to
// the final table: the draft or the constructed lobby, then every round's pre-game chain, the
// match on the board and its result panel, and back to the standings. The next round's match is
// asked for while the result panel still shows, so the standings must follow a request that
// came before they opened. Before that, a first event is cut by a lost connection in the middle
// of its chain: the screen says so, its way back leads to the menu and stays there, and the menu
// opens the session again for the next event (a draft's own
// screen on a lost connection is tried in the draft screen's tests).
#include "events/draft_fixture.h"

#include "support/local_lobby.h"
#include "support/local_match.h"
#include "support/local_packs.h"

#include <QComboBox>
#include <QPushButton>

using namespace kestrune;
using namespace kestrune::test;

namespace {

struct TournamentFlow : CardScreenFixture {
    void SetUp() override {
        CardScreenFixture::SetUp();
        auto* match = server().feature<LocalMatch>();
        match->set_enabled(true);
        match->set_pregame(true);
        match->serve_lobbies(*server().feature<LocalLobby>());
        server().feature<LocalPacks>()->set_deck_building(false);
        QTest::mouseClick(button("multiplayer_button"), Qt::LeftButton);
        ASSERT_EQ(screen_name(), "Lobby");
    }

    // Steps the loop's clock until `done` holds (the local server's scripted players and
    // opponents act on it).
    bool until(const std::function<bool()>& done) { return loop_.run_until(done, 60000, 50); }

    // Creates a lobby of `format` (and `mode`, when given), starts it once the scripted players
    // are in.
    void start_lobby(const QString& format, const QString& mode = {}) {
        ASSERT_TRUE(settle([&] { return child<QComboBox>("deck_list")->isEnabled(); }));
        auto* formats = child<QComboBox>("format_list");
        formats->setCurrentIndex(formats->findText(format, Qt::MatchStartsWith));
        ASSERT_GE(formats->currentIndex(), 0);
        if (!mode.isEmpty()) {
            auto* modes = child<QComboBox>("mode_list");
            modes->setCurrentIndex(modes->findText(mode));
            ASSERT_GE(modes->currentIndex(), 0);
        }
        QTest::mouseClick(button("create_button"), Qt::LeftButton);
        ASSERT_TRUE(until([&] { return button("start_button") && button("start_button")->isVisible() &&
                                       button("start_button")->isEnabled(); }));
        QTest::mouseClick(button("start_button"), Qt::LeftButton);
    }

    // Picks the first card of every pack until the draft is over.
    void draft() {
        for (int pick = 0; pick < LocalPacks::DRAFT_BOOSTERS * LocalPacks::DRAFT_PACK_CARDS; ++pick) {
            SCOPED_TRACE(pick);
            ASSERT_TRUE(until([&] {
                if (QPushButton* more = button("continue_button"); more && more->isVisible())
                    QTest::mouseClick(more, Qt::LeftButton);
                return screen_name() == "Draft" && !tiles().isEmpty() && tiles()[0]->pickable();
            }));
            left_press(tiles()[0]);
        }
    }

    // On the hero choice: every booster opened, then the first hero chosen.
    void choose_hero() {
        ASSERT_TRUE(until([&] { return screen_name() == "HeroChoice"; }));
        while (!all<QPushButton>("pack_button").isEmpty()) {
            all<QPushButton>("pack_button")[0]->click();
            loop_.tick(0);
        }
        ASSERT_FALSE(all<QPushButton>("hero_button").isEmpty());
        all<QPushButton>("hero_button")[0]->click();
    }

    // One round: the pre-game chain through its screens, a match conceded on the board, and
    // the result panel's way back to the standings.
    void play_round(int round, bool last) {
        SCOPED_TRACE(round);
        ASSERT_NO_FATAL_FAILURE(choose_hero());
        ASSERT_TRUE(until([&] { return screen_name() == "FirstPlayer" && !all<QPushButton>("seat_button").isEmpty(); }));
        all<QPushButton>("seat_button")[0]->click();
        ASSERT_TRUE(until([&] { return screen_name() == "Sideboard"; }));
        // The local server refuses the first selection once.
        for (int i = 0; i < 2 && screen_name() == "Sideboard"; ++i) {
            ASSERT_TRUE(until([&] { return screen_name() != "Sideboard" || button("confirm_button")->isEnabled(); }));
            if (screen_name() == "Sideboard")
                button("confirm_button")->click();
            until([&] { return screen_name() == "Game"; });
        }
        ASSERT_TRUE(until([&] { return screen_name() == "Game" && app_->session().current_game(); }));
        const qint64 match_id = app_->session().current_game()->match_id;
        ASSERT_TRUE(app_->session().concede());
        ASSERT_TRUE(until([&] { return visible_button(QStringLiteral("Back to menu")) != nullptr; }));
        // The result panel stays up until the server has moved on: the next round's hero
        // choice, or the final table.
        Session& session = app_->session();
        if (last) {
            ASSERT_TRUE(until([&] { return session.current_tournament() && session.current_tournament()->finished; }));
        } else {
            ASSERT_TRUE(until([&] {
                return session.current_hero_choice() && session.current_hero_choice()->match_id != match_id;
            }));
        }
        EXPECT_EQ(screen_name(), "Game");
        visible_button(QStringLiteral("Back to menu"))->click();
        loop_.tick(0);
        EXPECT_EQ(screen_name(), "Tournament");
        if (!last) {
            EXPECT_EQ(text_of("title_label"), QStringLiteral("Tournament — round %1 of %2")
                                                  .arg(round + 1)
                                                  .arg(LocalLobby::TOTAL_ROUNDS));
            loop_.tick(0);
            EXPECT_EQ(screen_name(), "HeroChoice");
        }
    }

    // The connection is lost on the current screen, which says so; its way back leads to the
    // menu, which stays the menu while it opens the session again; then on to the lobby.
    void drop_and_come_back(const char* status_label) {
        SCOPED_TRACE(screen_name().toStdString());
        const QString lost_on = screen_name();
        server().scripted().last()->close();
        ASSERT_TRUE(settle([&] { return !app_->session().is_session_open(); }));
        loop_.tick(0);
        EXPECT_EQ(screen_name(), lost_on);
        EXPECT_EQ(text_of(status_label), "Connection lost.");
        QPushButton* back = button("back_to_menu_button");
        ASSERT_TRUE(back && back->isVisible());
        QTest::mouseClick(back, Qt::LeftButton);
        ASSERT_TRUE(until([&] { return app_->session().is_session_open() && button("find_match_button") &&
                                       button("find_match_button")->isEnabled(); }));
        loop_.tick(0);
        ASSERT_EQ(screen_name(), "MainMenu") << "nothing of the dead chain is shown";
        QTest::mouseClick(button("multiplayer_button"), Qt::LeftButton);
        ASSERT_EQ(screen_name(), "Lobby");
    }

    void play_to_the_final_table() {
        for (int round = 1; round <= LocalLobby::TOTAL_ROUNDS; ++round) {
            play_round(round, round == LocalLobby::TOTAL_ROUNDS);
            if (HasFatalFailure())
                return;
        }
        loop_.tick(0);
        ASSERT_EQ(screen_name(), "Tournament");
        EXPECT_EQ(text_of("title_label"), QString::fromUtf8("Tournament finished — final standings"));
        ASSERT_TRUE(button("back_to_menu_button")->isVisible());
        // Every round conceded: three losses on the player's own row.
        const auto standings = app_->session().current_tournament();
        ASSERT_TRUE(standings);
        bool found = false;
        for (qsizetype i = 1; i <= standings->standings_size(); ++i)
            if (standings->get_standings(i)->is_you) {
                found = true;
                EXPECT_EQ(standings->get_standings(i)->losses, LocalLobby::TOTAL_ROUNDS);
            }
        EXPECT_TRUE(found);
        QTest::mouseClick(button("back_to_menu_button"), Qt::LeftButton);
        EXPECT_EQ(screen_name(), "MainMenu");
        EXPECT_FALSE(app_->session().current_tournament());
    }
};

} // namespace

TEST_F(TournamentFlow, ADraftTournamentToTheFinalTable) {
    // A first draft tournament, cut after its draft on round 1's first-player choice.
    start_lobby(QStringLiteral("Draft"));
    draft();
    ASSERT_NO_FATAL_FAILURE(choose_hero());
    ASSERT_TRUE(until([&] { return screen_name() == "FirstPlayer"; }));
    ASSERT_NO_FATAL_FAILURE(drop_and_come_back("status"));

    start_lobby(QStringLiteral("Draft"));
    draft();
    ASSERT_TRUE(until([&] { return screen_name() == "Tournament" || screen_name() == "HeroChoice"; }));
    play_to_the_final_table();
}

TEST_F(TournamentFlow, AConstructedTournamentToTheFinalTable) {
    // A first tournament, cut on round 1's hero choice.
    start_lobby(QStringLiteral("Classic Constructed"), QStringLiteral("Tournament"));
    ASSERT_TRUE(until([&] { return screen_name() == "HeroChoice"; }));
    ASSERT_NO_FATAL_FAILURE(drop_and_come_back("status"));

    start_lobby(QStringLiteral("Classic Constructed"), QStringLiteral("Tournament"));
    ASSERT_TRUE(until([&] { return screen_name() == "Tournament" || screen_name() == "HeroChoice"; }));
    play_to_the_final_table();
}
