/*
 * Keeps the shown snapshot together with the selection and answers that belong to it. take() and
 * show_step() both replace the snapshot and advance serial_, against which the draw and rollback
 * answers are checked; a null snapshot changes nothing.
 */
#include "board/match_state.h"

#include "board/board_rules.h"

#include <algorithm>

namespace kestrune {

namespace rules = board_rules;

void MatchState::take(const std::shared_ptr<com::GameState>& gs) {
    if (!gs)
        return;
    snapshot_ = gs;
    ++serial_;
    answered_ = false;
    if (!gs->has_choice && !gs->awaiting_defense)
        selected_.clear();
    if (gs->awaiting_defense) {
        // Copied only on the change into defence, so later snapshots of the same defence leave the
        // list alone.
        if (!was_awaiting_defense_) {
            const auto c = KESTRUNE_LIVE(*gs, defender_candidates);
            defense_addable_.assign(c.begin(), c.end());
        }
        was_awaiting_defense_ = true;
    } else {
        was_awaiting_defense_ = false;
        defense_addable_.clear();
    }
}

void MatchState::show_step(const std::shared_ptr<com::GameState>& gs) {
    if (!gs)
        return;
    snapshot_ = gs;
    ++serial_;
    selected_.clear();
    defense_addable_.clear();
    // Latches the answer, so a replayed step counts as already answered.
    answered_ = true;
}

void MatchState::toggle(qint64 id) {
    const auto at = std::find(selected_.begin(), selected_.end(), id);
    if (at != selected_.end())
        selected_.erase(at);
    else
        selected_.push_back(id);
}

bool MatchState::is_selected(qint64 id) const { return rules::contains(selected_, id); }

bool MatchState::is_candidate(qint64 id) const {
    return !replay_ && rules::is_candidate(snapshot_.get(), defense_addable_, id);
}

bool MatchState::draw_wanted() const {
    return !replay_ && snapshot_ && draw_answered_in_ != serial_ &&
           rules::draw_prompt_wanted(*snapshot_, draw_dismissed_);
}

bool MatchState::rollback_wanted() const {
    return !replay_ && snapshot_ && rollback_answered_in_ != serial_ && snapshot_->opponent_requests_rollback &&
           !snapshot_->over;
}

// Storing the serial makes the answer expire by itself: answered at serial 7, a question still
// carried by snapshot 8 is asked again.
void MatchState::answer_question(Question q) {
    (q == Question::DRAW ? draw_answered_in_ : rollback_answered_in_) = serial_;
}

void MatchState::decline_draw() {
    draw_dismissed_ = true;
    answer_question(Question::DRAW);
}

} // namespace kestrune
