// The tournament screen's texts without a window: titles, the heading and the rows.
#include "events/tournament_rules.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace kestrune;

namespace {

com::TournamentStanding standing(qint64 rank, const std::string& name, qint64 points, qint64 w, qint64 l, qint64 d,
                                 qint64 byes) {
    com::TournamentStanding s;
    s.rank = rank;
    s.username = name;
    s.match_points = points;
    s.wins = w;
    s.losses = l;
    s.draws = d;
    s.byes = byes;
    return s;
}

// The cells of a row joined by "|".
QString cells(const TournamentRow& r) { return QStringList{r.rank, r.name, r.points, r.record, r.byes}.join('|'); }

} // namespace

TEST(TournamentRules, Titles) {
    const struct {
        qint64 round, total;
        bool finished;
        const char* title;
    } cases[] = {
        {0, 3, false, "Tournament — round 1 of 3"},
        {2, 3, false, "Tournament — round 2 of 3"},
        {2, 0, false, "Tournament — round 2 of 0"},
        {4294967295, 4294967295, false, "Tournament — round 4294967295 of 4294967295"},
        {3, 3, true, "Tournament finished — final standings"},
    };
    for (const auto& c : cases) {
        com::TournamentUpdate u;
        u.round = c.round;
        u.total_rounds = c.total;
        u.finished = c.finished;
        EXPECT_EQ(TournamentRules::title(u), QString::fromUtf8(c.title));
    }
}

TEST(TournamentRules, EachFigureHasACellOfItsOwnAndANameCannotMoveThem) {
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const struct {
        const char* name;
        com::TournamentStanding s;
        QString row;
    } cases[] = {
        {"rank 1, 9 points, 3-0-0, a bye", standing(1, "alice", 9, 3, 0, 0, 1), "1|alice|9|3-0-0|1"},
        {"rank -1", standing(-1, "bo", 0, 0, 3, 0, 0), "-1|bo|0|0-3-0|0"},
        {"counts above 2^31 stay unsigned", standing(1, "dee", 4294967295, 4294967295, 0, 0, 2147483648),
         "1|dee|4294967295|4294967295-0-0|2147483648"},
        {"placeholders in a name stay as they are", standing(3, "%3%4", 1, 0, 0, 1, 0), "3|%3%4|1|0-0-1|0"},
        {"a character outside the basic plane", standing(4, emoji.toStdString(), 0, 0, 0, 0, 0),
         "4|" + emoji + "|0|0-0-0|0"},
        {"a right-to-left override is dropped", standing(1, "\u202Eevil", 12, 4, 0, 0, 0), "1|evil|12|4-0-0|0"},
        {"every direction control and mark is dropped", standing(2, "a\u2067b\u200Fc\u061C\u202Bd\u2069", 4, 1, 2, 0, 0),
         "2|abcd|4|1-2-0|0"},
        {"a Hebrew name as it is", standing(5, "דני", 12, 4, 0, 0, 0), QString::fromUtf8("5|דני|12|4-0-0|0")},
        {"an Arabic name as it is", standing(6, "سارة", 3, 1, 0, 0, 1), QString::fromUtf8("6|سارة|3|1-0-0|1")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cells(TournamentRules::row(c.s)), c.row) << c.name;
    EXPECT_EQ(TournamentRules::headings().size(), TournamentRules::COLUMNS);
}

TEST(TournamentRules, AHugeNameIsCutBeforeItMakesARow) {
    const TournamentRow row = TournamentRules::row(standing(1, std::string(1 << 20, 'n'), 0, 0, 0, 0, 0));
    EXPECT_TRUE(row.name.startsWith(QString(TournamentRules::MAX_NAME_CHARS - 1, 'n')));
    EXPECT_TRUE(row.name.endsWith(QString::fromUtf8("…")));
    EXPECT_LE(row.name.size(), TournamentRules::MAX_NAME_CHARS + 1);
}
