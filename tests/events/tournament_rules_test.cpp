// The tournament screen's texts without a window: titles, the heading and the rows.
#include "events/tournament_rules.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace kestrune;

namespace {

// Five of the parameters after the rank and name are plain integers, so a swapped pair still
// compiles. Points come first, then wins, losses and draws in the order the row prints them, then
// byes.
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

// Round 0 is shown as round 1, while a total of 0 is left as it is. The value 4294967295 would
// turn negative in a signed 32-bit integer. A finished tournament drops the round numbers
// altogether.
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

// A row pads the rank to 3 places and the name to 28, then sets two spaces and the points padded
// to 3. "alice" therefore gets 23 spaces, and 9 points appear after four more. Longer values are
// not cut to fit; they push the rest of the row to the right.
TEST(TournamentRules, Rows) {
    // Two characters over the padded width, so the name gets no padding and its points sit two
    // places further right.
    const std::string thirty = "abcdefghijklmnopqrstuvwxyz1234";
    // One character, but two UTF-16 units. Padding by QString::size() would add 26 spaces instead
    // of the 27 expected below.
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

// The name has 1048576 characters. The row keeps the first MAX_NAME_CHARS, adds an ellipsis and
// stays under 128 units in total.
TEST(TournamentRules, AHugeNameIsCutBeforeItMakesARow) {
    const QString row = TournamentRules::row(standing(1, std::string(1 << 20, 'n'), 0, 0, 0, 0, 0));
    EXPECT_LT(row.size(), 128);
    EXPECT_TRUE(row.startsWith("  1.  " + QString(TournamentRules::MAX_NAME_CHARS, 'n') + QString::fromUtf8("…")));
}

TEST(TournamentRules, TheColumnsAfterTheRecordStayInLineWhenACountGrows) {
    // Each case: the records of one update; every row's byes start where the heading's do.
    const struct {
        const char* name;
        std::vector<std::array<qint64, 4>> rows; // points, wins, losses, draws
    } cases[] = {
        {"single digits", {{9, 3, 0, 0}, {0, 0, 3, 0}}},
        {"two-digit wins", {{30, 10, 0, 0}, {9, 3, 0, 0}}},
        {"two digits everywhere", {{36, 12, 10, 11}, {1, 0, 0, 1}}},
        {"four-digit points", {{1200, 400, 0, 0}, {3, 1, 0, 0}}},
    };
    // Without widths taken from the whole update, the records 12-10-11 and 0-0-1 would put the
    // byes of the two rows three places apart.
    for (const auto& c : cases) {
        com::TournamentUpdate u;
        for (const auto& r : c.rows) {
            // The new entry is filled in place. Its byes are always the single digit 7, so the
            // last space of a row stands right before them.
            auto s = u.add_standings();
            *s = standing(1, "player", r[0], r[1], r[2], r[3], 7);
        }
        // Measured only after all rows are added, because one wide row moves the heading and every
        // other row with it.
        const auto columns = TournamentRules::columns(u);
        const QString heading = TournamentRules::heading(columns);
        const qsizetype byes = heading.indexOf("Byes");
        const qsizetype points_end = heading.indexOf("Pts") + 3;
        // Standings count from 1 and the case's rows from 0, hence the i - 1 below.
        for (qsizetype i = 1; i <= u.standings_size(); ++i) {
            // Searching for the points together with four spaces skips the rank: with 1 point, the
            // "1" of the rank is followed by a dot and does not match.
            const QString row = TournamentRules::row(*u.get_standings(i), columns);
            // As laid out, a count starts one place before its heading.
            EXPECT_EQ(row.lastIndexOf(' ') + 1, byes - 1) << c.name << ": " << row.toStdString();
            // The points end one place before the heading's "Pts" ends, as in the plain layout.
            EXPECT_EQ(row.indexOf(QString::number(c.rows[size_t(i - 1)][0]) + "    ") +
                          QString::number(c.rows[size_t(i - 1)][0]).size(),
                      points_end - 2)
                << c.name << ": " << row.toStdString();
        }
    }
    // Single-digit counts keep the heading and the rows exactly as laid out.
    com::TournamentUpdate plain;
    *plain.add_standings() = standing(1, "alice", 9, 3, 0, 0, 1);
    // The heading without arguments is the plain layout, so measured widths may grow beyond it but
    // must not shrink below it for small counts.
    EXPECT_EQ(TournamentRules::heading(TournamentRules::columns(plain)), TournamentRules::heading());
}
