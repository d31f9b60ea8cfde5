/*
 * Checks the rules of deck selection without any screen: how cards are sorted into arena and deck,
 * what is preselected, what may be equipped or counted, and what is finally sent. Each test
 * describes a pool with short C entries, turns it into a request and hands that to SideboardRules
 * through take. Cards are then looked up by name, changed through equip, unequip or bump, and read
 * back as counts, validity or payload. Marking the rules as submitted closes them to further
 * changes.
 */
#include "match/sideboard_rules.h"

#include <gtest/gtest.h>

#include <limits>

using namespace kestrune;

namespace {

// One card of a pool with its quantity and default count. The entries are filled by position, so a
// new field belongs at the end or every table here shifts. A ref left out takes the name, while an
// empty string gives a card without a reference.
struct C {
    const char* name;
    std::vector<const char*> types;
    std::vector<const char*> subtypes;
    qint64 quantity = 1;
    qint64 default_count = 0;
    const char* klass = "";
    qint64 cost = 0;
    qint64 pitch = 0;
    const char* ref = nullptr; // the name when left out
};

std::shared_ptr<com::SideboardRequest> request(const std::vector<C>& cards, bool sealed = false) {
    auto r = std::make_shared<com::SideboardRequest>();
    r->match_id = 77;
    r->sealed = sealed;
    for (const C& c : cards) {
        auto card = r->add_pool();
        card->name = c.name;
        card->ref = c.ref ? c.ref : c.name;
        card->klass = c.klass;
        card->cost = c.cost;
        card->pitch = c.pitch;
        for (const char* t : c.types)
            card->add_types(t);
        for (const char* s : c.subtypes)
            card->add_subtypes(s);
        // Quantities and defaults are separate lists, matched to the pool by index, so every card
        // must add one entry to each.
        r->add_pool_quantities(c.quantity);
        r->add_pool_default_deck(c.default_count);
    }
    return r;
}

SideboardRules rules_for(std::shared_ptr<com::SideboardRequest> r) {
    SideboardRules rules;
    rules.take(std::move(r));
    return rules;
}

// Looks in the arena pool first, then in the deck pool. A name found in neither fails the test but
// still returns an empty card, so the caller's reference stays valid and the test can go on.
const com::CardInfo& card(const SideboardRules& rules, const char* name) {
    for (const auto* pool : {&rules.arena_pool(), &rules.deck_pool()})
        for (const auto& c : *pool)
            if (c->name == name)
                return *c;
    static com::CardInfo none;
    ADD_FAILURE() << "no card " << name;
    return none;
}

// Listed out of name order on purpose for the sorting check. By name, Bow comes first and fills
// both weapon zones, so Dagger and Shield stay out; Cap takes the head slot before Helm.
const std::vector<C> ARMOURY = {
    {"Shield", {}, {"Off-Hand"}},
    {"Helm", {"Equipment"}, {"Head"}},
    {"Dagger", {"Weapon"}, {}, 2},
    {"Cap", {"Equipment"}, {"Head"}},
    {"Bow", {"Weapon"}, {"2H"}},
};

} // namespace

TEST(SideboardRules, ClassifiesCards) {
    struct Case {
        C card;
        bool arena;
        bool weapon_zone;
        qint64 cost;
        const char* kind;
    };
    // Subtypes match in any case, as off-hand and QUIVER show, but types do not: a lower-case
    // weapon is no arena card. Only the two-hander costs 2. Cap lists legs before head and still
    // counts as Head, so the slot is not simply the first subtype given.
    const Case cases[] = {
        {{"Bow", {"Weapon"}, {"2H"}}, true, true, 2, "weapon 2H"},
        {{"Dagger", {"Weapon"}, {}}, true, true, 1, "weapon 1H"},
        {{"Shield", {}, {"off-hand"}}, true, true, 1, "off-hand"},
        {{"Quiver", {}, {"QUIVER"}}, true, true, 1, "quiver"},
        {{"Cap", {"Equipment"}, {"legs", "head"}}, true, false, 1, "Head"},
        {{"Amulet", {"Equipment"}, {}}, true, false, 1, "equipment"},
        {{"Lower", {"weapon"}, {}}, false, false, 1, "equipment"},
        {{"Strike", {"Action"}, {"Attack"}}, false, false, 1, "equipment"},
    };
    for (const Case& c : cases) {
        auto rules = rules_for(request({c.card}));
        const auto& info = card(rules, c.card.name);
        EXPECT_EQ(SideboardRules::is_arena(info), c.arena) << c.card.name;
        EXPECT_EQ(SideboardRules::weapon_zone_card(info), c.weapon_zone) << c.card.name;
        EXPECT_EQ(SideboardRules::weapon_cost(info), c.cost) << c.card.name;
        // The kind is compared for arena cards alone; the text in the last two rows is never
        // checked.
        if (c.arena) {
            EXPECT_EQ(SideboardRules::kind(info), c.kind) << c.card.name;
        }
    }
}

TEST(SideboardRules, PreselectsWithinTheZonesAndSlots) {
    auto rules = rules_for(request(ARMOURY));
    ASSERT_EQ(rules.arena_pool().size(), 5u);
    EXPECT_EQ(rules.arena_pool().front()->name, "Bow"); // sorted by name
    EXPECT_EQ(rules.equipped("Bow"), 1);
    EXPECT_EQ(rules.equipped("Cap"), 1);
    EXPECT_EQ(rules.equipped("Dagger"), 0);
    EXPECT_EQ(rules.equipped("Helm"), 0);
    EXPECT_EQ(rules.equipped("Shield"), 0);
    EXPECT_FALSE(rules.can_equip(card(rules, "Dagger")));
    EXPECT_FALSE(rules.can_equip(card(rules, "Helm")));

    // Taking off Bow frees both zones. The first Dagger uses one, leaving room for either a second
    // Dagger or the Shield; with the Shield on, 1 + 1 = 2 and the second Dagger no longer fits.
    ASSERT_TRUE(rules.unequip(card(rules, "Bow")));
    EXPECT_TRUE(rules.equip(card(rules, "Dagger")));
    EXPECT_TRUE(rules.can_equip(card(rules, "Dagger")));
    EXPECT_TRUE(rules.can_equip(card(rules, "Shield")));
    EXPECT_TRUE(rules.equip(card(rules, "Shield")));
    EXPECT_FALSE(rules.can_equip(card(rules, "Dagger")));
    EXPECT_EQ(rules.weapon_zones_used(), 2);
    EXPECT_EQ(rules.payload().arena_refs, (QStringList{"Cap", "Dagger", "Shield"}));
}

TEST(SideboardRules, EquipRefusals) {
    struct Case {
        const char* what;
        std::vector<C> pool;
        const char* tried;
        bool allowed;
        bool unequip_first = false;
    };
    // The pool is preselected before the tried card is checked, so most rows start with the zone
    // or slot already taken. A dagger and a quiver use 1 + 1 of the two zones, a bow and a quiver
    // would need 2 + 1. The second quiver row is refused for that reason, the buckler although a
    // zone is free.
    const Case cases[] = {
        {"a second off-hand with a zone free",
         {{"A Shield", {}, {"Off-Hand"}}, {"B Buckler", {}, {"Off-Hand"}}},
         "B Buckler",
         false},
        {"a quiver takes one zone", {{"A Dagger", {"Weapon"}, {}}, {"B Quiver", {}, {"Quiver"}}}, "B Quiver", true, true},
        {"a quiver beside a two-hander", {{"A Bow", {"Weapon"}, {"2H"}}, {"B Quiver", {}, {"Quiver"}}}, "B Quiver", false},
        {"equipment of quantity 2 once at most", {{"Cap", {"Equipment"}, {"Head"}, 2}}, "Cap", false},
        {"equipment without a slot", {{"Amulet", {"Equipment"}, {}}}, "Amulet", false},
        {"a card without a reference", {{"Blank", {"Weapon"}, {}, 1, 0, "", 0, 0, ""}}, "Blank", false},
    };
    for (const Case& c : cases) {
        auto rules = rules_for(request(c.pool));
        // The quiver that fits is already equipped by the preselection, so it has to come off
        // before equipping it can be tried.
        if (c.unequip_first) {
            EXPECT_TRUE(rules.unequip(card(rules, c.tried))) << c.what;
        }
        EXPECT_EQ(rules.can_equip(card(rules, c.tried)), c.allowed) << c.what;
    }
}

TEST(SideboardRules, LoadsQuantitiesAndDefaultsAsGiven) {
    auto r = request({{"Axe", {"Weapon"}, {}, 1, 1}, {"Blade", {"Weapon"}, {}, 1, 1}, {"Club", {"Weapon"}, {}, 1, 1},
                      {"Strike", {"Action"}, {}, 3, 9}});
    // Replaces the quantities from the table to give Strike one beyond 32 bits. It is capped at
    // 4294967295, and the deck count becomes that whole quantity, not the default of 9.
    r->clear_pool_quantities();
    r->add_pool_quantities(1);
    r->add_pool_quantities(1);
    r->add_pool_quantities(1);
    r->add_pool_quantities(std::numeric_limits<qint64>::max());
    auto rules = rules_for(r);
    // Three one-handers by default: loaded unchanged, and the selection is invalid until one goes.
    EXPECT_EQ(rules.weapon_zones_used(), 3);
    // The large Strike count already satisfies the minimum deck size, so the third weapon alone
    // makes the selection invalid. Without Club, 2 of 2 zones are used and it becomes valid.
    EXPECT_FALSE(rules.valid());
    EXPECT_EQ(rules.quantity("Strike"), std::numeric_limits<quint32>::max());
    EXPECT_EQ(rules.deck_count("Strike"), std::numeric_limits<quint32>::max());
    EXPECT_TRUE(rules.unequip(card(rules, "Club")));
    EXPECT_TRUE(rules.valid());

    auto short_lists = request({{"Strike", {"Action"}, {}, 3, 7}, {"Block", {"Action"}, {}}});
    // The quantity list now has one entry for two cards and the default list has none. Block, past
    // the end of both, gets a quantity of 1.
    short_lists->clear_pool_quantities();
    short_lists->add_pool_quantities(3);
    short_lists->clear_pool_default_deck();
    auto second = rules_for(short_lists);
    EXPECT_EQ(second.quantity("Block"), 1);
    EXPECT_EQ(second.deck_count("Block"), 1); // preselected to its whole quantity
}

TEST(SideboardRules, QuantitySumsSaturate) {
    std::vector<C> many;
    static const char* names[] = {"a", "b", "c", "d"};
    for (const char* n : names)
        many.push_back({n, {"Action"}, {}, std::numeric_limits<qint64>::max()});
    auto rules = rules_for(request(many));
    // Each card is capped on its own and the sum is kept in 64 bits: 4 times 4294967295 is
    // 17179869180, which would not fit in 32.
    EXPECT_EQ(rules.pool_total(), 4 * qint64(std::numeric_limits<quint32>::max()));
    EXPECT_EQ(saturating_add(std::numeric_limits<qint64>::max(), 1), std::numeric_limits<qint64>::max());
    EXPECT_EQ(saturating_add(std::numeric_limits<qint64>::min(), -1), std::numeric_limits<qint64>::min());
    // Every copy of a is already selected, so adding more changes nothing and returns false. The
    // largest negative step ends at 0 without wrapping round.
    EXPECT_FALSE(rules.bump("a", std::numeric_limits<qint64>::max()));
    EXPECT_TRUE(rules.bump("a", std::numeric_limits<qint64>::min()));
    EXPECT_EQ(rules.deck_count("a"), 0);
}

TEST(SideboardRules, LimitsAndValidity) {
    struct Case {
        qint64 min_deck, max_deck, cards;
        qint64 min_shown;
        bool valid;
    };
    // A minimum of 0 stands for 60 and a maximum of 0 for no upper limit, so 400 cards are valid
    // above a minimum of 40. With both at 40, 41 cards are one too many.
    const Case cases[] = {
        {0, 0, 60, 60, true}, {0, 0, 59, 60, false}, {40, 40, 40, 40, true}, {40, 40, 41, 40, false},
        {40, 0, 400, 40, true},
    };
    for (const Case& c : cases) {
        // The only card is preselected to its whole quantity, so the quantity is also the deck
        // total.
        auto r = request({{"Strike", {"Action"}, {}, c.cards}});
        r->min_deck = c.min_deck;
        r->max_deck = c.max_deck;
        auto rules = rules_for(r);
        EXPECT_EQ(rules.min_deck(), c.min_shown);
        EXPECT_EQ(rules.deck_total(), c.cards);
        EXPECT_EQ(rules.valid(), c.valid) << c.cards;
    }
}

TEST(SideboardRules, PayloadOrderAndZeroCounts) {
    auto rules = rules_for(request({{"Zap", {"Action"}, {}, 2, 1}, {"Axe", {"Weapon"}, {}, 2}, {"Bolt", {"Action"}, {}, 3},
                                    {"Nameless", {"Action"}, {}, 2, 2, "", 0, 0, ""}}));
    // A step of -5 is larger than what is there; the count stops at 0 and the call still reports a
    // change.
    EXPECT_TRUE(rules.bump("Zap", -5));
    EXPECT_FALSE(rules.bump("", 1));
    const auto p = rules.payload();
    EXPECT_EQ(p.match_id, 77);
    // The reference is repeated for each equipped copy: two one-handed axes fill the two zones.
    EXPECT_EQ(p.arena_refs, (QStringList{"Axe", "Axe"}));
    ASSERT_EQ(p.deck_cards.size(), 1u); // Zap at 0 is not sent; the card without a reference never is
    EXPECT_EQ(p.deck_cards[0].ref, "Bolt");
    EXPECT_EQ(p.deck_cards[0].quantity, 3);
    EXPECT_EQ(p.hero_ref, "");
    EXPECT_EQ(p.dash_start_item, "");
    // From here on both counts and equipment refuse to change, although Bolt has copies left to
    // remove and an Axe is equipped.
    rules.submitted = true;
    EXPECT_FALSE(rules.bump("Bolt", -1));
    EXPECT_FALSE(rules.unequip(card(rules, "Axe")));
}

TEST(SideboardRules, SealedHeroSelectionFiltersByClass) {
    auto r = request({{"Brute Hit", {"Action"}, {}, 2, 0, "Brute"},
                      {"Wiz Bolt", {"Action"}, {}, 2, 1, "Wizard"},
                      {"Any Card", {"Action"}, {}, 1, 0, "Generic"},
                      {"Brute Axe", {"Weapon"}, {"2H"}, 1, 0, "Brute"}},
                     true);
    r->add_hero_options("HERO_B");
    r->add_hero_options("HERO_W");
    // Two references but only one name, so the second option has none of its own. The classes line
    // up with the references by index.
    r->add_hero_option_names("Brute Hero");
    r->add_hero_option_classes("Brute");
    r->add_hero_option_classes("Wizard");
    auto rules = rules_for(r);
    ASSERT_TRUE(rules.has_hero_select());
    EXPECT_EQ(rules.hero_options()[1].name, "HERO_W"); // the reference stands in for a missing name
    EXPECT_EQ(rules.selected_hero_ref(), "HERO_B");
    EXPECT_EQ(rules.deck_count("Brute Hit"), 2);
    EXPECT_EQ(rules.equipped("Brute Axe"), 1);
    // Not legal with the first hero: keeps its default, not shown, but counted and sent.
    EXPECT_FALSE(rules.legal_with_hero(card(rules, "Wiz Bolt")));
    EXPECT_EQ(rules.deck_count("Wiz Bolt"), 1);
    // Brute Hit is raised to its quantity of 2, Wiz Bolt stays at its default of 1 and the generic
    // card adds 1. The axe is an arena card and is not counted.
    EXPECT_EQ(rules.deck_total(), 2 + 1 + 1);

    // Changing the hero removes the cards of the former class from deck and arena. It does not
    // fill up the new class: Wiz Bolt stays at 1 of 2.
    rules.select_hero(1);
    EXPECT_EQ(rules.deck_count("Brute Hit"), 0);
    EXPECT_EQ(rules.equipped("Brute Axe"), 0);
    EXPECT_EQ(rules.deck_count("Wiz Bolt"), 1); // kept, not preselected again
    EXPECT_EQ(rules.deck_count("Any Card"), 1);
    EXPECT_EQ(rules.payload().hero_ref, "HERO_W");

    // A later request of the same visit keeps the selector and its selection.
    rules.take(request({{"Wiz Bolt", {"Action"}, {}, 2, 0, "Wizard"}}, true));
    EXPECT_EQ(rules.selected_hero_ref(), "HERO_W");
    // The new request is preselected for the hero still chosen, so the Wizard card now goes to its
    // whole quantity even though its default is 0.
    EXPECT_EQ(rules.deck_count("Wiz Bolt"), 2);
}

TEST(SideboardRules, AStartItemNamedWithPlacementMarksKeepsItsName) {
    // The name itself contains %1 and %2. If the label were built with one QString::arg call after
    // another, a later call would replace the marks that the name brought in.
    auto r = request({{"Cog %1%2", {"Action"}, {"Item"}, 1, 0, "Mechanologist", 1}}, false);
    r->hero = "Dash, Inventor Extraordinaire";
    auto rules = rules_for(r);
    ASSERT_EQ(rules.start_items().size(), 1u);
    EXPECT_EQ(rules.start_items()[0].label, "Cog %1%2 (cost 1)");
}

TEST(SideboardRules, StartItemForOneHeroOutsideSealed) {
    // Only Cog and Gizmo may be offered, in order of name. Big Gizmo costs 3 and Wand belongs to
    // another class.
    const std::vector<C> pool = {{"Gizmo", {"Action"}, {"Item"}, 1, 0, "Mechanologist", 2},
                                 {"Big Gizmo", {"Action"}, {"item"}, 1, 0, "Mechanologist", 3},
                                 {"Cog", {"Action"}, {"Item"}, 1, 0, "Mechanologist", 0},
                                 {"Wand", {"Action"}, {"Item"}, 1, 0, "Wizard", 1}};
    struct Case {
        const char* hero;
        bool sealed;
        bool offered;
    };
    for (const Case& c : {Case{"Dash, Inventor Extraordinaire", false, true}, Case{"Dash, Inventor Extraordinaire", true, false},
                          Case{"Someone", false, false}}) {
        auto r = request(pool, c.sealed);
        r->hero = c.hero;
        auto rules = rules_for(r);
        EXPECT_EQ(rules.offers_start_item(), c.offered);
        EXPECT_EQ(rules.selected_dash_item(), "");
        if (!c.offered)
            continue;
        ASSERT_EQ(rules.start_items().size(), 2u);
        EXPECT_EQ(rules.start_items()[0].label, "Cog (cost 0)");
        EXPECT_EQ(rules.start_items()[1].label, "Gizmo (cost 2)");
        rules.select_start_item(1);
        EXPECT_EQ(rules.payload().dash_start_item, "Gizmo");
        // The index counts the offered items, so 1 is Gizmo, and -1 takes the choice back to none.
        rules.select_start_item(-1);
        EXPECT_EQ(rules.payload().dash_start_item, "");
    }
}
