// Import of pasted decklists against the catalog, and export to text and the clipboard.
#include "decks/deck_rules.h"

#include "deck_catalog.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace kestrune::decks;

namespace {

// Drives one DeckRules through import and export and then reads its state directly. A paste is
// parsed, its hero resolved first and its cards after that, and the open deck is replaced only
// when both steps give something. Export goes the other way, and several tests feed its text back
// in to show that the two agree. GoogleTest builds a new fixture for each test, so no deck carries
// over from one to the next, though within a test each import meets the deck left by the one
// before.
class DeckExchangeTest : public ::testing::Test {
protected:
    void SetUp() override { rules.set_catalog(kestrune::test::deck_test_catalog()); }
    ImportResult import(const char* text) { return rules.import_decklist(QString::fromUtf8(text)); }
    DeckRules rules;
};

const QString HERO_MISSING_EMPTY =
    QStringLiteral("Hero not found: \"\". Use the exact card name of an Adult hero available in KESTRUNE.");

} // namespace

TEST_F(DeckExchangeTest, ResolvesTheHero) {
    struct Case {
        const char* text;
        const char* hero; // empty: not found
    };
    const Case cases[] = {
        {"Hero:   bRAVO, sHOWSTOPPER  \n1x Pummel (red)", "Bravo, Showstopper"},
        {"Hero: bravo\n1x Pummel (red)", "Bravo"},   // a young hero resolves too
        {"Hero: Pummel\n1x Pummel (red)", ""},       // not a hero
        {"1x Pummel (red)", ""},                     // no hero line
    };
    for (const Case& c : cases) {
        const ImportResult r = import(c.text);
        // An empty expected hero stands for a refused import, so the first character decides which
        // result is due.
        EXPECT_EQ(r.ok, *c.hero != 0) << c.text;
        if (r.ok) {
            EXPECT_EQ(rules._hero, QString::fromUtf8(c.hero));
        } else {
            // The message quotes the name as parsed. Of the two refused rows only the one starting
            // with H has a hero line; the other quotes an empty name.
            const QString parsed_hero = c.text[0] == 'H' ? QStringLiteral("Pummel") : QString();
            EXPECT_EQ(r.status, QStringLiteral("Hero not found: \"%1\". Use the exact card name of an Adult hero "
                                               "available in KESTRUNE.").arg(parsed_hero));
        }
    }
    EXPECT_EQ(import("Hero: bravo\n1x Pummel (red)").ok, true);
    EXPECT_TRUE(rules._is_blitz_deck());
}

// An empty result covers two cases: no version fits, or the chosen version has no reference. In
// the second the search does not go on to a version that has one.
TEST_F(DeckExchangeTest, ResolvesCardsByNameAndColour) {
    struct Case {
        const char* name;
        const char* color;
        const char* ref; // empty: does not resolve
    };
    const Case cases[] = {
        {"Pummel", "red", "P-R"},
        {"  pUMMEL ", "blue", "P-B"},
        {"Pummel", "", "P-R"},          // colourless: the first version in catalog order
        {"Sink Below", "", ""},         // the first version has no reference
        {"Sink Below", "red", ""},      // that colour has no reference, and no other is taken
        {"Sink Below", "yellow", "SINK-Y"},
        {"Sigil of Solace", "", "SIGIL-0"}, // a version without pitch comes first
        {"Anothos", "red", ""},         // a colour the card does not have
        {"Bravo, Showstopper", "", "H-BRAVO"},
        {"Nameless", "red", ""},
        {"Unknown", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rules._resolve_card(QString::fromUtf8(c.name), QString::fromUtf8(c.color)), QString::fromUtf8(c.ref))
            << c.name << " " << c.color;
}

TEST_F(DeckExchangeTest, ImportsSumsPerReferenceAndListsWhatIsMissing) {
    // An open deck with an id, a card and inventory copies, so that anything the import fails to
    // clear would show up below.
    rules.open_deck([] {
        com::Deck d;
        d.deck_id = 7;
        auto c = d.add_cards();
        c->ref = "P-Y";
        c->quantity = 3;
        c->inventory_quantity = 2;
        return d;
    }());
    // Red is named twice in different case and sums to 3 + 2 = 5. Anothos has no red version and
    // Nothing is unknown, so both are listed as missing. The line of zero copies appears neither
    // as an entry nor as missing.
    const ImportResult r = import("Hero: Bravo, Showstopper\n"
                                  "3x Pummel (red)\n3x Pummel (blue)\n2x pummel (RED)\n"
                                  "1x Anothos (red)\n2x Bravo, Showstopper\n0x Pummel (yellow)\n4x Nothing");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.deck_name, "Imported deck");
    // The id 7 of the deck opened before is gone, so the import does not count as an edit of that
    // deck.
    EXPECT_EQ(rules._edit_deck_id, 0u);
    // Above the limit of three, in the order of first resolution, with an empty inventory.
    EXPECT_EQ(rules.entries(), (std::vector<DeckEntry>{{"P-R", 5, 0}, {"P-B", 3, 0}, {"H-BRAVO", 2, 0}}));
    EXPECT_EQ(r.missing, (QStringList{"1x Anothos (red)", "4x Nothing"}));
    EXPECT_EQ(r.edit_status.text, "Imported. Not in KESTRUNE pool (2): 1x Anothos (red), 4x Nothing");
    EXPECT_EQ(r.edit_status.colour, DeckRules::ORANGE);

    // The next step follows the shared limit.
    rules._bump(QStringLiteral("P-R"), +1);
    // From 5, already over the limit, a step up goes round to 0 rather than to 6 or back to 3.
    EXPECT_EQ(rules.total_of(QStringLiteral("P-R")), 0);
}

// The hero resolves in each of these pastes, yet it must not be taken over before a card has
// resolved, or Lexi's deck would be left with Bravo as its hero.
TEST_F(DeckExchangeTest, NothingResolvedKeepsTheDeck) {
    rules.new_deck(QStringLiteral("Lexi"));
    rules._set_copies(QStringLiteral("FROST"), 2);
    // Lines of no copies are not resolved: a paste of only those opens no empty deck.
    for (const char* text : {"Hero: Bravo\n4x Nothing", "Hero: Bravo\n0x Pummel (red)\n0 Anothos", "Hero: Bravo"}) {
        const ImportResult r = import(text);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.status, "No card could be resolved. Check names/colors.");
    }
    // With neither hero nor cards, the hero is the failure reported.
    EXPECT_EQ(import("").status, HERO_MISSING_EMPTY);
    EXPECT_EQ(rules._hero, "Lexi");
    EXPECT_EQ(rules.entries(), (std::vector<DeckEntry>{{"FROST", 2, 0}}));

    // One resolved card is enough to replace the deck. The red line of no copies is not reported,
    // so the status stays empty.
    const ImportResult named = import("Name: Mine\nHero: Bravo\n0x Pummel (red)\n1x Pummel (blue)");
    EXPECT_EQ(named.deck_name, "Mine");
    EXPECT_TRUE(named.missing.isEmpty());
    EXPECT_TRUE(named.edit_status.text.isEmpty());
    EXPECT_EQ(rules.entries(), (std::vector<DeckEntry>{{"P-B", 1, 0}}));
}

// The bound of 80 applies to the count on a line: 81 is refused and 80 passes. The longest number
// does not fit 64 bits and must be refused too, not wrapped into a small count. Refused lines are
// listed by card without the count, repeats included, while the other lines still import.
TEST_F(DeckExchangeTest, ACountBeyondWhatADeckHoldsIsAnErrorOfItsLine) {
    const ImportResult r = import("Hero: Bravo\n99999999999999999999999x Pummel (red)\n4294967295x Pummel (red)\n"
                                  "81 Anothos\n80x Anothos\n2x Pummel (blue)");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.too_many, (QStringList{"Pummel (red)", "Pummel (red)", "Anothos"}));
    EXPECT_EQ(rules.entries(), (std::vector<DeckEntry>{{"ANOTHOS", 80, 0}, {"P-B", 2, 0}}));
    EXPECT_EQ(r.edit_status.text, "Imported. More than 80 copies (3): Pummel (red), Pummel (red), Anothos");
    EXPECT_EQ(r.edit_status.colour, DeckRules::ORANGE);

    const ImportResult none = import("Hero: Bravo\n99999999999999999999999x Pummel (red)");
    EXPECT_FALSE(none.ok);
    // When the refused line was the only one, this message takes the place of the one about
    // unresolved cards.
    EXPECT_EQ(none.status, "More than 80 copies: Pummel (red)");
}

// Weapons and equipment go under Arena cards, the rest under Deck cards. Within a section lines
// sort by name and then by colour word, so Pummel runs blue, red, yellow and not by pitch. A key
// the catalog does not know is written as its own name.
TEST_F(DeckExchangeTest, ExportsSortedPerSection) {
    rules.new_deck(QStringLiteral("Bravo, Showstopper"));
    rules._set_copies(QStringLiteral("P-Y"), 2);
    rules._set_copies(QStringLiteral("Old Card"), 1);
    rules._set_copies(QStringLiteral("SIGIL-0"), 1);
    rules._set_copies(QStringLiteral("HEART"), 1);
    rules._set_copies(QStringLiteral("P-B"), 3, 1); // inventory copies are written with the rest
    rules._set_copies(QStringLiteral("SIGIL-R"), 2);
    rules._set_copies(QStringLiteral("P-R"), 1);
    rules._set_copies(QStringLiteral("ANOTHOS"), 1);
    const QString text = rules.export_decklist(QStringLiteral("  My deck "));
    EXPECT_EQ(text, "Name: My deck\nHero: Bravo, Showstopper\nFormat: Classic Constructed\n\nArena cards\n"
                    "1x Anothos\n1x Heart of Fyendal (blue)\n\nDeck cards\n1x Old Card\n3x Pummel (blue)\n"
                    "1x Pummel (red)\n2x Pummel (yellow)\n1x Sigil of Solace\n2x Sigil of Solace (red)");

    // Read back, the same copies come out (the old key is not in the catalog).
    const auto entries = rules.entries();
    ASSERT_TRUE(rules.import_decklist(text).ok);
    EXPECT_EQ(rules.total_of(QStringLiteral("P-B")), 3);
    EXPECT_EQ(rules.total_of(QStringLiteral("HEART")), 1);
    EXPECT_EQ(rules.entries().size(), entries.size() - 1);
}

// Line breaks inside the hero, the card key or the deck name would read back as extra lines, here
// a second name, another hero and three Pummels. Each break character becomes a space, so the \r\n
// leaves two.
TEST_F(DeckExchangeTest, ExportKeepsOneLinePerEntry) {
    rules.new_deck(QStringLiteral("Bravo\nName: evil"));
    rules._set_copies(QStringLiteral("Old\nHero: other\r\n3x Pummel"), 1);
    const QString text = rules.export_decklist(QStringLiteral("a\nb"));
    // Name, hero, format, a blank, the Arena cards heading, a blank, the Deck cards heading and
    // the one card.
    EXPECT_EQ(text.count(u'\n'), 7); // eight lines
    const auto back = kestrune::decks::DeckImport::parse(text);
    EXPECT_EQ(back.name, "a b");
    EXPECT_EQ(back.hero, "Bravo Name: evil");
    ASSERT_EQ(back.cards.size(), 1u);
    EXPECT_EQ(back.cards[0].name, "Old Hero: other  3x Pummel");

    rules.new_deck(QStringLiteral("Bravo"));
    const QString blitz = rules.export_decklist(QString());
    // Without a deck name the Name line is left out and the text opens with the hero. A young hero
    // gets the same format line.
    EXPECT_TRUE(blitz.startsWith(QStringLiteral("Hero: Bravo\nFormat: Classic Constructed\n")));
}

TEST_F(DeckExchangeTest, ExportGoesToTheClipboard) {
    rules.new_deck(QStringLiteral("Bravo"));
    rules._set_copies(QStringLiteral("P-R"), 1);
    const StatusLine s = rules.export_to_clipboard(QStringLiteral("Deck"));
    EXPECT_EQ(s.text, "Decklist copied to clipboard.");
    EXPECT_EQ(s.colour, DeckRules::LIGHT_GREEN);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), rules.export_decklist(QStringLiteral("Deck")));
}
