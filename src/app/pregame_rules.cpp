#include "app/pregame_rules.h"

#include "ui/screen_names.h"

namespace kestrune {

namespace {

bool is(const QString& showing, const char* name) { return showing == QLatin1String(name); }

} // namespace

QString PregameRules::screen_of(PregameStep step) {
    switch (step) {
    case PregameStep::HERO_CHOICE: return QLatin1String(screen::HERO_CHOICE);
    case PregameStep::FIRST_PLAYER: return QLatin1String(screen::FIRST_PLAYER);
    case PregameStep::SIDEBOARD: return QLatin1String(screen::SIDEBOARD);
    }
    return {};
}

QString PregameRules::request(PregameStep step, qint64 match_id, const QString& showing) {
    if (chain_ && chain_->match_id == match_id && step < chain_->step)
        return follow(showing); // an earlier step of a chain already further on is over
    // Asked again, or asked on: the request waits. Another match's request replaces the chain.
    // The screen of the step keeps a repeat of the request it still waits on, and the sideboard
    // re-reads its own match's requests itself; any other is opened anew.
    const bool same = chain_ && chain_->match_id == match_id && chain_->step == step;
    const bool in_place = same && (step == PregameStep::SIDEBOARD || !chain_->answered);
    chain_ = Chain{match_id, step, false};
    if (!in_place && waiting() && showing == screen_of(step))
        return showing;
    return follow(showing);
}

void PregameRules::answered(PregameStep step, qint64 match_id) {
    if (chain_ && chain_->match_id == match_id && chain_->step == step)
        chain_->answered = true;
}

QString PregameRules::game_started(qint64 match_id, const QString& showing) {
    // Whichever screen answered its requests (or none, when the server decided), they are over.
    chain_.reset();
    live_match_ = match_id;
    return is(showing, screen::GAME) ? QString() : QLatin1String(screen::GAME);
}

void PregameRules::match_ended(const QString& showing) {
    if (live_match_)
        live_match_.reset();
    else if (is_pregame_screen(showing))
        chain_.reset();
}

void PregameRules::connection_lost() {
    chain_.reset();
    live_match_.reset();
    lost_ = true;
}

void PregameRules::connected() { lost_ = false; }

void PregameRules::signed_out() {
    chain_.reset();
    live_match_.reset();
}

QString PregameRules::draft_updated(bool finished, const QString& showing) const {
    if (finished || lost_)
        return {};
    for (const char* from : {screen::LOGIN, screen::REGISTER, screen::DECKS, screen::OPEN_PACKS, screen::REPLAYS,
                             screen::LOBBY})
        if (is(showing, from))
            return QLatin1String(screen::DRAFT);
    return {};
}

QString PregameRules::tournament_updated(bool finished, const QString& showing) {
    if (finished)
        chain_.reset();
    if (lost_ || waiting())
        return {};
    return is(showing, screen::LOBBY) || is(showing, screen::DRAFT) ? QLatin1String(screen::TOURNAMENT) : QString();
}

QString PregameRules::opened(const QString& showing) const { return follow(showing); }

bool PregameRules::still_leads_to(const QString& target) const {
    if (!is_pregame_screen(target))
        return true;
    const auto w = waiting();
    return w && screen_of(w->step) == target;
}

bool PregameRules::is_pregame_screen(const QString& name) {
    return is(name, screen::HERO_CHOICE) || is(name, screen::FIRST_PLAYER) || is(name, screen::SIDEBOARD);
}

std::optional<PregameRules::Waiting> PregameRules::waiting() const {
    if (!chain_ || chain_->answered || lost_)
        return std::nullopt;
    return Waiting{chain_->step, chain_->match_id};
}

QString PregameRules::follow(const QString& showing) const {
    const auto w = waiting();
    // The board keeps the player through a game and its result; the screen already showing
    // the step stays.
    if (!w || showing.isEmpty() || is(showing, screen::GAME))
        return {};
    const QString target = screen_of(w->step);
    return showing == target ? QString() : target;
}

} // namespace kestrune
