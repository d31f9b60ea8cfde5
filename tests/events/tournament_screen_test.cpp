// The tournament screen inside the whole client: waiting, a running and a finished
// tournament, its routes, and a tournament on the local server from the lobby to the final
// standings.
#include "lobby_fixture.h"

#include "events/lobby_rules.h"
#include "events/tournament_rules.h"
#include "events/tournament_screen.h"


#include <QFontInfo>

using namespace kestrune;
using namespace kestrune::test;

namespace {

using TournamentScreen = LobbyFixture;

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

QStringList rows(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

} // namespace

TEST_F(TournamentScreen, WaitingThenRunningThenFinished) {
    open_lobby();
    ASSERT_EQ(app_->screens().change_to(QStringLiteral("Tournament")), Screens::OK);
    auto* list = child<QListWidget>("standings_list");
    EXPECT_EQ(text_of("title_label"), "Tournament");
    EXPECT_EQ(text_of("status_label"), QString::fromUtf8("Waiting for the tournament to start…"));
    EXPECT_EQ(list->count(), 0);
    EXPECT_FALSE(shows("back_to_menu_button"));
    EXPECT_EQ(text_of("heading_label"), TournamentRules::heading());
    // The heading and the rows in one fixed-pitch font.
    EXPECT_TRUE(QFontInfo(list->font()).fixedPitch());
    EXPECT_EQ(label("heading_label")->font(), list->font());

    conn()->send_frame(Net::MSG_TOURNAMENT_UPDATE, standings(false, 3));
    ASSERT_TRUE(settle([&] { return list->count() == 3; }));
    EXPECT_EQ(text_of("title_label"), QString::fromUtf8("Tournament — round 2 of 3"));
    EXPECT_EQ(text_of("status_label"), "Round 2 is on.");
    EXPECT_EQ(rows(list).at(0), "  1.  <b>p0</b>" + QString(19, ' ') + "    6    2-0-0    0");
    EXPECT_EQ(rows(list).at(1), "  2.  carol" + QString(23, ' ') + "    5    2-0-0    0");
    // The player's own row in pale yellow, the others in the normal colour.
    EXPECT_EQ(list->item(1)->foreground().color(), Tournament::highlight());
    EXPECT_EQ(list->item(0)->foreground().style(), Qt::NoBrush);
    EXPECT_FALSE(shows("back_to_menu_button"));

    // An opponent leaving changes the status line only.
    app_->session()._dispatch(Net::MSG_OPPONENT_LEFT, QByteArray());
    loop_.tick(0);
    EXPECT_EQ(screen_name(), "Tournament");
    EXPECT_EQ(text_of("status_label"), "An opponent left the tournament.");
    EXPECT_EQ(list->count(), 3);

    // A huge table makes a bounded number of rows.
    conn()->send_frame(Net::MSG_TOURNAMENT_UPDATE, standings(false, TournamentRules::MAX_ROWS + 500, ""));
    ASSERT_TRUE(settle([&] { return list->count() == TournamentRules::MAX_ROWS; }));
    EXPECT_EQ(text_of("status_label"), QString());

    conn()->send_frame(Net::MSG_TOURNAMENT_UPDATE, standings(true, 2, "Over."));
    ASSERT_TRUE(settle([&] { return list->count() == 2; }));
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
    app_->session()._dispatch(Net::MSG_TOURNAMENT_UPDATE, standings(false, 2));
    ASSERT_EQ(app_->screens().change_to(QStringLiteral("Tournament")), Screens::OK);
    EXPECT_EQ(text_of("title_label"), QString::fromUtf8("Tournament — round 2 of 3"));
    EXPECT_EQ(child<QListWidget>("standings_list")->count(), 2);
}

TEST_F(TournamentScreen, ATournamentOnTheLocalServerRunsToItsFinalStandings) {
    open_lobby();
    choose(combo("mode_list"), LobbyRules::TOURNAMENT);
    choose(combo("players_list"), 1); // three players: one of them has a bye each round
    button("create_button")->click();
    ASSERT_TRUE(settle([&] { return in_lobby_panel(); }));
    for (int joined = 2; joined <= 3; ++joined) {
        advance(LocalLobby::BOT_JOIN_MS);
        ASSERT_TRUE(settle([&] { return member_lines().size() == joined; }));
    }
    ASSERT_TRUE(button("start_button")->isEnabled());
    button("start_button")->click();
    // The first tournament update leads from the lobby to the standings.
    ASSERT_TRUE(settle([&] { return screen_name() == "Tournament"; }));
    EXPECT_EQ(text_of("status_label"), "The tournament begins: 3 rounds.");

    auto* list = child<QListWidget>("standings_list");
    QStringList titles;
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
    ASSERT_EQ(list->count(), 3);
    int own = 0;
    for (int i = 0; i < list->count(); ++i)
        own += list->item(i)->foreground().color() == Tournament::highlight() && list->item(i)->text().contains("carol");
    EXPECT_EQ(own, 1);
    // Three rounds of three players: every player played twice and had one bye.
    for (const QString& row : rows(list))
        EXPECT_TRUE(row.endsWith("    1")) << row.toStdString();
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
    auto dave = other_client(QStringLiteral("dave"));
    ASSERT_TRUE(dave->session.join_lobby(lobbies().code_of(QStringLiteral("carol")), 2));
    ASSERT_TRUE(settle([&] { return member_lines().size() == 2; }));
    advance(LocalLobby::BOT_JOIN_MS);
    ASSERT_TRUE(settle([&] { return member_lines().size() == 3; }));
    button("start_button")->click();
    ASSERT_TRUE(settle([&] { return screen_name() == "Tournament"; }));
    ASSERT_NE(dave->session.current_tournament(), nullptr);

    // Dave goes before the first round: carol, between matches, is told.
    dave->session.close();
    ASSERT_TRUE(settle([&] { return text_of("status_label") == "An opponent left the tournament."; }));
    for (int step = 0; step < 40 && !shows("back_to_menu_button"); ++step)
        advance(1000);
    ASSERT_TRUE(shows("back_to_menu_button"));
    // Dave stays in the table, and plays no match after leaving.
    const QStringList table = rows(child<QListWidget>("standings_list"));
    ASSERT_EQ(table.size(), 3);
    for (const QString& row : table) {
        if (row.contains("dave")) {
            EXPECT_TRUE(row.endsWith("0-0-0    0")) << row.toStdString();
        }
    }
}
