// The tournament screen inside the whole client: waiting, a running and a finished
// tournament, its routes, and a tournament on the local server from the lobby to the final
// standings.
#include "lobby_fixture.h"

#include "events/lobby_rules.h"
#include "events/tournament_rules.h"
#include "events/tournament_screen.h"

#include <QHeaderView>
#include <QTableWidget>



using namespace kestrune;
using namespace kestrune::test;

namespace {

using TournamentScreen = LobbyFixture;

// The row number sets the figures: i = 0 gives rank 1 and 6 points, i = 1 gives rank 2 and 5
// points. Only index 1 is the player's own row, so an update needs at least two rows to contain a
// highlighted one. The other names carry markup, which the table must show as plain text.
QByteArray standings(bool finished, int rows, const char* message = "Round 2 is on.") {
    com::TournamentUpdate t;
    t.round = 2;
    t.total_rounds = 3;
    t.finished = finished;
    t.message = message;
    for (int i = 0; i < rows; ++i) {
        auto s = t.add_standings();
        s->rank = i + 1;
        s->username = i == 1 ? "carol" : "<b>p" + std::to_string(i) + "</b>";
        s->match_points = 6 - i;
        s->wins = 2;
        s->is_you = i == 1;
    }
    return t.SerializeToBytes();
}

// Each row's cells joined by "|".
QStringList rows(QTableWidget* table) {
    // A cell without an item becomes an empty string, so the number of bars in a row still matches
    // the number of columns and a gap shows up in the comparison.
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c)
            cells << (table->item(r, c) ? table->item(r, c)->text() : QString());
        out << cells.join('|');
    }
    return out;
}

} // namespace

TEST_F(TournamentScreen, WaitingThenRunningThenFinished) {
    // The screen is opened before any update has come, which gives the waiting state. The table
    // pointer taken here is used to the end of the running tournament, so updates must refill this
    // same widget and not build a new one.
    open_lobby();
    ASSERT_EQ(app_->screens().change_to(QStringLiteral("Tournament")), Screens::OK);
    auto* list = child<QTableWidget>("standings_list");
    EXPECT_EQ(text_of("title_label"), "Tournament");
    EXPECT_EQ(text_of("status_label"), QString::fromUtf8("Waiting for the tournament to start…"));
    EXPECT_EQ(list->rowCount(), 0);
    EXPECT_FALSE(shows("back_to_menu_button"));
    QStringList headings;
    for (int c = 0; c < list->columnCount(); ++c)
        headings << list->horizontalHeaderItem(c)->text();
    EXPECT_EQ(headings, (QStringList{"#", "Player", "Pts", "W-L-D", "Byes"}));

    conn()->send_frame(Net::MSG_TOURNAMENT_UPDATE, standings(false, 3));
    // A frame sent on the connection takes time to reach the screen. The row count going from 0 to
    // 3 is the sign that it has been handled, and only then are the labels read.
    ASSERT_TRUE(settle([&] { return list->rowCount() == 3; }));
    EXPECT_EQ(text_of("title_label"), QString::fromUtf8("Tournament — round 2 of 3"));
    EXPECT_EQ(text_of("status_label"), "Round 2 is on.");
    // Row 0 is built with rank 1, 6 points and 2 wins. Losses, draws and byes were not set, so the
    // record reads 2-0-0 and the byes 0, and the name keeps its tags as typed.
    EXPECT_EQ(rows(list).at(0), "1|<b>p0</b>|6|2-0-0|0");
    EXPECT_EQ(rows(list).at(1), "2|carol|5|2-0-0|0");
    // The player's own row in pale yellow, the others in the normal colour.
    for (int c = 0; c < list->columnCount(); ++c) {
        EXPECT_EQ(list->item(1, c)->foreground().color(), Tournament::highlight());
        // NoBrush means the item was given no colour of its own, so the table's normal text colour
        // applies. Comparing the colour value instead would not tell an unset brush from a black
        // one.
        EXPECT_EQ(list->item(0, c)->foreground().style(), Qt::NoBrush);
    }
    EXPECT_FALSE(shows("back_to_menu_button"));

    // An opponent leaving changes the status line only.
    app_->session()._dispatch(Net::MSG_OPPONENT_LEFT, QByteArray());
    loop_.tick(0);
    EXPECT_EQ(screen_name(), "Tournament");
    EXPECT_EQ(text_of("status_label"), "An opponent left the tournament.");
    EXPECT_EQ(list->rowCount(), 3);

    // A huge table makes a bounded number of rows.
    conn()->send_frame(Net::MSG_TOURNAMENT_UPDATE, standings(false, TournamentRules::MAX_ROWS + 500, ""));
    ASSERT_TRUE(settle([&] { return list->rowCount() == TournamentRules::MAX_ROWS; }));
    EXPECT_EQ(text_of("status_label"), QString());

    // Going from MAX_ROWS down to 2 also checks that rows of the previous update are removed and
    // not just overwritten.
    conn()->send_frame(Net::MSG_TOURNAMENT_UPDATE, standings(true, 2, "Over."));
    ASSERT_TRUE(settle([&] { return list->rowCount() == 2; }));
    EXPECT_EQ(text_of("title_label"), QString::fromUtf8("Tournament finished — final standings"));
    ASSERT_TRUE(shows("back_to_menu_button"));

    // Back to menu clears the tournament before the menu opens.
    bool held_when_menu_opened = true;
    app_->screens().register_screen(QStringLiteral("MainMenu"), [&]() -> QWidget* {
        held_when_menu_opened = app_->session().current_tournament() != nullptr;
        return new QWidget;
    });
    button("back_to_menu_button")->click();
    EXPECT_EQ(screen_name(), "MainMenu");
    EXPECT_FALSE(held_when_menu_opened);
    EXPECT_EQ(app_->session().current_tournament(), nullptr);
}

TEST_F(TournamentScreen, OpensOnTheTournamentHeld) {
    open_lobby();
    // The session has the update before change_to is called, and no further message follows. The
    // screen therefore has to fill itself from the tournament held by the session and cannot rely
    // on being told about a new one.
    app_->session()._dispatch(Net::MSG_TOURNAMENT_UPDATE, standings(false, 2));
    ASSERT_EQ(app_->screens().change_to(QStringLiteral("Tournament")), Screens::OK);
    EXPECT_EQ(text_of("title_label"), QString::fromUtf8("Tournament — round 2 of 3"));
    EXPECT_EQ(child<QTableWidget>("standings_list")->rowCount(), 2);
}

TEST_F(TournamentScreen, NoNameMovesTheFiguresOfItsRow) {
    com::TournamentUpdate t;
    t.round = 2;
    t.total_rounds = 3;
    // Each name tries to turn the text direction: U+202E is an override that reverses what follows
    // it, the Hebrew and Arabic names are written right to left, and U+200F is an invisible
    // right-to-left mark. The two control characters must be gone from the cells, while the
    // letters of all four names stay.
    const std::string names[] = {"\u202Eevil", "דני", "سارة", "x\u200F"};
    for (int i = 0; i < 4; ++i) {
        auto s = t.add_standings();
        s->rank = i + 1;
        s->username = names[i];
        s->match_points = 12;
        s->wins = 4;
        s->is_you = i == 0;
    }
    open_lobby();
    conn()->send_frame(Net::MSG_TOURNAMENT_UPDATE, t.SerializeToBytes());
    ASSERT_TRUE(settle([&] { return app_->session().current_tournament() != nullptr; }));
    ASSERT_EQ(app_->screens().change_to(QStringLiteral("Tournament")), Screens::OK);
    auto* table = child<QTableWidget>("standings_list");
    ASSERT_TRUE(table);
    EXPECT_EQ(rows(table), (QStringList{"1|evil|12|4-0-0|0", QString::fromUtf8("2|דני|12|4-0-0|0"),
                                        QString::fromUtf8("3|سارة|12|4-0-0|0"), "4|x|12|4-0-0|0"}));
    // The table runs left to right whatever the names, each figure right-aligned in its cell.
    EXPECT_EQ(table->layoutDirection(), Qt::LeftToRight);
    for (int r = 0; r < table->rowCount(); ++r) {
        EXPECT_EQ(table->item(r, TournamentRules::POINTS)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
        EXPECT_EQ(table->item(r, TournamentRules::NAME)->textAlignment(), int(Qt::AlignLeft | Qt::AlignVCenter));
    }
    // The figures are drawn where their columns are, left of the next column, on every row.
    const QHeaderView* heading = table->horizontalHeader();
    // A section position is an offset along the header, so a smaller one means further left only
    // because the layout direction was checked to be left to right.
    EXPECT_LT(heading->sectionPosition(TournamentRules::NAME), heading->sectionPosition(TournamentRules::POINTS));
    EXPECT_LT(heading->sectionPosition(TournamentRules::POINTS), heading->sectionPosition(TournamentRules::RECORD));
}

TEST_F(TournamentScreen, ALostConnectionSaysSoAndOffersTheWayBack) {
    open_lobby();
    conn()->send_frame(Net::MSG_TOURNAMENT_UPDATE, standings(false, 3));
    ASSERT_TRUE(settle([&] { return app_->session().current_tournament() != nullptr; }));
    ASSERT_EQ(app_->screens().change_to(QStringLiteral("Tournament")), Screens::OK);
    EXPECT_FALSE(shows("back_to_menu_button"));
    conn()->close();
    // Closing the connection is noticed by the client later, so the status is read only once the
    // session itself reports that it is closed.
    ASSERT_TRUE(settle([&] { return !app_->session().is_session_open(); }));
    EXPECT_EQ(text_of("status_label"), "Connection lost.");
    ASSERT_TRUE(shows("back_to_menu_button"));
    // Opened after the loss, it knows at once.
    ASSERT_EQ(app_->screens().change_to(QStringLiteral("Tournament")), Screens::OK);
    EXPECT_EQ(text_of("status_label"), "Connection lost.");
    ASSERT_TRUE(shows("back_to_menu_button"));
    button("back_to_menu_button")->click();
    // The menu must still be the current screen after two more passes of the loop, so nothing left
    // over from the closed session may lead away from it.
    loop_.tick(0);
    loop_.tick(0);
    EXPECT_EQ(screen_name(), "MainMenu");
}

TEST_F(TournamentScreen, ATournamentOnTheLocalServerRunsToItsFinalStandings) {
    open_lobby();
    choose(combo("mode_list"), LobbyRules::TOURNAMENT);
    choose(combo("players_list"), 1); // three players: one of them has a bye each round
    button("create_button")->click();
    ASSERT_TRUE(settle([&] { return in_lobby_panel(); }));
    // The player counts as the first member, so the loop starts at 2. Time is advanced by one
    // joining interval per bot, and each arrival is awaited before the next interval starts.
    for (int joined = 2; joined <= 3; ++joined) {
        advance(LocalLobby::BOT_JOIN_MS);
        ASSERT_TRUE(settle([&] { return member_lines().size() == joined; }));
    }
    ASSERT_TRUE(button("start_button")->isEnabled());
    button("start_button")->click();
    // The first tournament update leads from the lobby to the standings.
    ASSERT_TRUE(settle([&] { return screen_name() == "Tournament"; }));
    EXPECT_EQ(text_of("status_label"), "The tournament begins: 3 rounds.");

    auto* list = child<QTableWidget>("standings_list");
    QStringList titles;
    // The limit of 40 one-second steps keeps a tournament that never ends from hanging the test. A
    // title is noted only when it changes. The first one is read after a full second, so round 1
    // must last longer than that for the check on titles.first().
    for (int step = 0; step < 40 && !shows("back_to_menu_button"); ++step) {
        advance(1000);
        if (titles.isEmpty() || titles.last() != text_of("title_label"))
            titles << text_of("title_label");
    }
    ASSERT_TRUE(shows("back_to_menu_button"));
    EXPECT_EQ(titles.first(), QString::fromUtf8("Tournament — round 1 of 3"));
    EXPECT_TRUE(titles.contains(QString::fromUtf8("Tournament — round 3 of 3")));
    EXPECT_EQ(titles.last(), QString::fromUtf8("Tournament finished — final standings"));
    EXPECT_TRUE(text_of("status_label").endsWith("wins the tournament."));
    ASSERT_EQ(list->rowCount(), 3);
    // Each comparison adds 0 or 1, so the sum counts the rows that are both highlighted and named
    // carol. Column 1 holds the player's name.
    int own = 0;
    for (int i = 0; i < list->rowCount(); ++i)
        own += list->item(i, 1)->foreground().color() == Tournament::highlight() && list->item(i, 1)->text() == "carol";
    EXPECT_EQ(own, 1);
    // Three rounds of three players: every player played twice and had one bye.
    for (const QString& row : rows(list))
        EXPECT_TRUE(row.endsWith("|1")) << row.toStdString();
    // One match per round makes three in all. Carol sits out one of them, which leaves 2.
    EXPECT_EQ(lobbies().matches().size(), 2); // the player's own two matches

    button("back_to_menu_button")->click();
    EXPECT_EQ(screen_name(), "MainMenu");
    EXPECT_EQ(app_->session().current_tournament(), nullptr);
}

TEST_F(TournamentScreen, APlayerWhoLeavesIsDroppedAndTheOthersHearOfIt) {
    open_lobby();
    choose(combo("mode_list"), LobbyRules::TOURNAMENT);
    choose(combo("players_list"), 1);
    button("create_button")->click();
    ASSERT_TRUE(settle([&] { return in_lobby_panel(); }));
    // A second real client takes one of the three places, so a single bot fills the lobby. Dave
    // has no screens here and is followed through his session alone.
    auto dave = other_client(QStringLiteral("dave"));
    ASSERT_TRUE(dave->session.join_lobby(lobbies().code_of(QStringLiteral("carol")), 2));
    ASSERT_TRUE(settle([&] { return member_lines().size() == 2; }));
    advance(LocalLobby::BOT_JOIN_MS);
    ASSERT_TRUE(settle([&] { return member_lines().size() == 3; }));
    button("start_button")->click();
    ASSERT_TRUE(settle([&] { return screen_name() == "Tournament"; }));
    // Dave must already hold the tournament when he closes, otherwise his going would be a
    // departure from the lobby and not from a running tournament.
    ASSERT_NE(dave->session.current_tournament(), nullptr);

    // Dave goes before the first round: carol, between matches, is told.
    dave->session.close();
    ASSERT_TRUE(settle([&] { return text_of("status_label") == "An opponent left the tournament."; }));
    for (int step = 0; step < 40 && !shows("back_to_menu_button"); ++step)
        advance(1000);
    ASSERT_TRUE(shows("back_to_menu_button"));
    // Dave stays in the table, and plays no match after leaving.
    const QStringList table = rows(child<QTableWidget>("standings_list"));
    ASSERT_EQ(table.size(), 3);
    for (const QString& row : table) {
        // The last two columns are the record and the byes. Dave left before round 1, so he has no
        // win, loss or draw, and he is not given a bye either. His rank and points are left open.
        if (row.contains("dave")) {
            EXPECT_TRUE(row.endsWith("|0-0-0|0")) << row.toStdString();
        }
    }
}
