// The deck model: catalog indexes, legality, limits, the steps on copies and the count line.
#include "decks/deck_rules.h"
#include "platform/text.h"

#include "deck_catalog.h"

#include <gtest/gtest.h>

using namespace kestrune::decks;
using kestrune::test::deck_test_catalog;
using kestrune::test::make_card;

namespace {

// GoogleTest builds a new fixture object for each test, so a deck left by one test does not reach
// the next. SetUp loads the catalog only; a test picks its hero with new_deck() or open_deck().
class DeckRulesTest : public ::testing::Test {
protected:
    void SetUp() override { rules.set_catalog(deck_test_catalog()); }
    // The pointer is followed without a check, so `ref` has to be a reference the test catalog
    // holds.
    const com::CardInfo& card(const char* ref) { return *rules.by_ref(QString::fromUtf8(ref)); }
    // Entries compare as key, total copies and how many of those lie in the inventory: {"P-R", 3,
    // 1} means two in the deck and one aside.
    std::vector<DeckEntry> deck() const { return rules.entries(); }
    DeckRules rules;
};

// The pitch is added because several cards share a name; a pitch of 0 leaves the bare name, so
// "Sigil of Solace" and "Sigil of Solace/1" are two different cards.
QStringList names(const std::vector<const com::CardInfo*>& cards) {
    QStringList out;
    for (const auto* c : cards)
        out << QString::fromStdString(c->name + (c->pitch ? "/" + std::to_string(c->pitch) : ""));
    return out;
}

} // namespace

TEST_F(DeckRulesTest, IndexesTheCatalog) {
    EXPECT_EQ(rules.catalog().size(), 19u);
    // heroes()[2] is read next, so a shorter list has to end the test here.
    ASSERT_EQ(rules.heroes().size(), 3u);
    EXPECT_EQ(rules.heroes()[2]->name, "Lexi");
    // The last record of a name wins; records without a reference are not indexed by one.
    EXPECT_EQ(rules.by_name(QStringLiteral("Pummel"))->ref, "P-B");
    EXPECT_EQ(rules.by_ref(QString()), nullptr);
    EXPECT_EQ(rules.by_ref(QStringLiteral("SINK-Y"))->pitch, 2);
}

TEST_F(DeckRulesTest, Legality) {
    struct Case {
        const char* hero;
        const char* ref;
        bool legal;
    };
    const Case cases[] = {
        {"", "KICK", true},                       // no hero: everything
        {"Nobody", "STATIC", true},               // hero not in the catalog
        {"Bravo, Showstopper", "P-R", true},      // own class
        {"Bravo, Showstopper", "KICK", false},    // other class
        {"Bravo, Showstopper", "HEART", true},    // Generic
        {"Bravo, Showstopper", "BLANK", true},    // empty class
        {"Bravo, Showstopper", "CHILL", false},   // a hero without talents takes no talented card
        {"Lexi", "FROST", true},
        {"Lexi", "CHILL", true},                  // Generic with a talent the hero has
        {"Lexi", "STATIC", false},                // one talent missing
        {"Lexi", "P-R", false},
    };
    for (const Case& c : cases) {
        // _card_legal() takes only the card and judges it against the hero of the current deck, so
        // each row starts a new one.
        rules.new_deck(QString::fromUtf8(c.hero));
        EXPECT_EQ(rules._card_legal(card(c.ref)), c.legal) << c.hero << " / " << c.ref;
    }
}

TEST_F(DeckRulesTest, FormatAndCopyLimitFollowTheHero) {
    struct Case {
        const char* hero;
        bool blitz;
        int normal, legendary;
        qint64 pool, minimum;
        const char* tag;
    };
    // The hero alone decides the format: "Bravo" gives Blitz with one copy per name, 40 as the
    // minimum and 52 as the pool. A hero outside the catalog falls back to Classic Constructed,
    // and its tag is the bare name.
    const Case cases[] = {
        {"Bravo, Showstopper", false, 3, 1, 80, 60, "Bravo, Showstopper — Guardian (Classic Constructed)"},
        {"Bravo", true, 1, 1, 52, 40, "Bravo — Guardian (Blitz)"},
        {"Lexi", false, 3, 1, 80, 60, "Lexi — Ranger (Classic Constructed) Ice/Lightning"},
        {"Gone Hero", false, 3, 1, 80, 60, "Gone Hero"},
    };
    for (const Case& c : cases) {
        rules.new_deck(QString::fromUtf8(c.hero));
        EXPECT_EQ(rules._is_blitz_deck(), c.blitz) << c.hero;
        EXPECT_EQ(rules.format_name(), c.blitz ? "Blitz" : "Classic Constructed");
        EXPECT_EQ(rules._max_copies(card("P-R")), c.normal) << c.hero;
        EXPECT_EQ(rules._max_copies(card("HEART")), c.legendary) << c.hero;
        EXPECT_EQ(rules.count_line().pool_limit, c.pool);
        EXPECT_EQ(rules.count_line().minimum, c.minimum);
        // The tag carries invisible direction marks around its parts; they are removed so that the
        // row can state the visible text.
        EXPECT_EQ(kestrune::without_bidi_controls(rules.hero_tag()), QString::fromUtf8(c.tag));
    }
}

TEST_F(DeckRulesTest, CopyLimitIsSharedByEveryReferenceOfAName) {
    rules.new_deck(QStringLiteral("Bravo, Showstopper"));
    // Of five steps the last two change nothing, as the limit is three. P-B has the same name as
    // P-R, so its own step then finds no allowance left and must not leave a key with 0 copies
    // behind.
    for (int i = 0; i < 5; ++i)
        rules._bump(QStringLiteral("P-R"), +1);
    EXPECT_EQ(rules.total_of(QStringLiteral("P-R")), 3);
    rules._bump(QStringLiteral("P-B"), +1);
    EXPECT_EQ(rules.total_of(QStringLiteral("P-B")), 0);
    EXPECT_FALSE(rules.keys().contains(QStringLiteral("P-B")));

    // Imports ignore the limit; the next step in either direction falls to the allowance.
    for (int step : {+1, -1}) {
        rules.new_deck(QStringLiteral("Bravo, Showstopper"));
        rules._set_copies(QStringLiteral("P-R"), 3);
        rules._set_copies(QStringLiteral("P-B"), 3);
        // Both references hold 3 against a shared limit of 3, so P-B alone uses up the allowance
        // and P-R falls to 0 whichever way the step goes. With P-R gone, P-B steps normally from 3
        // to 2.
        rules._bump(QStringLiteral("P-R"), step);
        EXPECT_EQ(deck(), (std::vector<DeckEntry>{{"P-B", 3, 0}})) << step;
        rules._bump(QStringLiteral("P-B"), -1);
        EXPECT_EQ(rules.total_of(QStringLiteral("P-B")), 2);
    }

    rules.new_deck(QStringLiteral("Bravo, Showstopper"));
    rules._set_copies(QStringLiteral("HEART"), 3);
    // One step down from 3 would be 2, which is still over the legendary limit, so the total goes
    // straight to 1.
    rules._bump(QStringLiteral("HEART"), -1);
    EXPECT_EQ(rules.total_of(QStringLiteral("HEART")), 1);

    rules.new_deck(QStringLiteral("Bravo"));
    // In Blitz the first P-R takes the single copy the name allows; the P-B and the second P-R are
    // both refused.
    rules._bump(QStringLiteral("P-R"), +1);
    rules._bump(QStringLiteral("P-B"), +1);
    rules._bump(QStringLiteral("P-R"), +1);
    EXPECT_EQ(deck(), (std::vector<DeckEntry>{{"P-R", 1, 0}}));

    // A key outside the catalog has no limit.
    for (int i = 0; i < 5; ++i)
        rules._bump(QStringLiteral("Old Card"), +1);
    EXPECT_EQ(rules.total_of(QStringLiteral("Old Card")), 5);
}

TEST_F(DeckRulesTest, MovesBetweenDeckAndInventory) {
    rules.new_deck(QStringLiteral("Bravo, Showstopper"));
    const QString k = QStringLiteral("P-R");
    rules._set_copies(k, 3);
    // The result tells whether anything moved. From 3 copies, 0 moves nothing, 2 leave one in the
    // deck, and 10 can take only that one; after that the deck side is empty and the next call
    // fails.
    EXPECT_FALSE(rules._to_inventory(k, 0));
    EXPECT_TRUE(rules._to_inventory(k, 2));
    EXPECT_EQ(rules._deck_copies(k), 1);
    EXPECT_TRUE(rules._to_inventory(k, 10)); // limited to the one deck copy
    EXPECT_EQ(rules._inv_copies(k), 3);
    EXPECT_FALSE(rules._to_inventory(k, 1));
    EXPECT_TRUE(rules._to_deck(k, 1));
    EXPECT_EQ(rules._inv_copies(k), 2);

    // A -1 on the deck side leaves the inventory whole when it still fits.
    rules._bump(k, -1);
    EXPECT_EQ(deck(), (std::vector<DeckEntry>{{"P-R", 2, 2}}));
    rules._bump(k, -1);
    EXPECT_EQ(deck(), (std::vector<DeckEntry>{{"P-R", 1, 1}}));

    // Five are asked for and one is there. Removing it brings the total to 0, so the key goes and
    // both calls below find nothing to move.
    EXPECT_TRUE(rules._remove_inventory(k, 5));
    EXPECT_TRUE(deck().empty());
    EXPECT_FALSE(rules._to_deck(k, 1));
    EXPECT_FALSE(rules._remove_inventory(k, 1));
}

TEST_F(DeckRulesTest, OneSetterKeepsTheInvariant) {
    rules.new_deck({});
    rules._set_copies(QStringLiteral("A"), 2, 5);  // inventory clamped to the total
    rules._set_copies(QStringLiteral("B"), 4, -1); // and never negative
    rules._set_copies(QStringLiteral("C"), 1, 1);
    rules._set_copies(QStringLiteral("C"), 0, 1);  // 0 removes the key and its inventory
    rules._set_copies(QStringLiteral("D"), -3);
    rules._set_copies(QString(), 3);               // no shared empty key
    rules._set_copies(QStringLiteral("E"), std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max());
    // C and D are absent because their totals ended at 0 or below, and the entries stand in the
    // order in which their keys were added.
    EXPECT_EQ(deck(), (std::vector<DeckEntry>{{"A", 2, 2}, {"B", 4, 0}, {"E", DeckRules::MAX_QUANTITY, DeckRules::MAX_QUANTITY}}));
    rules._bump(QString(), +1);
    EXPECT_EQ(rules.keys().size(), 3);
}

TEST_F(DeckRulesTest, OpensAStoredDeck) {
    com::Deck stored;
    // With its top bit set this id is negative as a qint64, and the model has to give back the
    // same 64 bits.
    stored.deck_id = qint64(0xF000000000000001ULL);
    stored.hero = "Bravo, Showstopper";
    // Stores the numbers as given, so a record can hold more inventory than copies and open_deck()
    // has to put that right.
    auto add = [&](const char* name, const char* ref, qint64 q, qint64 inv) {
        auto c = stored.add_cards();
        c->card_name = name;
        c->ref = ref;
        c->quantity = q;
        c->inventory_quantity = inv;
    };
    add("Pummel", "P-R", 1, 0);
    add("Old Card", "", 2, 1);  // keyed by its name
    add("Pummel", "P-R", 3, 5); // replaces the first, inventory limited to the quantity
    add("Gone", "GONE", 0, 2);  // no copies: never enters
    add("", "", 4, 0);          // no key at all
    add("Blank", "BLANK", 2, 2);
    add("Blank", "BLANK", 1, 0); // a later entry replaces the inventory too: never -1 in the deck
    add("Heart", "HEART", 2, 1);
    add("Heart", "HEART", 0, 1); // a later total of 0 drops the key
    // A different deck is opened first, so that Lexi and the FROST entry would show up if
    // open_deck() added to the old state instead of replacing it.
    rules.new_deck(QStringLiteral("Lexi"));
    rules._set_copies(QStringLiteral("FROST"), 2, 1);
    rules.open_deck(stored);
    EXPECT_EQ(rules._edit_deck_id, 0xF000000000000001ULL);
    EXPECT_EQ(rules._hero, "Bravo, Showstopper");
    // P-R goes from 1 with 0 aside to 3 with 5 aside, cut to 3, and keeps its first place although
    // it was replaced later.
    EXPECT_EQ(deck(), (std::vector<DeckEntry>{{"P-R", 3, 3}, {"Old Card", 2, 1}, {"BLANK", 1, 0}}));
    EXPECT_EQ(rules._deck_copies(QStringLiteral("BLANK")), 1);
}

TEST_F(DeckRulesTest, CountLine) {
    struct Case {
        const char* hero;
        qint64 actions, arena, inventory;
        const char* text;
        bool valid;
    };
    // A deck is valid when its deck cards reach the minimum and its pool stays within the limit.
    // 59 of 60 fails with room in the pool; 41 + 12 = 53 fails against 52 with enough deck cards.
    // Copies set aside still count, as the row with 62 and 5 shows.
    const Case cases[] = {
        {"Bravo, Showstopper", 60, 20, 0, "Deck-cards 60/60 · Inv 0 · Pool 80/80", true},
        {"Bravo, Showstopper", 60, 21, 0, "Deck-cards 60/60 · Inv 0 · Pool 81/80", false},
        {"Bravo, Showstopper", 59, 0, 0, "Deck-cards 59/60 · Inv 0 · Pool 59/80", false},
        {"Bravo, Showstopper", 62, 0, 5, "Deck-cards 62/60 · Inv 5 · Pool 62/80", true},
        {"Bravo", 40, 12, 0, "Deck-cards 40/40 · Inv 0 · Pool 52/52", true},
        {"Bravo", 39, 0, 0, "Deck-cards 39/40 · Inv 0 · Pool 39/52", false},
        {"Bravo", 41, 12, 0, "Deck-cards 41/40 · Inv 0 · Pool 53/52", false},
    };
    for (const Case& c : cases) {
        rules.new_deck(QString::fromUtf8(c.hero));
        // Non-arena copies split over a card and a key outside the catalog, which counts too.
        rules._set_copies(QStringLiteral("P-R"), c.actions - 1, c.inventory);
        rules._set_copies(QStringLiteral("Old Card"), 1);
        rules._set_copies(QStringLiteral("ANOTHOS"), c.arena);
        const CountLine line = rules.count_line();
        EXPECT_EQ(line.line.text, QString::fromUtf8(c.text));
        EXPECT_EQ(line.valid, c.valid) << c.text;
        EXPECT_EQ(line.line.colour, c.valid ? DeckRules::LIGHT_GREEN : DeckRules::LIGHT_RED);
    }
    // Sums stay within the wire's 32 bits.
    rules._set_copies(QStringLiteral("P-R"), DeckRules::MAX_QUANTITY);
    // Each entry is allowed on its own, but two of them add up to twice the maximum, so the sums
    // need a clamp as well as the setter.
    rules._set_copies(QStringLiteral("P-B"), DeckRules::MAX_QUANTITY);
    EXPECT_EQ(rules.count_line().pool, DeckRules::MAX_QUANTITY);
    EXPECT_EQ(rules.count_line().deck_cards, DeckRules::MAX_QUANTITY);
}

TEST_F(DeckRulesTest, CardOrderAndLegalCards) {
    rules.new_deck(QStringLiteral("Bravo, Showstopper"));
    EXPECT_EQ(names(rules.legal_cards()),
              (QStringList{"Anothos", "Heart of Fyendal/3", "Blank/2", "Nameless/1", "Pummel/1", "Pummel/2", "Pummel/3",
                           "Sigil of Solace", "Sigil of Solace/1", "Sink Below/1", "Sink Below/2", "Sink Below/3"}));
    // The switch reorders only what follows the first two cards: "Heart of Fyendal/3" stays second
    // despite its pitch. Behind it the pitch runs 0, 1, 2, 3, by name within each, where the
    // default order goes by name first and then by pitch.
    rules._sort_by_pitch = true;
    EXPECT_EQ(names(rules.legal_cards()),
              (QStringList{"Anothos", "Heart of Fyendal/3", "Sigil of Solace", "Nameless/1", "Pummel/1",
                           "Sigil of Solace/1", "Sink Below/1", "Blank/2", "Pummel/2", "Sink Below/2", "Pummel/3",
                           "Sink Below/3"}));

    // Without a hero every card but the heroes is offered.
    rules.new_deck({});
    EXPECT_EQ(rules.legal_cards().size(), rules.catalog().size() - rules.heroes().size());

    // Code points: upper case before lower case.
    const auto lower = make_card({.name = "apple"}), upper = make_card({.name = "Zebra"});
    // "Z" is 90 and "a" is 97; an order that ignored case would put "apple" first.
    EXPECT_TRUE(rules._card_less(*upper, *lower));
}

TEST_F(DeckRulesTest, PitchCounts) {
    rules.new_deck({});
    rules._set_copies(QStringLiteral("P-R"), 3, 1);
    rules._set_copies(QStringLiteral("HEART"), 1);
    rules._set_copies(QStringLiteral("P-B"), 2);
    rules._set_copies(QStringLiteral("SIGIL-0"), 2);
    rules._set_copies(QStringLiteral("Old Card"), 2);
    // The three slots are pitch 1, 2 and 3. P-R counts all 3 copies although one is set aside, and
    // HEART with 1 and P-B with 2 make 3 in the last slot. SIGIL-0 has no pitch and "Old Card" no
    // catalog record, so neither counts.
    EXPECT_EQ(rules.pitch_counts(), (std::array<qint64, 3>{3, 0, 3}));
}
