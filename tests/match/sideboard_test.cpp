/*
 * Runs the sideboard screen inside the whole application, with server messages pushed in and the
 * messages it sends read back. A test opens the screen with a request, works its tiles, selectors
 * and buttons, and compares texts, colours and counts. Confirming locks the selection until a
 * result arrives: a rejection opens it again, and a game start after acceptance leads to the
 * board. Time passes only through the loop's ticks, so holds, countdown and waits are exact to the
 * millisecond.
 */
#include "match/pregame_fixture.h"

#include "cards/card_images.h"
#include "cards/card_preview.h"
#include "cards/card_tile.h"
#include "match/sideboard_screen.h"

#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace kestrune;
using namespace kestrune::test;

namespace {

// A card of the pool as the tables below write it. An empty subtype adds none. A ref left out
// takes the name, while an empty one makes a card that cannot be picked.
struct PoolCard {
    const char* name;
    const char* type;
    const char* subtype;
    qint64 quantity;
    const char* image_path = "";
    const char* ref = nullptr;
};

// Gives no default counts, so what the screen shows as selected comes from its own preselection.
// The minimum of 10 is chosen to suit POOL.
com::SideboardRequest request(const std::vector<PoolCard>& pool, qint64 timeout = 125) {
    com::SideboardRequest r;
    r.match_id = 55;
    r.hero = "Hero <One>";
    r.opponent = "bob";
    r.opponent_hero = "Other";
    r.timeout_seconds = timeout;
    r.min_deck = 10;
    for (const PoolCard& c : pool) {
        auto card = r.add_pool();
        card->name = c.name;
        card->ref = c.ref ? c.ref : c.name;
        card->image_path = c.image_path;
        card->add_types(c.type);
        if (*c.subtype)
            card->add_subtypes(c.subtype);
        r.add_pool_quantities(c.quantity);
    }
    r.add_foil_refs("Strike");
    return r;
}

// Strike and Block make 9 + 1 = 10 cards, exactly the minimum; the three Blanks have no reference
// and do not count. Removing a single copy therefore disables the confirm button.
const std::vector<PoolCard> POOL = {
    {"Dagger", "Weapon", "", 1},
    {"Strike", "Action", "", 9, "../etc/passwd"},
    {"Block", "Action", "", 1},
    {"Blank", "Action", "", 3, "", ""},
};

struct SideboardTest : PregameFixture {
    void SetUp() override {
        PregameFixture::SetUp();
        resume_to_main_menu();
        register_missing_screens();
    }
    Sideboard* open(const com::SideboardRequest& r) {
        push(Net::MSG_SIDEBOARD_REQUEST, r);
        EXPECT_EQ(screen_name(), "Sideboard");
        return qobject_cast<Sideboard*>(screen());
    }
    // Tile ids are built from the reference, which equals the name for the cards looked up here.
    // Returns null when no tile matches.
    SideboardTile* deck_tile(Sideboard* s, const char* name) {
        for (auto* t : s->deck_tiles())
            if (t->id() == QStringLiteral("deck:") + name)
                return t;
        return nullptr;
    }
    // A press, a pause on the loop's clock and a release, which may land elsewhere. Whether it
    // counts as a tap depends on both the pause and the distance.
    void tap(QWidget* w, qint64 hold_ms = 100, QPoint move = {}) {
        const QPoint at(30, 30);
        QTest::mousePress(w, Qt::LeftButton, {}, at);
        loop_.tick(hold_ms);
        QTest::mouseRelease(w, Qt::LeftButton, {}, at + move);
    }
};

} // namespace

TEST_F(SideboardTest, WithoutARequestBackToTheMenu) {
    app_->screens().change_to("Sideboard");
    // The message is set at once, but the change of screen waits for the next tick, so both can be
    // observed.
    EXPECT_EQ(text_of("status"), "No sideboard request — returning to the menu.");
    loop_.tick(0);
    EXPECT_EQ(screen_name(), "MainMenu");
}

TEST_F(SideboardTest, TheCountdownOnlyInforms) {
    open(request(POOL, 125));
    EXPECT_EQ(text_of("header"), "Sideboard — Hero <One>  vs  bob (Other)   ·   ON THE DRAW (you go second)");
    struct Step {
        qint64 advance_ms;
        const char* text;
        QColor colour;
    };
    // The advances add up. After 65 s exactly 60 s are left, still green; half a second later 59.5
    // s is rounded up to the same 1:00, but the colour has already changed. The last advance
    // reaches 125 s in total.
    const Step steps[] = {{0, "⏱ 2:05", rgbf(0.6, 1, 0.6)}, {65000, "⏱ 1:00", rgbf(0.6, 1, 0.6)},
                          {500, "⏱ 1:00", rgbf(1, 0.75, 0.3)}, {59500, "⏱ 0:00", rgbf(1, 0.4, 0.4)}};
    for (const Step& s : steps) {
        loop_.tick(s.advance_ms);
        EXPECT_EQ(text_of("countdown"), QString::fromUtf8(s.text));
        EXPECT_EQ(colour_of(label("countdown")), s.colour) << s.text;
    }
    // Running out of time sends nothing by itself. Below, a request with a timeout of 0 clears the
    // text.
    EXPECT_TRUE(sent<com::SideboardChoice>(Net::MSG_SIDEBOARD_CHOICE).empty());
    com::SideboardRequest none = request(POOL, 0);
    push(Net::MSG_SIDEBOARD_REQUEST, none);
    EXPECT_EQ(text_of("countdown"), "");
}

TEST_F(SideboardTest, TapsRightClicksAndTheMinusButton) {
    auto* s = open(request(POOL));
    auto* block = deck_tile(s, "Block");
    ASSERT_TRUE(block);
    EXPECT_EQ(block->count(), 1);
    EXPECT_EQ(block->badge(), "×1 / 1");
    // A right click acts on the press, without a release, and takes one copy away. At 0 a further
    // one changes nothing.
    QTest::mousePress(block, Qt::RightButton, {}, QPoint(30, 30));
    EXPECT_EQ(block->count(), 0);
    EXPECT_FALSE(block->minus()->isVisibleTo(block));
    QTest::mousePress(block, Qt::RightButton, {}, QPoint(30, 30));
    EXPECT_EQ(block->count(), 0);
    tap(block);
    EXPECT_EQ(block->count(), 1);
    EXPECT_TRUE(block->minus()->isVisibleTo(block));
    QTest::mouseClick(block->minus(), Qt::LeftButton);
    EXPECT_EQ(block->count(), 0);
    // A hold of 400 ms or a move of 13 pixels is no tap, while 350 ms together with 12 pixels
    // still is. Both limits lie between these values, so changing either one shows up here.
    tap(block, 400);
    EXPECT_EQ(block->count(), 0);
    tap(block, 100, QPoint(13, 0));
    EXPECT_EQ(block->count(), 0);
    tap(block, 350, QPoint(12, 0));
    EXPECT_EQ(block->count(), 1);

    // Nine copies preselected: three stacked copies, the foil look and an escaped tooltip.
    auto* strike = deck_tile(s, "Strike");
    EXPECT_EQ(strike->copies(), 3);
    EXPECT_EQ(strike->badge(), "×9 / 9");
    EXPECT_EQ(strike->size(), QSize(118 + 44, 164 + 32));
    EXPECT_EQ(strike->toolTip(), "<qt>Strike  (Premium Foil)</qt>");
    EXPECT_TRUE(strike->copy_at(strike->mapToGlobal(QPoint(1, 1)))->foil());
    // The image path of Strike leads upwards with two dots, and the tile shows the card back in
    // its place.
    EXPECT_TRUE(CardImages::shared().is_back(strike->copy_at(QPoint())->image()));

    // A card without a reference is shown, never picked.
    auto* blank = s->deck_tiles().front();
    ASSERT_EQ(blank->id(), "deck:");
    tap(blank);
    EXPECT_EQ(blank->count(), 0);

    // The arena card of quantity 1: its kind alone, then a check mark once equipped.
    auto* dagger = s->arena_tiles().front();
    EXPECT_EQ(dagger->badge(), "✔ weapon 1H");
    QTest::mousePress(dagger, Qt::RightButton, {}, QPoint(30, 30));
    EXPECT_EQ(dagger->badge(), "weapon 1H");
    // An arena card that is not equipped is drawn dimmed.
    EXPECT_DOUBLE_EQ(dagger->copy_at(QPoint())->opacity(), 0.6);
}

TEST_F(SideboardTest, CounterTexts) {
    auto r = request(POOL);
    r.min_deck = 10;
    r.max_deck = 10;
    open(r);
    // The 10 is Strike and Block together, without the Blanks. With minimum and maximum equal, the
    // text asks for exactly that number.
    EXPECT_EQ(text_of("counter"), "Deck 10/10 (exactly 10) · weapon zones 1/2");
    EXPECT_EQ(colour_of(label("counter")), rgbf(0.5, 1, 0.5));
    EXPECT_TRUE(button("confirm_button")->isEnabled());
    // The same screen takes the second request. With no maximum the note in brackets goes away,
    // and 10 of 40 turns the text red and disables the button.
    r.max_deck = 0;
    r.min_deck = 40;
    push(Net::MSG_SIDEBOARD_REQUEST, r);
    EXPECT_EQ(text_of("counter"), "Deck 10/40 · weapon zones 1/2");
    EXPECT_EQ(colour_of(label("counter")), rgbf(1, 0.5, 0.5));
    EXPECT_FALSE(button("confirm_button")->isEnabled());
}

TEST_F(SideboardTest, ConfirmRejectionAndAcceptance) {
    auto* s = open(request(POOL));
    QTest::mouseClick(button("confirm_button"), Qt::LeftButton);
    ASSERT_TRUE(wait_sent<com::SideboardChoice>(Net::MSG_SIDEBOARD_CHOICE));
    const auto choice = sent<com::SideboardChoice>(Net::MSG_SIDEBOARD_CHOICE).back();
    EXPECT_EQ(choice.match_id, 55);
    EXPECT_EQ(choice.arena_refs(), std::vector<std::string>{"Dagger"});
    // Strike and Block. The Blanks are not sent.
    ASSERT_EQ(choice.deck_cards_size(), 2);
    EXPECT_EQ(text_of("status"), "Selection sent — waiting for the opponent…");
    EXPECT_FALSE(button("confirm_button")->isEnabled());
    auto* block = deck_tile(s, "Block");
    // While the choice is out, neither the right click nor the minus button may change the count,
    // or the tiles would differ from what was sent.
    QTest::mousePress(block, Qt::RightButton, {}, QPoint(30, 30));
    QTest::mouseClick(block->minus(), Qt::LeftButton);
    EXPECT_EQ(block->count(), 1);

    com::SideboardResult rejected;
    // A rejection gives the selection back for editing. Its text comes from the server, so the
    // label must show it as plain text; with rich text the tags would vanish into italics.
    rejected.ok = false;
    rejected.error = "<i>too few</i>";
    push(Net::MSG_SIDEBOARD_RESULT, rejected);
    EXPECT_EQ(text_of("status"), "Selection rejected: <i>too few</i>");
    EXPECT_EQ(label("status")->textFormat(), Qt::PlainText);
    EXPECT_EQ(colour_of(label("status")), rgbf(1, 0.5, 0.5));
    EXPECT_TRUE(button("confirm_button")->isEnabled());
    QTest::mousePress(block, Qt::RightButton, {}, QPoint(30, 30));
    EXPECT_EQ(block->count(), 0);

    push_bytes(Net::MSG_OPPONENT_DISCONNECTED, {});
    EXPECT_EQ(text_of("status"), "Opponent disconnected — waiting for them to reconnect…");
    EXPECT_EQ(colour_of(label("status")), rgbf(1, 0.75, 0.3));
    // Puts back the Block removed above. With 9 cards the deck would be below the minimum, and the
    // button would stay disabled and send nothing.
    tap(block);
    QTest::mouseClick(button("confirm_button"), Qt::LeftButton);
    // The number is the total sent since the start of the test, so 2 means one more after the
    // first choice.
    ASSERT_TRUE(wait_sent<com::SideboardChoice>(Net::MSG_SIDEBOARD_CHOICE, 2));
    com::SideboardResult accepted;
    accepted.ok = true;
    push(Net::MSG_SIDEBOARD_RESULT, accepted);
    EXPECT_EQ(text_of("status"), "Selection accepted — waiting for the opponent…");
    EXPECT_EQ(colour_of(label("status")), QColor(Qt::white));

    com::GameState start;
    start.match_id = 55;
    start.you = std::make_shared<com::PlayerView>(); // the board opens only with the player's own view
    push(Net::MSG_GAME_START, start);
    EXPECT_EQ(screen_name(), "Game");
}

TEST_F(SideboardTest, GameOverWaitsOnThisScreenOnly) {
    open(request(POOL));
    com::GameOver over;
    // A draw is worded as a loss here, because the game ended before this player had confirmed a
    // deck.
    over.draw = true;
    push(Net::MSG_GAME_OVER, over);
    EXPECT_EQ(text_of("status"), "You lose — you didn't confirm your deck in time.");
    EXPECT_EQ(text_of("countdown"), "⏱ 0:00");
    EXPECT_FALSE(button("confirm_button")->isEnabled());
    // The return to the menu falls between 3.9 and 4.1 s after the message.
    loop_.tick(3900);
    EXPECT_EQ(screen_name(), "Sideboard");
    loop_.tick(200);
    EXPECT_EQ(screen_name(), "MainMenu");

    // Once the player is elsewhere, the wait of a sideboard screen does nothing.
    open(request(POOL));
    over.draw = false;
    over.you_won = true;
    push(Net::MSG_GAME_OVER, over);
    EXPECT_EQ(text_of("status"), "You win — your opponent didn't ready up in time.");
    // The game starts before the wait is over. The 5 s that follow would have ended it, and the
    // extra tick gives a late change of screen the chance to show itself.
    com::GameState start;
    start.you = std::make_shared<com::PlayerView>();
    push(Net::MSG_GAME_START, start);
    EXPECT_EQ(screen_name(), "Game");
    loop_.tick(5000);
    loop_.tick(16);
    EXPECT_EQ(screen_name(), "Game");
}

TEST_F(SideboardTest, ANewRequestStartsOverButKeepsTheHeroSelector) {
    auto r = request(POOL, 90);
    r.sealed = true;
    r.add_hero_options("H1");
    r.add_hero_options("H2");
    auto* s = open(r);
    auto* heroes = child<QComboBox>("hero_select");
    ASSERT_TRUE(heroes->isVisible());
    heroes->setCurrentIndex(1);
    QTest::mousePress(deck_tile(s, "Strike"), Qt::RightButton, {}, QPoint(30, 30));
    EXPECT_EQ(deck_tile(s, "Strike")->count(), 8);
    // Uses up part of the countdown, so that the full 1:30 after the second request proves it was
    // started again.
    loop_.tick(30000);
    auto second = request(POOL, 90);
    second.sealed = true;
    // This option must not appear: the selector keeps H1 and H2, with H2 still chosen, while the
    // changed Strike count goes back to 9.
    second.add_hero_options("X9");
    push(Net::MSG_SIDEBOARD_REQUEST, second);
    EXPECT_EQ(deck_tile(s, "Strike")->count(), 9);
    EXPECT_EQ(text_of("countdown"), "⏱ 1:30");
    EXPECT_EQ(heroes->count(), 2);
    EXPECT_EQ(heroes->currentIndex(), 1);
    EXPECT_EQ(s->rules().selected_hero_ref(), "H2");
    // Counts the whole pool, 1 + 9 + 1 + 3, including the weapon and the cards without a
    // reference.
    EXPECT_TRUE(text_of("header").startsWith("Sealed deck building — 14 cards opened"));
}

TEST_F(SideboardTest, ScrollingClosesThePreviewAndKeepsItsPlace) {
    std::vector<PoolCard> big;
    static std::vector<std::string> names;
    names.clear();
    for (int i = 0; i < 60; ++i)
        names.push_back("Card " + std::to_string(100 + i));
    // A second loop is needed because PoolCard holds only pointers into the strings. Taken while
    // names was still growing, they could be left dangling when the vector moves its elements.
    for (const auto& n : names)
        big.push_back({n.c_str(), "Action", "", 1});
    auto* s = open(request(big));
    auto* scroll = child<QScrollArea>("deck_scroll");
    // One tick before the range of the scroll bar is read; the test needs a list long enough to
    // scroll.
    loop_.tick(0);
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 10);
    scroll->verticalScrollBar()->setValue(5);
    auto* tile = s->deck_tiles().front();
    // Changing a count must not throw the player back to the top of the list.
    QTest::mousePress(tile, Qt::RightButton, {}, QPoint(30, 30));
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 5);

    auto* visible = s->deck_tiles()[2];
    const QPoint at = visible->mapToGlobal(QPoint(40, 40));
    // A fixed position takes the place of the real mouse, so the preview depends on the ticks
    // alone. Since the pointer then never moves, only the scrolling can be what closes it.
    s->preview()->set_pointer([at] { return at; }, [] { return false; });
    loop_.tick(16);
    loop_.tick(16);
    ASSERT_TRUE(s->preview()->is_previewing());
    scroll->verticalScrollBar()->setValue(6);
    loop_.tick(16);
    EXPECT_FALSE(s->preview()->is_previewing());
}

TEST_F(SideboardTest, NotConnectedLeavesTheSelectionEditable) {
    open(request(POOL));
    lose_connection();
    EXPECT_TRUE(button("back_to_menu_button")->isVisible());
    // The click finds no connection, so nothing is locked and the player can confirm again later.
    QTest::mouseClick(button("confirm_button"), Qt::LeftButton);
    EXPECT_EQ(text_of("status"), "Not connected.");
    EXPECT_TRUE(button("confirm_button")->isEnabled());
}

TEST_F(SideboardTest, TheSelectorsAreLockedWhileTheChoiceIsOutAndComeBackAsSent) {
    struct Case {
        const char* name;
        const char* selector;
        bool sealed;
    };
    for (const Case& c : {Case{"hero", "hero_select", true}, Case{"start item", "start_item_select", false}}) {
        SCOPED_TRACE(c.name);
        auto r = request(POOL);
        r.sealed = c.sealed;
        if (c.sealed) {
            r.add_hero_options("H1");
            r.add_hero_options("H2");
        } else {
            // The start item selector appears for this hero and only outside sealed play, so the
            // two cases cannot share one request.
            r.hero = SideboardRules::DASH_HERO_NAME;
            for (const char* ref : {"Cog", "Gear"}) {
                auto item = r.add_pool();
                item->ref = ref;
                item->name = ref;
                item->klass = "Mechanologist";
                item->cost = 1;
                item->add_types("Action");
                item->add_subtypes("Item");
                // Quantities are matched to the pool by index, so each added item needs its own.
                r.add_pool_quantities(1);
            }
        }
        auto* s = open(r);
        auto* selector = child<QComboBox>(c.selector);
        ASSERT_TRUE(selector && selector->isVisible());
        selector->setCurrentIndex(1);
        const int chosen = selector->currentIndex();
        // Both cases run in one test, and the choices of the first are still in the list of sent
        // messages. The waits below count from here.
        const size_t before = sent<com::SideboardChoice>(Net::MSG_SIDEBOARD_CHOICE).size();
        QTest::mouseClick(button("confirm_button"), Qt::LeftButton);
        ASSERT_TRUE(wait_sent<com::SideboardChoice>(Net::MSG_SIDEBOARD_CHOICE, before + 1));
        const auto first = sent<com::SideboardChoice>(Net::MSG_SIDEBOARD_CHOICE).back();

        // Out: the selector takes no change, and one forced on it is not what is sent.
        EXPECT_FALSE(selector->isEnabled());
        // Disabling a combo box stops the user but not the code, so this call does change it.
        // Index 2 is Gear among the start items and lies past the end of the two heroes; after the
        // rejection both go back to the choice that was sent.
        selector->setCurrentIndex(2);
        com::SideboardResult rejected;
        rejected.ok = false;
        rejected.error = "no";
        push(Net::MSG_SIDEBOARD_RESULT, rejected);
        EXPECT_TRUE(selector->isEnabled());
        EXPECT_EQ(selector->currentIndex(), chosen);
        // Disabled widgets lose the focus in Qt, so it has to be back on the button for Return to
        // work without the mouse.
        EXPECT_EQ(s->focusWidget(), button("confirm_button"));

        // Enter confirms the same choice again.
        QTest::keyClick(s->focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(wait_sent<com::SideboardChoice>(Net::MSG_SIDEBOARD_CHOICE, before + 2));
        const auto second = sent<com::SideboardChoice>(Net::MSG_SIDEBOARD_CHOICE).back();
        EXPECT_EQ(second.hero_ref, first.hero_ref);
        EXPECT_EQ(second.dash_start_item, first.dash_start_item);
        // Index 1 is the second hero but the first item, because the item list starts with an
        // entry for none.
        EXPECT_EQ(c.sealed ? second.hero_ref : second.dash_start_item, c.sealed ? "H2" : "Cog");
    }
}
