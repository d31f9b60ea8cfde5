/*
 * Works out what the deck editor displays from the deck rules and the catalog: dropdown choices,
 * the filtered palette, the sections of the deck box and the bar heights of the histogram. The
 * typed search and number fields are normalised first, then each catalog card is tested against
 * every filter, and the survivors are sorted by DeckRules. An empty string or a negative target
 * means that a filter is off. The only state held is the filter fields; moves between deck and
 * inventory are handed to DeckRules.
 */
#include "decks/palette_filters.h"

#include "platform/text.h"

#include <algorithm>
#include <limits>
#include <set>
#include <string>

namespace kestrune::decks {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Both limits matter: entries from `live` onward don't count even if the vector still has them,
// and a `live` beyond the vector's size reads nothing past its end.
bool holds(const std::vector<std::string>& list, qsizetype live, const std::string& item) {
    for (qsizetype i = 0; i < live && size_t(i) < list.size(); ++i) {
        if (list[size_t(i)] == item)
            return true;
    }
    return false;
}

// Blank values are dropped, but the others are returned untrimmed, because passes() compares the
// chosen text with the card's own.
QStringList sorted_values(const std::set<std::string>& values) {
    // std::string orders UTF-8 bytes, which is code-point order.
    QStringList out;
    for (const std::string& v : values) {
        const QString s = qs(v);
        if (!trim_blanks(s).isEmpty())
            out << s;
    }
    return out;
}

void collect(std::set<std::string>& into, const std::vector<std::string>& list, qsizetype live) {
    for (qsizetype i = 0; i < live && size_t(i) < list.size(); ++i)
        into.insert(list[size_t(i)]);
}

qint64 field_value(const com::CardInfo& card, NumField f) {
    switch (f) {
    case NumField::COST: return card.cost;
    case NumField::PITCH: return card.pitch;
    case NumField::POWER: return card.power;
    case NumField::DEFENSE: return card.defense;
    }
    return -1;
}

} // namespace

// Skips the same heroes and illegal cards as passes(), so the dropdowns don't offer values found
// only on cards the palette would hide.
PaletteFilters::Choices PaletteFilters::collect_choices(const DeckRules& rules) {
    std::set<std::string> classes, types, subtypes, keywords;
    for (const auto& card : rules.catalog()) {
        if (DeckRules::_is_hero(*card) || !rules._card_legal(*card))
            continue;
        classes.insert(card->klass);
        collect(types, card->_types, card->types_size());
        collect(subtypes, card->_subtypes, card->subtypes_size());
        collect(keywords, card->_keywords, card->keywords_size());
    }
    return {sorted_values(classes), sorted_values(types), sorted_values(subtypes), sorted_values(keywords)};
}

void PaletteFilters::reset() {
    _filter_class.clear();
    _filter_type.clear();
    _filter_subtype.clear();
    _filter_keyword.clear();
    _num.fill(NumFilter{});
}

// Returns -1, which switches the filter off, for empty text, a lone sign, a negative number or any
// non-digit. "+3" gives 3, "-0" gives 0 and "2x" gives -1.
qint64 PaletteFilters::parse_target(const QString& text) {
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
        negative = t[i] == u'-';
        ++i;
    }
    if (i >= t.size())
        return -1;
    qint64 value = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        const qint64 digit = c - u'0';
        // Tested before multiplying, since signed overflow is undefined. A number too large stays
        // at the maximum through its remaining digits.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            value = std::numeric_limits<qint64>::max();
        else
            value = value * 10 + digit;
    }
    if (negative)
        return value == 0 ? 0 : -1;
    return value;
}

bool PaletteFilters::passes_num(const NumFilter& f, NumField field, qint64 value) {
    if (f.target < 0)
        return true;
    // A card lacking the number fails any active filter, even "<=". Pitch 0 counts as lacking, so
    // "<= 3" rejects it, while cost 0 passes the same test.
    if (value < 0 || (field == NumField::PITCH && value == 0))
        return false;
    if (f.op == u"<=")
        return value <= f.target;
    if (f.op == u"<")
        return value < f.target;
    if (f.op == u">")
        return value > f.target;
    if (f.op == u">=")
        return value >= f.target;
    return value == f.target;
}

// `query` must already be trimmed and lower-case, as palette() makes it; only the card's name is
// lowered here.
bool PaletteFilters::passes(const DeckRules& rules, const com::CardInfo& card, const QString& query) const {
    if (DeckRules::_is_hero(card) || !rules._card_legal(card))
        return false;
    if (!_filter_class.isEmpty() && qs(card.klass) != _filter_class)
        return false;
    if (!_filter_type.isEmpty() && !holds(card._types, card.types_size(), _filter_type.toStdString()))
        return false;
    if (!_filter_subtype.isEmpty() && !holds(card._subtypes, card.subtypes_size(), _filter_subtype.toStdString()))
        return false;
    // Keywords match regardless of case, unlike the exact comparisons above.
    if (!_filter_keyword.isEmpty()) {
        bool found = false;
        for (qsizetype i = 0; i < card.keywords_size() && !found; ++i)
            found = qs(card._keywords[size_t(i)]).compare(_filter_keyword, Qt::CaseInsensitive) == 0;
        if (!found)
            return false;
    }
    if (!query.isEmpty() && !qs(card.name).toLower().contains(query))
        return false;
    for (NumField f : {NumField::COST, NumField::PITCH, NumField::POWER, NumField::DEFENSE}) {
        if (!passes_num(_num[size_t(f)], f, field_value(card, f)))
            return false;
    }
    return true;
}

// The pointers refer to cards held by the rules' catalog and must not outlive them.
std::vector<const com::CardInfo*> PaletteFilters::palette(const DeckRules& rules, const QString& search) const {
    const QString query = search.trimmed().toLower();
    std::vector<const com::CardInfo*> out;
    for (const auto& card : rules.catalog()) {
        if (passes(rules, *card, query))
            out.push_back(card.get());
    }
    rules.sort_cards(out);
    return out;
}

// Adds one entry per key and section, not per copy: 2 copies in the deck and 1 in the inventory
// put the card once in each.
DeckSections deck_sections(const DeckRules& rules) {
    DeckSections s;
    for (const QString& key : rules.keys()) {
        const com::CardInfo* card = rules.by_ref(key);
        if (!card)
            continue;
        if (rules._deck_copies(key) > 0)
            (DeckRules::_is_weapon_or_equip(*card) ? s.arena : s.deck).push_back(card);
        if (rules._inv_copies(key) > 0)
            s.inventory.push_back(card);
    }
    rules.sort_cards(s.arena);
    rules.sort_cards(s.deck);
    rules.sort_cards(s.inventory);
    return s;
}

// Moves the whole stack. `from` only rules out a drop onto its own bucket; the number moved is
// read from the bucket opposite `to`.
bool drop_stack(DeckRules& rules, const QString& key, const QString& from, const QString& to) {
    if (to.isEmpty() || to == from)
        return false;
    if (to == DeckRules::INVENTORY_BUCKET)
        return rules._to_inventory(key, rules._deck_copies(key));
    if (to == DeckRules::DECK_BUCKET)
        return rules._to_deck(key, rules._inv_copies(key));
    return false;
}

// Raising `most` to 1 avoids dividing by zero. The result runs from 2 for a count of 0 to HIST_H
// for a count equal to `most`; multiplying first keeps the integer division from flattening
// smaller counts to 2.
int pitch_bar_height(qint64 count, qint64 most) {
    if (most <= 0)
        most = 1;
    count = std::clamp<qint64>(count, 0, most);
    return 2 + int((HIST_H - 2) * count / most);
}

QString save_name(const QString& field) {
    const QString name = trim_blanks(field);
    return name.isEmpty() ? QStringLiteral("Untitled") : name;
}

} // namespace kestrune::decks
