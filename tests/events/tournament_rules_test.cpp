// The tournament screen's texts without a window: titles, the heading and the rows.
#include "events/tournament_rules.h"

#include <gtest/gtest.h>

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

QString spaces(int n) { return QString(n, QLatin1Char(' ')); }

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

TEST(TournamentRules, TheHeadingIsFixed) {
    EXPECT_EQ(TournamentRules::heading(), "  #   Player" + spaces(26) + "Pts    W-L-D   Byes");
}

TEST(TournamentRules, Rows) {
    const std::string thirty = "abcdefghijklmnopqrstuvwxyz1234";
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const struct {
        const char* name;
        com::TournamentStanding s;
        QString row;
    } cases[] = {
        {"rank 1, 9 points, 3-0-0, a bye", standing(1, "alice", 9, 3, 0, 0, 1),
         "  1.  alice" + spaces(23) + "    9    3-0-0    1"},
        {"a 30-character name is shown whole", standing(2, thirty, 12, 4, 1, 0, 0),
         "  2.  " + QString::fromStdString(thirty) + "   12    4-1-0    0"},
        {"rank -1", standing(-1, "bo", 0, 0, 3, 0, 0), " -1.  bo" + spaces(26) + "    0    0-3-0    0"},
        {"rank of three digits", standing(100, "cy", 100, 33, 0, 1, 0),
         "100.  cy" + spaces(26) + "  100    33-0-1    0"},
        {"counts above 2^31 stay unsigned", standing(1, "dee", 4294967295, 4294967295, 0, 0, 2147483648),
         "  1.  dee" + spaces(25) + "  4294967295    4294967295-0-0    2147483648"},
        {"placeholders in a name stay as they are", standing(3, "%3%4", 1, 0, 0, 1, 0),
         "  3.  %3%4" + spaces(24) + "    1    0-0-1    0"},
        {"padding counts characters, not UTF-16 units", standing(4, emoji.toStdString(), 0, 0, 0, 0, 0),
         "  4.  " + emoji + spaces(27) + "    0    0-0-0    0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TournamentRules::row(c.s), c.row) << c.name;
}

TEST(TournamentRules, AHugeNameIsCutBeforeItMakesARow) {
    const QString row = TournamentRules::row(standing(1, std::string(1 << 20, 'n'), 0, 0, 0, 0, 0));
    EXPECT_LT(row.size(), 128);
    EXPECT_TRUE(row.startsWith("  1.  " + QString(TournamentRules::MAX_NAME_CHARS, 'n') + QString::fromUtf8("…")));
}
