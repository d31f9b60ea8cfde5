// The lobby screen inside the whole client, against the local server over TLS: what Create
// and Join send, the set-up lists, the lobby panel, the routes at the end of the frame, the
// updates and sends that must not happen, and a lobby from its creation to its start.
#include "lobby_fixture.h"

#include "events/lobby_rules.h"
#include "support/hex.h"
#include "support/local_match.h"


#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>

#include <optional>

using namespace kestrune;
using namespace kestrune::test;

namespace {

using LobbyScreen = LobbyFixture;

QByteArray lobby_update(const char* code, int members, bool host = true, bool can_start = false) {
    com::LobbyUpdate u;
    u.code = code;
    u.size = 4;
    for (int i = 0; i < members; ++i) {
        auto m = u.add_members();
        m->username = i == 0 ? "<i>ann</i>" : "p" + std::to_string(i);
        m->hero = "Kael";
        m->is_host = i == 0;
    }
    u.you_are_host = host;
    u.can_start = can_start;
    u.clock_minutes = 30;
    return u.SerializeToBytes();
}

} // namespace

TEST_F(LobbyScreen, CreateSendsTheChosenLobby) {
    using R = LobbyRules;
    const struct {
        const char* name;
        bool decks;
        int format, mode, set, size_index, timer;
        const char* bytes; // null: refused
    } cases[] = {
        {"classic, deck", true, R::CLASSIC, 0, 0, 0, 4, "08 02 10 01 18 1E 3A 03 49 41 52"},
        {"sealed, deck", true, R::SEALED, 0, 0, 0, 4, "08 02 10 01 18 1E 20 01 3A 03 49 41 52"},
        {"draft, deck", true, R::DRAFT, 1, 0, 0, 4, "08 02 10 01 18 1E 28 01 30 01 3A 03 49 41 52"},
        {"blitz, deck", true, R::BLITZ, 0, 0, 0, 4, "08 02 10 01 18 1E 40 01 3A 03 49 41 52"},
        {"sealed tournament of 8, SEA, no timer", true, R::SEALED, 1, 2, 6, 0, "08 08 10 01 20 01 28 01 3A 03 53 45 41"},
        {"classic, no deck", false, R::CLASSIC, 0, 0, 0, 4, nullptr},
        {"blitz, no deck", false, R::BLITZ, 0, 0, 0, 4, nullptr},
        {"sealed, no deck", false, R::SEALED, 0, 1, 1, 1, "08 03 18 0F 20 01 3A 03 57 54 52"},
        {"draft, no deck", false, R::DRAFT, 1, 0, 0, 4, "08 02 18 1E 28 01 30 01 3A 03 49 41 52"},
    };
    std::optional<bool> decks_open;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (decks_open != c.decks) {
            restart();
            open_lobby(c.decks);
            decks_open = c.decks;
        }
        choose(combo("format_list"), c.format);
        if (c.format != R::DRAFT)
            choose(combo("mode_list"), c.mode);
        if (c.format == R::SEALED || c.format == R::DRAFT)
            choose(combo("set_list"), c.set);
        choose(combo("players_list"), c.size_index);
        choose(combo("timer_list"), c.timer);
        const size_t before = sent(Net::MSG_CREATE_LOBBY).size();
        button("create_button")->click();
        if (!c.bytes) {
            EXPECT_EQ(text_of("status_label"), R::no_deck_refusal());
            sync();
            EXPECT_EQ(sent(Net::MSG_CREATE_LOBBY).size(), before);
            continue;
        }
        EXPECT_EQ(text_of("status_label"), QString());
        ASSERT_TRUE(wait_sent(Net::MSG_CREATE_LOBBY, before + 1));
        EXPECT_EQ(to_hex(sent(Net::MSG_CREATE_LOBBY).back()), to_hex(hex(c.bytes)));
        // The lobby the server made shows; back to the set-up for the next case.
        ASSERT_TRUE(settle([&] { return in_lobby_panel(); }));
        button("leave_button")->click();
        ASSERT_TRUE(shows("setup_panel"));
    }
}

TEST_F(LobbyScreen, TheSetUpListsFollowTheFormatAndTheMode) {
    open_lobby();
    auto* format = combo("format_list");
    auto* mode = combo("mode_list");
    auto* players = combo("players_list");
    EXPECT_EQ(combo("timer_list")->currentText(), "30 min");
    EXPECT_EQ(players->count(), 3);
    EXPECT_FALSE(shows("set_list"));
    EXPECT_FALSE(shows("set_label"));

    choose(format, LobbyRules::DRAFT);
    EXPECT_EQ(mode->currentText(), "Tournament");
    EXPECT_FALSE(mode->isEnabled());
    EXPECT_TRUE(shows("set_list"));
    EXPECT_TRUE(shows("set_label"));
    EXPECT_EQ(players->count(), 7);
    // Draft to Sealed: the mode is free again and stays Tournament, so 2 to 8 stay offered.
    choose(format, LobbyRules::SEALED);
    EXPECT_TRUE(mode->isEnabled());
    EXPECT_EQ(mode->currentText(), "Tournament");
    EXPECT_EQ(players->count(), 7);
    EXPECT_EQ(players->itemText(6), "8");
    choose(format, LobbyRules::CLASSIC);
    EXPECT_FALSE(shows("set_list"));

    // Tournament with 3, then free-for-all keeps 3; with 6 it falls back to 2.
    const struct {
        int size_index;
        const char* kept;
    } cases[] = {{1, "3"}, {4, "2"}};
    for (const auto& c : cases) {
        choose(mode, LobbyRules::TOURNAMENT);
        choose(players, c.size_index);
        choose(mode, LobbyRules::FREE_FOR_ALL);
        EXPECT_EQ(players->currentText(), c.kept);
        EXPECT_EQ(players->count(), 3);
    }
}

TEST_F(LobbyScreen, JoinSendsTheCodeAsTypedWithoutSurroundingBlanks) {
    open_lobby();
    auto* code = field("code_field");
    EXPECT_EQ(code->placeholderText(), "ABCD");
    EXPECT_EQ(code->maxLength(), 8);
    QTest::keyClicks(code, "   ");
    QTest::keyClick(code, Qt::Key_Return);
    EXPECT_EQ(text_of("status_label"), "Enter a game code.");
    code->clear();
    QTest::keyClicks(code, " abCD  ");
    QTest::keyClick(code, Qt::Key_Return); // Enter joins
    ASSERT_TRUE(wait_sent(Net::MSG_JOIN_LOBBY, 1));
    ASSERT_EQ(sent(Net::MSG_JOIN_LOBBY).size(), 1u);
    EXPECT_EQ(to_hex(sent(Net::MSG_JOIN_LOBBY)[0]), "0A 04 61 62 43 44 10 01");
    // The server knows no such lobby; its reason is shown as it came, the panels stay.
    ASSERT_TRUE(settle([&] { return text_of("status_label") == "No such lobby"; }));
    EXPECT_TRUE(shows("setup_panel"));
}

TEST_F(LobbyScreen, ALostConnectionLeavesTheLobbyAndSaysSo) {
    open_lobby();
    button("create_button")->click();
    ASSERT_TRUE(settle([&] { return in_lobby_panel(); }));
    conn()->close();
    ASSERT_TRUE(settle([&] { return !app_->session().is_session_open(); }));
    EXPECT_TRUE(shows("setup_panel"));
    EXPECT_EQ(text_of("status_label"), "Connection lost.");
    button("back_button")->click();
    loop_.tick(0);
    loop_.tick(0);
    EXPECT_EQ(screen_name(), "MainMenu");
}

TEST_F(LobbyScreen, TheLobbyPanelShowsTheServersLobby) {
    open_lobby();
    conn()->send_frame(Net::MSG_LOBBY_UPDATE, lobby_update("QRST", 2, true, false));
    ASSERT_TRUE(settle([&] { return in_lobby_panel(); }));
    EXPECT_EQ(shown_text("summary_label"),
              QString::fromUtf8("Code: QRST   (2/4)   ·   Classic Constructed   ·   Free-for-all   ·   30 min"));
    EXPECT_EQ(label("summary_label")->textFormat(), Qt::PlainText);
    EXPECT_EQ(member_lines(), (QStringList{QString::fromUtf8("<i>ann</i> — Kael  (host)"), QString::fromUtf8("p1 — Kael")}));
    for (QLabel* l : screen()->findChildren<QLabel*>(QStringLiteral("member_line")))
        EXPECT_EQ(l->textFormat(), Qt::PlainText);
    EXPECT_TRUE(shows("start_button"));
    EXPECT_FALSE(button("start_button")->isEnabled());

    // Copy code.
    button("copy_code_button")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "QRST");

    // A guest sees no Start game; a huge member list makes a bounded number of lines.
    conn()->send_frame(Net::MSG_LOBBY_UPDATE, lobby_update("QRST", 5000, false, true));
    ASSERT_TRUE(settle([&] { return member_lines().size() == LobbyRules::MAX_MEMBER_LINES; }));
    EXPECT_TRUE(shown_text("summary_label").startsWith("Code: QRST   (5000/4)"));
    EXPECT_FALSE(shows("start_button"));

    // Choosing another deck re-joins with the lobby's code; refilling the list does not.
    choose(combo("deck_list"), 1);
    ASSERT_TRUE(wait_sent(Net::MSG_JOIN_LOBBY, 1));
    EXPECT_EQ(to_hex(sent(Net::MSG_JOIN_LOBBY)[0]), "0A 04 51 52 53 54 10 02");
    ASSERT_TRUE(app_->session().get_decks());
    sync();
    EXPECT_EQ(combo("deck_list")->currentIndex(), 1);
    EXPECT_EQ(sent(Net::MSG_JOIN_LOBBY).size(), 1u);

    // The server's messages go to the status line only.
    com::MatchFound found;
    found.opponent = "zed";
    conn()->send_frame(Net::MSG_MATCH_FOUND, found.SerializeToBytes());
    ASSERT_TRUE(settle([&] { return text_of("status_label") == QString::fromUtf8("Starting…"); }));
    EXPECT_TRUE(in_lobby_panel());
}

TEST_F(LobbyScreen, AHugeDeckListIsCut) {
    open_lobby();
    com::DecksResponse r;
    for (int i = 1; i <= LobbyRules::MAX_DECKS + 200; ++i) {
        auto d = r.add_decks();
        d->deck_id = i;
        d->name = "<b>d</b>";
    }
    conn()->send_frame(Net::MSG_DECKS, r.SerializeToBytes());
    ASSERT_TRUE(settle([&] { return combo("deck_list")->count() == LobbyRules::MAX_DECKS; }));
    EXPECT_EQ(combo("deck_list")->itemText(0), "<b>d</b>");
}

// An update already on its way when the player leaves neither re-opens the panel nor
// lets a deck change re-join the lobby left; another code still opens it.
TEST_F(LobbyScreen, UpdatesForTheLobbyJustLeftAreDropped) {
    open_lobby();
    button("create_button")->click();
    ASSERT_TRUE(settle([&] { return in_lobby_panel(); }));
    const QString code = lobbies().code_of(QStringLiteral("carol"));
    ASSERT_FALSE(code.isEmpty());
    button("leave_button")->click();
    EXPECT_TRUE(shows("setup_panel"));
    ASSERT_TRUE(wait_sent(Net::MSG_LEAVE_LOBBY, 1));

    // The stale update, as the server sent it before the leave reached it.
    conn()->send_frame(Net::MSG_LOBBY_UPDATE, lobby_update(code.toLatin1().constData(), 1));
    sync();
    EXPECT_TRUE(shows("setup_panel"));
    choose(combo("deck_list"), 1);
    sync();
    EXPECT_TRUE(sent(Net::MSG_JOIN_LOBBY).empty());

    // Back inside a lobby leaves it before the change, and the next lobby screen drops the
    // left lobby's update too.
    conn()->send_frame(Net::MSG_LOBBY_UPDATE, lobby_update("WXYZ", 1));
    ASSERT_TRUE(settle([&] { return in_lobby_panel(); }));
    button("back_button")->click();
    EXPECT_EQ(screen_name(), "MainMenu");
    ASSERT_TRUE(wait_sent(Net::MSG_LEAVE_LOBBY, 2));
    button("multiplayer_button")->click();
    ASSERT_EQ(screen_name(), "Lobby");
    conn()->send_frame(Net::MSG_LOBBY_UPDATE, lobby_update("WXYZ", 1));
    sync();
    EXPECT_TRUE(shows("setup_panel"));

    // Joining again takes that code's updates again.
    QTest::keyClicks(field("code_field"), "WXYZ");
    button("join_button")->click();
    ASSERT_TRUE(settle([&] { return text_of("status_label") == "No such lobby"; }));
    conn()->send_frame(Net::MSG_LOBBY_UPDATE, lobby_update("WXYZ", 1));
    ASSERT_TRUE(settle([&] { return in_lobby_panel(); }));
    EXPECT_TRUE(shown_text("summary_label").startsWith("Code: WXYZ"));
}

TEST_F(LobbyScreen, BackFromTheSetUpSendsNothing) {
    open_lobby();
    button("back_button")->click();
    EXPECT_EQ(screen_name(), "MainMenu");
    sync();
    EXPECT_TRUE(sent(Net::MSG_LEAVE_LOBBY).empty());
}

// A request that could not be sent says so rather than clearing the status.
TEST_F(LobbyScreen, NothingSentShowsNotConnected) {
    open_lobby();
    conn()->send_frame(Net::MSG_LOBBY_UPDATE, lobby_update("QRST", 2, true, true));
    ASSERT_TRUE(settle([&] { return in_lobby_panel(); }));
    app_->session().close();
    const QString not_connected = QStringLiteral("Not connected.");

    const QString no_code = QStringLiteral("Enter a game code.");

    button("start_button")->click();
    EXPECT_EQ(text_of("status_label"), not_connected);
    button("leave_button")->click();
    EXPECT_EQ(text_of("status_label"), not_connected);
    EXPECT_TRUE(shows("setup_panel"));
    button("join_button")->click();
    ASSERT_EQ(text_of("status_label"), no_code);
    button("create_button")->click();
    EXPECT_EQ(text_of("status_label"), not_connected);
    button("join_button")->click();
    ASSERT_EQ(text_of("status_label"), no_code);
    QTest::keyClicks(field("code_field"), "ABCD");
    button("join_button")->click();
    EXPECT_EQ(text_of("status_label"), not_connected);
    // The screen stays usable, and one opened without a session says so at once.
    EXPECT_TRUE(button("create_button")->isEnabled());
    ASSERT_EQ(app_->screens().change_to(QStringLiteral("Lobby")), Screens::OK);
    EXPECT_EQ(text_of("status_label"), not_connected);
    EXPECT_FALSE(combo("deck_list")->isEnabled());
}

TEST_F(LobbyScreen, ALobbyFromCreationToStart) {
    open_lobby();
    button("create_button")->click();
    ASSERT_TRUE(settle([&] { return in_lobby_panel(); }));
    const QString code = lobbies().code_of(QStringLiteral("carol"));
    EXPECT_TRUE(shown_text("summary_label").startsWith("Code: " + code + "   (1/2)"));
    EXPECT_EQ(member_lines(), QStringList{QString::fromUtf8("carol — Kael of the Ember Vanguard  (host)")});
    EXPECT_FALSE(button("start_button")->isEnabled());

    // A moment later the scripted player takes the empty place.
    advance(LocalLobby::BOT_JOIN_MS);
    ASSERT_TRUE(settle([&] { return member_lines().size() == 2; }));
    EXPECT_EQ(member_lines().at(1), QString::fromUtf8("ada_bot — Maris of the Tidal Court"));
    EXPECT_TRUE(shown_text("summary_label").startsWith("Code: " + code + "   (2/2)"));
    ASSERT_TRUE(button("start_button")->isEnabled());

    button("start_button")->click();
    ASSERT_TRUE(settle([&] { return text_of("status_label") == QString::fromUtf8("Starting…"); }));
    ASSERT_EQ(lobbies().matches().size(), 1);
    EXPECT_EQ(lobbies().matches()[0].players.size(), 2);
    EXPECT_TRUE(lobbies().codes().isEmpty());
}

TEST_F(LobbyScreen, TwoClientsMeetInALobbyByItsCode) {
    open_lobby();
    button("create_button")->click();
    ASSERT_TRUE(settle([&] { return in_lobby_panel(); }));
    advance(LocalLobby::BOT_JOIN_MS);
    ASSERT_TRUE(settle([&] { return member_lines().size() == 2; }));
    const QString code = lobbies().code_of(QStringLiteral("carol"));

    // A second client of another account types the code: the scripted player makes room.
    auto other = other_client(QStringLiteral("dave"));
    Session& dave = other->session;
    const auto& seen = other->last_lobby;
    ASSERT_TRUE(dave.join_lobby(code.toLower(), 2));
    ASSERT_TRUE(settle([&] { return member_lines().size() == 2 && member_lines().at(1).startsWith("dave"); }));
    EXPECT_EQ(member_lines().at(1), QString::fromUtf8("dave — Maris of the Tidal Court"));
    ASSERT_TRUE(settle([&] { return seen != nullptr; }));
    EXPECT_EQ(QString::fromStdString(seen->code), code);
    EXPECT_FALSE(seen->you_are_host);
    EXPECT_EQ(seen->members_size(), 2);
    dave.close();
}

// On the local server of the run command a started lobby is played: the match feature leads
// the person in it through the pre-game chain (a lobby's match opens with a hero choice) and
// plays the scripted match against the lobby's other player.
TEST_F(LobbyScreen, AStartedLobbyLeadsIntoThePreGameChain) {
    server().feature<LocalMatch>()->set_enabled(true);
    server().feature<LocalMatch>()->set_pregame(true);
    server().feature<LocalMatch>()->serve_lobbies(lobbies());
    open_lobby();
    button("create_button")->click();
    ASSERT_TRUE(settle([&] { return in_lobby_panel(); }));
    advance(LocalLobby::BOT_JOIN_MS);
    ASSERT_TRUE(settle([&] { return button("start_button")->isEnabled(); }));
    button("start_button")->click();
    ASSERT_TRUE(settle([&] { return lobbies().matches().size() == 1; }));
    advance(LocalMatch::STEP_MS);
    ASSERT_TRUE(settle([&] { return screen_name() == "HeroChoice"; })) << screen_name().toStdString();
    ASSERT_TRUE(app_->session().current_hero_choice());
    EXPECT_EQ(app_->session().current_hero_choice()->match_id, lobbies().matches().front().match_id) << "the lobby's own match";
}

TEST_F(LobbyScreen, RightToLeftNamesStayInsideTheirPlaceOfTheLine) {
    open_lobby();
    com::LobbyUpdate u;
    u.code = "\u05D3\u05E0\u05D9";
    u.size = 2;
    auto host = u.add_members();
    host->username = "\u05D3\u05E0\u05D9\u200F";
    host->hero = "Kael";
    host->is_host = true;
    auto guest = u.add_members();
    guest->username = "\u0633\u0627\u0631\u0629";
    guest->hero = "\u0633\u0627\u0631\u0629\u061C";
    conn()->send_frame(Net::MSG_LOBBY_UPDATE, u.SerializeToBytes());
    ASSERT_TRUE(settle([&] { return in_lobby_panel(); }));
    const QChar fsi(0x2068), pdi(0x2069);
    const QString dani = QString::fromUtf8("\u05D3\u05E0\u05D9"), sara = QString::fromUtf8("\u0633\u0627\u0631\u0629");
    QStringList lines;
    for (QLabel* l : screen()->findChildren<QLabel*>(QStringLiteral("member_line"))) {
        if (!l->isVisibleTo(screen()))
            continue;
        lines << l->text();
        // A line of ours: left to right and left-aligned whatever script the names are in.
        EXPECT_EQ(l->layoutDirection(), Qt::LeftToRight);
        EXPECT_TRUE(l->alignment() & Qt::AlignLeft);
    }
    EXPECT_EQ(lines, (QStringList{fsi + dani + pdi + QString::fromUtf8(" — ") + fsi + QStringLiteral("Kael") + pdi + QStringLiteral("  (host)"),
                                  fsi + sara + pdi + QString::fromUtf8(" — ") + fsi + sara + pdi}));
    EXPECT_TRUE(text_of("summary_label").startsWith(QStringLiteral("Code: ") + fsi + dani + pdi + QStringLiteral("   (2/2)")));
    EXPECT_EQ(label("summary_label")->layoutDirection(), Qt::LeftToRight);
}
