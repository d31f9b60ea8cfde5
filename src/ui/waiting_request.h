// Which pre-game request the server is waiting on, read from what Session keeps. Session holds
// the last request of each kind, so a screen that opens after the request came (the tournament
// standings after the board's result panel, the main menu) needs to tell a request still
// waiting from one already answered: the screen that answers a request lets it go (answered),
// and one left unanswered (the server decided when its time ran out) is over once its match
// has started. Of the requests still waiting, the furthest step of the chain (sideboard, first
// player, hero choice) is the one the server is at, since it asks them in that order.
#pragma once

#include <QString>

#include <memory>

namespace kestrune {

class Session;

// The name of the screen that answers the waiting request, or an empty name when none waits.
QString waiting_pregame_screen(const Session& session);

// Lets `request` go once the player's answer to it went out, when it is still the one held.
template <typename Request>
void answered(std::shared_ptr<Request>& request, qint64 match_id) {
    if (request && request->match_id == match_id)
        request.reset();
}

// Forgets the pre-game requests of match `match_id`: the opponent left it, or it ended before
// its game started, so none of them waits any longer.
void forget_pregame_requests(Session& session, qint64 match_id);

} // namespace kestrune
