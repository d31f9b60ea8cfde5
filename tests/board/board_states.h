// Snapshots of a table for the board's tests: widget-free builders the rules tests share with
// the tests that sign in.
#pragma once

#include "platform/text.h"
#include "protocol/com.h"

#include <QStringList>

#include <memory>
#include <string>
#include <vector>

namespace kestrune::test {

// A snapshot with the player's own side (seat 0, hero, a hand of `hand` cards) and
// `opponents` opponents, each with a hero and a hand of 4; priority held.
inline std::shared_ptr<com::GameState> table_state(int opponents = 1, int hand = 3) {
    auto gs = std::make_shared<com::GameState>();
    gs->match_id = 77;
    gs->your_turn = true;
    gs->your_priority = true;
    gs->you = std::make_shared<com::PlayerView>();
    gs->you->seat = 0;
    gs->you->username = "carol";
    gs->you->life = 20;
    qint64 id = 1;
    gs->you->hero = std::make_shared<com::CardInfo>();
    gs->you->hero->instance_id = id++;
    gs->you->hero->name = "Own hero";
    gs->you->hero->image_path = "hero.png";
    gs->you->hero->ready = true;
    for (int i = 0; i < hand; ++i) {
        auto c = gs->you->add_hand();
        c->instance_id = 100 + i;
        c->name = "Hand card";
        c->image_path = "face.png";
        c->ready = true;
    }
    for (int i = 0; i < opponents; ++i) {
        auto o = gs->add_opponents();
        o->seat = i + 1;
        o->username = "opp" + std::to_string(i + 1);
        o->hand_count = 4;
        o->hero = std::make_shared<com::CardInfo>();
        o->hero->instance_id = 1000 + i;
        o->hero->name = "Their hero";
        o->hero->ready = true;
    }
    return gs;
}

// `table_state(1, hand)` with an own pending choice.
inline std::shared_ptr<com::GameState> choice_state(const char* prompt, std::vector<qint64> candidates,
                                                    const char* labels = "", qint64 min = 0, qint64 max = 1,
                                                    int hand = 3) {
    auto gs = table_state(1, hand);
    gs->has_choice = true;
    gs->choice = std::make_shared<com::ChoiceInfo>();
    gs->choice->chooser = 0;
    gs->choice->prompt = prompt;
    gs->choice->labels = labels;
    gs->choice->min = min;
    gs->choice->max = max;
    for (qint64 c : candidates)
        gs->choice->add_candidates(c);
    return gs;
}

} // namespace kestrune::test
