// From the queue through the whole pre-game chain on the local server, to the game's start,
// then the replay of the match: saved, listed and watched from each seat.
#include "match/pregame_fixture.h"

#include "match/replay_recorder.h"
#include "match/replay_viewer.h"
#include "match/replays_screen.h"
#include "support/local_match.h"
#include "support/local_pregame.h"
#include "platform/text.h"

#include <QListView>
#include <QSignalSpy>
#include <QTest>

using namespace kestrune;
using namespace kestrune::test;

namespace {

struct PregameChainTest : PregameFixture {
    // Queues on the local server's scripted match, with its pre-game chain, and opens the
    // booster of the hero choice.
    void queue_and_open_the_booster() {
        // The scripted match and its pre-game chain are switched on before the player queues, so
        // that the click on the queue button already meets them.
        auto* match = server().feature<LocalMatch>();
        match->set_enabled(true);
        match->set_pregame(true);
        resume_to_main_menu();
        QTest::mouseClick(button("find_match_button"), Qt::LeftButton);
        // The wait covers the booster button as well as the screen name, because the first entry
        // of that list is used straight afterwards and must exist.
        ASSERT_TRUE(loop_.run_until(
            [&] { return screen_name() == "HeroChoice" && !all<QPushButton>("pack_button").isEmpty(); }, 5000, 50));
        QTest::mouseClick(all<QPushButton>("pack_button")[0], Qt::LeftButton);
        loop_.tick(0);
    }
};

} // namespace

TEST_F(PregameChainTest, WithoutARequestOnlyBack) {
    for (const char* name : {"HeroChoice", "FirstPlayer"}) {
        SCOPED_TRACE(name);
        // A fresh client for each name makes sure that no request from the previous pass is still
        // held.
        restart();
        resume_to_main_menu();
        register_missing_screens();
        app_->screens().change_to(QLatin1String(name));
        EXPECT_EQ(text_of("no_request"), "No pending match.");
        QTest::mouseClick(button("back_button"), Qt::LeftButton);
        EXPECT_EQ(screen_name(), "MainMenu");
    }
}

TEST_F(PregameChainTest, QueueToBoardThenTheReplayFromBothSeats) {
    resume_to_main_menu();
    register_missing_screens();
    auto* pregame = server().feature<LocalPregame>();
    ASSERT_TRUE(pregame);

    QTest::mouseClick(button("find_match_button"), Qt::LeftButton);
    // The chain is started by hand in this test, so the player's deck must have reached the
    // server's queue first.
    ASSERT_TRUE(settle([&] { return !server().queued_decks().isEmpty(); }));
    bool ready = false;
    // The callback runs when the chain has been completed and stands in for the game's start by
    // sending a state with the same match number, 42. The flag shows that the game screen came
    // from there and not from elsewhere. It is captured by reference, so the chain has to finish
    // within this test.
    pregame->run(*conn(), "carol", 42, [&] {
        ready = true;
        com::GameState start;
        start.match_id = 42;
        conn()->send_frame(Net::MSG_GAME_START, start.SerializeToBytes());
    });

    // Hero choice: the booster first, then the heroes.
    ASSERT_TRUE(settle([&] { return screen_name() == "HeroChoice"; }));
    ASSERT_TRUE(settle([&] { return !all<QPushButton>("pack_button").isEmpty(); }));
    QTest::mouseClick(all<QPushButton>("pack_button")[0], Qt::LeftButton);
    loop_.tick(0);
    ASSERT_EQ(all<QPushButton>("hero_button").size(), 2);
    // The hero buttons exist only once the booster is open, so the order of these two clicks
    // cannot be swapped.
    QTest::mouseClick(all<QPushButton>("hero_button")[0], Qt::LeftButton);

    // First player: this player decides and goes first.
    ASSERT_TRUE(settle([&] { return screen_name() == "FirstPlayer"; }));
    QTest::mouseClick(all<QPushButton>("seat_button")[0], Qt::LeftButton);

    // Sideboard: the first confirm is refused, the second accepted, and the game starts.
    ASSERT_TRUE(settle([&] { return screen_name() == "Sideboard"; }));
    EXPECT_TRUE(text_of("header").endsWith("ON THE PLAY (you go first)"));
    ASSERT_TRUE(button("confirm_button")->isEnabled()) << text_of("counter").toStdString();
    QTest::mouseClick(button("confirm_button"), Qt::LeftButton);
    // The refusal arrives as a message, so the test waits for its text before confirming again.
    // The second click works only if the refusal leaves the confirm button usable.
    ASSERT_TRUE(settle([&] { return text_of("status").startsWith("Selection rejected"); }));
    EXPECT_EQ(text_of("status"), QStringLiteral("Selection rejected: ") + LocalPregame::REJECTION);
    QTest::mouseClick(button("confirm_button"), Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return screen_name() == "Game"; }));
    EXPECT_TRUE(ready);
    // The replay requests below name no match, so the number remembered by the session must be the
    // one under which the replay is recorded.
    EXPECT_EQ(app_->session().last_match_id(), 42);

    // The replay: unknown first (not available, nothing saved), then the match's own.
    auto& recorder = app_->replay_recorder();
    // A signal spy records only what is emitted after it was made, so it has to exist before the
    // request. Taking the first entry out empties it again, which lets the same wait for a size of
    // 1 serve the second request.
    QSignalSpy replays(&app_->session(), &Session::replay_received);
    ASSERT_TRUE(app_->session().request_replay());
    ASSERT_TRUE(settle([&] { return replays.size() == 1; }));
    auto rd = replays.takeFirst().at(0).value<std::shared_ptr<com::ReplayData>>();
    EXPECT_FALSE(rd->available);
    EXPECT_EQ(recorder.save_download(rd), "");

    // The replay is stored for match 42 with six steps. The two names and the number come back in
    // the file name, and the step count in the viewer's label.
    pregame->record_replay(42, LocalPregame::scripted_replay(42, "carol", "Rook (bot)", 6, 0));
    ASSERT_TRUE(app_->session().request_replay());
    ASSERT_TRUE(settle([&] { return replays.size() == 1; }));
    rd = replays.takeFirst().at(0).value<std::shared_ptr<com::ReplayData>>();
    const QString path = recorder.save_download(rd);
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(path.contains("carol vs Rook (bot) #42.krp"));

    app_->screens().change_to("Replays");
    auto* list_screen = qobject_cast<Replays*>(app_->screens().current());
    ASSERT_TRUE(list_screen);
    auto* list = list_screen->findChild<QListView*>("replay_list");
    ASSERT_EQ(list->model()->rowCount(), 1);
    // The watch button is located by its rectangle and not as a widget, so the click goes to the
    // list's viewport at the centre of that rectangle in row 0.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list_screen->button_rect(0, Replays::Button::Watch).center());
    EXPECT_EQ(screen_name(), "Game");
    // The board took the path when it opened in replay mode.
    EXPECT_TRUE(recorder.viewing_path.isEmpty());

    // The file is opened a second time on its own, so its content can be checked step by step
    // without the board.
    ReplayViewer viewer = ReplayViewer::from_file(path);
    ASSERT_EQ(viewer.step_count(), 6);
    // Labels that contain player names can hold invisible direction marks, which are removed here
    // so that the visible text can be compared.
    EXPECT_EQ(kestrune::without_bidi_controls(viewer.step_label()), "1 / 6 — carol won");
    EXPECT_EQ(kestrune::without_bidi_controls(viewer.pov_label()), "POV: carol");
    viewer.last();
    // Changing the point of view makes the other seat the one described as "you", so the name
    // switches from carol to the opponent.
    EXPECT_EQ(viewer.cycle_pov().state->you->username, "Rook (bot)");
    EXPECT_EQ(viewer.current().state->turn_player, 1);
}

TEST_F(PregameChainTest, CountsFromTheServerAreBoundedOnScreen) {
    resume_to_main_menu();
    register_missing_screens();
    com::HeroChoiceRequest heroes;
    // The request has 100 heroes and 100 boosters, one card in each, and only 64 boosters may
    // become buttons. A count from outside must not decide how many widgets are made.
    for (int i = 0; i < 100; ++i) {
        heroes.add_hero_options("H" + std::to_string(i));
        auto pack = heroes.add_packs();
        pack->add_cards()->name = "c";
    }
    push(Net::MSG_HERO_CHOICE_REQUEST, heroes);
    ASSERT_EQ(screen_name(), "HeroChoice");
    EXPECT_EQ(all<QPushButton>("pack_button").size(), 64);

    com::FirstPlayerRequest first;
    // Seat buttons are made only for the player who decides, so the flag is needed to check their
    // limit along with that of the seat lines: 40 seats become 16 of each.
    first.you_decide = true;
    for (int i = 0; i < 40; ++i)
        first.add_seats()->username = "p" + std::to_string(i);
    // Returning to the menu first means that the next screen is opened by the new request and not
    // from the hero choice.
    app_->screens().change_to("MainMenu");
    push(Net::MSG_FIRST_PLAYER_REQUEST, first);
    ASSERT_EQ(screen_name(), "FirstPlayer");
    EXPECT_EQ(all<QLabel>("seat_line").size(), 16);
    EXPECT_EQ(all<QPushButton>("seat_button").size(), 16);
}

TEST_F(PregameChainTest, ThePickedHeroAndTheOpponentsNameCarryThroughToTheBoard) {
    // A fatal failure inside the helper would only leave the helper. The macro stops this test
    // too, so the list accesses below do not run on a screen that never opened.
    ASSERT_NO_FATAL_FAILURE(queue_and_open_the_booster());
    ASSERT_EQ(all<QPushButton>("hero_button").size(), 2);
    ASSERT_TRUE(all<QPushButton>("hero_button")[1]->text().startsWith("Tidal Court"));
    // The second hero is picked on purpose: if the choice were lost and the first hero used
    // instead, the seat lines, the header and the board would all show the wrong name.
    QTest::mouseClick(all<QPushButton>("hero_button")[1], Qt::LeftButton);

    ASSERT_TRUE(loop_.run_until([&] { return screen_name() == "FirstPlayer"; }, 5000, 50));
    QStringList seats;
    for (QLabel* l : all<QLabel>("seat_line"))
        seats << l->text();
    // The opponent is given the other of the two heroes, and this pairing must stay the same up to
    // the board.
    EXPECT_EQ(seats, (QStringList{QString::fromUtf8("carol — Tidal Court  (you)"),
                                  QString::fromUtf8("Scripted Rival — Ember Vanguard")}));
    QTest::mouseClick(all<QPushButton>("seat_button")[0], Qt::LeftButton);

    ASSERT_TRUE(loop_.run_until([&] { return screen_name() == "Sideboard"; }, 5000, 50));
    EXPECT_TRUE(text_of("header").startsWith(QString::fromUtf8("Sideboard — Tidal Court  vs  Scripted Rival (Ember Vanguard)")))
        << text_of("header").toStdString();
    // A first confirm may be refused, so up to two are made. The result of the short wait is
    // ignored, because a refusal simply leads to the second pass; if the game starts after the
    // first, the loop ends early.
    for (int i = 0; i < 2 && screen_name() == "Sideboard"; ++i) {
        ASSERT_TRUE(loop_.run_until([&] { return button("confirm_button")->isEnabled(); }, 5000, 50));
        QTest::mouseClick(button("confirm_button"), Qt::LeftButton);
        loop_.run_until([&] { return screen_name() == "Game"; }, 1000, 50);
    }
    // The screen name alone is not enough here, since the game state is dereferenced next and has
    // to be present.
    ASSERT_TRUE(loop_.run_until([&] { return screen_name() == "Game" && app_->session().current_game(); }, 5000, 50));
    const auto gs = app_->session().current_game();
    EXPECT_EQ(gs->you->hero->name, "Tidal Court");
    ASSERT_EQ(gs->opponents_size(), 1);
    // Repeated fields are read with positions starting at 1, so this is the only opponent and not
    // a second one.
    EXPECT_EQ(gs->get_opponents(1)->username, "Scripted Rival");
    EXPECT_EQ(gs->get_opponents(1)->hero->name, "Ember Vanguard");
}

TEST_F(PregameChainTest, TheOpponentChosenToBeginTakesTheFirstTurnAndTheReplayNamesEverySeat) {
    ASSERT_NO_FATAL_FAILURE(queue_and_open_the_booster());
    QTest::mouseClick(all<QPushButton>("hero_button")[0], Qt::LeftButton);
    ASSERT_TRUE(loop_.run_until([&] { return screen_name() == "FirstPlayer"; }, 5000, 50));
    ASSERT_EQ(all<QPushButton>("seat_button").size(), 2);
    EXPECT_EQ(all<QPushButton>("seat_button")[1]->text(), "Scripted Rival goes first");
    // The client is in seat 0 and the opponent in seat 1, so this button hands over the first
    // turn.
    QTest::mouseClick(all<QPushButton>("seat_button")[1], Qt::LeftButton);

    ASSERT_TRUE(loop_.run_until([&] { return screen_name() == "Sideboard"; }, 5000, 50));
    EXPECT_TRUE(text_of("header").contains("ON THE DRAW")) << text_of("header").toStdString();
    for (int i = 0; i < 2 && screen_name() == "Sideboard"; ++i) {
        ASSERT_TRUE(loop_.run_until([&] { return button("confirm_button")->isEnabled(); }, 5000, 50));
        QTest::mouseClick(button("confirm_button"), Qt::LeftButton);
        loop_.run_until([&] { return screen_name() == "Game"; }, 1000, 50);
    }
    ASSERT_TRUE(loop_.run_until([&] { return screen_name() == "Game" && app_->session().current_game(); }, 5000, 50));
    // The seat chosen before the match must be the one whose turn it is, so turn_player is 1 and
    // the player's own flag is off.
    EXPECT_FALSE(app_->session().current_game()->your_turn);
    EXPECT_EQ(app_->session().current_game()->turn_player, 1);
    // The opponent attacks first; the player's own turn follows the defense.
    ASSERT_TRUE(loop_.run_until([&] { return app_->session().current_game()->awaiting_defense; }, 5000, 50));

    // Conceding brings the match to an end without playing it out, so that its replay can be asked
    // for.
    ASSERT_TRUE(app_->session().concede());
    // The end may show as a finished game or as no game at all. The null test comes first, because
    // the second half reads through the pointer.
    ASSERT_TRUE(loop_.run_until([&] { return !app_->session().current_game() || app_->session().current_game()->over; }, 5000, 50));
    QSignalSpy replays(&app_->session(), &Session::replay_received);
    ASSERT_TRUE(app_->session().request_replay());
    ASSERT_TRUE(settle([&] { return replays.size() == 1; }));
    const auto rd = replays.takeFirst().at(0).value<std::shared_ptr<com::ReplayData>>();
    ASSERT_TRUE(rd->available);
    ASSERT_GT(rd->steps_size(), 0);
    // Steps and views are both numbered from 1, so the loops run up to and including the size.
    // Each step holds two views, one for each seat.
    for (qsizetype s = 1; s <= rd->steps_size(); ++s) {
        const auto step = rd->get_steps(s);
        ASSERT_EQ(step->views_size(), 2);
        for (qsizetype v = 1; v <= 2; ++v) {
            // A new state is made for every view, so nothing from the view before can hide a field
            // that is missing in this one.
            com::GameState gs;
            gs.ParseFromBytes(step->get_views(v)->data);
            ASSERT_TRUE(gs.you);
            ASSERT_EQ(gs.opponents_size(), 1);
            const QStringList names{QString::fromStdString(gs.you->username),
                                    QString::fromStdString(gs.get_opponents(1)->username)};
            // The two names swap places between the seats' views, so the test asks only that both
            // are present, whichever of them is "you".
            EXPECT_TRUE(names.contains("carol") && names.contains("Scripted Rival")) << names.join(',').toStdString();
            EXPECT_TRUE(gs.turn_player == 0 || gs.turn_player == 1);
            if (s == 1) {
                // The replay must open with the opponent's turn, in both views, as chosen on the
                // first-player screen. Later steps may belong to either seat.
                EXPECT_EQ(gs.turn_player, 1);
            }
        }
    }
}
