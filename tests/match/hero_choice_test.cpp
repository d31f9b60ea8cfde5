/*
 * Drives the hero choice screen through the client, from the pushed request to the choice sent
 * back. With boosters in the request, they must be opened in order before the hero buttons appear;
 * without them the heroes show at once. The tests build requests with uneven or hostile content
 * and check the resulting labels, tooltips, foil marks and card images. They also check the card
 * preview and what remains possible when the opponent or the connection is gone.
 */
#include "match/pregame_fixture.h"

#include "cards/card_images.h"
#include "cards/card_preview.h"
#include "cards/card_tile.h"
#include "match/hero_choice_screen.h"

#include <QTest>

using namespace kestrune;
using namespace kestrune::test;

namespace {

struct HeroChoiceTest : PregameFixture {
    void SetUp() override {
        PregameFixture::SetUp();
        resume_to_main_menu();
        register_missing_screens();
    }
    // The lists are uneven on purpose: three heroes, two names and one class. The screen must
    // match them by position and cope with the missing entries.
    static com::HeroChoiceRequest request(int packs = 0, const char* current = "") {
        com::HeroChoiceRequest r;
        r.match_id = 31;
        r.current_hero_ref = current;
        for (const char* h : {"HERO_A", "HERO_B", "HERO_C"})
            r.add_hero_options(h);
        r.add_hero_option_names("Ava & Co");
        r.add_hero_option_names("Brum");
        r.add_hero_option_classes("Warrior");
        for (int p = 0; p < packs; ++p) {
            auto pack = r.add_packs();
            for (int c = 0; c < 3; ++c) {
                auto card = pack->add_cards();
                // The first card of each booster has markup in its name, and the third has a
                // reference that looks like a path. Neither may be taken at face value by the
                // tooltip or the image lookup.
                card->name = (c == 0 ? "<b>Card</b> " : "Card ") + std::to_string(p) + "." + std::to_string(c);
                card->ref = c == 2 ? "../secret" : "REF" + std::to_string(c);
            }
            // Foil positions count from 0. The first booster marks its second card, the second has
            // -1 for none, and later ones have 3, one past the last of their three cards.
            pack->foil_index = p == 0 ? 1 : p == 1 ? -1 : 3;
        }
        return r;
    }
    void open(const com::HeroChoiceRequest& r) {
        push(Net::MSG_HERO_CHOICE_REQUEST, r);
        ASSERT_EQ(screen_name(), "HeroChoice");
    }
    QStringList hero_labels() {
        QStringList out;
        for (auto* b : all<QPushButton>("hero_button"))
            out << b->text();
        return out;
    }
};

} // namespace

TEST_F(HeroChoiceTest, HeroesAtOnceWithoutBoosters) {
    open(request(0, "HERO_B"));
    EXPECT_EQ(text_of("title"), "Change your hero?");
    EXPECT_EQ(text_of("status"), "");
    // In Qt button text a single ampersand marks a shortcut key, so the name's own one has to be
    // doubled to be visible. Brum has no class, which leaves a gap before the mark, and the third
    // hero has no name, so its reference stands in.
    EXPECT_EQ(hero_labels(), (QStringList{"Ava && Co — Warrior", "Brum —   ★ current", "HERO_C — "}));

    QTest::mouseClick(all<QPushButton>("hero_button")[2], Qt::LeftButton);
    ASSERT_TRUE(wait_sent<com::HeroChoice>(Net::MSG_HERO_CHOICE));
    const auto choice = sent<com::HeroChoice>(Net::MSG_HERO_CHOICE).back();
    EXPECT_EQ(choice.match_id, 31);
    EXPECT_EQ(choice.hero_ref, "HERO_C");
    EXPECT_EQ(text_of("status"), "Hero locked in — waiting for your opponent…");
    for (auto* b : all<QPushButton>("hero_button"))
        EXPECT_FALSE(b->isEnabled());

    com::FirstPlayerRequest fp;
    push(Net::MSG_FIRST_PLAYER_REQUEST, fp);
    EXPECT_EQ(screen_name(), "FirstPlayer");

    restart();
    resume_to_main_menu();
    register_missing_screens();
    // The title and the mark are decided separately: a current hero that is not among the options
    // still gives the question about a change, but no button is marked.
    open(request(0, "NOT_AN_OPTION"));
    EXPECT_EQ(text_of("title"), "Change your hero?");
    EXPECT_FALSE(hero_labels().join("|").contains("current"));
    restart();
    resume_to_main_menu();
    register_missing_screens();
    open(request(0));
    EXPECT_EQ(text_of("title"), "Choose your hero");
}

TEST_F(HeroChoiceTest, BoostersOpenOneAtATimeThenTheHeroes) {
    open(request(3));
    EXPECT_EQ(text_of("title"), "Open your boosters");
    EXPECT_TRUE(hero_labels().isEmpty());
    for (int opened = 0; opened < 3; ++opened) {
        EXPECT_EQ(text_of("status"),
                  QStringLiteral("Click a booster to open it — %1 left. Your hero is chosen once everything is open.")
                      .arg(3 - opened));
        // The buttons are fetched anew on every pass, so no pointer is kept across an opening. All
        // three stay in view while only the next one in order is enabled: with one opened, just
        // index 1 can be clicked.
        const auto packs = all<QPushButton>("pack_button");
        ASSERT_EQ(packs.size(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(packs[i]->isEnabled(), i == opened);
        EXPECT_EQ(packs[opened]->toolTip(), QStringLiteral("Booster %1").arg(opened + 1));
        QTest::mouseClick(packs[opened], Qt::LeftButton);
        loop_.tick(0);
    }
    EXPECT_TRUE(all<QPushButton>("pack_button").isEmpty());
    EXPECT_EQ(text_of("status"), "Your card-pool is open — now pick the hero you will play.");
    EXPECT_EQ(hero_labels().size(), 3);

    // Foil: position 1 in the first booster, none for -1 or beyond the cards.
    const auto cells = all<QWidget>("card_cell");
    ASSERT_EQ(cells.size(), 9);
    QList<bool> foils;
    for (auto* c : cells)
        foils << c->findChild<CardTile*>()->foil();
    // Three boosters of three cards give nine cells in order. Only the first booster has a valid
    // foil position, 1, which is cell 1 of the whole list.
    EXPECT_EQ(foils, (QList<bool>{false, true, false, false, false, false, false, false, false}));
    // The tooltip is rich text, so the name is escaped before it is wrapped. The tags in cell 0
    // must appear as characters and not as bold type.
    EXPECT_EQ(cells[1]->toolTip(), "<qt>Card 0.1  (Premium Foil)</qt>");
    EXPECT_EQ(cells[0]->toolTip(), "<qt>&lt;b&gt;Card&lt;/b&gt; 0.0</qt>");
    // References without an image, or that are not plain names, show the back, looked up once.
    auto& images = CardImages::shared();
    for (auto* c : cells)
        EXPECT_TRUE(images.is_back(c->findChild<CardTile*>()->image()));
}

TEST_F(HeroChoiceTest, ABoosterWithoutAFoilIndexShowsItsFirstCardAsFoil) {
    auto r = request(1);
    // get_packs counts from 1, so this is the first booster, while foil_index counts from 0. Zero
    // is a real position, unlike -1.
    r.get_packs(1)->foil_index = 0;
    open(r);
    QTest::mouseClick(all<QPushButton>("pack_button")[0], Qt::LeftButton);
    loop_.tick(0);
    EXPECT_TRUE(all<QWidget>("card_cell")[0]->findChild<CardTile*>()->foil());
}

TEST_F(HeroChoiceTest, ThePreviewOpensOverAnOpenedCard) {
    open(request(1));
    QTest::mouseClick(all<QPushButton>("pack_button")[0], Qt::LeftButton);
    loop_.tick(0);
    auto* hc = qobject_cast<HeroChoice*>(screen());
    ASSERT_TRUE(hc);
    // Cell 1 is the foil card of the first booster, which is why the preview is expected to use
    // the foil intensity below.
    auto* tile = all<QWidget>("card_cell")[1]->findChild<CardTile*>();
    const QPoint at = tile->mapToGlobal(QPoint(40, 40));
    EXPECT_EQ(hc->_cell_under(at), tile);
    // The real mouse is replaced by a fixed point over the card, so the result does not depend on
    // where the pointer happens to be. The point is captured by value because the function is
    // called later, from the loop.
    hc->preview()->set_pointer([at] { return at; }, [] { return false; });
    loop_.tick(16);
    loop_.tick(16);
    ASSERT_TRUE(hc->preview()->is_previewing());
    EXPECT_DOUBLE_EQ(hc->preview()->shader().foil_intensity, CardPreview::FOIL_INTENSITY);
}

TEST_F(HeroChoiceTest, NeverStrandedAndNeverFalselyLockedIn) {
    open(request(0));
    push_bytes(Net::MSG_OPPONENT_LEFT, {});
    EXPECT_EQ(screen_name(), "HeroChoice");
    EXPECT_EQ(text_of("status"), "Your opponent left.");
    EXPECT_TRUE(button("back_to_menu_button")->isVisible());
    // The departure alone does not lock the heroes, so a choice can still be made.
    EXPECT_TRUE(all<QPushButton>("hero_button")[0]->isEnabled());

    lose_connection();
    QTest::mouseClick(all<QPushButton>("hero_button")[0], Qt::LeftButton);
    // The click could not be sent, so the status must not claim a locked-in hero, and the button
    // has to stay usable for another try.
    EXPECT_EQ(text_of("status"), "Not connected.");
    EXPECT_TRUE(all<QPushButton>("hero_button")[0]->isEnabled());
    QTest::mouseClick(button("back_to_menu_button"), Qt::LeftButton);
    EXPECT_EQ(screen_name(), "MainMenu");
}
