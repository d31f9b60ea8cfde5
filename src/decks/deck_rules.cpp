/*
 * Holds the deck as an ordered key list with two maps beside it, all copies per key and the
 * inventory's share of them; deck copies are the difference and are not stored. Copies change only
 * through `_set_copies`, which keeps the list and both maps in step, so the other methods merely
 * work out new numbers. Records are found through indexes of plain pointers into the cards that
 * `_catalog` holds. The hero is looked up by name each time a rule needs it, and while that name
 * has no record every card is legal and the format is Classic Constructed.
 */
#include "decks/deck_rules.h"

#include "platform/text.h"

#include <algorithm>

namespace kestrune::decks {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Looks only at the first `live` elements, so whatever the vector holds behind them does not
// count. `live` must not exceed the vector's size.
bool has_item(const std::vector<std::string>& list, qsizetype live, std::string_view item) {
    for (qsizetype i = 0; i < live; ++i) {
        if (list[size_t(i)] == item)
            return true;
    }
    return false;
}

bool has_type(const com::CardInfo& card, std::string_view type) {
    return has_item(card._types, card.types_size(), type);
}

} // namespace

// Both sides are clamped before adding, so the sum is at most twice `MAX_QUANTITY` and cannot
// overflow 64 bits. A negative count adds nothing: -5 and 3 give 3.
qint64 add_quantity(qint64 a, qint64 b) {
    a = std::clamp<qint64>(a, 0, DeckRules::MAX_QUANTITY);
    b = std::clamp<qint64>(b, 0, DeckRules::MAX_QUANTITY);
    return std::min(a + b, DeckRules::MAX_QUANTITY);
}

// --- Catalog

void DeckRules::set_catalog(const CardList& cards) {
    // The three indexes point into the cards owned by `_catalog`, so they are emptied and refilled
    // together with it. A pointer taken from them earlier may dangle after this call unless
    // someone still holds the old list.
    _catalog.clear();
    _by_name.clear();
    _by_ref.clear();
    _heroes.clear();
    _catalog.reserve(cards.size());
    for (const auto& card : cards) {
        if (!card)
            continue;
        _catalog.push_back(card);
        // A repeated name or reference replaces the earlier entry, so the last card wins. A card
        // without a reference is found by name only.
        _by_name.insert(qs(card->name), card.get());
        if (!card->ref.empty())
            _by_ref.insert(qs(card->ref), card.get());
        if (_is_hero(*card))
            _heroes.push_back(card.get());
    }
    _index_names();
}

// --- Deck state

void DeckRules::new_deck(const QString& hero) {
    _edit_deck_id = 0;
    _hero = hero;
    _order.clear();
    _counts.clear();
    _inv.clear();
}

void DeckRules::open_deck(const com::Deck& deck) {
    new_deck(qs(deck.hero));
    // Set after `new_deck`, which resets the id to 0.
    _edit_deck_id = quint64(deck.deck_id);
    for (qsizetype i = 0; i < deck.cards_size(); ++i) {
        const auto& card = deck._cards[size_t(i)];
        if (!card)
            continue;
        const QString key = qs(card->ref.empty() ? card->card_name : card->ref);
        // A later entry of a key replaces its total and its inventory alike, so no stale
        // inventory can outgrow a smaller total; a total of 0 drops the key.
        _set_copies(key, card->quantity, card->inventory_quantity);
    }
}

void DeckRules::_set_copies(const QString& key, qint64 total, qint64 inventory) {
    if (key.isEmpty())
        return;
    if (total <= 0) {
        // `_order` holds each key of `_counts` exactly once; `remove` tells whether the key was
        // there, so the list is searched only when needed.
        if (_counts.remove(key))
            _order.removeOne(key);
        _inv.remove(key);
        return;
    }
    total = std::min(total, MAX_QUANTITY);
    if (!_counts.contains(key))
        _order.append(key);
    _counts.insert(key, total);
    // Clamped against the total already capped above, so deck copies never go below 0: total 2
    // with inventory 3 becomes 2 and 2. A zero is not stored, since a missing key already reads as
    // 0.
    inventory = std::clamp<qint64>(inventory, 0, total);
    if (inventory > 0)
        _inv.insert(key, inventory);
    else
        _inv.remove(key);
}

qint64 DeckRules::total_of(const QString& key) const { return _counts.value(key, 0); }

std::vector<DeckEntry> DeckRules::entries() const {
    std::vector<DeckEntry> out;
    out.reserve(size_t(_order.size()));
    for (const QString& key : _order)
        out.push_back({key, total_of(key), _inv_copies(key)});
    return out;
}

// --- Rules

bool DeckRules::_is_hero(const com::CardInfo& card) { return has_type(card, "Hero"); }

bool DeckRules::_has_legendary(const com::CardInfo& card) {
    for (qsizetype i = 0; i < card.keywords_size(); ++i) {
        if (qs(card._keywords[size_t(i)]).compare(u"legendary", Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool DeckRules::_is_weapon_or_equip(const com::CardInfo& card) {
    return has_type(card, "Weapon") || has_type(card, "Equipment");
}

// A card's class must be the hero's, "Generic" or empty, and the hero must have every talent the
// card lists. A card with two talents fails if the hero has just one of them; a card with none
// passes this part.
bool DeckRules::_card_legal(const com::CardInfo& card) const {
    const com::CardInfo* hero = hero_record();
    if (!hero)
        return true;
    if (card.klass != hero->klass && card.klass != "Generic" && !card.klass.empty())
        return false;
    for (qsizetype i = 0; i < card.talents_size(); ++i) {
        if (!has_item(hero->_talents, hero->talents_size(), card._talents[size_t(i)]))
            return false;
    }
    return true;
}

bool DeckRules::_is_blitz_deck() const {
    const com::CardInfo* hero = hero_record();
    return hero && hero->age == "Young";
}

int DeckRules::_max_copies(const com::CardInfo& card) const {
    // The condition groups as (Blitz or legendary), so either one alone brings the limit down to
    // 1.
    return _is_blitz_deck() || _has_legendary(card) ? 1 : 3;
}

QString DeckRules::format_name() const {
    return _is_blitz_deck() ? QStringLiteral("Blitz") : QStringLiteral("Classic Constructed");
}

QString DeckRules::hero_tag() const {
    const com::CardInfo* hero = hero_record();
    if (!hero)
        return isolated(_hero, MAX_TAG_PART);
    // The catalog's words stand isolated in a line of ours.
    QString tag = QStringLiteral("%1 — %2 (%3)")
                      .arg(isolated(hero->name, MAX_TAG_PART), isolated(hero->klass, MAX_TAG_PART), format_name());
    if (hero->talents_size() > 0) {
        QStringList talents;
        for (qsizetype i = 0; i < hero->talents_size(); ++i)
            talents << isolated(hero->_talents[size_t(i)], MAX_TAG_PART);
        tag += u' ' + talents.join(u'/');
    }
    return tag;
}

// --- Card order

bool DeckRules::_card_less(const com::CardInfo& a, const com::CardInfo& b) const {
    // Weapons and equipment come before all other cards, whichever sort is chosen. Sorting by
    // pitch puts pitch 1 "Z" before pitch 2 "A"; sorting by name turns them round.
    const bool arena_a = _is_weapon_or_equip(a), arena_b = _is_weapon_or_equip(b);
    if (arena_a != arena_b)
        return arena_a;
    // UTF-8 bytes compare in code-point order.
    if (_sort_by_pitch)
        return std::tie(a.pitch, a.name) < std::tie(b.pitch, b.name);
    return std::tie(a.name, a.pitch) < std::tie(b.name, b.pitch);
}

void DeckRules::sort_cards(std::vector<const com::CardInfo*>& cards) const {
    // Stable, so cards equal in group, name and pitch keep the order they came in.
    std::stable_sort(cards.begin(), cards.end(),
                     [this](const com::CardInfo* a, const com::CardInfo* b) { return _card_less(*a, *b); });
}

std::vector<const com::CardInfo*> DeckRules::legal_cards() const {
    std::vector<const com::CardInfo*> out;
    for (const auto& card : _catalog) {
        if (!_is_hero(*card) && _card_legal(*card))
            out.push_back(card.get());
    }
    sort_cards(out);
    return out;
}

// --- Changing the copies

void DeckRules::_bump(const QString& key, int step) {
    // The limit belongs to the name, so copies under its other references are taken off first.
    // With a limit of 3, 2 copies elsewhere and 1 here, a step of +1 wants 2 but gets min(2, 3 -
    // 2) = 1. A key with no record is not limited.
    qint64 total = total_of(key) + step;
    if (const com::CardInfo* card = by_ref(key)) {
        qint64 others = 0;
        for (const QString& other : _order) {
            const com::CardInfo* rec = other == key ? nullptr : by_ref(other);
            if (rec && rec->name == card->name)
                others = add_quantity(others, total_of(other));
        }
        total = std::min(total, std::max<qint64>(0, _max_copies(*card) - others));
    }
    // The inventory count stays unless the new total is smaller, so a step of -1 uses up deck
    // copies first: total 3 with inventory 2 becomes 2 and 2, then 1 and 1.
    _set_copies(key, total);
}

bool DeckRules::_to_inventory(const QString& key, qint64 n) {
    // `n` is cut to the deck copies there are, and the total stays as it was. The clamp needs an
    // upper bound of at least 0, which holds because the inventory never exceeds the total.
    n = std::clamp<qint64>(n, 0, _deck_copies(key));
    if (n == 0)
        return false;
    _set_copies(key, total_of(key), _inv_copies(key) + n);
    return true;
}

bool DeckRules::_to_deck(const QString& key, qint64 n) {
    n = std::clamp<qint64>(n, 0, _inv_copies(key));
    if (n == 0)
        return false;
    _set_copies(key, total_of(key), _inv_copies(key) - n);
    return true;
}

bool DeckRules::_remove_inventory(const QString& key, qint64 n) {
    n = std::clamp<qint64>(n, 0, _inv_copies(key));
    if (n == 0)
        return false;
    // Total and inventory fall by the same number, so the deck copies stay: total 3 with inventory
    // 2, less 1, gives 2 and 1, still one deck copy.
    _set_copies(key, total_of(key) - n, _inv_copies(key) - n);
    return true;
}

QString DeckRules::first_over_limit() const {
    QHash<QString, qint64> per_name;
    for (const QString& key : _order) {
        const com::CardInfo* card = by_ref(key);
        if (!card)
            continue;
        const QString name = qs(card->name);
        qint64& copies = per_name[name];
        // A running sum per name in key order: 2 copies of one reference and 2 of another make 4
        // at the second key, which passes a limit of 3.
        copies = add_quantity(copies, total_of(key));
        if (copies > _max_copies(*card))
            return name;
    }
    return {};
}

CountLine DeckRules::count_line() const {
    CountLine c;
    for (const QString& key : _order) {
        const qint64 total = total_of(key);
        c.pool = add_quantity(c.pool, total);
        c.inventory = add_quantity(c.inventory, _inv_copies(key));
        const com::CardInfo* card = by_ref(key);
        // A key with no record counts as a deck card. Inventory copies are part of `total` and so
        // count here and in the pool. In Classic, 70 such cards and 10 pieces of equipment make a
        // pool of 80 and are valid; one more card makes 81 and is not.
        if (!card || !_is_weapon_or_equip(*card))
            c.deck_cards = add_quantity(c.deck_cards, total);
    }
    const bool blitz = _is_blitz_deck();
    c.pool_limit = blitz ? BLITZ_POOL : CLASSIC_POOL;
    c.minimum = blitz ? BLITZ_MIN : CLASSIC_MIN;
    c.valid = c.pool <= c.pool_limit && c.deck_cards >= c.minimum;
    c.line.text = QStringLiteral("Deck-cards %1/%2 · Inv %3 · Pool %4/%5")
                      .arg(c.deck_cards)
                      .arg(c.minimum)
                      .arg(c.inventory)
                      .arg(c.pool)
                      .arg(c.pool_limit);
    c.line.colour = c.valid ? LIGHT_GREEN : LIGHT_RED;
    return c;
}

std::array<qint64, 3> DeckRules::pitch_counts() const {
    std::array<qint64, 3> out{0, 0, 0};
    for (const QString& key : _order) {
        const com::CardInfo* card = by_ref(key);
        // Pitch 1 to 3 maps to index 0 to 2; any other pitch would fall outside the array and is
        // left out.
        if (card && card->pitch >= 1 && card->pitch <= 3)
            out[size_t(card->pitch - 1)] = add_quantity(out[size_t(card->pitch - 1)], total_of(key));
    }
    return out;
}

} // namespace kestrune::decks
