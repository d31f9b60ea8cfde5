// Decklist text, whatever it holds: reading never fails, what was read writes and reads back
// to the same entries, and an import against a small catalog keeps the deck's invariant and
// survives its own export.
#include "decks/deck_import.h"
#include "decks/deck_rules.h"
#include "support/catalog_builder.h"

#include <QHash>

#include <cstdint>
#include <cstdlib>

using namespace kestrune::decks;

namespace {

// Built once, on the first call, and shared by both decks of a run, so a key from one import means
// the same card in the other. The entries overlap: two Pummels share pitch 3, and three cards have
// no ref, so name, pitch and ref do not each single out a card.
const CardList& catalog() {
    static const CardList cards = kestrune::test::make_catalog({
        {.name = "Bravo", .ref = "H-B", .klass = "Guardian", .types = {"Hero"}},
        {.name = "Kid", .ref = "H-K", .klass = "Guardian", .types = {"Hero"}, .age = "Young"},
        {.name = "Pummel", .ref = "P-R", .pitch = 1},
        {.name = "Pummel", .ref = "P-Y", .pitch = 2},
        {.name = "Pummel", .ref = "P-B", .pitch = 3},
        {.name = "Pummel", .ref = "P-B2", .pitch = 3},
        {.name = "Anothos", .ref = "A", .types = {"Weapon"}},
        {.name = "Sink Below", .ref = "", .pitch = 1},
        {.name = "Sink Below", .ref = "S-0", .pitch = 0},
        {.name = "Crown", .ref = "C", .types = {"Equipment"}, .keywords = {"Legendary"}},
        {.name = "No Ref", .ref = "", .pitch = 2},
    });
    return cards;
}

// Aborts in every build, where an assert would vanish under NDEBUG; the fuzzer records the abort
// as a crash.
void check(bool ok) {
    if (!ok)
        abort();
}

// Drops the order of the entries, so two decks compare by content alone. The pair is total, then
// inventory; a repeated key would keep only its last entry.
QHash<QString, std::pair<qint64, qint64>> as_map(const std::vector<DeckEntry>& entries) {
    QHash<QString, std::pair<qint64, qint64>> out;
    for (const DeckEntry& e : entries)
        out.insert(e.key, {e.total, e.inventory});
    return out;
}

// Inventory is a part of the total, not an addition to it: total 3 with inventory 2 passes,
// inventory 4 fails, and an entry whose total falls to 0 must be gone from the list.
void check_invariant(const DeckRules& rules) {
    for (const DeckEntry& e : rules.entries())
        check(!e.key.isEmpty() && e.total > 0 && e.total <= DeckRules::MAX_QUANTITY && e.inventory >= 0 &&
              e.inventory <= e.total);
    // The pool as a whole has the same ceiling as a single entry.
    const CountLine line = rules.count_line();
    check(line.pool >= 0 && line.pool <= DeckRules::MAX_QUANTITY && line.deck_cards <= line.pool);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Invalid UTF-8 becomes replacement characters, so every input gives some text. The explicit
    // length keeps zero bytes from ending it early.
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    const ParsedDecklist first = DeckImport::parse(text);
    // A quantity of 0 is allowed in parsed text, though not in a deck. A line break in a name
    // would split the entry in two once written out.
    for (const DecklistEntry& e : first.cards)
        check(e.qty >= 0 && !e.name.contains(u'\n') &&
              (e.color.isEmpty() || e.color == u"red" || e.color == u"yellow" || e.color == u"blue"));
    // Compares parsed forms rather than texts, since the first reading may drop or tidy what it
    // meets.
    const ParsedDecklist second = DeckImport::parse(DeckImport::format_decklist(first.name, first.hero, {}, first.cards));
    check(second.name == first.name && second.hero == first.hero && second.cards == first.cards);

    DeckRules rules;
    rules.set_catalog(catalog());
    const ImportResult imported = rules.import_decklist(text);
    check_invariant(rules);
    if (!imported.ok) {
        // The deck was empty before the import, so this shows that a failed one leaves nothing
        // behind.
        check(rules.entries().empty());
        return 0;
    }
    // The steps keep the invariant too.
    const QString first_key = rules.keys().first();
    // The entry may hold a single copy; asking for 2 must then still leave inventory within the
    // total.
    rules._to_inventory(first_key, 2);
    rules._bump(first_key, -1);
    check_invariant(rules);
    // The step down may have removed the only entry, which leaves nothing to export.
    if (rules.entries().empty())
        return 0;

    const auto before = as_map(rules.entries());
    DeckRules again;
    again.set_catalog(catalog());
    check(again.import_decklist(rules.export_decklist(imported.deck_name)).ok);
    // The exported text is expected to carry totals but not the inventory split: an entry of {3,
    // 2} has to come back as {3, 0}.
    QHash<QString, std::pair<qint64, qint64>> totals_only;
    for (auto it = before.begin(); it != before.end(); ++it)
        totals_only.insert(it.key(), {it->first, 0});
    check(as_map(again.entries()) == totals_only);
    return 0;
}
