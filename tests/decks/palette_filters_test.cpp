// The palette's filters and gestures as rules: value fields, numeric operators, the dropdowns'
// choices, the search, taps, the deck panel's sections and drops, stacks and the histogram.
#include "decks/palette_filters.h"

#include "deck_catalog.h"

#include <gtest/gtest.h>

#include <limits>

using namespace kestrune::decks;
using kestrune::test::deck_test_catalog;
using kestrune::test::make_card;
using kestrune::test::make_catalog;

namespace {

// Keeps the input order, so comparisons against this list check the palette's ordering as well as
// its membership. A card without a ref appears under its name instead of as an empty entry.
QStringList refs(const std::vector<const com::CardInfo*>& cards) {
    QStringList out;
    for (const auto* c : cards)
        out << QString::fromStdString(c->ref.empty() ? c->name : c->ref);
    return out;
}

// Four cards with numbers: cost, pitch, power, defense.
CardList numbered() {
    // The factory call sets only the ref and pitch; the other numbers go onto the card afterwards.
    // A negative number stands for a value the card lacks.
    auto card = [](const char* ref, qint64 cost, qint64 pitch, qint64 power, qint64 defense) {
        auto c = make_card({.name = ref, .ref = ref, .pitch = pitch});
        c->cost = cost;
        c->power = power;
        c->defense = defense;
        return c;
    };
    // Zero is a real cost, power or defense, but not a real pitch: A can match on cost 0 and D on
    // power 0, while C's pitch 0 never matches.
    return {card("A", 0, 1, 4, 3), card("B", 2, 2, -1, 2), card("C", -1, 0, 6, -1), card("D", 3, 3, 0, 0)};
}

} // namespace

TEST(PaletteFilters, ValueFieldReading) {
    // A target of -1 means the filter is off, which is also the result for text that isn't a whole
    // number. Surrounding blanks and a leading plus are accepted.
    const struct {
        const char* text;
        qint64 target;
    } cases[] = {
        {"+3", 3}, {"3", 3}, {" 7 ", 7}, {"abc", -1}, {"", -1}, {"   ", -1}, {"-1", -1}, {"-0", 0},
        {"+", -1}, {"3a", -1}, {"1.5", -1},
        // Past the 64-bit range: the largest target, never 0.
        {"99999999999999999999999", std::numeric_limits<qint64>::max()},
        {"-99999999999999999999999", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PaletteFilters::parse_target(QString::fromUtf8(c.text)), c.target) << c.text;
}

TEST(PaletteFilters, NumericOperators) {
    DeckRules rules;
    rules.set_catalog(numbered());
    rules.new_deck({});
    const struct {
        NumField field;
        const char* op;
        qint64 target;
        const char* shown;
    } cases[] = {
        {NumField::PITCH, "=", 0, ""},          // pitch 0 is absent
        {NumField::PITCH, "<=", 1, "A"},
        {NumField::PITCH, ">", 1, "B D"},
        {NumField::COST, ">=", 0, "A B D"},     // only the negative cost goes
        {NumField::COST, "<", 2, "A"},
        {NumField::POWER, "=", 0, "D"},
        {NumField::POWER, ">=", 5, "C"},
        {NumField::DEFENSE, "<=", 2, "B D"},
        {NumField::DEFENSE, "=", -1, "A B C D"}, // off
        {NumField::COST, ">=", std::numeric_limits<qint64>::max(), ""},
    };
    // A fresh filter object for each row keeps one row's field from narrowing the next.
    for (const auto& c : cases) {
        PaletteFilters f;
        f.num(c.field) = {QString::fromLatin1(c.op), c.target};
        // An absent value fails even where plain arithmetic would pass it. For defense <= 2, A
        // fails with 3, B passes with 2, C is left out despite -1 <= 2, and D passes with 0,
        // giving "B D".
        EXPECT_EQ(refs(f.palette(rules, {})).join(u' '), QString::fromLatin1(c.shown)) << c.op << c.target;
    }
}

TEST(PaletteFilters, DropdownsSearchAndChoices) {
    DeckRules rules;
    auto cards = deck_test_catalog();
    // Tied to the order of the test catalog: index 6 has to be ANOTHOS, the card the subtype
    // filter is expected to find below.
    cards[6]->add_subtypes("2H");
    cards[6]->add_subtypes("  ");
    rules.set_catalog(cards);
    rules.new_deck(QStringLiteral("Bravo, Showstopper"));
    const PaletteFilters::Choices c = PaletteFilters::collect_choices(rules);
    // Legal non-hero cards only; blank values left out; code-point order.
    EXPECT_EQ(c.classes, (QStringList{"Generic", "Guardian"}));
    EXPECT_EQ(c.types, (QStringList{"Action", "Equipment", "Weapon"}));
    EXPECT_EQ(c.subtypes, (QStringList{"2H"}));
    EXPECT_EQ(c.keywords, (QStringList{"Legendary"}));

    PaletteFilters f;
    EXPECT_EQ(refs(f.palette(rules, QStringLiteral("   "))).size(), 12); // blanks filter nothing
    // The search trims its text and ignores case. The expected order is not alphabetical, so
    // sorting the palette by ref would fail here.
    EXPECT_EQ(refs(f.palette(rules, QStringLiteral(" pUMM "))), (QStringList{"P-R", "P-Y", "P-B"}));
    // Lower case on purpose: the choice is listed as "Legendary", and the filter has to match it
    // regardless of case.
    f._filter_keyword = QStringLiteral("legendary");
    EXPECT_EQ(refs(f.palette(rules, {})), (QStringList{"HEART"}));
    // Filters stay set between palette calls, so without this the keyword would still apply
    // alongside the type.
    f.reset();
    f._filter_type = QStringLiteral("Weapon");
    EXPECT_EQ(refs(f.palette(rules, {})), (QStringList{"ANOTHOS"}));
    f.reset();
    f._filter_class = QStringLiteral("Guardian");
    f._filter_subtype = QStringLiteral("2H");
    EXPECT_EQ(refs(f.palette(rules, {})), (QStringList{"ANOTHOS"}));

    // A hero without subtypes among its legal cards offers none.
    rules.new_deck(QStringLiteral("Lexi"));
    EXPECT_TRUE(PaletteFilters::collect_choices(rules).subtypes.isEmpty());
}

TEST(PaletteFilters, TapThresholds) {
    // Both limits are inclusive: 350 ms and a movement of 12.0 still count. Either one exceeded
    // rules out a tap, as does a negative duration.
    const struct {
        qint64 ms;
        double moved;
        bool tap;
    } cases[] = {{0, 0, true}, {350, 0, true}, {351, 0, false}, {100, 12.0, true}, {100, 13.0, false}, {-1, 0, false}};
    for (const auto& c : cases)
        EXPECT_EQ(PaletteFilters::is_tap(c.ms, c.moved), c.tap) << c.ms << " " << c.moved;
}

TEST(PaletteFilters, SectionsDropsStacksAndBars) {
    DeckRules rules;
    rules.set_catalog(deck_test_catalog());
    rules.new_deck(QStringLiteral("Bravo, Showstopper"));
    // The arguments are the total and then how many of those sit in the inventory: 3 and 1 leave
    // two in the deck, so P-R shows in both sections. P-B, with 5 of 5 set aside, shows only in
    // the inventory.
    rules._set_copies(QStringLiteral("P-R"), 3, 1);
    rules._set_copies(QStringLiteral("ANOTHOS"), 1, 0);
    rules._set_copies(QStringLiteral("P-B"), 5, 5);
    rules._set_copies(QStringLiteral("GONE"), 2, 0); // outside the catalog: drawn nowhere
    DeckSections s = deck_sections(rules);
    EXPECT_EQ(refs(s.arena), (QStringList{"ANOTHOS"}));
    EXPECT_EQ(refs(s.deck), (QStringList{"P-R"}));
    EXPECT_EQ(refs(s.inventory), (QStringList{"P-R", "P-B"}));
    // The drawn stack is held between one and three cards, whatever the real count.
    EXPECT_EQ(shown_copies(5), 3);
    EXPECT_EQ(shown_copies(2), 2);
    EXPECT_EQ(shown_copies(0), 1);

    const QString deck = DeckRules::DECK_BUCKET, inv = DeckRules::INVENTORY_BUCKET;
    // The rows share one rules object and must run in this order. P-R starts with 1 in the
    // inventory, goes to 3 when the deck side is dropped there, then to 0 when the whole stack
    // returns, not back to 1.
    const struct {
        const char* key;
        QString from, to;
        bool moved;
        qint64 inventory_after;
    } drops[] = {
        {"P-R", deck, deck, false, 1},   // its own side, or the Arena section from the deck's
        {"P-R", deck, {}, false, 1},     // outside every section
        {"P-R", deck, inv, true, 3},     // every deck copy set aside
        {"P-R", inv, deck, true, 0},     // and every one back
        {"ANOTHOS", deck, inv, true, 1},
    };
    for (const auto& d : drops) {
        const QString key = QString::fromLatin1(d.key);
        // The drop has to come before the inventory check, which reads the state it leaves behind.
        // A refused drop must leave the count unchanged.
        EXPECT_EQ(drop_stack(rules, key, d.from, d.to), d.moved) << d.key;
        EXPECT_EQ(rules._inv_copies(key), d.inventory_after) << d.key;
    }

    // With no cards at all the largest count is 0, and the bar must still come out as a stub of 2
    // rather than divide by zero.
    EXPECT_EQ(pitch_bar_height(0, 0), 2);
    EXPECT_EQ(pitch_bar_height(5, 5), HIST_H);
    // Half of the largest count gives 2 + 38 = 40: the stub is added to the scaled part.
    EXPECT_EQ(pitch_bar_height(1, 2), 2 + 76 / 2);
    EXPECT_EQ(save_name(QStringLiteral("  \t ")), "Untitled");
    EXPECT_EQ(save_name(QStringLiteral(" Mine ")), "Mine");
}
