/*
 * Answers questions about a snapshot from its fields alone, keeping no state. The predicates build
 * on each other: my_choice compares the chooser with my_seat, and free_priority and is_candidate
 * both ask my_choice. Those that take a pointer accept null and then answer false or -1.
 */
#include "board/board_rules.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace kestrune::board_rules {

namespace {

constexpr std::array<std::string_view, 9> DECK_PROMPTS = {"order_pitch",    "put_on_deck",     "put_where",
                                                          "order_triggers", "order_to_bottom", "search",
                                                          "search_banish",  "search_multi",    "reveal_ack"};

} // namespace

bool contains(std::span<const qint64> ids, qint64 id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

qint64 my_seat(const com::GameState* gs) { return gs && gs->you ? gs->you->seat : -1; }

bool my_choice(const com::GameState* gs) {
    return gs && gs->has_choice && gs->choice && gs->choice->chooser == my_seat(gs);
}

bool free_priority(const com::GameState* gs) {
    return gs && gs->your_priority && !gs->awaiting_defense && !gs->awaiting_payment && !my_choice(gs);
}

// The checks run in order of precedence, so a pending defense hides a choice: with both, only
// defense_addable counts. The last part may dereference gs->choice because my_choice has proved it
// is set.
bool is_candidate(const com::GameState* gs, std::span<const qint64> defense_addable, qint64 id) {
    if (gs && gs->awaiting_defense)
        return contains(defense_addable, id);
    if (!my_choice(gs)) {
        if (!gs || gs->awaiting_payment)
            return false;
        return contains(KESTRUNE_LIVE(*gs, playable_cards), id) || contains(KESTRUNE_LIVE(*gs, activatable_cards), id);
    }
    const com::ChoiceInfo& c = *gs->choice;
    if (!c.labels.empty() || std::find(DECK_PROMPTS.begin(), DECK_PROMPTS.end(), c.prompt) != DECK_PROMPTS.end())
        return false;
    return contains(KESTRUNE_LIVE(c, candidates), id);
}

bool should_autopass(const com::GameState* gs, bool autopass_on, bool pass_shown_and_enabled) {
    // Passes only when nothing can be played or activated; one activatable card is enough to hold
    // the pass back.
    return gs && autopass_on && pass_shown_and_enabled && gs->_playable_cards_size == 0 &&
           gs->_activatable_cards_size == 0;
}

QString result_text(bool you_won, bool draw) {
    if (draw)
        return QStringLiteral("Draw.");
    return you_won ? QStringLiteral("Victory!") : QStringLiteral("Defeat.");
}

bool draw_prompt_wanted(const com::GameState& gs, bool dismissed) {
    return gs.opponent_proposed_draw && !gs.you_proposed_draw && !gs.over && !dismissed;
}

} // namespace kestrune::board_rules
