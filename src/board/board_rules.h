// What the board reads from a snapshot before it draws or sends anything: the seat and
// prompt predicates, the candidate rule, the automatic pass and the result texts. Plain
// functions over the snapshot, tested by tables without a window.
#pragma once

#include "protocol/com.h"

#include <QString>

#include <memory>
#include <span>
#include <vector>

namespace kestrune::board_rules {

// The live entries of a repeated field (the backing list may hold more than its count).
template <typename T>
std::span<const T> live(const std::vector<T>& list, qsizetype count) {
    return std::span<const T>(list.data(), size_t(std::clamp<qsizetype>(count, 0, qsizetype(list.size()))));
}
#define KESTRUNE_LIVE(msg, field) ::kestrune::board_rules::live((msg)._##field, (msg)._##field##_size)

bool contains(std::span<const qint64> ids, qint64 id);

// The seat of `you`; -1 without a snapshot or without `you`.
qint64 my_seat(const com::GameState* gs);
// A pending choice of the player's own.
bool my_choice(const com::GameState* gs);
// Priority with nothing pending: the pass button shows and hand cards may be dragged.
bool free_priority(const com::GameState* gs);

// The candidate rule: the defense's addable cards while a defense is pending; else, outside
// an own choice, the playable and activatable cards (none during a payment); else the
// choice's candidates (none for a labelled choice or a deck prompt).
bool is_candidate(const com::GameState* gs, std::span<const qint64> defense_addable, qint64 id);

// Whether the automatic pass sends a pass for this snapshot (the pass button's state given).
bool should_autopass(const com::GameState* gs, bool autopass_on, bool pass_shown_and_enabled);

// The result panel's text of a game over.
QString result_text(bool you_won, bool draw);

// The draw prompt opens for an opponent's proposal that the player has not declined, unless
// the player proposed too or the match is over.
bool draw_prompt_wanted(const com::GameState& gs, bool dismissed);

} // namespace kestrune::board_rules
