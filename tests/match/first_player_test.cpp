/*
 * Drives the first-player screen inside the client: a request pushed to it opens the screen, and
 * the tests read its labels, click its seat buttons and inspect the choice that is sent back. Each
 * test starts from the main menu, because the request itself has to lead to the screen. Both roles
 * are covered, the player who decides and the one who waits, together with the countdown, a
 * departing opponent and a lost connection.
 */
#include "match/pregame_fixture.h"

#include "match/first_player_screen.h"

#include <QTest>

using namespace kestrune;
using namespace kestrune::test;

namespace {

struct FirstPlayerTest : PregameFixture {
    void SetUp() override {
        PregameFixture::SetUp();
        resume_to_main_menu();
        register_missing_screens();
    }
    // Seats count from 0, so your_seat = 1 makes this client bob. The decider's name stays alice
    // even when you_decide is true, so the screen must go by the flag and use the name only in the
    // waiting text.
    com::FirstPlayerRequest request(bool you_decide, qint64 timeout = 75) {
        com::FirstPlayerRequest r;
        r.match_id = 9;
        r.you_decide = you_decide;
        r.decider_name = "alice";
        r.your_seat = 1;
        r.timeout_seconds = timeout;
        for (const char* name : {"alice", "bob"}) {
            auto s = r.add_seats();
            s->username = name;
            s->hero = std::string("Hero of ") + name;
        }
        return r;
    }
    // The helper returns void because fatal assertions leave the function with a plain return.
    void open(const com::FirstPlayerRequest& r) {
        push(Net::MSG_FIRST_PLAYER_REQUEST, r);
        ASSERT_EQ(screen_name(), "FirstPlayer");
        ASSERT_TRUE(qobject_cast<FirstPlayer*>(screen()));
    }
};

} // namespace

TEST_F(FirstPlayerTest, TheDeciderPicksASeat) {
    open(request(true));
    QStringList lines;
    for (auto* l : all<QLabel>("seat_line"))
        lines << l->text();
    EXPECT_EQ(lines, (QStringList{"alice — Hero of alice", "bob — Hero of bob  (you)"}));
    EXPECT_EQ(text_of("status"), "You were randomly chosen — pick who takes the first turn:");
    const auto buttons = all<QPushButton>("seat_button");
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->text(), "alice goes first");
    EXPECT_EQ(buttons[1]->text(), "You go first");

    QTest::mouseClick(buttons[0], Qt::LeftButton);
    ASSERT_TRUE(wait_sent<com::FirstPlayerChoice>(Net::MSG_FIRST_PLAYER_CHOICE));
    const auto choice = sent<com::FirstPlayerChoice>(Net::MSG_FIRST_PLAYER_CHOICE).back();
    EXPECT_EQ(choice.match_id, 9);
    // The first button belongs to alice in seat 0. The value sent is the seat's index, not a
    // position counted from 1.
    EXPECT_EQ(choice.seat, 0);
    EXPECT_EQ(text_of("status"), "Choice sent — preparing sideboard…");
    EXPECT_EQ(text_of("countdown"), "");
    // The same button objects are checked after the click, so the screen must disable them and not
    // replace them. That prevents a second choice.
    EXPECT_FALSE(buttons[0]->isEnabled());
    EXPECT_FALSE(buttons[1]->isEnabled());

    com::SideboardRequest sb;
    push(Net::MSG_SIDEBOARD_REQUEST, sb);
    EXPECT_EQ(screen_name(), "Sideboard");
}

TEST_F(FirstPlayerTest, TheCountdownOnlyInforms) {
    open(request(false, 75));
    EXPECT_EQ(text_of("status"), "Waiting for alice to choose who takes the first turn…");
    EXPECT_TRUE(all<QPushButton>("seat_button").isEmpty());
    const QColor grey = rgbf(0.75, 0.75, 0.8), orange = rgbf(1.0, 0.45, 0.2);
    struct Step {
        qint64 advance_ms;
        const char* time;
        QColor colour;
    };
    // The advances add up. After 59.9 s, 15.1 s remain, shown rounded down as 0:15 and still grey.
    // At exactly 15 s the colour turns orange, and at 14.9 s the text reads 0:14. The last step
    // goes past the end, where the time stays at 0:00.
    const Step steps[] = {{0, "1:15", grey}, {59900, "0:15", grey}, {100, "0:15", orange}, {100, "0:14", orange},
                          {20000, "0:00", orange}};
    for (const Step& s : steps) {
        loop_.tick(s.advance_ms);
        EXPECT_EQ(text_of("countdown"),
                  QStringLiteral("Time to decide: %1 — after that, the first player is chosen at random.").arg(s.time));
        EXPECT_EQ(colour_of(label("countdown")), s.colour) << s.time;
    }
    // Running out of time sends nothing from the client.
    EXPECT_TRUE(sent<com::FirstPlayerChoice>(Net::MSG_FIRST_PLAYER_CHOICE).empty());

    restart();
    resume_to_main_menu();
    register_missing_screens();
    // A timeout of zero starts at 0:00 and stays there. The seat buttons must still work, since
    // the clock does not take the choice away.
    open(request(true, 0));
    loop_.tick(5000);
    EXPECT_EQ(text_of("countdown"), "Time to decide: 0:00 — after that, the first player is chosen at random.");
    EXPECT_EQ(colour_of(label("countdown")), orange);
    EXPECT_TRUE(all<QPushButton>("seat_button")[0]->isEnabled());
}

TEST_F(FirstPlayerTest, TheOpponentLeavingLeadsToTheMenu) {
    open(request(false));
    // Here the departure ends the screen at once, whereas the hero choice stays open and reports
    // it in its status line.
    push_bytes(Net::MSG_OPPONENT_LEFT, {});
    EXPECT_EQ(screen_name(), "MainMenu");
}

TEST_F(FirstPlayerTest, ALostConnectionNeverStrandsThePlayer) {
    open(request(true));
    EXPECT_FALSE(button("back_to_menu_button")->isVisible());
    lose_connection();
    EXPECT_TRUE(button("back_to_menu_button")->isVisible());
    // Nothing can be written: the choice is not shown as sent and can be made again.
    QTest::mouseClick(all<QPushButton>("seat_button")[1], Qt::LeftButton);
    EXPECT_EQ(text_of("status"), "Not connected.");
    EXPECT_TRUE(all<QPushButton>("seat_button")[1]->isEnabled());
    // The countdown is emptied only after a choice was really sent, so here it has to keep its
    // text.
    EXPECT_NE(text_of("countdown"), "");
    QTest::mouseClick(button("back_to_menu_button"), Qt::LeftButton);
    EXPECT_EQ(screen_name(), "MainMenu");
}
