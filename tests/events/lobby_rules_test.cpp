// The lobby's rules without a window: the lists' choices, what Create sends, the texts of a
// lobby update, the end-of-frame route and the updates dropped after Leave.
#include "events/lobby_rules.h"
#include "platform/text.h"

#include <gtest/gtest.h>

using namespace kestrune;

namespace {

// Builds the update that the summary cases read. The member count and the size are set
// independently, so a lobby can be partly filled: size 4 with 3 members gives p0, p1 and p2 and
// reads "(3/4)". Size and clock are taken as qint64 so that 4294967295, which a signed 32-bit int
// cannot hold, arrives unchanged.
com::LobbyUpdate update(const char* code, qint64 size, int members, qint64 clock, bool sealed, bool tournament,
                        bool draft, const char* set) {
    com::LobbyUpdate u;
    u.code = code;
    u.size = size;
    for (int i = 0; i < members; ++i)
        u.add_members()->username = "p" + std::to_string(i);
    u.clock_minutes = clock;
    u.sealed = sealed;
    u.tournament = tournament;
    u.draft = draft;
    u.card_set = set;
    return u;
}

} // namespace

// Zero and negative minutes both read "No timer", so a negative value never shows as a number of
// minutes.
TEST(LobbyRules, ClockTexts) {
    const struct {
        qint64 minutes;
        const char* text;
    } cases[] = {{0, "No timer"}, {-5, "No timer"}, {15, "15 min"}, {30, "30 min"}, {45, "45 min"}};
    for (const auto& c : cases)
        EXPECT_EQ(LobbyRules::clock_text(c.minutes), QString::fromUtf8(c.text)) << c.minutes;
    // Joining the texts pins the order of the choices as well as their wording. The order matters
    // because a Setup holds the timer as an index into this list: 4 gives 30 minutes and 7 gives
    // 45.
    QStringList all;
    for (int m : LobbyRules::CLOCK_CHOICES)
        all << LobbyRules::clock_text(m);
    EXPECT_EQ(all.join(','), "No timer,15 min,20 min,25 min,30 min,35 min,40 min,45 min");
}

TEST(LobbyRules, PlayersListKeepsTheSizeWhileItIsOffered) {
    EXPECT_EQ(LobbyRules::size_choices(false), (QList<int>{2, 3, 4}));
    EXPECT_EQ(LobbyRules::size_choices(true), (QList<int>{2, 3, 4, 5, 6, 7, 8}));
    // A size that the new mode still offers is kept, anything else falls back to 2. Six players
    // survive in a tournament but become 2 in free-for-all, and 0, which neither mode offers,
    // becomes 2 as well.
    const struct {
        int previous;
        bool tournament;
        int kept;
    } cases[] = {{3, false, 3}, {6, false, 2}, {6, true, 6}, {8, true, 8}, {4, false, 4}, {0, true, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(LobbyRules::kept_size(c.previous, c.tournament), c.kept) << c.previous << " " << c.tournament;
}

TEST(LobbyRules, CreateArguments) {
    using R = LobbyRules;
    const struct {
        const char* name;
        // Filled by position: format, mode, set index, number of players, timer index, deck id,
        // and whether there is a deck. In "sealed without", set 1 gives WTR, the 3 is the number
        // of players itself, and timer 7 gives 45 minutes.
        R::Setup setup;
        // Classic and Blitz are refused without a deck, while Sealed and Draft go through with
        // deck id 0. For a refused case the loop stops at the missing result, so the expected
        // values after this one are not compared.
        bool refused;
        bool sealed, tournament, draft, blitz;
        qint64 deck, clock;
        const char* set;
    } cases[] = {
        {"classic with a deck", {R::CLASSIC, R::FREE_FOR_ALL, 0, 2, 4, 7, true}, false, false, false, false, false, 7, 30, "IAR"},
        {"classic without", {R::CLASSIC, R::FREE_FOR_ALL, 0, 2, 4, 0, false}, true, false, false, false, false, 0, 0, ""},
        {"blitz without", {R::BLITZ, R::FREE_FOR_ALL, 0, 2, 4, 0, false}, true, false, false, false, false, 0, 0, ""},
        {"blitz with", {R::BLITZ, R::TOURNAMENT, 2, 6, 0, 7, true}, false, false, true, false, true, 7, 0, "SEA"},
        {"sealed without", {R::SEALED, R::FREE_FOR_ALL, 1, 3, 7, 0, false}, false, true, false, false, false, 0, 45, "WTR"},
        {"draft without", {R::DRAFT, R::TOURNAMENT, 0, 8, 1, 0, false}, false, false, true, true, false, 0, 15, "IAR"},
        // The hidden Set list still gives its code; out of range gives IAR and 30 minutes.
        {"classic, set and clock out of range", {R::CLASSIC, R::FREE_FOR_ALL, 9, 2, 99, 3, true}, false, false, false, false, false, 3, 30, "IAR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto a = R::create_args(c.setup);
        ASSERT_EQ(!a.has_value(), c.refused);
        if (!a)
            continue;
        EXPECT_EQ(a->size, c.setup.size);
        EXPECT_EQ(a->deck_id, c.deck);
        EXPECT_EQ(a->clock_minutes, c.clock);
        EXPECT_EQ(a->sealed, c.sealed);
        EXPECT_EQ(a->tournament, c.tournament);
        EXPECT_EQ(a->draft, c.draft);
        EXPECT_EQ(a->blitz, c.blitz);
        EXPECT_EQ(a->card_set, QLatin1String(c.set));
    }
}

// Tabs and newlines count as blanks, a blank inside the code stays, and letters keep their case.
// Input of blanks alone gives an empty code.
TEST(LobbyRules, JoinCodeLosesOnlyTheSurroundingBlanks) {
    const struct {
        const char* typed;
        const char* code;
    } cases[] = {{"  abCD  ", "abCD"}, {"\tX1\n", "X1"}, {"   ", ""}, {"", ""}, {"A B", "A B"}};
    for (const auto& c : cases)
        EXPECT_EQ(LobbyRules::join_code(QLatin1String(c.typed)), QLatin1String(c.code)) << c.typed;
}

// Draft takes precedence when an update is both sealed and draft, as the "DS" case shows. The set
// appears in brackets only for those two formats and only when it is not empty: "QQ" carries IAR
// but does not show it, and "DR" has no brackets at all.
TEST(LobbyRules, SummaryLines) {
    const struct {
        com::LobbyUpdate u;
        const char* line;
    } cases[] = {
        {update("ABCD", 4, 3, 0, true, true, false, "WTR"),
         "Code: ABCD   (3/4)   ·   Sealed (WTR)   ·   Tournament   ·   No timer"},
        {update("QQ", 2, 1, 30, false, false, false, "IAR"),
         "Code: QQ   (1/2)   ·   Classic Constructed   ·   Free-for-all   ·   30 min"},
        {update("DR", 8, 8, 45, false, true, true, ""), "Code: DR   (8/8)   ·   Draft   ·   Tournament   ·   45 min"},
        {update("DS", 8, 2, 15, true, true, true, "SEA"),
         "Code: DS   (2/8)   ·   Draft (SEA)   ·   Tournament   ·   15 min"},
        // Unsigned on the wire, shown unsigned; a code with placeholders stays as it is.
        {update("%2%3", 4294967295, 0, 4294967295, false, false, false, ""),
         "Code: %2%3   (0/4294967295)   ·   Classic Constructed   ·   Free-for-all   ·   4294967295 min"},
    };
    for (const auto& c : cases) {
        const QString line = LobbyRules::summary_line(c.u);
        // The isolates are invisible, so they are stripped here to compare the readable text; the
        // checks that follow look for them in the raw line.
        EXPECT_EQ(without_bidi_controls(line), QString::fromUtf8(c.line));
        // The code and the set are the server's: each stands between isolates.
        EXPECT_TRUE(line.startsWith(QStringLiteral("Code: ") + isolated(c.u.code))) << line.toStdString();
        if (!c.u.card_set.empty() && (c.u.sealed || c.u.draft)) {
            EXPECT_TRUE(line.contains(isolated(c.u.card_set)));
        }
    }
}

TEST(LobbyRules, MemberLinesKeepEachNameInItsOwnDirection) {
    com::LobbyMemberInfo host;
    host.username = "<b>ann</b>";
    host.hero = "Kael";
    host.is_host = true;
    com::LobbyMemberInfo guest;
    guest.username = "bo";
    // U+2068 opens an isolate that takes its direction from its own first strong character, and
    // U+2069 closes it.
    const QChar fsi(0x2068), pdi(0x2069);
    // Markup in a name passes through unescaped, so a label showing this line has to use plain
    // text.
    EXPECT_EQ(LobbyRules::member_line(host), fsi + QStringLiteral("<b>ann</b>") + pdi + QString::fromUtf8(" — ") + fsi +
                                                 QStringLiteral("Kael") + pdi + QStringLiteral("  (host)"));
    // An empty hero still gets its dash and an empty pair of isolates.
    EXPECT_EQ(LobbyRules::member_line(guest), fsi + QStringLiteral("bo") + pdi + QString::fromUtf8(" — ") + fsi + pdi);
    // A right-to-left name, and one ending in a mark that would pull "(host)" into it: each
    // isolated, the marks dropped.
    host.username = "\u05D3\u05E0\u05D9";
    // The trailing U+200F is a right-to-left mark; the expected line below has the same letters
    // without it.
    host.hero = "\u0633\u0627\u0631\u0629\u200F";
    EXPECT_EQ(LobbyRules::member_line(host), fsi + QString::fromUtf8("\u05D3\u05E0\u05D9") + pdi + QString::fromUtf8(" — ") +
                                                 fsi + QString::fromUtf8("\u0633\u0627\u0631\u0629") + pdi +
                                                 QStringLiteral("  (host)"));
    // A huge name is cut before it makes a widget.
    guest.username = std::string(100000, 'x');
    // The cut keeps MAX_NAME_CHARS characters and adds one ellipsis; the dash follows because the
    // guest's hero is still empty.
    EXPECT_EQ(without_bidi_controls(LobbyRules::member_line(guest)),
              QString(LobbyRules::MAX_NAME_CHARS, 'x') + QString::fromUtf8("… — "));
}

TEST(LobbyPresence, AnUpdateForTheLobbyJustLeftIsDropped) {
    // The memory is declared first so that it outlives both presences. It carries the code just
    // left from one to the next.
    LobbyMemory memory;
    LobbyPresence p(memory);
    EXPECT_EQ(p.rejoin_code(), QString());
    ASSERT_TRUE(p.take_update(QStringLiteral("ABCD")));
    EXPECT_EQ(p.rejoin_code(), "ABCD");
    // Leaving does two things that the next checks rely on: it clears the code used to re-join,
    // and it records ABCD as the lobby whose late updates are refused.
    p.leave();
    EXPECT_FALSE(p.in_lobby());
    EXPECT_EQ(p.rejoin_code(), QString());
    // The update that was on its way: no panel, and no deck change re-joins.
    EXPECT_FALSE(p.take_update(QStringLiteral("ABCD")));
    // A refused update must change nothing, so the presence is still outside and has no code to
    // re-join with.
    EXPECT_FALSE(p.in_lobby());
    EXPECT_EQ(p.rejoin_code(), QString());

    // A new lobby screen remembers it too.
    LobbyPresence next(memory);
    EXPECT_FALSE(next.take_update(QStringLiteral("ABCD")));
    // Another code still opens the panel.
    EXPECT_TRUE(next.take_update(QStringLiteral("WXYZ")));
    EXPECT_EQ(next.rejoin_code(), "WXYZ");
    // Now WXYZ is the lobby just left, so its next update would be refused as ABCD's was, were it
    // not for the entering call.
    next.leave();
    // Creating or joining again takes every code.
    next.entering();
    EXPECT_TRUE(next.take_update(QStringLiteral("WXYZ")));
}
