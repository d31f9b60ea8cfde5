// Reading and writing plain-text decklists.
#include "decks/deck_import.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <limits>

using kestrune::decks::DeckImport;
using kestrune::decks::DecklistEntry;

namespace {

// An entry written without a colour gets an empty string, so a parsed card with no colour suffix
// has to carry an empty colour to compare equal.
DecklistEntry e(qint64 qty, const char* name, const char* color = "") {
    return {qty, QString::fromUtf8(name), QString::fromUtf8(color)};
}

// The lines are kept without line ends so that the same list can be joined with either kind.
// Headings, blank lines and the Format line stand among six quantity lines, and only those six may
// become cards.
const char* const EXAMPLE[] = {
    "Name: WTR Bravo", "Hero: Bravo, Showstopper", "Format: Classic Constructed", "", "Arena cards", "1x Anothos",
    "1x Goliath Gauntlet", "", "Deck cards", "3x Buckling Blow (red)", "3x Pummel (yellow)",
    "1x Heart of Fyendal (blue)", "2x Raging Onslaught (blue)"};

// join() puts the line end between lines only, so the text stops right after the last card and
// that card must be read without a closing line end.
QString example(const char* line_end) {
    QStringList lines;
    for (const char* l : EXAMPLE)
        lines << QString::fromUtf8(l);
    return lines.join(QString::fromUtf8(line_end));
}

} // namespace

TEST(DeckImport, ReadsTheExampleDecklistWithEitherLineEnd) {
    // A carriage return left on a line would show up in the name, the hero or behind a closing
    // "(blue)", where it would keep the colour from being recognised.
    for (const char* line_end : {"\n", "\r\n"}) {
        const auto d = DeckImport::parse(example(line_end));
        EXPECT_EQ(d.name, "WTR Bravo");
        EXPECT_EQ(d.hero, "Bravo, Showstopper");
        // Both sections end up in one list in the order of the text, and comparing vectors also
        // checks that order and the size.
        const std::vector<DecklistEntry> want = {e(1, "Anothos"),         e(1, "Goliath Gauntlet"),
                                                 e(3, "Buckling Blow", "red"), e(3, "Pummel", "yellow"),
                                                 e(1, "Heart of Fyendal", "blue"), e(2, "Raging Onslaught", "blue")};
        EXPECT_EQ(d.cards, want) << line_end;
    }
}

TEST(DeckImport, CardLineForms) {
    struct Case {
        const char* line;
        bool card;
        DecklistEntry want;
    };
    // An "x" belongs to the quantity only when blank space follows: "3 x Pummel" drops it, "3
    // xylophone" keeps it in the name and "3xPummel" is no card line. Only a colour in the last
    // brackets is split off.
    const Case cases[] = {
        {"3x Show Time! (blue)", true, e(3, "Show Time!", "blue")},
        {"1 Sigil of Solace (red)", true, e(1, "Sigil of Solace", "red")},
        {"2x Sink Below", true, e(2, "Sink Below")},
        {"3X Pummel", true, e(3, "Pummel")},
        {"3 x Pummel", true, e(3, "Pummel")},
        {"3 X\tPummel", true, e(3, "Pummel")},
        {"3xPummel", false, {}},
        {"x3 Pummel", false, {}},
        {"Pummel", false, {}},
        {"3 xylophone", true, e(3, "xylophone")},
        {"0x Pummel (red)", true, e(0, "Pummel", "red")},
        {"3x Pummel ( Blue )", true, e(3, "Pummel", "blue")},
        {"3x Pummel (RED)", true, e(3, "Pummel", "red")},
        {"3x Pummel(yellow)", true, e(3, "Pummel", "yellow")},
        {"3x Pummel (foil)", true, e(3, "Pummel (foil)")},
        {"3x Pummel (foil) (blue)", true, e(3, "Pummel (foil)", "blue")},
        {"3x Pummel (blue) (foil)", true, e(3, "Pummel (blue) (foil)")},
        {"3x Pummel (blue) extra", true, e(3, "Pummel (blue) extra")},
        {"  2x  Sink Below  \t", true, e(2, "Sink Below")},
        // A quantity wider than 64 bits saturates instead of wrapping or reading as 0.
        {"99999999999999999999999 Pummel", true, e(std::numeric_limits<qint64>::max(), "Pummel")},
    };
    for (const Case& c : cases) {
        const auto d = DeckImport::parse(QString::fromUtf8(c.line));
        // Stops the test before cards[0] is read from an empty list.
        ASSERT_EQ(d.cards.size(), c.card ? 1u : 0u) << c.line;
        if (c.card) {
            EXPECT_EQ(d.cards[0], c.want) << c.line;
        }
    }
}

TEST(DeckImport, SkipsHeadersFormatsAndComments) {
    // Keys and headings match in any case, and a later line replaces an earlier one, so "Second"
    // wins over "First".
    const auto d = DeckImport::parse(QStringLiteral("hero: First\nFORMAT: Blitz\n// 3x Pummel\n# 2x Pummel\n"
                                                    "ARENA CARDS\ndeck cards\nnAmE:  Mine \nHERO:Second\n1x Anothos"));
    EXPECT_EQ(d.name, "Mine");
    EXPECT_EQ(d.hero, "Second");
    EXPECT_EQ(d.cards, (std::vector<DecklistEntry>{e(1, "Anothos")}));

    const auto none = DeckImport::parse(QStringLiteral("just words\n\n"));
    EXPECT_TRUE(none.name.isEmpty());
    EXPECT_TRUE(none.hero.isEmpty());
    EXPECT_TRUE(none.cards.empty());
}

TEST(DeckImport, WritesAndReadsBack) {
    const std::vector<DecklistEntry> arena = {e(1, "Anothos")};
    const std::vector<DecklistEntry> deck = {e(3, "Pummel", "red"), e(3, "Pummel", "blue")};
    const QString text = DeckImport::format_decklist(QStringLiteral("WTR Bravo"), QStringLiteral("Bravo, Showstopper"),
                                                     arena, deck);
    EXPECT_EQ(text, "Name: WTR Bravo\nHero: Bravo, Showstopper\nFormat: Classic Constructed\n\nArena cards\n"
                    "1x Anothos\n\nDeck cards\n3x Pummel (red)\n3x Pummel (blue)");
    const auto d = DeckImport::parse(text);
    EXPECT_EQ(d.name, "WTR Bravo");
    EXPECT_EQ(d.hero, "Bravo, Showstopper");
    EXPECT_EQ(d.cards, (std::vector<DecklistEntry>{e(1, "Anothos"), e(3, "Pummel", "red"), e(3, "Pummel", "blue")}));

    // Without a name the Name line is dropped, while the Hero line and both headings stay.
    EXPECT_EQ(DeckImport::format_decklist({}, {}, {}, {}),
              "Hero: \nFormat: Classic Constructed\n\nArena cards\n\nDeck cards");
}
