// The Game screen inside the whole client over TLS: opening, snapshot intake, prompts, the
// automatic pass, the Space key, the match end, Save replay, and the faults it guards against
// (lost connection, stale draw prompt, a board no longer shown, four opponents, bounded backs).
#include "board_fixture.h"
#include "support/text_positions.h"

#include "ui/panel_query.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

#include <map>

using namespace kestrune;
using namespace kestrune::test;

namespace {

using GameBoardTest = BoardFixture;
using com::GameAction;

// The change to Game returns OK in both cases. The refusal shows as opened() staying false, and
// the return to the main menu is checked after one loop tick, so a caller can't take OK to mean
// that the board is in use. With with_game set, a snapshot has arrived but its you is reset, and a
// state without an own seat counts as no game.
TEST_F(GameBoardTest, OpeningWithoutAGameOrWithoutYouGoesToTheMainMenu) {
    for (bool with_game : {false, true}) {
        restart();
        resume_to_main_menu();
        if (with_game) {
            auto gs = table_state();
            gs->you.reset();
            app_->session()._dispatch(Net::MSG_GAME_UPDATE, gs->SerializeToBytes());
        }
        ASSERT_EQ(app_->screens().change_to(QStringLiteral("Game")), Screens::OK);
        EXPECT_FALSE(board()->opened());
        loop_.tick(0);
        EXPECT_EQ(screen_name(), "MainMenu") << with_game;
    }
}

TEST_F(GameBoardTest, TheTableShowsEveryZoneOfTheSnapshot) {
    auto gs = table_state(1, 4);
    auto& you = *gs->you;
    // Card 200 is the unready one, and it is the first of the arena row, which is why the tint is
    // later expected on node 0 and not on node 1.
    for (int i = 0; i < 5; ++i) {
        auto a = you.add_arena();
        a->instance_id = 200 + i;
        a->ready = i != 0;
    }
    you.add_graveyard()->instance_id = 300;
    // The deck, hand and banished piles can carry a count without listed cards. Here the count of
    // 2 still draws a single node, which has no instance id and instead carries the zone_view
    // "ban:0".
    you.banished_count = 2; // none listed: one back
    auto ars = you.add_arsenal();
    ars->instance_id = 400;
    ars->image_path = "face.png";
    // The count is larger than the list on purpose: two cards in the arsenal, one of them listed,
    // so 2 - 1 = 1 is left to draw as a back.
    gs->get_opponents(1)->arsenal_count = 2;
    gs->get_opponents(1)->add_arsenal()->instance_id = 500;
    // The hand from table_state() is numbered from 100, so 101 is the second hand card, the one
    // expected to have a border.
    gs->add_playable_cards(101);
    open_board(gs);
    EXPECT_EQ(zone("you:hand"), 4u);
    EXPECT_EQ(zone("you:arena"), 5u);
    EXPECT_EQ(zone("you:graveyard"), 1u);
    EXPECT_EQ(zone("you:banished"), 1u);
    EXPECT_EQ(zone("you:deck"), 1u);
    EXPECT_EQ(zone("you:arsenal"), 1u);
    EXPECT_EQ(zone("opp0:hand"), 4u);
    EXPECT_EQ(zone("opp0:arsenal"), 2u); // one face up, one back
    EXPECT_EQ(zone("opp0:hero"), 1u);

    // Zones count the drawn opponents from 0, while get_opponents() and the names count from 1. So
    // "opp0" is the seat of get_opponents(1), named opp1. Its hero is turned by 180 degrees to
    // face the other way.
    CardNode* hero = board()->nodes_in_zone(QStringLiteral("opp0:hero")).front();
    EXPECT_NEAR(hero->pos().x(), 3840, 1e-6);
    EXPECT_NEAR(hero->pos().y(), 1200, 1e-6);
    EXPECT_NEAR(hero->rotation(), 180, 1e-9);
    EXPECT_EQ(hero->tags.owner_name, "opp1");
    std::vector<double> hand_x;
    for (CardNode* n : board()->nodes_in_zone(QStringLiteral("you:hand")))
        hand_x.push_back(n->pos().x());
    // Four cards lie 500 apart, centred on x 3840, the same x as the opposing hero: (3090 + 4590)
    // / 2 = 3840. The comparison is exact and also fixes the order of the nodes within the zone.
    EXPECT_EQ(hand_x, (std::vector<double>{3090, 3590, 4090, 4590}));
    // The playable card is framed green and draggable; the unready arena card is tinted.
    const auto hand = board()->nodes_in_zone(QStringLiteral("you:hand"));
    EXPECT_TRUE(hand[1]->decor().border.has_value());
    EXPECT_FALSE(hand[0]->decor().border.has_value());
    EXPECT_TRUE(board()->nodes_in_zone(QStringLiteral("you:arena"))[0]->decor().tint.has_value());
    EXPECT_FALSE(board()->nodes_in_zone(QStringLiteral("you:arena"))[1]->decor().tint.has_value());
    CardNode* ban = board()->nodes_in_zone(QStringLiteral("you:banished")).front();
    EXPECT_EQ(ban->tags.zone_view, "ban:0");
    EXPECT_FALSE(ban->tags.instance_id.has_value());
    // The own arsenal card carries arsenal_play although 400 is not in the playable list, so the
    // tag doesn't depend on that list.
    CardNode* own_arsenal = board()->nodes_in_zone(QStringLiteral("you:arsenal")).front();
    EXPECT_TRUE(own_arsenal->tags.arsenal_play);
    EXPECT_EQ(own_arsenal->tags.instance_id, 400);
    EXPECT_FALSE(own_arsenal->decor().tint.has_value());
    EXPECT_EQ(board_text("turn_label"), "Your turn · Start · you have priority");
}

// Three links are enough to tell the last link from the others: go_again and has_crush are set on
// all three, yet the chips are expected on the last one alone. A power of -1 stands for no number,
// so the middle link ends up with no label at all.
TEST_F(GameBoardTest, TheChainShowsNumbersChipsAndDefenders) {
    auto gs = table_state();
    for (int i = 0; i < 3; ++i) {
        auto l = gs->add_chain();
        l->attack = std::make_shared<com::CardInfo>();
        l->attack->instance_id = 600 + i;
        l->attack->power = i == 1 ? -1 : 6;
        l->go_again = true;
        l->has_crush = true;
        if (i == 2) {
            l->add_defenders()->instance_id = 700;
            l->add_defenders()->instance_id = 701;
            l->defense_total = 5;
        }
    }
    open_board(gs);
    const auto attacks = board()->nodes_in_zone(QStringLiteral("chain:attack"));
    ASSERT_EQ(attacks.size(), 3u);
    // The links are 460 apart and centred on x 3840: 3380, 3840, 4300.
    EXPECT_EQ(attacks[0]->pos(), QPointF(3380, 2160));
    EXPECT_EQ(attacks[2]->pos(), QPointF(4300, 2160));
    EXPECT_EQ(attacks[0]->decor().labels.size(), 1u); // the number only
    EXPECT_TRUE(attacks[1]->decor().labels.empty());   // negative power: none
    ASSERT_EQ(attacks[2]->decor().labels.size(), 3u);  // number, GO AGAIN, CRUSH
    EXPECT_EQ(attacks[2]->decor().labels[1].text, "GO AGAIN");
    EXPECT_EQ(attacks[2]->decor().labels[2].text, "CRUSH");
    const auto defenders = board()->nodes_in_zone(QStringLiteral("chain:defender"));
    ASSERT_EQ(defenders.size(), 2u);
    // The two defenders are centred under their own attack at x 4300, 70 to each side, and 220
    // below it. The link's defense_total is written once, on the last defender, so the first one
    // has no label.
    EXPECT_EQ(defenders[0]->pos(), QPointF(4230, 2380));
    EXPECT_EQ(defenders[1]->pos(), QPointF(4370, 2380));
    EXPECT_TRUE(defenders[0]->decor().labels.empty());
    ASSERT_EQ(defenders[1]->decor().labels.size(), 1u);
    EXPECT_EQ(defenders[1]->decor().labels[0].text, "5");
}

// Five opponents are more than the table has seats for. The first three are drawn, and the other
// two must still be named in the opponent line, or the player could not tell that they are in the
// match.
TEST_F(GameBoardTest, FourOrMoreOpponentsDrawThreeSeatsAndNameTheRest) {
    auto gs = table_state(5);
    // Removing the hero must not shift the seats: opp1 loses its hero node while opp2 keeps its
    // own.
    gs->get_opponents(2)->hero.reset(); // (counted from 1) an absent hero draws no hero slot
    // A count from the snapshot is not a number of nodes to create. A billion must be cut to
    // MAX_BACKS_PER_ROW before any node is made, or the redraw would run out of time or memory.
    gs->get_opponents(1)->hand_count = 1'000'000'000;
    open_board(gs);
    EXPECT_EQ(zone("opp0:hero"), 1u);
    EXPECT_EQ(zone("opp1:hero"), 0u);
    EXPECT_EQ(zone("opp2:hero"), 1u);
    EXPECT_EQ(zone("opp3:hero"), 0u);
    EXPECT_EQ(zone("opp0:hand"), size_t(table::MAX_BACKS_PER_ROW));
    EXPECT_TRUE(board_text("opponent_label").contains("Also at the table: opp4, opp5"));
    // This bounds the redraw as a whole, not just one row; the 40 leaves room for nodes that are
    // not backs.
    EXPECT_LE(board()->spawned().size(), size_t(table::MAX_BACKS_PER_REDRAW + 40));
}

TEST_F(GameBoardTest, TheDrawPromptOpensOnceAndAStaleOneIsHidden) {
    open_board(table_state());
    auto offer = table_state();
    offer->opponent_proposed_draw = true;
    push(offer);
    QWidget* prompt = board_widget("draw_prompt");
    EXPECT_TRUE(prompt->isVisible());
    // The proposal is gone from the next snapshot: no stale Accept is left to propose a draw.
    push(table_state());
    EXPECT_FALSE(prompt->isVisible());
    push(offer);
    ASSERT_TRUE(prompt->isVisible());
    // Declining a draw is remembered by the board and sends nothing. Even when the proposal goes
    // away and comes back in a later snapshot, the prompt stays shut, and actions() is still empty
    // at the end.
    prompt->findChild<QPushButton*>(QStringLiteral("decline"))->click();
    EXPECT_FALSE(prompt->isVisible());
    push(table_state());
    push(offer);
    EXPECT_FALSE(prompt->isVisible());
    flush();
    EXPECT_TRUE(actions().empty());
    // No prompt when the player proposed too, or the match is over.
    for (auto set : {+[](com::GameState& g) { g.you_proposed_draw = true; }, +[](com::GameState& g) { g.over = true; }}) {
        // Each case needs a fresh start, because the decline above would keep the prompt hidden
        // and the check would then pass without testing the flag that was set.
        restart();
        open_board(table_state());
        auto s = table_state();
        s->opponent_proposed_draw = true;
        set(*s);
        push(s);
        EXPECT_FALSE(board_widget("draw_prompt")->isVisible());
    }
}

// One snapshot carries both questions, and answering the draw must leave the rollback question
// open. Declining a rollback does send an action, unlike declining a draw, so the two clicks give
// two actions in the order of the clicks. A later request opens the prompt again, and a snapshot
// without one hides it.
TEST_F(GameBoardTest, AcceptingTheDrawAndAnsweringARollback) {
    open_board(table_state());
    auto offer = table_state();
    offer->opponent_proposed_draw = true;
    offer->opponent_requests_rollback = true;
    push(offer);
    board_widget("draw_prompt")->findChild<QPushButton*>(QStringLiteral("accept"))->click();
    QWidget* rollback = board_widget("rollback_prompt");
    EXPECT_TRUE(rollback->isVisible());
    rollback->findChild<QPushButton*>(QStringLiteral("decline"))->click();
    flush();
    EXPECT_EQ(actions(), (std::vector<qint64>{GameAction::INTENTIONAL_DRAW, GameAction::DECLINE_ROLLBACK}));
    auto again = table_state();
    again->opponent_requests_rollback = true;
    push(again);
    EXPECT_TRUE(rollback->isVisible());
    push(table_state());
    EXPECT_FALSE(rollback->isVisible());
}

// Each case changes one thing in a snapshot that would otherwise cause a pass. The first case is
// the control: it must give exactly one pass, which shows that the zeros of the others come from
// their own change.
TEST_F(GameBoardTest, TheAutomaticPassSendsOnePassPerSnapshotWhenNothingCanBePlayed) {
    struct Case {
        const char* what;
        void (*set)(com::GameState&);
        int passes;
    };
    const Case cases[] = {
        {"nothing playable", [](com::GameState&) {}, 1},
        {"a playable card", [](com::GameState& g) { g.add_playable_cards(100); }, 0},
        {"an activatable card", [](com::GameState& g) { g.add_activatable_cards(1); }, 0},
        {"a payment", [](com::GameState& g) { g.awaiting_payment = true; }, 0},
        {"a defense", [](com::GameState& g) { g.awaiting_defense = true; }, 0},
        {"no priority", [](com::GameState& g) { g.your_priority = false; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        auto first = table_state();
        // The first snapshot has no priority, so opening the board with the setting already on
        // sends nothing. The count below then belongs to the pushed snapshot alone.
        first->your_priority = false;
        resume_to_main_menu();
        app_->settings().set_autopass(true);
        conn_ = server().scripted().last();
        conn_->send_frame(Net::MSG_GAME_START, first->SerializeToBytes());
        // The start frame travels over the connection, so both the board and its state have to be
        // waited for before the next snapshot is pushed.
        ASSERT_TRUE(settle([&] { return board() && board()->state(); }));
        auto gs = table_state();
        c.set(*gs);
        push(gs);
        flush();
        EXPECT_EQ(int(actions().size()), c.passes);
    }
    // Autopass off: nothing.
    restart();
    open_board(table_state());
    flush();
    EXPECT_TRUE(actions().empty());
}

TEST_F(GameBoardTest, SpacePassesOnlyWhileThePassButtonShowsAndTheSocialPanelIsShut) {
    // Without priority Space must send nothing, though the board has the focus and receives the
    // key.
    auto waiting = table_state();
    waiting->your_priority = false;
    open_board(waiting);
    board()->setFocus();
    QTest::keyClick(board(), Qt::Key_Space);
    flush();
    EXPECT_TRUE(actions().empty());
    push(table_state());
    EXPECT_TRUE(board_button("pass_button")->isVisible());
    // A held key's repeats do nothing.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    // The event is built by hand because QTest::keyClick() makes presses that are not marked as
    // auto-repeat. The last argument of the constructor sets that mark. Without this rule a key
    // held down would keep trying to pass.
    QApplication::sendEvent(board(), &repeat);
    bool panel_open = true;
    // The callback reads panel_open by reference, so the test can open and shut the panel later by
    // changing the variable, without setting the callback again.
    app_->social_panel().is_open = [&] { return panel_open; };
    QTest::keyClick(board(), Qt::Key_Space);
    flush();
    EXPECT_TRUE(actions().empty());
    panel_open = false;
    // From here on three attempts give two passes. Space sends the first and disables the button;
    // the click that follows does nothing, since click() on a disabled button is ignored; the next
    // snapshot enables it again and the last click sends the second.
    QTest::keyClick(board(), Qt::Key_Space);
    // One answer per snapshot: the button takes presses again with the next one.
    EXPECT_FALSE(board_button("pass_button")->isEnabled());
    board_button("pass_button")->click();
    push(table_state());
    board_button("pass_button")->click();
    flush();
    EXPECT_EQ(actions(), (std::vector<qint64>{GameAction::PASS_PRIORITY, GameAction::PASS_PRIORITY}));
}

// The draw flag takes precedence over you_won, so the first two cases differ in you_won but share
// the text "Draw.". Testing you_won first would show "Victory!" for a drawn match.
TEST_F(GameBoardTest, TheMatchEndShowsTheResultAndLeadsToTheMenu) {
    struct Case {
        bool you_won, draw;
        const char* text;
    };
    for (const Case& c : {Case{true, true, "Draw."}, Case{false, true, "Draw."}, Case{true, false, "Victory!"},
                          Case{false, false, "Defeat."}}) {
        restart();
        open_board(table_state());
        EXPECT_FALSE(board_widget("game_over_panel")->isVisible());
        com::GameOver over;
        over.you_won = c.you_won;
        over.draw = c.draw;
        conn_->send_frame(Net::MSG_GAME_OVER, over.SerializeToBytes());
        ASSERT_TRUE(settle([&] { return board_widget("game_over_panel")->isVisible(); }));
        EXPECT_EQ(board_text("result_label"), c.text);
        // The three hand cards come from table_state(). The end of the match puts a panel up but
        // must not clear the table.
        EXPECT_EQ(board()->nodes_in_zone(QStringLiteral("you:hand")).size(), 3u); // the table stays
    }
    // This goes on with the board of the last case, which already shows "Defeat.". The later
    // message replaces that text, and the menu button must still lead away. The change of screen
    // is checked after a tick, not straight after the click.
    conn_->send_frame(Net::MSG_OPPONENT_LEFT, {});
    ASSERT_TRUE(settle([&] { return board_text("result_label") == "Opponent left the game."; }));
    board_button("menu_button")->click();
    loop_.tick(0);
    EXPECT_EQ(screen_name(), "MainMenu");
}

// The button is its own status display: its text and enabled state change within the click, before
// the server has answered. An answer with available false ends the matter for this board, so a
// second click leaves the number of requests at 1.
TEST_F(GameBoardTest, SaveReplayAsksOnceAndShowsTheAnswer) {
    open_board(table_state());
    QPushButton* save = board_button("save_replay_button");
    ASSERT_TRUE(save);
    EXPECT_EQ(save->text(), "Save replay");
    save->click();
    EXPECT_EQ(save->text(), "Downloading…");
    EXPECT_FALSE(save->isEnabled());
    flush();
    EXPECT_EQ(frames_of(Net::MSG_GET_REPLAY), 1);
    com::ReplayData rd;
    rd.available = false;
    conn_->send_frame(Net::MSG_REPLAY_DATA, rd.SerializeToBytes());
    ASSERT_TRUE(settle([&] { return save->text() == "Replay unavailable"; }));
    save->click();
    flush();
    EXPECT_EQ(frames_of(Net::MSG_GET_REPLAY), 1);
}

TEST_F(GameBoardTest, SaveReplayWithNothingSentIsUnavailableAtOnce) {
    open_board(table_state());
    app_->session().close(); // the sender writes nothing
    board_button("save_replay_button")->click();
    // There is no settle() here: the failure has to show within the click. If the button went to
    // "Downloading…" first, no answer would ever come to end it.
    EXPECT_EQ(board_button("save_replay_button")->text(), "Replay unavailable");
}

// The download is still running when the server closes the connection, so one event must finish
// two things: the panel with its way back to the menu, and the save button, which would otherwise
// stay at "Downloading…".
TEST_F(GameBoardTest, ALostConnectionOpensTheResultPanelAndEndsTheDownload) {
    open_board(table_state());
    board_button("save_replay_button")->click();
    conn_->close();
    ASSERT_TRUE(settle([&] { return board_widget("game_over_panel")->isVisible(); }));
    EXPECT_EQ(board_text("result_label"), "Connection lost.");
    // Not a disk's fault: the connection went before the replay came.
    EXPECT_EQ(board_button("save_replay_button")->text(), "Connection lost — replay not saved");
    EXPECT_TRUE(board_button("menu_button")->isVisible());
    board_button("menu_button")->click();
    loop_.tick(0);
    EXPECT_EQ(screen_name(), "MainMenu");
}

TEST_F(GameBoardTest, ABoardNoLongerShownSendsNothing) {
    open_board(table_state(1, 0));
    // Autopass is turned on after the board has opened, so the opening snapshot sends no pass.
    // With an empty hand and nothing playable, the snapshot dispatched below is one that a shown
    // board would pass on.
    app_->settings().set_autopass(true);
    QPointer<GameBoard> old = board();
    ASSERT_EQ(app_->screens().change_to(QStringLiteral("MainMenu")), Screens::OK);
    // The QPointer becomes null when the board is deleted. This check proves that the old board
    // still exists and can receive the snapshot; without it the test could pass with no board left
    // to send anything.
    ASSERT_TRUE(old);
    // The retired board still hears the session until it is deleted: it must not pass.
    app_->session()._dispatch(Net::MSG_GAME_UPDATE, table_state(1, 0)->SerializeToBytes());
    flush();
    EXPECT_TRUE(actions().empty());
}

} // namespace

namespace {

// The button is normally disabled after one answer until the next snapshot. When nothing was
// written there was no answer, so it has to stay enabled, or the player could not try again.
TEST_F(GameBoardTest, ASenderThatWritesNothingSaysNotConnectedAndTheBoardStaysUsable) {
    open_board(table_state());
    app_->session().close();
    board_button("pass_button")->click();
    EXPECT_EQ(board_text("status_label"), "Not connected.");
    EXPECT_TRUE(board_button("pass_button")->isEnabled());
}

TEST_F(GameBoardTest, NamesHoldingPlacementMarksAreShownAsTheyAre) {
    auto gs = table_state();
    // QString::arg() replaces the lowest numbered mark in the whole string, including marks inside
    // text that was inserted by an earlier call. With chained calls a name such as "me%1%2" would
    // swallow the life or resource numbers meant for the places after it. The checks therefore
    // look at both the name and the numbers that follow.
    gs->you->username = "me%1%2";
    gs->you->resource = 3;
    gs->get_opponents(1)->username = "%2%3";
    auto c = gs->you->hero->add_counters();
    // The same trap exists in the badge text: the kind "%1" with a count of 4 must read "%1 4".
    // Bidi controls are removed before comparing, because they are not visible text.
    c->kind = "%1";
    c->count = 4;
    open_board(gs);
    EXPECT_TRUE(board_text("opponent_label").startsWith(QStringLiteral("● %2%3   ♥0  ◈0  AP0   [hand 4 ·")))
        << board_text("opponent_label").toStdString();
    EXPECT_TRUE(board_text("you_label").startsWith(QStringLiteral("★ me%1%2")) &&
                board_text("you_label").contains(QStringLiteral("♥20  ◈3")))
        << board_text("you_label").toStdString();
    const auto hero = board()->nodes_in_zone(QStringLiteral("you:hero"));
    ASSERT_EQ(hero.size(), 1u);
    ASSERT_EQ(hero.front()->decor().badges.size(), 1u);
    EXPECT_EQ(without_bidi_controls(hero.front()->decor().badges.front().text), QStringLiteral("%1 4"));
}

TEST_F(GameBoardTest, LongZoneListsAndCounterListsAreBounded) {
    // Each list well past the bound, the whole snapshot still within what one decoding builds.
    auto gs = table_state(1, 300);
    auto& you = *gs->you;
    // Each zone gets its own range of ids, 10000 apart and 300 long, because a repeated instance
    // id is drawn once. Overlapping ranges would lower the counts for a reason that has nothing to
    // do with the bound.
    for (int i = 0; i < 300; ++i) {
        you.add_arena()->instance_id = 20000 + i;
        you.add_pitch()->instance_id = 30000 + i;
        you.add_weapons()->instance_id = 40000 + i;
        you.add_equipment()->instance_id = 50000 + i;
        you.add_arsenal()->instance_id = 60000 + i;
        gs->get_opponents(1)->add_arena()->instance_id = 70000 + i;
    }
    for (int i = 0; i < 300; ++i) {
        auto c = you.hero->add_counters();
        c->kind = "counter";
        c->count = 1;
    }
    open_board(gs);
    for (const char* z : {"you:hand", "you:arena", "you:pitch", "you:weapon", "you:equipment", "you:arsenal",
                          "opp0:arena"})
        EXPECT_EQ(zone(z), size_t(table::MAX_CARDS_PER_ZONE)) << z;
    const auto hero = board()->nodes_in_zone(QStringLiteral("you:hero"));
    ASSERT_EQ(hero.size(), 1u);
    // Each counter entry would take a badge of its own, so 300 entries are cut to
    // MAX_COUNTER_LINES.
    EXPECT_EQ(hero.front()->decor().badges.size(), size_t(table::MAX_COUNTER_LINES));
}

TEST_F(GameBoardTest, LongChainsAndDefenderListsAreBounded) {
    auto gs = table_state();
    for (int i = 0; i < 40; ++i) {
        auto l = gs->add_chain();
        l->attack = std::make_shared<com::CardInfo>();
        l->attack->instance_id = 600 + i;
        for (int d = 0; d < 30; ++d)
            l->add_defenders()->instance_id = 10000 + i * 100 + d;
    }
    open_board(gs);
    EXPECT_EQ(zone("chain:attack"), size_t(table::MAX_CHAIN_LINKS));
    EXPECT_EQ(zone("chain:defender"), size_t(table::MAX_CHAIN_LINKS * table::MAX_DEFENDERS));
    // The last link (the active one) is among those shown, at the right end.
    const auto attacks = board()->nodes_in_zone(QStringLiteral("chain:attack"));
    // The last of the 40 links has the id 600 + 39 = 639. The cut must therefore drop links from
    // the front of the chain.
    EXPECT_EQ(attacks.back()->tags.instance_id, 639);
}

} // namespace

namespace {

} // namespace

#include "match/replay_recorder.h"
#include "support/local_pregame.h"

namespace {

// The list and the board communicate through viewing_path: a path set before the change to Game
// selects replay mode, and opening the board empties it. The recorder is asked for a real saved
// file, so the board reads what a download would have written.
TEST_F(GameBoardTest, AReplayChosenInTheListOpensTheBoardInReplayMode) {
    resume_to_main_menu();
    conn_ = server().scripted().last();
    auto& recorder = app_->replay_recorder();
    const QString path = recorder.save_download(LocalPregame::scripted_replay(42, "carol", "Rook (bot)", 6, 0));
    ASSERT_FALSE(path.isEmpty());
    recorder.viewing_path = path;
    ASSERT_EQ(app_->screens().change_to(QStringLiteral("Game")), Screens::OK);
    // A board that refuses to open leaves for the main menu at the next tick, so the screen's name
    // means something only after this.
    loop_.tick(0);
    ASSERT_EQ(screen_name(), "Game");
    ASSERT_TRUE(board()->opened());
    EXPECT_TRUE(board()->replay_mode());
    EXPECT_TRUE(recorder.viewing_path.isEmpty());
    ASSERT_TRUE(board()->state());
    EXPECT_FALSE(board()->spawned().empty());
    EXPECT_FALSE(board_button("pass_button")->isVisible());
    // No session signal reaches a replay.
    com::GameOver over;
    // The live connection is still up while the replay is shown. Its match end must not open the
    // result panel over a recorded match.
    conn_->send_frame(Net::MSG_GAME_OVER, over.SerializeToBytes());
    flush();
    loop_.tick(0);
    EXPECT_FALSE(board_widget("game_over_panel")->isVisible());
}

} // namespace

namespace {

TEST_F(GameBoardTest, EveryHandCardHasAPlaceAndARepeatedIdIsDrawnOnce) {
    auto gs = table_state(1, 3);
    // Three cards with two distinct ids give two nodes. The snapshot is accepted, and the repeated
    // id neither adds a second node nor leaves one without a place.
    gs->you->get_hand(2)->instance_id = 100; // the first card's id again
    open_board(gs);
    const auto hand = board()->nodes_in_zone(QStringLiteral("you:hand"));
    // A new QGraphicsItem sits at (0, 0), so a node still there was made but never laid out.
    EXPECT_EQ(hand.size(), 2u);
    for (CardNode* n : hand)
        EXPECT_NE(n->pos(), QPointF(0, 0)) << *n->tags.instance_id;
}

TEST_F(GameBoardTest, LongNamesAreCutAndNoLineRunsOverAnother) {
    auto gs = table_state(3);
    // Over a million characters, far beyond any label. The name is put in the snapshot itself, so
    // the cut has to happen on the client, before the text is measured and laid out.
    const std::string huge(1 << 20, 'W');
    for (auto& o : gs->_opponents)
        o->username = huge;
    gs->you->username = huge;
    // With the turn given to seat 1, the long name also goes into the turn line, so all three
    // labels are tested and not just the two seat lines.
    gs->your_turn = false;
    gs->turn_player = 1;
    open_board(gs);
    // Rendering the widget once makes the pending layout happen, so the geometries read below are
    // settled.
    board()->grab();
    QStringList names = {"opponent_label", "turn_label", "you_label"};
    QList<QRect> rects;
    for (const QString& n : names) {
        auto* l = board()->findChild<QLabel*>(n);
        ASSERT_TRUE(l);
        EXPECT_LT(l->text().size(), 1000) << n.toStdString();
        // heightForWidth() gives the height the wrapped text needs at the label's present width. A
        // box lower than that would hide the last lines without any other sign.
        EXPECT_GE(l->height(), l->heightForWidth(l->width())) << n.toStdString() << " is cut by its box";
        EXPECT_TRUE(board()->rect().contains(l->geometry())) << n.toStdString();
        rects << l->geometry();
    }
    for (int i = 0; i < rects.size(); ++i)
        for (int j = i + 1; j < rects.size(); ++j)
            EXPECT_FALSE(rects[i].intersects(rects[j])) << names[i].toStdString() << " / " << names[j].toStdString();
}

TEST_F(GameBoardTest, AReplayNamesTheSeatsByTheirPlayersAndFramesNoChoice) {
    resume_to_main_menu();
    conn_ = server().scripted().last();
    auto& recorder = app_->replay_recorder();
    recorder.viewing_path = recorder.save_download(LocalPregame::scripted_replay(42, "carol", "Rook (bot)", 6, 0));
    ASSERT_EQ(app_->screens().change_to(QStringLiteral("Game")), Screens::OK);
    loop_.tick(0);
    ASSERT_TRUE(board() && board()->replay_mode());
    // The steps whose turn is a seat of the match (the two seats take turns 0 and 1).
    for (int step = 0; step < 2; ++step) {
        // In a replay no seat belongs to the viewer, so the turn line must use the players' names.
        // "You's" or "You has" would mean that the name for the own seat leaked into a sentence
        // written for others, and "?'s" that the seat was not found.
        const QString turn = board_text("turn_label");
        EXPECT_FALSE(turn.contains("You's") || turn.contains("You has") || turn.contains("?'s")) << turn.toStdString();
        for (const auto& n : board()->spawned()) {
            if (n) {
                // Nodes may have no border or another one; what must not appear is this green. An
                // empty optional also counts as unequal.
                EXPECT_NE(n->decor().border, std::optional<QColor>(QColor::fromRgbF(0.25f, 1.0f, 0.45f)));
            }
        }
        // The key moves on after the checks, so the first round looks at the step on which the
        // replay opens.
        QTest::keyClick(board(), Qt::Key_Right);
    }
    // The bar has its own strip: the own line and the table keep above it.
    QWidget* bar = board_widget("replay_bar");
    ASSERT_TRUE(bar);
    const QRect own = board()->findChild<QLabel*>(QStringLiteral("you_label"))->geometry();
    EXPECT_FALSE(own.intersects(bar->geometry()));
    EXPECT_LE(board()->viewport()->geometry().bottom(), bar->geometry().top());
    EXPECT_EQ(bar->findChild<QLabel*>(QStringLiteral("replay_step"))->styleSheet(), "color: white;");
}

} // namespace

namespace {

// The nodes of the cards on the table by instance id, and the scene's painting order of the
// table's cards.
std::map<qint64, QPointer<CardNode>> nodes_by_id(GameBoard* b) {
    // Backs have no instance id and are left out. The values are QPointers, so an entry whose node
    // has been deleted reads as null, and a map taken before a snapshot can be compared safely
    // with one taken after it.
    std::map<qint64, QPointer<CardNode>> out;
    for (const auto& n : b->spawned())
        if (n && n->tags.instance_id)
            out[*n->tags.instance_id] = n;
    return out;
}

// Nodes are matched by instance id across snapshots, even when a card changes its zone, and backs
// by their place in the row. If nodes were made anew each time, whatever refers to a node would
// lose it with every snapshot.
TEST_F(GameBoardTest, ASnapshotKeepsTheNodesOfTheCardsStillOnTheTableAndPaintsThemInDrawingOrder) {
    auto gs = table_state(1, 3);
    for (int i = 0; i < 3; ++i)
        gs->you->add_arena()->instance_id = 200 + i;
    open_board(gs);
    const auto before = nodes_by_id(board());
    std::vector<QPointer<CardNode>> backs_before;
    for (CardNode* n : board()->nodes_in_zone(QStringLiteral("opp0:hand")))
        backs_before.emplace_back(n);
    // Card 100 goes from the hand to the arena; card 101 leaves the table.
    auto next = table_state(1, 3);
    // The new state is built from scratch and not from gs. The moved card is added to the arena
    // ahead of 200 to 202, so it comes first in its new zone though its node is older than nothing
    // else there.
    next->you->clear_hand();
    next->you->add_hand()->instance_id = 102;
    auto moved = next->you->add_arena();
    moved->instance_id = 100;
    for (int i = 0; i < 3; ++i)
        next->you->add_arena()->instance_id = 200 + i;
    push(next);
    // The loop runs a few times before the checks, one of which requires the node of card 101 to
    // be deleted, not just taken off the table.
    for (int i = 0; i < 4; ++i)
        loop_.tick(10);
    const auto after = nodes_by_id(board());
    for (qint64 id : {qint64(1), qint64(1000), qint64(100), qint64(102), qint64(200), qint64(201), qint64(202)}) {
        ASSERT_TRUE(after.count(id)) << id;
        EXPECT_EQ(after.at(id).data(), before.at(id).data()) << id << " was made again";
    }
    EXPECT_FALSE(before.at(101)) << "the node of the card that left is freed";
    EXPECT_EQ(after.at(100)->tags.zone, "you:arena");
    const auto backs = board()->nodes_in_zone(QStringLiteral("opp0:hand"));
    ASSERT_EQ(backs.size(), backs_before.size());
    for (size_t i = 0; i < backs.size(); ++i)
        EXPECT_EQ(backs[i], backs_before[i].data());
    // Equal z values paint in the order the table was drawn (the moved card under the hand).
    std::vector<CardNode*> painted;
    // The rectangle is large enough to take in the whole table, and AscendingOrder lists items
    // from the bottom of the stack to the top. Since kept nodes are not added to the scene again,
    // their old stacking order would survive unless the board restores the drawing order. Equality
    // also shows that no card node remains in the scene outside spawned().
    for (QGraphicsItem* item : board()->board().items(QRectF(-1e6, -1e6, 2e6, 2e6), Qt::IntersectsItemBoundingRect, Qt::AscendingOrder))
        if (auto* n = qgraphicsitem_cast<CardNode*>(item))
            painted.push_back(n);
    std::vector<CardNode*> drawn;
    for (const auto& n : board()->spawned())
        if (n)
            drawn.push_back(n.data());
    EXPECT_EQ(painted, drawn);
}

} // namespace

namespace {

// An answer closes the question for the current snapshot, not for good. The tick gives the board a
// chance to ask again from the state it still holds, in which the request is set; asking then
// could send a second answer to the same request.
TEST_F(GameBoardTest, EachQuestionIsAnsweredOncePerSnapshotAndAsksAgainOnlyAtALaterOne) {
    struct Case {
        const char* button;
        qint64 kind;
    };
    for (const Case& c : {Case{"decline", GameAction::DECLINE_ROLLBACK}, Case{"accept", GameAction::ACCEPT_ROLLBACK}}) {
        SCOPED_TRACE(c.button);
        restart();
        open_board(table_state());
        auto ask = table_state();
        ask->opponent_requests_rollback = true;
        push(ask);
        QWidget* prompt = board_widget("rollback_prompt");
        ASSERT_TRUE(prompt->isVisible());
        prompt->findChild<QPushButton*>(QLatin1String(c.button))->click();
        loop_.tick(0);
        EXPECT_FALSE(prompt->isVisible()) << "asked again within the same snapshot";
        flush();
        EXPECT_EQ(actions(), std::vector<qint64>{c.kind});
        // A later snapshot that still carries the request asks again.
        push(ask);
        EXPECT_TRUE(prompt->isVisible());
    }
}

// Accepting differs from declining: a decline keeps the prompt shut when the offer returns, while
// after an accept a new proposal must ask again.
TEST_F(GameBoardTest, AnAcceptedDrawLeavesLaterProposalsAsking) {
    open_board(table_state());
    auto offer = table_state();
    offer->opponent_proposed_draw = true;
    push(offer);
    QWidget* prompt = board_widget("draw_prompt");
    prompt->findChild<QPushButton*>(QStringLiteral("accept"))->click();
    loop_.tick(0);
    EXPECT_FALSE(prompt->isVisible());
    push(table_state());
    push(offer);
    EXPECT_TRUE(prompt->isVisible());
}

// Opening needs an own seat, but a board already open tolerates a snapshot without one and keeps
// the last known line. simplified() evens out whitespace, so the comparison is about the words and
// numbers.
TEST_F(GameBoardTest, ASnapshotWithoutYouKeepsTheOwnLine) {
    open_board(table_state());
    const QString own = board_text("you_label");
    ASSERT_TRUE(own.contains(QStringLiteral("carol")));
    auto blind = table_state();
    blind->you.reset();
    push(blind);
    EXPECT_EQ(board_text("you_label").simplified(), own.simplified());
}

} // namespace

namespace {

TEST_F(GameBoardTest, AfterTheEndTheTurnLineSaysSoAndARequestSaysItWentOut) {
    auto gs = table_state();
    gs->your_priority = false;
    gs->priority = 1;
    open_board(gs);
    ASSERT_TRUE(board_text("turn_label").contains("opp1 has priority"));
    // The entry is picked by its position in the menu, so inserting an entry before it makes this
    // line trigger something else.
    board()->game_menu()->actions()[1]->trigger(); // Request rollback
    EXPECT_EQ(board_text("status_label"), "Rollback requested — waiting for the opponent.");
    EXPECT_TRUE(board_widget("status_label")->isVisible());
    auto standing = table_state();
    // The status text lasts as long as snapshots report the request as standing. The first one
    // without the flag removes it, and that is the only sign used here that it was answered.
    standing->you_requested_rollback = true;
    push(standing);
    EXPECT_TRUE(board_widget("status_label")->isVisible());
    push(table_state()); // answered
    EXPECT_FALSE(board_widget("status_label")->isVisible());
    com::GameOver over;
    over.you_won = true;
    conn_->send_frame(Net::MSG_GAME_OVER, over.SerializeToBytes());
    ASSERT_TRUE(settle([&] { return board_widget("game_over_panel")->isVisible(); }));
    EXPECT_EQ(board_text("turn_label"), "Match over — Victory!");
}

} // namespace

namespace {

// The x at which each of `marks` is drawn in `text`, laid out left to right as a line of the
// board is.
std::vector<double> drawn_at(const QString& text, const QFont& font, const QStringList& marks) {
    // There is one x for each index of the text, so the mark's index finds where its first
    // character is drawn. The first occurrence counts, and a mark that isn't found gives -1.
    const std::vector<qreal> xs = kestrune::test::x_of_each(text, font);
    std::vector<double> out;
    for (const QString& m : marks) {
        const qsizetype at = text.indexOf(m);
        out.push_back(at < 0 ? -1 : xs[size_t(at)]);
    }
    return out;
}

// The first column of `w` that draws anything.
int first_drawn_column(QWidget* w) {
    // Columns are scanned from the left, and a pixel counts when it is not transparent and
    // brighter than 60 of 255, so a dark background is passed over. A widget that draws nothing
    // gives its full width.
    const QImage img = w->grab().toImage();
    for (int x = 0; x < img.width(); ++x)
        for (int y = 0; y < img.height(); ++y)
            if (qAlpha(img.pixel(x, y)) > 0 && qGray(img.pixel(x, y)) > 60)
                return x;
    return img.width();
}

// The names contain right-to-left letters or invisible direction marks. Left alone, these can
// reorder the neutral signs and digits next to them, so the life total could appear on the wrong
// side of the name. Comparing the strings would not reveal that, so the test compares the x
// positions of the signs as laid out.
TEST_F(GameBoardTest, NamesInAnyScriptLeaveTheLinesLeftToRightAndInOrder) {
    for (const QString& name : {QStringLiteral("Rival\u200F"), QStringLiteral("Rival\u061C"), QStringLiteral("דני"),
                                QStringLiteral("سارة"), QStringLiteral("Rival\u202E")}) {
        SCOPED_TRACE(name.toStdString());
        restart();
        auto gs = table_state();
        gs->your_turn = false;
        gs->your_priority = false;
        gs->turn_player = 1;
        gs->priority = 1;
        gs->get_opponents(1)->username = name.toStdString();
        gs->get_opponents(1)->life = 20;
        gs->you->username = name.toStdString();
        gs->clock_enabled = true;
        // 83000 ms is 83 seconds, shown as 1:23. All its digits differ, so the position of each
        // part can be told apart below.
        gs->clock_you_ms = 83000;
        gs->get_opponents(1)->clock_ms = 83000;
        open_board(gs);
        board()->grab();
        struct Line {
            const char* label;
            QStringList in_order;
        };
        for (const Line& l : {Line{"opponent_label", {"●", "♥", "◈", "AP", "[hand", "· ars"}},
                              Line{"you_label", {"★", "♥", "◈", "AP"}},
                              Line{"turn_label", {"'s turn", "· Start", "has priority"}}}) {
            auto* label = board()->findChild<QLabel*>(QLatin1String(l.label));
            ASSERT_TRUE(label);
            // The label may break after its first line. Joining the parts with a space gives one
            // line, so the x values can be compared across the break.
            const QString text = label->text().section(QLatin1Char('\n'), 0, 0) + QLatin1Char(' ') +
                                 label->text().section(QLatin1Char('\n'), 1);
            EXPECT_FALSE(text.contains(QChar(0x200F)) || text.contains(QChar(0x061C)) || text.contains(QChar(0x202E)))
                << l.label;
            const std::vector<double> x = drawn_at(text, label->font(), l.in_order);
            for (size_t i = 1; i < x.size(); ++i)
                EXPECT_LT(x[i - 1], x[i]) << l.label << ": " << l.in_order[qsizetype(i)].toStdString();
            EXPECT_LT(first_drawn_column(label), 12) << l.label << " is not drawn from the left";
        }
        // The clock's time reads as it is.
        for (QLabel* c : board()->clock_column()->findChildren<QLabel*>()) {
            const std::vector<double> x = drawn_at(c->text(), c->font(), {"1", ":", "23"});
            EXPECT_LT(x[0], x[1]);
            EXPECT_LT(x[1], x[2]);
        }
    }
}

} // namespace
