#include "events/tournament_rules.h"

#include "platform/text.h"

#include <algorithm>

namespace kestrune {

QStringList TournamentRules::headings() {
    return {QStringLiteral("#"), QStringLiteral("Player"), QStringLiteral("Pts"), QStringLiteral("W-L-D"),
            QStringLiteral("Byes")};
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

TournamentRow TournamentRules::row(const com::TournamentStanding& s) {
    TournamentRow r;
    r.rank = QString::number(qint32(s.rank));
    r.name = outside_text(s.username, MAX_NAME_CHARS);
    r.points = QString::number(quint32(s.match_points));
    r.record = QStringLiteral("%1-%2-%3").arg(quint32(s.wins)).arg(quint32(s.losses)).arg(quint32(s.draws));
    r.byes = QString::number(quint32(s.byes));
    return r;
}

QString TournamentRules::message(const com::TournamentUpdate& u) { return outside_text(u.message, MAX_MESSAGE_CHARS); }

} // namespace kestrune
