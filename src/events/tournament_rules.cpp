#include "events/tournament_rules.h"

#include "events/lobby_rules.h"
#include "platform/text.h"

#include <algorithm>

namespace kestrune {

QString TournamentRules::heading() {
    return QStringLiteral("  #   Player                          Pts    W-L-D   Byes");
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

QString TournamentRules::row(const com::TournamentStanding& s) {
    QString name = LobbyRules::bounded(s.username, MAX_NAME_CHARS);
    // Padded by characters as the player sees them, so a name with a character outside the
    // basic plane still lines up.
    const qsizetype shown = code_point_count(name);
    if (shown < NAME_WIDTH)
        name += QString(NAME_WIDTH - shown, QLatin1Char(' '));
    // One pass over the pattern: a name holding "%3" stays as it is.
    auto num = [](quint64 n, int width = 0) { return QStringLiteral("%1").arg(n, width); };
    return QStringLiteral("%1.  %2  %3    %4-%5-%6    %7")
        .arg(QStringLiteral("%1").arg(qint32(s.rank), 3), name, num(quint32(s.match_points), 3),
             num(quint32(s.wins)), num(quint32(s.losses)), num(quint32(s.draws)), num(quint32(s.byes)));
}

} // namespace kestrune
