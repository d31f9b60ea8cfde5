/*
 * Drives the draft screen inside the whole client against the local server. A test pushes draft
 * updates as the server would, presses tiles or buttons, and reads the labels at once, since the
 * screen reacts before any answer. It then calls sync() before it looks at the messages that
 * reached the server. Time passes just through loop_.tick, so the countdown is exact.
 */
#include "events/draft_fixture.h"

#include "cards/card_preview.h"
#include "events/draft_screen.h"

#include <QApplication>

using namespace kestrune;
using namespace kestrune::test;

namespace {

// A pack of three cards with the foil in the middle, so a test can tell the tiles apart by
// position. The second parameter sets the countdown.
com::DraftUpdate pick_update(bool waiting = false, qint64 seconds = 30) {
    com::DraftUpdate u;
    u.booster = 1;
    u.total_boosters = 3;
    u.pick_number = 2;
    u.seconds = seconds;
    u.picked_count = 1;
    u.waiting = waiting;
    u.add_pack(std::make_shared<com::CardInfo>(card("ember_strike")));
    u.add_pack(std::make_shared<com::CardInfo>(card("B", true)));
    u.add_pack(std::make_shared<com::CardInfo>(card("C")));
    return u;
}

// A review of two picked cards. With finished set, review stays true as well, which is the clash
// that FinishedDecidesFirst needs.
com::DraftUpdate review_update(bool waiting, bool finished = false) {
    com::DraftUpdate u;
    u.booster = 2;
    u.total_boosters = 3;
    u.seconds = 20;
    u.picked_count = 2;
    u.review = true;
    u.waiting = waiting;
    u.finished = finished;
    u.add_picked(std::make_shared<com::CardInfo>(card("K1")));
    u.add_picked(std::make_shared<com::CardInfo>(card("K2", true)));
    return u;
}

struct DraftScreen : CardScreenFixture {
    // Stores the update in the session, then opens the screen, which shows it at once.
    void enter(const com::DraftUpdate& u) {
        push(Net::MSG_DRAFT_UPDATE, u);
        ASSERT_EQ(screen_name(), "MainMenu"); // the menu leaves drafts to the lobby
        ASSERT_EQ(app_->screens().change_to(QStringLiteral("Draft")), Screens::OK);
    }
    // Null when another screen is showing, so call it after enter().
    Draft* draft() const { return qobject_cast<Draft*>(screen()); }
    // Returns the picks sent so far in the test, not just the new ones, so the expected size grows
    // from 1 to 2 over OnePressOnePick.
    std::vector<com::DraftPick> picks() { return sent<com::DraftPick>(Net::MSG_DRAFT_PICK); }
};

} // namespace

TEST_F(DraftScreen, OnePressOnePick) {
    enter(pick_update());
    EXPECT_EQ(text_of("header_label"), "Draft — Booster 1/3 · Pick 2");
    EXPECT_EQ(text_of("status_label"), "Pick a card");
    EXPECT_EQ(text_of("picks_label"), "Your picks: 1");
    EXPECT_EQ(text_of("countdown_label"), "30s");
    EXPECT_FALSE(button("continue_button")->isVisible());
    ASSERT_EQ(tiles().size(), 3);
    EXPECT_EQ(tiles()[1]->card()->foil(), true);
    EXPECT_EQ(tiles()[0]->card()->foil(), false);
    EXPECT_EQ(draft()->preview()->order(), Draft::PREVIEW_LAYER);
    // One row at the width the screen has (entered before it was laid out).
    QApplication::processEvents();
    // Positions are mapped to the screen because a tile's own y is relative to its parent. Equal y
    // for the first and third tile means that the row didn't wrap.
    EXPECT_EQ(tiles()[2]->mapTo(screen(), QPoint()).y(), tiles()[0]->mapTo(screen(), QPoint()).y());
    EXPECT_GT(tiles()[2]->mapTo(screen(), QPoint()).x(), tiles()[1]->mapTo(screen(), QPoint()).x());

    right_press(tiles()[0]);
    sync();
    EXPECT_TRUE(picks().empty());
    left_press(tiles()[0]);
    // Read before sync(): the screen locks the pack as soon as the pick is sent, without waiting
    // for the server. That is what stops a quick second press.
    EXPECT_EQ(text_of("status_label"), "Waiting for the other players to pick…");
    for (PackTile* t : tiles()) {
        EXPECT_EQ(t->card()->tint(), QColor::fromRgbF(0.5f, 0.5f, 0.5f));
        EXPECT_TRUE(t->pointer_off());
    }
    // A press on a different tile while the pack is locked. The single pick counted below, with
    // index 0, must be the first press.
    left_press(tiles()[1]);
    sync();
    ASSERT_EQ(picks().size(), 1u);
    EXPECT_EQ(picks()[0].index, 0);
    // The first card's position encodes to nothing at all.
    for (const auto& f : conn()->frames())
        if (f.type == Net::MSG_DRAFT_PICK) {
            EXPECT_TRUE(f.payload.isEmpty());
        }

    // No preview over a pack once picked.
    const QPoint at = tiles()[2]->mapToGlobal(QPoint(40, 40));
    draft()->preview()->set_pointer([at] { return at; }, [] { return false; });
    loop_.tick(16);
    loop_.tick(16);
    // The pointer rests on a tile, but the sent pick turned the tiles' pointer off, so no preview
    // opens.
    EXPECT_FALSE(draft()->preview()->is_previewing());

    // The next update opens picking again; a later position is sent as it is.
    push(Net::MSG_DRAFT_UPDATE, pick_update());
    left_press(tiles()[2]);
    sync();
    ASSERT_EQ(picks().size(), 2u);
    EXPECT_EQ(picks()[1].index, 2);
}

// A pack that the server marks as waiting is grey and refuses presses, as after a pick, but its
// tiles still take the pointer, so the player can go on reading the cards.
TEST_F(DraftScreen, WaitingGreysThePackButKeepsItsPreview) {
    enter(pick_update(true));
    EXPECT_EQ(text_of("status_label"), "Waiting for the other players to pick…");
    ASSERT_EQ(tiles().size(), 3);
    left_press(tiles()[0]);
    sync();
    EXPECT_TRUE(picks().empty());
    EXPECT_EQ(tiles()[1]->card()->tint(), QColor::fromRgbF(0.5f, 0.5f, 0.5f));
    const QPoint at = tiles()[1]->mapToGlobal(QPoint(40, 40));
    draft()->preview()->set_pointer([at] { return at; }, [] { return false; });
    loop_.tick(16);
    loop_.tick(16);
    ASSERT_TRUE(draft()->preview()->is_previewing());
    // The second tile is the foil card of pick_update, so its preview must carry the foil effect.
    EXPECT_GT(draft()->preview()->shader().foil_intensity, 0.0);
}

TEST_F(DraftScreen, TheReviewSendsOneReadyMessage) {
    enter(review_update(true));
    EXPECT_EQ(text_of("header_label"), "Review your picks — Booster 2/3 coming up");
    EXPECT_EQ(text_of("status_label"), "Waiting for the other players…");
    EXPECT_TRUE(button("continue_button")->isVisible());
    EXPECT_FALSE(button("continue_button")->isEnabled());
    ASSERT_EQ(tiles().size(), 2);
    EXPECT_FALSE(tiles()[0]->pickable());

    push(Net::MSG_DRAFT_UPDATE, review_update(false));
    EXPECT_EQ(text_of("status_label"), "Review your drafted cards, then Continue");
    ASSERT_TRUE(button("continue_button")->isEnabled());
    // A press on a reviewed card must not count as a pick; the empty list of picks at the end
    // checks it.
    left_press(tiles()[0]);
    QTest::mouseClick(button("continue_button"), Qt::LeftButton);
    EXPECT_FALSE(button("continue_button")->isEnabled());
    EXPECT_EQ(text_of("status_label"), "Waiting for the other players…");
    // The first click disabled the button, so this one does nothing and the server sees a single
    // ready message.
    QTest::mouseClick(button("continue_button"), Qt::LeftButton);
    sync();
    EXPECT_EQ(frames_of(Net::MSG_DRAFT_REVIEW_READY), 1u);
    EXPECT_TRUE(picks().empty());
}

// The update also has review set, two picked cards and 20 seconds left. Finished wins over all of
// it: no tiles, no Continue, and an empty countdown instead of "0s". The picks line stays, as it
// comes from picked_count.
TEST_F(DraftScreen, FinishedDecidesFirst) {
    enter(review_update(false, true));
    EXPECT_EQ(text_of("header_label"), "Draft complete!");
    EXPECT_EQ(text_of("status_label"), "Building your card-pool — hero selection is next…");
    EXPECT_EQ(text_of("picks_label"), "Your picks: 2");
    EXPECT_EQ(text_of("countdown_label"), "");
    EXPECT_FALSE(button("continue_button")->isVisible());
    EXPECT_TRUE(tiles().isEmpty());
}

TEST_F(DraftScreen, TheCountdownOnlyInforms) {
    enter(pick_update(false, 12));
    EXPECT_EQ(text_of("countdown_label"), "12s");
    loop_.tick(600); // 11.4 seconds left
    EXPECT_EQ(text_of("countdown_label"), "12s");
    // 600 and 400 make a full second, leaving exactly 11, and the text drops just now because it
    // rounds up.
    loop_.tick(400);
    EXPECT_EQ(text_of("countdown_label"), "11s");
    // Eleven more seconds bring the time to exactly 0; the tick after that checks that it stays
    // there.
    for (int i = 0; i < 11; ++i)
        loop_.tick(1000);
    EXPECT_EQ(text_of("countdown_label"), "0s");
    loop_.tick(1000);
    EXPECT_EQ(text_of("countdown_label"), "0s");
    sync();
    // Running out of time sends no pick from the client.
    EXPECT_TRUE(picks().empty());
    // A press after the time ran out still goes: the server decides.
    left_press(tiles()[1]);
    sync();
    ASSERT_EQ(picks().size(), 1u);
    EXPECT_EQ(picks()[0].index, 1);
}

// Covers both orders of events. Each round restarts the client, so the lost connection and stored
// update of the first don't carry over into the second.
TEST_F(DraftScreen, ALostConnectionEndsTheDraftAndTheWayBackLeadsToTheMenu) {
    for (bool before_opening : {false, true}) {
        SCOPED_TRACE(before_opening ? "lost before the screen opened" : "lost while it shows");
        restart();
        resume_to_main_menu();
        register_missing_screens();
        if (before_opening) {
            // enter() won't do here, because the connection has to drop between storing the update
            // and opening the screen. The screen must then find the loss on opening, not through
            // an event while it shows.
            push(Net::MSG_DRAFT_UPDATE, review_update(false));
            lose_connection();
            ASSERT_EQ(app_->screens().change_to(QStringLiteral("Draft")), Screens::OK);
        } else {
            enter(pick_update());
            lose_connection();
        }
        EXPECT_EQ(text_of("status_label"), "Connection lost.");
        EXPECT_EQ(text_of("countdown_label"), "");
        EXPECT_FALSE(button("continue_button")->isVisible());
        for (PackTile* t : tiles())
            EXPECT_FALSE(t->pickable());
        // The two rounds may differ in whether tiles remain, so the press is made just when there
        // is one to press.
        if (!tiles().isEmpty())
            left_press(tiles()[0]);
        EXPECT_EQ(text_of("status_label"), "Connection lost.") << "a press sends nothing and says nothing new";
        QPushButton* back = button("back_to_menu_button");
        ASSERT_TRUE(back && back->isVisible());
        QTest::mouseClick(back, Qt::LeftButton);
        loop_.tick(0);
        loop_.tick(0);
        EXPECT_EQ(screen_name(), "MainMenu");
    }
}
