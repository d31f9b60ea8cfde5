#include "events/tournament_rules.h"

#include "events/lobby_rules.h"
#include "platform/text.h"

#include <algorithm>

namespace kestrune {

namespace {

QString record(const com::TournamentStanding& s) {
    return QStringLiteral("%1-%2-%3").arg(quint32(s.wins)).arg(quint32(s.losses)).arg(quint32(s.draws));
}

} // namespace

TournamentRules::Columns TournamentRules::columns(const com::TournamentUpdate& u) {
    Columns c;
    const qsizetype shown = std::min<qsizetype>(u.standings_size(), MAX_ROWS);
    for (qsizetype i = 1; i <= shown; ++i) {
        const auto s = u.get_standings(i);
        if (!s)
            continue;
        c.points = std::max(c.points, int(QString::number(quint32(s->match_points)).size()));
        c.record = std::max(c.record, int(record(*s).size()));
    }
    return c;
}

QString TournamentRules::heading(const Columns& c) {
    const Columns base;
    return QStringLiteral("  #   Player                          %1Pts    W-L-D   %2Byes")
        .arg(QString(std::max(0, c.points - base.points), QLatin1Char(' ')),
             QString(std::max(0, c.record - base.record), QLatin1Char(' ')));
}

QString TournamentRules::waiting_title() { return QStringLiteral("Tournament"); }

QString TournamentRules::waiting_status() { return QStringLiteral("Waiting for the tournament to start…"); }

QString TournamentRules::opponent_left() { return QStringLiteral("An opponent left the tournament."); }

QString TournamentRules::title(const com::TournamentUpdate& u) {
    if (u.finished)
        return QStringLiteral("Tournament finished — final standings");
    return QStringLiteral("Tournament — round %1 of %2")
        .arg(std::max<quint32>(1, quint32(u.round)))
        .arg(quint32(u.total_rounds));
}

QString TournamentRules::row(const com::TournamentStanding& s, const Columns& c) {
    QString name = outside_text(s.username, MAX_NAME_CHARS);
    // Padded by characters as the player sees them, so a name with a character outside the
    // basic plane still lines up.
    const qsizetype shown = code_point_count(name);
    if (shown < NAME_WIDTH)
        name += QString(NAME_WIDTH - shown, QLatin1Char(' '));
    // One pass over the pattern: a name holding "%3" stays as it is.
    // The record is padded by QString's own width, which counts UTF-16 units: it is digits only.
    return QStringLiteral("%1.  %2  %3    %4    %5")
        .arg(QStringLiteral("%1").arg(qint32(s.rank), 3), name,
             QStringLiteral("%1").arg(quint32(s.match_points), c.points), record(s).leftJustified(c.record),
             QString::number(quint32(s.byes)));
}

} // namespace kestrune
