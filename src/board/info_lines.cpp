/*
 * Turns snapshot values into the strings and colours of the board's texts, keeping no state
 * between calls. Own and opponent status both go through status_line(), which holds the name apart
 * from mark and figures so that a caller can shorten it before with_name() joins the three.
 * turn_line() gets its names from seat_name(), which chooses between the replay's names, the
 * snapshot and "You". Names go through outside_text() or isolated() on the way.
 */
#include "board/info_lines.h"

#include "platform/text.h"

#include "board/board_rules.h"

#include <algorithm>
#include <cmath>

namespace kestrune::info_lines {

namespace {


// Zero or less gives an empty string, so the figure disappears from the line instead of reading 0.
QString chi_text(qint64 chi) { return chi > 0 ? QStringLiteral("  氣%1").arg(chi) : QString(); }

StatusLine status_line(const QString& mark, const std::string& name, qint64 life, qint64 resource, qint64 chi,
                       qint64 ap, qint64 hand, qint64 arsenal, qint64 deck, qint64 gy) {
    StatusLine line;
    line.mark = mark;
    line.name = shown_name(name);
    // One arg() call with all the strings fills the places in a single pass. Chi follows resource
    // directly and brings its own spacing: resource 1 and chi 2 read "◈1  氣2", and with chi 0 just
    // "◈1".
    line.figures = QStringLiteral("   ♥%1  ◈%2%3  AP%4   [hand %5 · ars %6 · deck %7 · gy %8]")
                       .arg(QString::number(life), QString::number(resource), chi_text(chi), QString::number(ap),
                            QString::number(hand), QString::number(arsenal), QString::number(deck),
                            QString::number(gy));
    return line;
}

// Expects a name already stripped of direction controls, as shown_name() leaves it; a pop
// character inside the name would end the isolate early.
QString isolate(const QString& shown) { return QChar(0x2068) + shown + QChar(0x2069); }

QString combat_step_text(qint64 step) {
    static const char* const texts[] = {"  ⚔ Layer step",    "  ⚔ Attack step", "  ⚔ Defend step",
                                        "  ⚔ Reaction step", "  ⚔ Damage step", "  ⚔ Resolution step"};
    // Steps count from 1, so step 1 reads texts[0]; 0 and anything beyond 6 add nothing to the
    // turn line.
    return step >= 1 && step <= 6 ? QString::fromUtf8(texts[step - 1]) : QString();
}

} // namespace

QString shown_name(const std::string& s) { return outside_text(s, NAME_SHOWN_MAX); }
QString line_name(const std::string& s) { return isolated(s, NAME_SHOWN_MAX); }
QString line_name(const QString& s) { return isolated(s, NAME_SHOWN_MAX); }

// Concatenated, not filled in: a name holding "%1" stays as it is.
QString StatusLine::with_name(const QString& shown) const { return mark + QLatin1Char(' ') + isolate(shown) + figures; }

QString fmt_clock(double ms) {
    // Finiteness is tested first because std::clamp lets NaN through, and converting NaN to an
    // integer is undefined. The upper bound keeps the conversion within qint64. 125999 ms becomes
    // 125 whole seconds and reads "2:05".
    const double clamped = std::isfinite(ms) ? std::clamp(ms, 0.0, 9.0e15) : 0.0;
    const qint64 secs = qint64(clamped / 1000.0);
    return QStringLiteral("%1:%2").arg(secs / 60).arg(secs % 60, 2, 10, QLatin1Char('0'));
}

QColor clock_color(double ms, bool running) {
    // Written as a negated comparison so that NaN also lands on the orange side; exactly 60000 is
    // orange too.
    if (!(ms > 60000))
        return QColor::fromRgbF(1.0f, 0.45f, 0.2f);
    return running ? QColor::fromRgbF(1.0f, 0.95f, 0.5f) : QColor::fromRgbF(0.6f, 0.6f, 0.65f);
}

QString seat_name(const com::GameState* gs, qint64 seat, bool by_name, const QHash<qint64, QString>* names) {
    // The given names win over the snapshot, except for the own seat outside by_name mode, which
    // falls through to "You" below.
    if (names && names->contains(seat) && !(gs && gs->you && gs->you->seat == seat && !by_name))
        return line_name(names->value(seat));
    if (!gs)
        return QStringLiteral("?");
    if (gs->you && gs->you->seat == seat)
        return by_name ? line_name(gs->you->username) : QStringLiteral("You");
    for (const auto& o : KESTRUNE_LIVE(*gs, opponents))
        if (o && o->seat == seat)
            return line_name(o->username);
    return QStringLiteral("?");
}

StatusLine opponent_status(const com::OpponentView& o) {
    return status_line(o.eliminated ? QStringLiteral("☠") : QStringLiteral("●"), o.username, o.life, o.resource, o.chi,
                       o.action_points, o.hand_count, o.arsenal_count, o.deck_count, o.graveyard_count);
}

QString opponent_line(const com::OpponentView& o) { return opponent_status(o).text(); }

// Tests for the own view itself, because text() of an empty StatusLine is not empty: it still
// holds a space and the two isolate characters.
QString you_line(const com::GameState& gs) { return gs.you ? you_status(gs).text() : QString(); }

StatusLine you_status(const com::GameState& gs) {
    if (!gs.you)
        return {};
    const com::PlayerView& y = *gs.you;
    return status_line(gs.you_eliminated ? QStringLiteral("☠") : QStringLiteral("★"), y.username, y.life, y.resource,
                       y.chi, y.action_points, KESTRUNE_LIVE(y, hand).size(), KESTRUNE_LIVE(y, arsenal).size(),
                       y.deck_count, y.graveyard_count);
}

QString turn_line(const com::GameState& gs, bool by_name, const QHash<qint64, QString>* names) {
    static const char* const phases[] = {"Start", "Action", "End"};
    const int phase = std::clamp(int(gs.phase), 0, 2);
    const qint64 me = gs.you ? gs.you->seat : -1;
    // When the flag says it is the player's turn and the own seat is known, that seat is used
    // instead of turn_player; priority follows the same rule. -1 stands for no own view.
    const qint64 turn = gs.your_turn && me >= 0 ? me : gs.turn_player;
    const qint64 priority = gs.your_priority && me >= 0 ? me : gs.priority;
    const QString whose = gs.your_turn && !by_name ? QStringLiteral("Your turn")
                                                   : QStringLiteral("%1's turn").arg(seat_name(&gs, turn, by_name, names));
    const QString prio = gs.your_priority && !by_name
                             ? QStringLiteral("you have priority")
                             : QStringLiteral("%1 has priority").arg(seat_name(&gs, priority, by_name, names));
    // Filled in one pass, so a "%1" inside a player's name in the first or third part is left as
    // it is.
    return QStringLiteral("%1 · %2 · %3%4%5")
        .arg(whose, QString::fromLatin1(phases[phase]), prio, combat_step_text(gs.combat_step),
             gs.you_eliminated ? QStringLiteral("  —  YOU ARE ELIMINATED (spectating)") : QString());
}

} // namespace kestrune::info_lines
