// The texts beside the table: the chess clock's time and colour, the seat names, and the three
// info lines (opponents, turn, own status). Plain functions over the snapshot.
#pragma once

#include "protocol/com.h"

#include <QColor>
#include <QHash>
#include <QString>

namespace kestrune::info_lines {

// The most characters of a name shown on the board.
inline constexpr qsizetype NAME_SHOWN_MAX = 40;
// A name from the server standing alone (a card's name, a caption): its direction controls
// dropped and cut before it reaches a label.
QString shown_name(const std::string& s);
// A name from the server placed inside a line of the board: shown_name() between the first
// strong isolate and its pop, so that it reorders nothing around it. Show the line in a
// line_label().
QString line_name(const std::string& s);
QString line_name(const QString& s);

// "m:ss" of the whole seconds; a negative time reads 0:00, minutes are not bounded.
QString fmt_clock(double ms);
// Orange at a minute or less, else light yellow for the running clock and grey for the others.
QColor clock_color(double ms, bool running);

// "You" (or, `by_name`, the own user name), an opponent's user name, or "?" for any other
// seat (and without a snapshot).
// `names` (a replay's players by seat) name the seats the snapshot does not hold.
QString seat_name(const com::GameState* gs, qint64 seat, bool by_name = false,
                  const QHash<qint64, QString>* names = nullptr);

// A player's status line in three parts: the mark, the name (as shown_name gives it, to be
// cut to the room first) and the figures, which are never cut.
struct StatusLine {
    QString mark;
    QString name;
    QString figures;
    // The whole line with `name` (cut or not) isolated in it.
    QString with_name(const QString& name) const;
    QString text() const { return with_name(name); }
};
StatusLine opponent_status(const com::OpponentView& o);
StatusLine you_status(const com::GameState& gs);
QString opponent_line(const com::OpponentView& o);
QString you_line(const com::GameState& gs);
// `by_name` (a replay) names the own seat by its player rather than "You".
QString turn_line(const com::GameState& gs, bool by_name = false, const QHash<qint64, QString>* names = nullptr);

} // namespace kestrune::info_lines
