// Every card the local server serves shows a face of its own through the client's lookups:
// by reference (hero choice, boosters, draft), by `image_path` (deck editor, sideboard) and by
// name through the index (the board). None shows the card back.
#include "cards/card_images.h"
#include "support/local_cards.h"
#include "support/local_decks.h"
#include "support/local_match.h"
#include "support/local_packs.h"
#include "support/local_pregame.h"

#include <gtest/gtest.h>

using namespace kestrune;
using namespace kestrune::test;

namespace {

using Cards = std::vector<std::shared_ptr<com::CardInfo>>;

bool is_face(CardImages& images, const QImage& image) { return !image.isNull() && !images.is_back(image); }

} // namespace

TEST(LocalCards, EveryServedCardHasItsFaceThroughTheClientsLookups) {
    CardImages images; // the program's own resources
    ASSERT_FALSE(images.back().isNull());

    Cards by_ref = LocalPregame::cards();
    for (const char* set : {"IAR", "WTR", "SEA"}) {
        const Cards pool = LocalPacks::pool(QLatin1String(set));
        by_ref.insert(by_ref.end(), pool.begin(), pool.end());
    }
    for (const auto& c : by_ref) {
        ASSERT_FALSE(c->ref.empty()) << c->name;
        EXPECT_TRUE(is_face(images, images.image(c->ref + ".png"))) << c->ref;
    }

    Cards by_path = LocalDecks::catalog();
    const Cards pregame = LocalPregame::cards();
    by_path.insert(by_path.end(), pregame.begin(), pregame.end());
    for (const auto& c : by_path)
        EXPECT_TRUE(is_face(images, images.image(c->image_path))) << c->name << " " << c->image_path;

    for (const auto& c : LocalMatch::cards())
        EXPECT_TRUE(is_face(images, images.face({}, c->name))) << c->name;
    for (const char* hero : {"Ember Vanguard", "Tidal Court"})
        EXPECT_TRUE(is_face(images, images.face({}, hero))) << hero;
}

TEST(LocalCards, TheServedCatalogStaysSmallWhileTheBenchmarksKeepTheirs) {
    EXPECT_GT(LocalDecks::catalog().size(), 200u);
    EXPECT_LT(LocalDecks::catalog().size(), 500u);
    EXPECT_GE(LocalDecks::large_catalog().size(), 1900u);
    // One face per image file, each drawn once.
    EXPECT_LT(local_faces().size(), 520u);
}
