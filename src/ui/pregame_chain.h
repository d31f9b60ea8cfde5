// What a pre-game screen needs to know of the chain of the server's requests, asked of the
// router that owns it (in the application): the request that still waits for the player's
// answer, and the notices a screen gives back. A screen never infers the chain from the
// session's last requests itself: an answered request, or one whose match has ended or started,
// no longer waits.
#pragma once

#include "protocol/com.h"

#include <memory>

namespace kestrune {

enum class PregameStep { HERO_CHOICE = 0, FIRST_PLAYER = 1, SIDEBOARD = 2 };

class PregameChain {
public:
    virtual ~PregameChain() = default;

    // The request of each step while it waits for the player; none otherwise.
    virtual std::shared_ptr<com::HeroChoiceRequest> waiting_hero_choice() const = 0;
    virtual std::shared_ptr<com::FirstPlayerRequest> waiting_first_player() const = 0;
    virtual std::shared_ptr<com::SideboardRequest> waiting_sideboard() const = 0;
    // The player's answer to the request of `step` for `match_id` went out.
    virtual void answered(PregameStep step, qint64 match_id) = 0;
    // The player leaves the standings of a finished tournament: the board's after-game button
    // no longer leads to them.
    virtual void leave_tournament() = 0;
};

} // namespace kestrune
