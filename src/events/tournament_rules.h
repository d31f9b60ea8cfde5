// The tournament screen's texts without widgets: the title of an update, the column headings
// and the cells of one standings row.
#pragma once

#include "protocol/com.h"

#include <QString>
#include <QStringList>

namespace kestrune {

// One row of the standings, a text per column: the name as outside text, and each figure in a
// cell of its own, so that no name, in any script or with any direction control, can move the
// figures of its row.
struct TournamentRow {
    QString rank;
    QString name;
    QString points;
    QString record; // wins-losses-draws
    QString byes;
};

class TournamentRules {
public:
    // The most standing rows an update makes; a longer list from the server is cut there.
    static constexpr int MAX_ROWS = 1000;
    // Names longer than MAX_NAME_CHARS are cut before they make a row.
    static constexpr int MAX_NAME_CHARS = 64;
    static constexpr int MAX_MESSAGE_CHARS = 500;

    enum Column { RANK, NAME, POINTS, RECORD, BYES, COLUMNS };
    // The headings of the columns, in column order.
    static QStringList headings();
    static QString waiting_title();
    static QString waiting_status();
    static QString opponent_left();
    // "Tournament finished — final standings", or the round of the total (the round shown
    // as at least 1, the total as sent).
    static QString title(const com::TournamentUpdate& u);
    // The cells of a standing: the rank, the name (direction controls and marks dropped, cut to
    // MAX_NAME_CHARS), the points, wins-losses-draws and byes, which are unsigned 32-bit on
    // the wire and shown unsigned.
    static TournamentRow row(const com::TournamentStanding& s);
    // The status line: the server's message as outside text.
    static QString message(const com::TournamentUpdate& u);
};

} // namespace kestrune
