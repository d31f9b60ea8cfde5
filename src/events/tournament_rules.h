// The tournament screen's texts without widgets: the title of an update, the column heading
// and one standings row, in columns that line up in a fixed-pitch font.
#pragma once

#include "protocol/com.h"

#include <QString>

namespace kestrune {

// The widths of the number columns of one update: the points right-aligned, the
// wins-losses-draws record left-aligned, each as wide as its widest entry and at least as wide
// as the heading lays out, so that a count of two digits does not shift the columns after it.
struct TournamentColumns {
    int points = 3;
    int record = 5;
};

class TournamentRules {
public:
    // The most standing rows an update makes; a longer list from the server is cut there.
    static constexpr int MAX_ROWS = 1000;
    // The width the user name is padded to; a longer name is shown whole and pushes the rest
    // of its row. Names longer than MAX_NAME_CHARS are cut before they make a row.
    static constexpr int NAME_WIDTH = 28;
    static constexpr int MAX_NAME_CHARS = 64;
    static constexpr int MAX_MESSAGE_CHARS = 500;

    using Columns = TournamentColumns;
    static Columns columns(const com::TournamentUpdate& u);

    // The heading; wider columns widen its gaps by as much.
    static QString heading(const Columns& c = {});
    static QString waiting_title();
    static QString waiting_status();
    static QString opponent_left();
    // "Tournament finished — final standings", or the round of the total (the round shown
    // as at least 1, the total as sent).
    static QString title(const com::TournamentUpdate& u);
    // "%3d.  %-28s  %3d    %d-%d-%d    %d" of the rank and the name, then the points, wins,
    // losses, draws and byes, which are unsigned 32-bit on the wire and shown unsigned.
    static QString row(const com::TournamentStanding& s, const Columns& c = {});
};

} // namespace kestrune
