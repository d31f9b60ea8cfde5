// Builders of game snapshots: the cards and sides that tests, benchmarks and the local
// server put on the table.
#pragma once

#include "protocol/com.h"

#include <memory>
#include <string>

namespace snapshot {

// How much a snapshot carries beyond the common fields.
struct Style {
    // Every card's foil flag; a rich card's second type, subtype, counter and second ability.
    bool detailed_cards = false;
    // Cards in each side's graveyard.
    int graveyard = 5;
};

inline void fill_card(com::CardInfo& c, qint64 id, bool rich, const Style& style) {
    c.instance_id = id;
    c.name = "Card number " + std::to_string(id);
    c.image_path = "card_" + std::to_string(id % 97) + ".png";
    c.ref = "SET" + std::to_string(id % 211);
    c.ready = id % 3 != 0;
    c.pitch = id % 4;
    c.cost = id % 5;
    c.power = id % 7;
    c.defense = id % 3;
    if (style.detailed_cards)
        c.foil = id % 11 == 0;
    if (!rich)
        return;
    c.klass = "Warrior";
    c.add_types("Action");
    if (style.detailed_cards) {
        c.add_types("Attack");
        c.add_subtypes("Sword");
    }
    c.add_keywords("Go again");
    if (style.detailed_cards) {
        auto k = c.add_counters();
        k->kind = "+1 power";
        k->count = 2;
    }
    auto a = c.add_abilities();
    a->index = 0;
    a->label = "Attack with this weapon";
    a->playable = true;
    if (style.detailed_cards) {
        auto b = c.add_abilities();
        b->index = -1;
        b->label = "Activate";
    }
}

// One side: hero, 2 weapons, 4 equipment, 6 in the arena, 3 pitched, the style's graveyard,
// 3 banished, 2 in the soul (26 cards with a graveyard of 5). `next_id` numbers the cards.
template <typename View>
void fill_side(View& v, qint64& next_id, int seat, const Style& style) {
    v.seat = seat;
    v.username = "player" + std::to_string(seat);
    v.life = 20;
    v.resource = 3;
    v.action_points = 1;
    v.hero = std::make_shared<com::CardInfo>();
    fill_card(*v.hero, next_id++, true, style);
    for (int i = 0; i < 2; ++i)
        fill_card(*v.add_weapons(), next_id++, true, style);
    for (int i = 0; i < 4; ++i)
        fill_card(*v.add_equipment(), next_id++, true, style);
    for (int i = 0; i < 6; ++i)
        fill_card(*v.add_arena(), next_id++, true, style);
    for (int i = 0; i < 3; ++i)
        fill_card(*v.add_pitch(), next_id++, false, style);
    for (int i = 0; i < style.graveyard; ++i)
        fill_card(*v.add_graveyard(), next_id++, false, style);
    for (int i = 0; i < 3; ++i)
        fill_card(*v.add_banished(), next_id++, false, style);
    for (int i = 0; i < 2; ++i)
        fill_card(*v.add_soul(), next_id++, false, style);
    v.deck_count = 30;
    v.graveyard_count = style.graveyard;
    v.banished_count = 3;
}

} // namespace snapshot
