// What the deck editor's palette shows and how its gestures read, without widgets: the four
// dropdown filters and their choices, the four numeric filters and the reading of their value
// fields, the search, the kept cards in the card order, the tap rule, the deck panel's
// sections, the stacks' shown copies, the drop of a stack on the other side and the pitch
// histogram's bars. The editor's widgets show these and forward the player's input.
#pragma once

#include "decks/deck_rules.h"

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace kestrune::decks {

enum class NumField { COST, PITCH, POWER, DEFENSE };

struct NumFilter {
    QString op = QStringLiteral("=");
    qint64 target = -1; // negative: off
};

class PaletteFilters {
public:
    static constexpr std::array<const char*, 5> OPERATORS = {"<=", "<", "=", ">", ">="};
    static constexpr qint64 _TAP_MAX_MS = 350;
    static constexpr double _TAP_MOVE_MAX = 12.0;
    static constexpr double _DRAG_THRESHOLD = 8.0;

    QString _filter_class, _filter_type, _filter_subtype, _filter_keyword;
    std::array<NumFilter, 4> _num;

    // The distinct values of the legal non-hero cards, per dropdown, sorted by code points,
    // blank values left out.
    struct Choices {
        QStringList classes, types, subtypes, keywords;
    };
    static Choices collect_choices(const DeckRules& rules);

    // Every filter off, every comparator back to "=".
    void reset();
    NumFilter& num(NumField f) { return _num[size_t(f)]; }

    // A value field's text as a target: a whole number (optional sign, at least one digit)
    // once trimmed, else -1. A number past the 64-bit range saturates instead of wrapping, so
    // a long positive number never switches the filter on at 0.
    static qint64 parse_target(const QString& text);

    // Whether `value` passes the numeric filter (pitch 0 and negative values are absent and
    // fail every active filter).
    static bool passes_num(const NumFilter& f, NumField field, qint64 value);
    bool passes(const DeckRules& rules, const com::CardInfo& card, const QString& query) const;
    // The palette: the catalog's legal non-hero cards that pass every filter and the search
    // text (trimmed, any letter case), in the card order.
    std::vector<const com::CardInfo*> palette(const DeckRules& rules, const QString& search) const;

    // A left press and release on one tile add a copy when at most _TAP_MAX_MS passed and the
    // pointer moved at most _TAP_MOVE_MAX (both inclusive).
    static bool is_tap(qint64 elapsed_ms, double distance) {
        return elapsed_ms >= 0 && elapsed_ms <= _TAP_MAX_MS && distance <= _TAP_MOVE_MAX;
    }
};

// The deck panel's lists, each in the card order. Keys outside the catalog stand in none.
struct DeckSections {
    std::vector<const com::CardInfo*> arena, deck, inventory;
};
DeckSections deck_sections(const DeckRules& rules);

// The images a stack of `copies` shows: 1 … 3.
inline int shown_copies(qint64 copies) { return copies <= 1 ? 1 : copies >= 3 ? 3 : int(copies); }

// A stack of bucket `from` dropped on the area of bucket `to` ("" outside every area): every
// copy of that side moves to the other. True when a copy moved.
bool drop_stack(DeckRules& rules, const QString& key, const QString& from, const QString& to);

// The histogram's bar height for `count` when the fullest column holds `most`.
int pitch_bar_height(qint64 count, qint64 most);
inline constexpr int HIST_H = 78;

// The name a save sends: the field's text trimmed of blanks, or "Untitled".
QString save_name(const QString& field);

} // namespace kestrune::decks
