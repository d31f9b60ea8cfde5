/*
 * Turns the session's match, draft and tournament signals into screen changes. The handlers pass
 * each event to rules_, and where the rules answer with a target screen, it goes to _go. That
 * method changes nothing at once: it keeps the target in pending_ and defers one callback on the
 * frame loop, which asks the rules again before moving.
 */
#include "app/match_flow.h"

#include "platform/frame_loop.h"
#include "shell/session.h"
#include "ui/screens.h"

#include <utility>

namespace kestrune {

MatchFlow::MatchFlow(FrameLoop& loop, Session& session, Screens& screens, QObject* parent)
    : QObject(parent), loop_(loop), session_(session), screens_(screens) {
    connect(&session_, &Session::hero_choice_requested, this, [this] {
        // The request is read from the session's stored copy; when that is null, no screen is
        // asked for.
        if (const auto& r = session_.current_hero_choice())
            _request(PregameStep::HERO_CHOICE, r->match_id);
    });
    connect(&session_, &Session::first_player_requested, this, [this] {
        if (const auto& r = session_.current_first_player())
            _request(PregameStep::FIRST_PLAYER, r->match_id);
    });
    connect(&session_, &Session::sideboard_requested, this, [this] {
        if (const auto& r = session_.current_sideboard())
            _request(PregameStep::SIDEBOARD, r->match_id);
    });
    connect(&session_, &Session::game_started, this, [this](const std::shared_ptr<com::GameState>& game) {
        // A null game is passed on as match 0.
        _go(rules_.game_started(game ? game->match_id : 0, screens_.current_name()));
    });
    connect(&session_, &Session::game_over, this, [this] { _match_ended(); });
    connect(&session_, &Session::opponent_left, this, [this] { _match_ended(); });
    connect(&session_, &Session::draft_updated, this, [this](const std::shared_ptr<com::DraftUpdate>& update) {
        _go(rules_.draft_updated(update && update->finished, screens_.current_name()));
    });
    connect(&session_, &Session::tournament_updated, this,
            [this](const std::shared_ptr<com::TournamentUpdate>& update) {
                _go(rules_.tournament_updated(update && update->finished, screens_.current_name()));
            });
    connect(&session_, &Session::disconnected, this, [this] { rules_.connection_lost(); });
    connect(&session_, &Session::connected, this, [this] { rules_.connected(); });
    connect(&session_, &Session::logged_out, this, [this] { rules_.signed_out(); });
    connect(&screens_, &Screens::screen_changed, this, [this](const QString& name) { _go(rules_.opened(name)); });
}

// Hands out the held request only while the rules wait on this very step for the same match. If
// they wait on HERO_CHOICE for match 7, a held request for match 6 gives null, and so does asking
// for SIDEBOARD.
template <typename Request>
std::shared_ptr<Request> MatchFlow::waiting(PregameStep step, const std::shared_ptr<Request>& held) const {
    const auto w = rules_.waiting();
    if (!w || w->step != step || !held || held->match_id != w->match_id)
        return nullptr;
    return held;
}

std::shared_ptr<com::HeroChoiceRequest> MatchFlow::waiting_hero_choice() const {
    return waiting(PregameStep::HERO_CHOICE, session_.current_hero_choice());
}

std::shared_ptr<com::FirstPlayerRequest> MatchFlow::waiting_first_player() const {
    return waiting(PregameStep::FIRST_PLAYER, session_.current_first_player());
}

std::shared_ptr<com::SideboardRequest> MatchFlow::waiting_sideboard() const {
    return waiting(PregameStep::SIDEBOARD, session_.current_sideboard());
}

void MatchFlow::answered(PregameStep step, qint64 match_id) { rules_.answered(step, match_id); }

void MatchFlow::leave_tournament() { session_.end_tournament(); }

void MatchFlow::_request(PregameStep step, qint64 match_id) {
    _go(rules_.request(step, match_id, screens_.current_name()));
}

void MatchFlow::_match_ended() {
    // A change asked for within this frame has not been made yet: the end arrived on the
    // screen the frame leads to.
    rules_.match_ended(pending_.isEmpty() ? screens_.current_name() : pending_);
}

void MatchFlow::_go(const QString& target) {
    if (target.isEmpty())
        return;
    // Read before pending_ is overwritten: a non-empty value means a callback is already queued.
    // Two targets in one frame, A then B, thus share one callback, which sees only B.
    const bool scheduled = !pending_.isEmpty();
    pending_ = target;
    pending_from_ = screens_.current();
    if (scheduled)
        return;
    // The callback can outlive this object, so it holds a QPointer, which becomes null on
    // destruction.
    loop_.defer([self = QPointer<MatchFlow>(this)] {
        if (!self)
            return;
        // Emptied before the early return and before the change, so that a _go reached from
        // screen_changed can queue its own callback. Left full, it would make later targets look
        // already scheduled, and none would be acted on.
        const QString target = std::exchange(self->pending_, QString());
        // A chain that ended later in the frame (its match is over) leaves the player where the
        // end found them, on the screen that says so.
        if (!self->rules_.still_leads_to(target))
            return;
        // Nothing moves when the player (or a screen's own way out) changed screens meanwhile:
        // the screen that opened then asked the rules itself.
        self->screens_.change_from(self->pending_from_, target);
    });
}

} // namespace kestrune
