// What the action bar shows for a snapshot: the prompt line, whether the pass button shows, and
// the answer buttons in order. A plain decision over the snapshot and the selection.
#pragma once

#include "protocol/com.h"

#include <QString>

#include <vector>

namespace kestrune::action_bar {

// A labelled choice makes one button per candidate, up to this many.
constexpr size_t MAX_LABEL_BUTTONS = 40;

struct Button {
    enum Kind { CANCEL_PAYMENT, YES, NO, TOGGLE, CONFIRM, CONFIRM_DEFENSE, MENU };
    Kind kind = MENU;
    QString text; // shown as it is (the board doubles '&')
    const char* name = "";
    qint64 value = 0; // YES: the token; TOGGLE: the candidate
    bool enabled = true;
};

struct Bar {
    QString prompt; // empty: the prompt line hides
    bool pass_shown = false;
    std::vector<Button> buttons;
};

bool is_yesno_prompt(const std::string& prompt);
bool is_deck_prompt(const std::string& prompt);

// The name of a card on the table: own hero, weapons, equipment, arena, hand, then each
// opponent's hero, weapons, equipment, arena; empty when none has the id.
QString name_of(const com::GameState* gs, qint64 id);

Bar build(const com::GameState* gs, const std::vector<qint64>& selected, bool replay_mode);

} // namespace kestrune::action_bar
