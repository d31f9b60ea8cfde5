// What the board holds of the match between two snapshots: the snapshot shown, the player's
// selection, the defence's addable cards, the one-answer latch and the questions the opponent
// has pending (draw, rollback). A plain class, tested by tables without a window.
#pragma once

#include "protocol/com.h"

#include <memory>
#include <vector>

namespace kestrune {

class MatchState {
public:
    // Takes a snapshot in: a new question re-arms the answer, the selection stays only while
    // something is being chosen, and a defence keeps the addable cards of its first snapshot.
    void take(const std::shared_ptr<com::GameState>& gs);
    // Replay mode: a step shown as it is; its pending choice frames no card.
    void show_step(const std::shared_ptr<com::GameState>& gs);

    const com::GameState* state() const { return snapshot_.get(); }
    // Counts the snapshots taken in.
    quint64 serial() const { return serial_; }
    const std::shared_ptr<com::GameState>& snapshot() const { return snapshot_; }

    // Flips `id` in the selection.
    void toggle(qint64 id);
    const std::vector<qint64>& selected() const { return selected_; }
    void set_selected(std::vector<qint64> ids) { selected_ = std::move(ids); }
    void clear_selection() { selected_.clear(); }

    const std::vector<qint64>& defense_addable() const { return defense_addable_; }
    void set_defense_addable(std::vector<qint64> ids) { defense_addable_ = std::move(ids); }

    bool is_selected(qint64 id) const;
    // The candidate rule of the snapshot (never in replay mode).
    bool is_candidate(qint64 id) const;

    // One answer per snapshot: once one left, the rest wait for the next snapshot.
    bool answered() const { return answered_; }
    void mark_answered() { answered_ = true; }

    // The opponent's questions (draw, rollback): asked by each snapshot that carries them,
    // except one already answered within the same snapshot. Declining a draw also keeps every
    // later proposal on this board from asking again.
    enum class Question { DRAW, ROLLBACK };
    bool draw_wanted() const;
    bool rollback_wanted() const;
    void answer_question(Question q);
    void decline_draw();

    bool replay() const { return replay_; }
    void set_replay(bool on) { replay_ = on; }

private:
    std::shared_ptr<com::GameState> snapshot_;
    std::vector<qint64> selected_;
    std::vector<qint64> defense_addable_;
    bool was_awaiting_defense_ = false;
    bool answered_ = false;
    bool draw_dismissed_ = false;
    // The snapshot (by serial) in which each question was last answered; 0: never.
    quint64 draw_answered_in_ = 0;
    quint64 rollback_answered_in_ = 0;
    bool replay_ = false;
    quint64 serial_ = 0;
};

} // namespace kestrune
