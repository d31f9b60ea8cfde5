// The small catalog that the deck tests share.
#pragma once

#include "decks/deck_rules.h"
#include "support/catalog_builder.h"

namespace kestrune::test {

// Builds a fresh catalog on each call, whose order and gaps the tests rely on. Pummel lists red
// first, so a look-up without a colour finds P-R. The first Sink Below has an empty reference,
// which must not fall through to the yellow one. Sigil of Solace has its version without pitch
// second, so picking it shows that it goes ahead of catalog order. Bravo exists as an adult and as
// a young hero, told apart by the full name. Moving or completing an entry can change what those
// tests prove.
inline decks::CardList deck_test_catalog() {
    return make_catalog({
        {.name = "Bravo, Showstopper", .ref = "H-BRAVO", .klass = "Guardian", .types = {"Hero"}},
        {.name = "Bravo", .ref = "H-YOUNG", .klass = "Guardian", .types = {"Hero"}, .age = "Young"},
        {.name = "Lexi", .ref = "H-LEXI", .klass = "Ranger", .types = {"Hero"}, .talents = {"Ice", "Lightning"}},
        {.name = "Pummel", .ref = "P-R", .pitch = 1, .klass = "Guardian"},
        {.name = "Pummel", .ref = "P-Y", .pitch = 2, .klass = "Guardian"},
        {.name = "Pummel", .ref = "P-B", .pitch = 3, .klass = "Guardian"},
        {.name = "Anothos", .ref = "ANOTHOS", .klass = "Guardian", .types = {"Weapon"}},
        {.name = "Heart of Fyendal", .ref = "HEART", .pitch = 3, .types = {"Equipment"}, .keywords = {"Legendary"}},
        {.name = "Sink Below", .ref = "", .pitch = 1},
        {.name = "Sink Below", .ref = "SINK-Y", .pitch = 2},
        {.name = "Sink Below", .ref = "SINK-B", .pitch = 3},
        {.name = "Sigil of Solace", .ref = "SIGIL-R", .pitch = 1},
        {.name = "Sigil of Solace", .ref = "SIGIL-0", .pitch = 0},
        {.name = "Blank", .ref = "BLANK", .pitch = 2, .klass = ""},
        {.name = "Frost Bolt", .ref = "FROST", .pitch = 1, .klass = "Ranger", .talents = {"Ice"}},
        {.name = "Static Shot", .ref = "STATIC", .pitch = 1, .klass = "Ranger", .talents = {"Lightning", "Shadow"}},
        {.name = "Chill", .ref = "CHILL", .pitch = 3, .talents = {"Ice"}},
        {.name = "Ninja Kick", .ref = "KICK", .pitch = 1, .klass = "Ninja"},
        {.name = "Nameless", .ref = "", .pitch = 1},
    });
}

} // namespace kestrune::test
