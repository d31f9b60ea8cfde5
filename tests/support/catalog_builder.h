// Card catalogs for the deck tests, benchmarks and fuzzers: one record from a few fields,
// and a synthetic catalog of any size.
#pragma once

#include "protocol/com.h"

#include <memory>
#include <string>
#include <vector>

namespace kestrune::test {

struct CardDef {
    std::string name = {};
    std::string ref = {};
    qint64 pitch = 0;
    std::string klass = "Generic";
    std::vector<std::string> types = {"Action"};
    std::vector<std::string> talents = {};
    std::vector<std::string> keywords = {};
    std::string age = {};
};

inline std::shared_ptr<com::CardInfo> make_card(const CardDef& s) {
    auto c = std::make_shared<com::CardInfo>();
    c->name = s.name;
    c->ref = s.ref;
    c->pitch = s.pitch;
    c->klass = s.klass;
    c->append_types(s.types);
    c->append_talents(s.talents);
    c->append_keywords(s.keywords);
    c->age = s.age;
    return c;
}

inline std::vector<std::shared_ptr<com::CardInfo>> make_catalog(const std::vector<CardDef>& defs) {
    std::vector<std::shared_ptr<com::CardInfo>> out;
    for (const CardDef& s : defs)
        out.push_back(make_card(s));
    return out;
}

// `cards` records: a hero "Hero 0", then names "Card <i>" in three pitches each (references
// "S-<i>-<pitch>"), every tenth an equipment.
inline std::vector<std::shared_ptr<com::CardInfo>> synthetic_catalog(int cards) {
    std::vector<std::shared_ptr<com::CardInfo>> out;
    out.push_back(make_card({.name = "Hero 0", .ref = "S-H", .klass = "Warrior", .types = {"Hero"}}));
    for (int i = 1; int(out.size()) < cards; ++i) {
        for (int pitch = 1; pitch <= 3 && int(out.size()) < cards; ++pitch) {
            const std::string n = std::to_string(i);
            out.push_back(make_card({.name = "Card " + n,
                                     .ref = "S-" + n + "-" + std::to_string(pitch),
                                     .pitch = pitch,
                                     .types = {i % 10 == 0 ? "Equipment" : "Action"}}));
        }
    }
    return out;
}

} // namespace kestrune::test
