/*
 * Decides from the session's kept requests which pre-game screen is due, and clears those of one
 * match.
 */
#include "ui/waiting_request.h"

#include "shell/session.h"
#include "ui/screen_names.h"

namespace kestrune {

namespace {

template <typename Request>
bool waits(const std::shared_ptr<Request>& request, const Session& session) {
    // A request whose id equals last_match_id no longer counts as waiting, even while the session
    // still holds it.
    return request && request->match_id != session.last_match_id;
}

} // namespace

QString waiting_pregame_screen(const Session& session) {
    if (waits(session.current_sideboard, session))
        return QLatin1String(screen::SIDEBOARD);
    if (waits(session.current_first_player, session))
        return QLatin1String(screen::FIRST_PLAYER);
    if (waits(session.current_hero_choice, session))
        return QLatin1String(screen::HERO_CHOICE);
    return {};
}

void forget_pregame_requests(Session& session, qint64 match_id) {
    auto forget = [match_id](auto& request) {
        // Requests of another match stay, and an empty slot is left as it is.
        if (request && request->match_id == match_id)
            request.reset();
    };
    forget(session.current_hero_choice);
    forget(session.current_first_player);
    forget(session.current_sideboard);
}

} // namespace kestrune
