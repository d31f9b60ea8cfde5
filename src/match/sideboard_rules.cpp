/*
 * Holds the selection as counts keyed by card reference and derives totals, legality and validity
 * from those counts on each call, so there is no cached total to keep in step. take() drops the
 * old selection, then load_pool() fills the pools, quantities and defaults, and preselect() adds
 * what the rules allow on top. Edits go through equip(), unequip(), bump(), select_hero() and
 * select_start_item(), which change nothing while submitted is set. payload() finally flattens the
 * counts into what is sent.
 */
#include "match/sideboard_rules.h"

#include <algorithm>
#include <limits>

namespace kestrune {

namespace {

// Held as qint64 so that a count times weapon_cost(), at most 2, stays below 2^33 and needs no
// overflow check.
constexpr qint64 MAX_QUANTITY = std::numeric_limits<quint32>::max();

qint64 bounded_quantity(qint64 v) { return std::clamp<qint64>(v, 0, MAX_QUANTITY); }

QString text(const std::string& s) { return QString::fromStdString(s); }

QString entry_or(const std::vector<std::string>& list, qsizetype i, const QString& fallback) {
    return i < qsizetype(list.size()) ? text(list[size_t(i)]) : fallback;
}

} // namespace

// Only operands of the same sign can overflow, so the sign of b alone tells which bound was
// passed: max + 1 gives max, min + -1 gives min.
qint64 saturating_add(qint64 a, qint64 b) {
    qint64 out;
    if (__builtin_add_overflow(a, b, &out))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return out;
}

bool SideboardRules::has_subtype(const com::CardInfo& c, const char* subtype) {
    const QString want = QString::fromLatin1(subtype);
    for (const auto& s : c.subtypes())
        if (text(s).compare(want, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Unlike has_subtype(), this compares exactly, upper and lower case included.
bool SideboardRules::has_type(const com::CardInfo& c, const char* type) {
    for (const auto& t : c.types())
        if (t == type)
            return true;
    return false;
}

// Off-hands and quivers take up weapon zones even when the card has no "Weapon" type.
bool SideboardRules::weapon_zone_card(const com::CardInfo& c) {
    return has_type(c, "Weapon") || has_subtype(c, "Off-Hand") || has_subtype(c, "Quiver");
}

qint64 SideboardRules::weapon_cost(const com::CardInfo& c) { return has_subtype(c, "2H") ? 2 : 1; }

// The first match in the order of EQUIP_SLOTS wins, so a card with two slot subtypes counts for
// the earlier one only.
QString SideboardRules::slot_of(const com::CardInfo& c) {
    for (const char* slot : EQUIP_SLOTS)
        if (has_subtype(c, slot))
            return QString::fromLatin1(slot);
    return {};
}

bool SideboardRules::is_arena(const com::CardInfo& c) { return weapon_zone_card(c) || has_type(c, "Equipment"); }

bool SideboardRules::card_less(const Card& a, const Card& b) {
    // UTF-8 bytes compare in the order of their character codes.
    if (a->name != b->name)
        return a->name < b->name;
    return a->pitch < b->pitch;
}

// The order of the tests matters: off-hands and quivers are weapon-zone cards too and would be
// named "weapon 1H" or "weapon 2H" if that test came first.
QString SideboardRules::kind(const com::CardInfo& c) {
    if (has_subtype(c, "Off-Hand"))
        return QStringLiteral("off-hand");
    if (has_subtype(c, "Quiver"))
        return QStringLiteral("quiver");
    if (weapon_zone_card(c))
        return weapon_cost(c) == 2 ? QStringLiteral("weapon 2H") : QStringLiteral("weapon 1H");
    const QString slot = slot_of(c);
    return slot.isEmpty() ? QStringLiteral("equipment") : slot;
}

void SideboardRules::take(std::shared_ptr<com::SideboardRequest> request) {
    request_ = std::move(request);
    arena_pool_.clear();
    deck_pool_.clear();
    qty_.clear();
    arena_sel_.clear();
    deck_counts_.clear();
    deck_order_.clear();
    // Must be cleared before preselect(): equip() refuses while submitted, can_equip() does not
    // look at it, and the loop there would never end.
    submitted = false;
    if (!request_)
        return;
    load_pool();
    preselect();
}

void SideboardRules::load_pool() {
    const auto& r = *request_;
    const qsizetype n = std::min<qsizetype>(r.pool_size(), MAX_POOL);
    for (qsizetype i = 0; i < n; ++i) {
        // The getters count from 1, the loop from 0. A null card is skipped but still uses up its
        // index, so the quantities stay aligned with the cards.
        Card card = r.get_pool(i + 1);
        if (!card)
            continue;
        const QString ref = ref_of(*card);
        // An entry without a quantity counts as one copy. If a reference occurs twice, the last
        // quantity is the one kept.
        const qint64 q = i < r.pool_quantities_size() ? bounded_quantity(r.get_pool_quantities(i + 1)) : 1;
        qty_.insert(ref, q);
        // The default is held within the quantity: 5 asked of a card with 3 copies gives 3.
        const qint64 d =
            i < r.pool_default_deck_size() ? std::clamp<qint64>(r.get_pool_default_deck(i + 1), 0, q) : 0;
        const bool pickable = d > 0 && !ref.isEmpty();
        // Defaults are stored without asking can_equip(), so they may exceed the weapon zones;
        // valid() then answers false until the player takes something off.
        if (is_arena(*card)) {
            arena_pool_.push_back(card);
            if (pickable)
                arena_sel_.insert(ref, d);
        } else {
            deck_pool_.push_back(card);
            if (pickable)
                set_deck_count(ref, d);
        }
    }
    // Stable, so cards equal in name and pitch keep the order of the request. The start items are
    // built from the sorted deck pool and therefore come after this.
    std::stable_sort(arena_pool_.begin(), arena_pool_.end(), card_less);
    std::stable_sort(deck_pool_.begin(), deck_pool_.end(), card_less);
    build_start_items();
    foil_refs_.clear();
    for (const auto& f : r.foil_refs())
        foil_refs_.insert(text(f));
    // Needed before preselect(), which asks legal_with_hero() and so depends on the selected
    // hero's class.
    build_hero_select();
}

void SideboardRules::build_start_items() {
    start_items_.clear();
    selected_start_item_ = -1;
    offers_start_item_ = !request_->sealed && request_->hero == DASH_HERO_NAME;
    if (!offers_start_item_)
        return;
    for (const Card& c : deck_pool_)
        if (c->klass == "Mechanologist" && has_subtype(*c, "Item") && c->cost >= 0 && c->cost <= 2 &&
            !c->ref.empty())
            start_items_.push_back({ref_of(*c), QStringLiteral("%1 (cost %2)").arg(text(c->name), QString::number(c->cost))});
}

void SideboardRules::build_hero_select() {
    if (hero_select_made_ || !request_->sealed || request_->hero_options_size() == 0)
        return;
    hero_select_made_ = true;
    const auto refs = request_->hero_options();
    const auto names = request_->hero_option_names();
    const auto classes = request_->hero_option_classes();
    for (qsizetype i = 0; i < qsizetype(refs.size()); ++i) {
        const QString ref = text(refs[size_t(i)]);
        // A missing name falls back to the reference. A missing class stays empty, which makes
        // every card legal with that hero.
        hero_options_.push_back({ref, entry_or(names, i, ref), entry_or(classes, i, QString())});
    }
    selected_hero_ = 0;
}

// Arena cards are equipped greedily in sorted order, on top of the defaults: with two one-handed
// weapons, the first owned twice, that one fills both zones and the second gets none. Each equip()
// raises the count until can_equip() refuses, which ends the loop. Legal deck cards go to their
// full quantity, replacing a lower default.
void SideboardRules::preselect() {
    for (const Card& c : arena_pool_)
        if (legal_with_hero(*c))
            while (can_equip(*c))
                equip(*c);
    for (const Card& c : deck_pool_) {
        const QString ref = ref_of(*c);
        if (legal_with_hero(*c) && !ref.isEmpty())
            set_deck_count(ref, quantity(ref));
    }
}

// Keeps deck_order_ free of duplicates. An entry lowered to 0 stays, so a card taken back in
// returns to its old place.
void SideboardRules::set_deck_count(const QString& ref, qint64 count) {
    if (!deck_counts_.contains(ref))
        deck_order_ << ref;
    deck_counts_.insert(ref, count);
}

bool SideboardRules::slot_taken(const QString& slot) const {
    for (const Card& c : arena_pool_)
        if (equipped(ref_of(*c)) > 0 && slot_of(*c) == slot)
            return true;
    return false;
}

// Tests quantity and room only; neither the hero's class nor submitted is looked at here. With a
// one-handed weapon equipped, a 2H card needs 1 + 2 = 3 zones and is refused. A second off-hand is
// refused even with a zone free, and equipment without a known slot can't be equipped at all.
bool SideboardRules::can_equip(const com::CardInfo& c) const {
    const QString ref = ref_of(c);
    if (ref.isEmpty() || equipped(ref) >= quantity(ref))
        return false;
    if (weapon_zone_card(c)) {
        if (weapon_zones_used() + weapon_cost(c) > WEAPON_ZONES)
            return false;
        return !(has_subtype(c, "Off-Hand") && off_hands_used() >= 1);
    }
    if (equipped(ref) >= 1)
        return false;
    const QString slot = slot_of(c);
    return !slot.isEmpty() && !slot_taken(slot);
}

bool SideboardRules::equip(const com::CardInfo& c) {
    if (submitted || !can_equip(c))
        return false;
    const QString ref = ref_of(c);
    arena_sel_.insert(ref, equipped(ref) + 1);
    return true;
}

bool SideboardRules::unequip(const com::CardInfo& c) {
    const QString ref = ref_of(c);
    if (submitted || ref.isEmpty() || equipped(ref) <= 0)
        return false;
    arena_sel_.insert(ref, equipped(ref) - 1);
    return true;
}

// The sum saturates before it is clamped, so a huge delta can't wrap round. Returns true only on a
// real change: 3 of 3 copies plus 1 stays 3 and gives false.
bool SideboardRules::bump(const QString& ref, qint64 delta) {
    if (submitted || ref.isEmpty() || !qty_.contains(ref))
        return false;
    const qint64 old = deck_count(ref);
    const qint64 count = std::clamp<qint64>(saturating_add(old, delta), 0, quantity(ref));
    set_deck_count(ref, count);
    return count != old;
}

// Choosing the same hero again returns early. Cards that become legal with the new hero are not
// picked for the player.
void SideboardRules::select_hero(int index) {
    if (submitted || index < 0 || index >= int(hero_options_.size()) || index == selected_hero_)
        return;
    selected_hero_ = index;
    for (const auto* pool : {&arena_pool_, &deck_pool_})
        for (const Card& c : *pool) {
            if (legal_with_hero(*c))
                continue;
            const QString ref = ref_of(*c);
            arena_sel_.remove(ref);
            // Both containers are changed together, so deck_order_ lists exactly the references
            // that have an entry in deck_counts_.
            if (deck_counts_.remove(ref))
                deck_order_.removeAll(ref);
        }
}

QString SideboardRules::selected_hero_ref() const {
    return has_hero_select() && selected_hero_ >= 0 ? hero_options_[size_t(selected_hero_)].ref : QString();
}

QString SideboardRules::selected_hero_class() const {
    return has_hero_select() && selected_hero_ >= 0 ? hero_options_[size_t(selected_hero_)].klass : QString();
}

// Without a chosen class every card is legal, and so are cards with no class or "Generic" whatever
// the hero.
bool SideboardRules::legal_with_hero(const com::CardInfo& c) const {
    const QString klass = selected_hero_class();
    return klass.isEmpty() || c.klass.empty() || c.klass == "Generic" || text(c.klass) == klass;
}

void SideboardRules::select_start_item(int index) {
    if (!submitted && index >= -1 && index < int(start_items_.size()))
        selected_start_item_ = index;
}

QString SideboardRules::selected_dash_item() const {
    return offers_start_item_ && selected_start_item_ >= 0 ? start_items_[size_t(selected_start_item_)].ref
                                                           : QString();
}

qint64 SideboardRules::deck_total() const {
    qint64 total = 0;
    for (qint64 v : deck_counts_)
        total = saturating_add(total, v);
    return total;
}

qint64 SideboardRules::weapon_zones_used() const {
    qint64 used = 0;
    for (const Card& c : arena_pool_)
        if (weapon_zone_card(*c))
            used = saturating_add(used, equipped(ref_of(*c)) * weapon_cost(*c));
    return used;
}

qint64 SideboardRules::off_hands_used() const {
    qint64 used = 0;
    for (const Card& c : arena_pool_)
        if (has_subtype(*c, "Off-Hand"))
            used = saturating_add(used, equipped(ref_of(*c)));
    return used;
}

qint64 SideboardRules::min_deck() const {
    return request_ && request_->min_deck > 0 ? request_->min_deck : MIN_DECK;
}

// 0 stands for no upper limit; a negative value from the request is read as 0 as well.
qint64 SideboardRules::max_deck() const { return request_ ? std::max<qint64>(0, request_->max_deck) : 0; }

qint64 SideboardRules::pool_total() const {
    qint64 total = 0;
    for (qint64 v : qty_)
        total = saturating_add(total, v);
    return total;
}

// With a minimum and a maximum of 60, only a total of exactly 60 passes. After take() with no
// request the total is 0, below MIN_DECK, so the answer is false. Equipment slots are not checked
// here; can_equip() guards those at the edit.
bool SideboardRules::valid() const {
    const qint64 total = deck_total();
    return total >= min_deck() && weapon_zones_used() <= WEAPON_ZONES && off_hands_used() <= 1 &&
           (max_deck() == 0 || total <= max_deck());
}

SideboardRules::Payload SideboardRules::payload() const {
    Payload p;
    if (!request_)
        return p;
    p.match_id = request_->match_id;
    for (const Card& c : arena_pool_) {
        const QString ref = ref_of(*c);
        if (ref.isEmpty())
            continue;
        // Arena copies are sent as repeated references, deck copies as one entry with a count. The
        // cap bounds the repetition: 100 equipped copies give 64 references.
        for (qint64 i = 0; i < std::min<qint64>(equipped(ref), MAX_ARENA_COPIES); ++i)
            p.arena_refs << ref;
    }
    for (const QString& ref : deck_order_) {
        const qint64 n = deck_count(ref);
        if (n > 0)
            p.deck_cards.push_back({ref, n, 0});
    }
    p.hero_ref = selected_hero_ref();
    p.dash_start_item = selected_dash_item();
    return p;
}

} // namespace kestrune
