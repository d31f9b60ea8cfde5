// The main menu against the local game server: decks, queueing and its statuses, the
// connection's statuses, log out.
#include "support/client_fixture.h"

#include "protocol/com.h"
#include "entry/main_menu.h"
#include "platform/text.h"

#include <QTest>

using namespace kestrune;
using namespace kestrune::test;

namespace {

using MainMenuTest = ClientFixture;

// Builds the payload of a MSG_DECKS frame. The order of the list is kept on purpose: the menu
// falls back to the first entry when the selected deck is gone, so the callers choose which id
// comes first.
QByteArray decks_bytes(std::initializer_list<std::pair<qint64, const char*>> decks) {
    com::DecksResponse r;
    for (const auto& [id, name] : decks) {
        auto d = r.add_decks();
        d->deck_id = id;
        d->name = name;
    }
    return r.SerializeToBytes();
}

} // namespace

// Follows one player through queueing, match found and refusal on a single connection. It starts
// from the two decks the local server hands out, ids 1 and 2, with the first selected.
TEST_F(MainMenuTest, QueuesWithTheSelectedDeckAndShowsTheStatuses) {
    resume_to_main_menu();
    auto* decks = child<QComboBox>("deck_select");
    ASSERT_EQ(decks->count(), 2);
    EXPECT_EQ(decks->itemText(0), "Starter: Ember Vanguard");
    EXPECT_EQ(decks->currentIndex(), 0);
    EXPECT_EQ(app_->session().selected_deck_id(), 1);
    EXPECT_EQ(text_of("status_label"), QString());
    ASSERT_TRUE(button("find_match_button")->isEnabled());

    // Choosing the second deck sets the session's deck at once.
    decks->setFocus();
    // A real key press goes through the combo box as the player's would, so Qt emits its activated
    // signal as well as the index change. Calling setCurrentIndex would emit only the latter.
    QTest::keyClick(decks, Qt::Key_Down);
    EXPECT_EQ(decks->currentIndex(), 1);
    EXPECT_EQ(app_->session().selected_deck_id(), 2);

    button("find_match_button")->click();
    EXPECT_EQ(text_of("status_label"), tr("MAINMENU_SEARCHING"));
    EXPECT_FALSE(button("find_match_button")->isEnabled());
    // The click has only sent the request, so the loop must run until the server has recorded a
    // deck. The id 2 then shows that the choice made by key reached the server, not the deck
    // selected at the start.
    ASSERT_TRUE(settle([&] { return !server().queued_decks().isEmpty(); }));
    EXPECT_EQ(server().queued_decks(), QList<qint64>{2});

    // The server pairs the player: the opponent's name is shown as it came, never as markup.
    ServerConnection* conn = server().scripted().last();
    com::MatchFound found;
    found.match_id = 7;
    found.opponent = "<b>zed</b>";
    conn->send_frame(Net::MSG_MATCH_FOUND, found.SerializeToBytes());
    // The label may carry invisible direction controls around the name. They are stripped from the
    // shown text before comparing, so the expected text can be written plainly.
    const QString match_text = tr("MAINMENU_MATCH_FOUND").arg(QStringLiteral("<b>zed</b>"));
    ASSERT_TRUE(settle([&] { return kestrune::without_bidi_controls(text_of("status_label")) == match_text; }));
    // Comparing the text is not enough here: QLabel::text() returns the same string whether it is
    // drawn as markup or not, and the default format would guess rich text from the tags.
    EXPECT_EQ(label("status_label")->textFormat(), Qt::PlainText);
    EXPECT_FALSE(button("find_match_button")->isEnabled());

    // Without a name (empty or blank) the text says only that a match was found; a long
    // name is cut like names elsewhere.
    const struct {
        std::string opponent;
        QString shown;
    } names[] = {
        {"", "Match found!"},
        {" \t", "Match found!"},
        {std::string(1 << 20, 'n'), "Match found against " + QString(64, u'n') + "…!"},
    };
    // Each name arrives as a further frame on the same connection, so a later match message must
    // replace the earlier text. The last name has 1 << 20 = 1048576 letters, of which 64 are
    // shown, then the ellipsis and the closing mark of the sentence.
    for (const auto& n : names) {
        found.opponent = n.opponent;
        conn->send_frame(Net::MSG_MATCH_FOUND, found.SerializeToBytes());
        ASSERT_TRUE(settle([&] { return kestrune::without_bidi_controls(text_of("status_label")) == n.shown; }));
    }

    // A refused deck shows the reason exactly as received and enables Find match again.
    com::QueueRejected rejected;
    // The double blank inside and the single one at the end would be lost if the reason were
    // trimmed or its blanks collapsed.
    rejected.reason = "Hero  not legal ";
    conn->send_frame(Net::MSG_QUEUE_REJECTED, rejected.SerializeToBytes());
    ASSERT_TRUE(settle([&] { return button("find_match_button")->isEnabled(); }));
    // The server's reason stands isolated in our line.
    EXPECT_EQ(text_of("status_label"), "Deck rejected: " + kestrune::isolated(QStringLiteral("Hero  not legal ")));
}

TEST_F(MainMenuTest, TheDeckListKeepsTheSelectionWhileItCan) {
    resume_to_main_menu();
    auto* decks = child<QComboBox>("deck_select");
    ServerConnection* conn = server().scripted().last();
    // Sends a list and waits until the combo box shows it. The count alone could match the
    // starting list of two decks, so the first name must have changed too. Consecutive steps need
    // different counts (here 2, 3, 2), or the wait could end on the list of the step before.
    auto push = [&](QByteArray bytes, int expected_count) {
        conn->send_frame(Net::MSG_DECKS, bytes);
        return settle([&] { return decks->count() == expected_count && decks->itemText(0) != "Starter: Ember Vanguard"; });
    };
    decks->setFocus();
    QTest::keyClick(decks, Qt::Key_Down); // deck 2
    ASSERT_EQ(app_->session().selected_deck_id(), 2);

    struct Step {
        QByteArray list;
        int count;
        int index;
        qint64 selected;
    };
    // The steps build on each other. Deck 2 is selected at the start and the first list still
    // holds it at index 1; the second holds only 5 and 6, so index 0 is taken and the session's
    // deck becomes 5 without any action by the player.
    const Step steps[] = {
        {decks_bytes({{3, "Gamma"}, {2, "Beta"}, {4, "Delta"}}), 3, 1, 2}, // still there: kept
        {decks_bytes({{5, "Epsilon"}, {6, "Zeta"}}), 2, 0, 5},              // gone: the first
    };
    for (const Step& s : steps) {
        ASSERT_TRUE(push(s.list, s.count));
        EXPECT_EQ(decks->currentIndex(), s.index);
        EXPECT_EQ(app_->session().selected_deck_id(), s.selected);
        EXPECT_TRUE(decks->isEnabled());
        EXPECT_TRUE(button("find_match_button")->isEnabled());
    }

    // No deck at all.
    conn->send_frame(Net::MSG_DECKS, QByteArray());
    ASSERT_TRUE(settle([&] { return !decks->isEnabled(); }));
    EXPECT_EQ(decks->count(), 1);
    EXPECT_EQ(decks->itemText(0), "No deck");
    EXPECT_EQ(text_of("status_label"), "Build a valid deck to play.");
    EXPECT_EQ(app_->session().selected_deck_id(), 0);
    EXPECT_FALSE(button("find_match_button")->isEnabled());
}

// make_client(false) does not start the client, so the login screen makes no attempt to resume.
// The menu is opened directly and has to connect by itself with the token set here, which the
// server never issued.
TEST_F(MainMenuTest, OpeningWithoutASessionConnectsAndShowsTheFailure) {
    auto& app = make_client(false);
    app.net().session_token = QStringLiteral("not-a-token");
    ASSERT_EQ(app.screens().change_to(QStringLiteral("MainMenu")), Screens::OK);
    // Read before the loop runs again, so the menu must set this status while it opens, not when
    // the first answer comes.
    EXPECT_EQ(text_of("status_label"), tr("MAINMENU_CONNECTING"));
    EXPECT_FALSE(button("find_match_button")->isEnabled());
    ASSERT_TRUE(settle([&] { return text_of("status_label") != tr("MAINMENU_CONNECTING"); }));
    EXPECT_EQ(text_of("status_label"), tr("AUTH_FAILED"));
    EXPECT_FALSE(button("find_match_button")->isEnabled());
    // The token in memory is kept: the player may log out and sign in again.
    EXPECT_EQ(app.net().session_token, "not-a-token");
}

// Time is moved by tick, so the countdown can be checked second by second. The first tick takes it
// from 5 to 4, and the second completes exactly RETRY_MS, at which the menu connects again.
TEST_F(MainMenuTest, ALostSessionIsTriedAgainAndSaysSo) {
    resume_to_main_menu();
    server().scripted().last()->abort();
    const QString lost = tr("MAINMENU_DISCONNECTED");
    ASSERT_TRUE(settle([&] { return text_of("status_label").startsWith(lost); }));
    EXPECT_EQ(text_of("status_label"), lost + " " + tr("MAINMENU_RETRYING").arg(5));
    EXPECT_FALSE(button("find_match_button")->isEnabled());
    EXPECT_EQ(child<QComboBox>("deck_select")->count(), 2); // the list stays
    loop_.tick(1000);
    EXPECT_EQ(text_of("status_label"), lost + " " + tr("MAINMENU_RETRYING").arg(4));
    // Counted before the retry falls due, so that a higher number afterwards proves a new
    // connection was made.
    const int sessions = int(server().scripted().connections().size());
    loop_.tick(MainMenu::RETRY_MS - 1000);
    EXPECT_EQ(text_of("status_label"), tr("MAINMENU_CONNECTING"));
    ASSERT_TRUE(settle([&] { return app_->session().is_session_open(); }));
    EXPECT_GT(int(server().scripted().connections().size()), sessions);
    // An open session is not yet enough to queue: the button stays disabled until the decks have
    // arrived, hence a second wait.
    ASSERT_TRUE(settle([&] { return button("find_match_button")->isEnabled(); }));
    EXPECT_EQ(text_of("status_label"), "");
}

TEST_F(MainMenuTest, ALostSessionStillLetsLogOutReturnToLogin) {
    resume_to_main_menu();
    server().scripted().last()->abort();
    ASSERT_TRUE(settle([&] { return !app_->session().is_session_open(); }));
    // Checked first, so that the missing file further down is the work of the log out and not of
    // the lost connection.
    ASSERT_TRUE(token_file_exists());
    button("logout_button")->click();
    EXPECT_EQ(screen_name(), "Login");
    EXPECT_FALSE(token_file_exists());
    EXPECT_EQ(app_->net().session_token, QString());
    // The menu's wait ended with it: no attempt follows the sign-out.
    loop_.tick(MainMenu::RETRY_MS);
    EXPECT_EQ(app_->session().state(), Session::State::DISCONNECTED);
}

TEST_F(MainMenuTest, LogOutTellsTheServerAndForgetsTheToken) {
    resume_to_main_menu();
    // Taken before the click, because the frames this connection received are read after the
    // client has closed its session.
    ServerConnection* conn = server().scripted().last();
    button("logout_button")->click();
    EXPECT_EQ(screen_name(), "Login");
    EXPECT_FALSE(app_->session().is_session_open());
    EXPECT_FALSE(token_file_exists());
    // The screen, session and token above change within the click itself. The frame reaches the
    // server only when the loop runs, so this last part has to be waited for.
    ASSERT_TRUE(settle([&] {
        for (const auto& f : conn->frames())
            if (f.type == Net::MSG_LOGOUT)
                return true;
        return false;
    }));
    // The login form, not a resume.
    EXPECT_TRUE(button("login_button")->isEnabled());
}

TEST_F(MainMenuTest, AScreenThatCannotBeLoadedLeavesTheMenu) {
    resume_to_main_menu();
    struct Case {
        const char* button;
        const char* target;
    };
    const Case cases[] = {{"decks_button", "Decks"},
                          {"replays_button", "Replays"},
                          {"multiplayer_button", "Lobby"},
                          {"open_boosters_button", "OpenPacks"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        if (app_->screens().has_screen(QLatin1String(c.target)))
            continue; // built already
        button(c.button)->click();
        EXPECT_EQ(screen_name(), "MainMenu");
    }
    // Once the screens exist, the same buttons lead to them.
    register_match_screens();
    // Each click leaves the menu for another screen, so the menu is opened again before the next
    // one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        ASSERT_EQ(app_->screens().change_to(QStringLiteral("MainMenu")), Screens::OK);
        button(c.button)->click();
        EXPECT_EQ(screen_name(), c.target);
    }
}

TEST_F(MainMenuTest, AHugeDeckListIsCutAtTheLimit) {
    resume_to_main_menu();
    com::DecksResponse r;
    // The ids start at 1, so deck 1, selected before, is also first in the new list and must still
    // be selected after the cut.
    for (int i = 1; i <= MainMenu::MAX_DECKS + 500; ++i) {
        auto d = r.add_decks();
        d->deck_id = i;
        d->name = "d";
    }
    server().scripted().last()->send_frame(Net::MSG_DECKS, r.SerializeToBytes());
    auto* decks = child<QComboBox>("deck_select");
    // Waits for any change from the starting two decks instead of for the limit, so a wrong count
    // fails in the comparison below, with its value, and not as a timeout.
    ASSERT_TRUE(settle([&] { return decks->count() != 2; }));
    EXPECT_EQ(decks->count(), MainMenu::MAX_DECKS);
    EXPECT_EQ(app_->session().selected_deck_id(), 1);
}
