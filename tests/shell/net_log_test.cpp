// The network log: its lines, the action summary, the restart at a game start, its caps
// and the local bug-report file.
#include "shell/net_log.h"

#include "shell/net.h"

#include "platform/data_dir.h"

#include "protocol/com.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace kestrune;

namespace {

// 14:02:07 where the clock is, one hour east of UTC.
QDateTime fixed_time() { return QDateTime(QDate(2024, 3, 5), QTime(14, 2, 7), QTimeZone(3600)); }

// Every line of this log starts with [14:02:07], because the clock is a function that keeps
// returning one moment; the expected texts below can therefore be written out whole.
NetLog quiet_log() {
    NetLog log;
    log.set_echo(false);
    log.set_clock(fixed_time);
    return log;
}

// Serialized payload of one player action. A field left at 0 takes no bytes: PASS_PRIORITY is kind
// 0 and gives an empty payload, while PLAY_CARD with card 12 gives 4 bytes, two for the kind and
// two for the card.
QByteArray action(qint64 kind, qint64 card = 0, qint64 ability = 0, std::vector<qint64> cards = {}) {
    com::GameAction a;
    a.kind = kind;
    a.card = card;
    a.ability_index = ability;
    for (qint64 c : cards)
        a.add_cards(c);
    return a.SerializeToBytes();
}

} // namespace

TEST(NetLog, LinesForFrames) {
    using A = com::GameAction;
    struct Case {
        bool sent;
        int type;
        QByteArray payload;
        const char* line;
    };
    // The sizes count the payload alone. DEFEND with two cards is 2 bytes of kind and 2 for each
    // card, 6 in all; a card of -1 becomes a ten-byte varint, so PITCH has 2 + 1 + 10 = 13. The
    // card prints as unsigned and the ability as signed. A kind without a name prints as its
    // number, a frame type the log has no name for as hex (200 is 0xc8), and bytes that do not
    // parse as an action read as kind 0, PASS.
    const std::vector<Case> cases = {
        {true, Net::MSG_GAME_ACTION, action(A::PLAY_CARD, 12), "[14:02:07] NET → GAME_ACTION (4 o) | PLAY card=12"},
        {false, Net::MSG_GAME_UPDATE, QByteArray(873, 'x'), "[14:02:07] NET ← GAME_UPDATE (873 o)"},
        {true, Net::MSG_GAME_ACTION, action(A::PASS_PRIORITY), "[14:02:07] NET → GAME_ACTION (0 o) | PASS"},
        {true, Net::MSG_GAME_ACTION, action(A::DECLARE_DEFENDERS, 0, 0, {3, 4}),
         "[14:02:07] NET → GAME_ACTION (6 o) | DEFEND cards=[3, 4]"},
        {true, Net::MSG_GAME_ACTION, action(A::ACTIVATE_ABILITY, 9, 1), "[14:02:07] NET → GAME_ACTION (6 o) | ABILITY card=9 ab=1"},
        {true, Net::MSG_GAME_ACTION, action(A::PLAY_CARD, 0), "[14:02:07] NET → GAME_ACTION (2 o) | PLAY"},
        {true, Net::MSG_GAME_ACTION, action(12), "[14:02:07] NET → GAME_ACTION (2 o) | 12"},
        {true, Net::MSG_GAME_ACTION, action(A::PITCH, -1),
         "[14:02:07] NET → GAME_ACTION (13 o) | PITCH card=18446744073709551615"},
        {true, Net::MSG_GAME_ACTION, action(A::MAKE_CHOICE, 0, -2), "[14:02:07] NET → GAME_ACTION (13 o) | CHOICE ab=-2"},
        {true, Net::MSG_GAME_ACTION, QByteArray("\xff\xff"), "[14:02:07] NET → GAME_ACTION (2 o) | PASS"},
        {true, Net::MSG_PING, QByteArray("\x08\x01"), "[14:02:07] NET → PING (2 o)"},
        {false, Net::MSG_CHAT_MESSAGE, QByteArray(5, 'c'), "[14:02:07] NET ← 0x43 (5 o)"},
        {true, Net::MSG_GET_IDENTITY_BACKUP, {}, "[14:02:07] NET → 0x48 (0 o)"},
        {false, 200, {}, "[14:02:07] NET ← 0xc8 (0 o)"},
    };
    NetLog log = quiet_log();
    QStringList expected;
    for (const Case& c : cases) {
        if (c.sent)
            log.log_sent(c.type, c.payload);
        else
            log.log_received(c.type, c.payload.size());
        expected << QString::fromUtf8(c.line);
    }
    EXPECT_EQ(log.lines(), expected);
}

TEST(NetLog, KindNames) {
    // The position in this list is the kind's number, so the order is part of the test: PASS is 0
    // and ROLLBACK_NO is 11.
    const QStringList names = {"PASS", "PITCH", "PLAY", "WEAPON", "ABILITY", "DEFEND", "CHOICE",
                               "CONCEDE", "DRAW", "ROLLBACK?", "ROLLBACK_OK", "ROLLBACK_NO"};
    for (int k = 0; k < names.size(); ++k)
        EXPECT_EQ(NetLog::_kind_name(k), names[k]);
    EXPECT_EQ(NetLog::_kind_name(12), "12");
    EXPECT_EQ(NetLog::_kind_name(-3), "-3");
}

TEST(NetLog, GameStartRestartsTheLogAndNothingElseDoes) {
    NetLog log = quiet_log();
    log.log_sent(Net::MSG_AUTHENTICATE, "secret-token");
    log.log_received(Net::MSG_GAME_OVER, 3);
    log.log_received(Net::MSG_OPPONENT_LEFT, 0);
    EXPECT_EQ(log.line_count(), 3);
    EXPECT_FALSE(log.lines().join('\n').contains("secret")) << "payloads never appear";
    // The clearing comes before the line of the frame itself is added, so the start frame is the
    // first line of the new log.
    log.log_received(Net::MSG_GAME_START, 40);
    EXPECT_EQ(log.lines(), QStringList{QString::fromUtf8("[14:02:07] NET ← GAME_START (40 o)")});
    log.log_sent(Net::MSG_GAME_START, {}); // the client's own frame of that code does not restart it
    EXPECT_EQ(log.line_count(), 2);
}

TEST(NetLog, KeepsTheNewestLinesWithinTheCap) {
    NetLog log = quiet_log();
    const qsizetype extra = 7;
    // The size given is the running number of the line, which shows which lines were dropped: with
    // 7 too many, sizes 0 to 6 go and the oldest line left reads 7.
    for (qsizetype i = 0; i < NetLog::MAX_LINES + extra; ++i)
        log.log_received(Net::MSG_PONG, i);
    EXPECT_EQ(log.line_count(), NetLog::MAX_LINES);
    EXPECT_EQ(log.dropped(), extra);
    EXPECT_EQ(log.lines().front(), QString::fromUtf8("[14:02:07] NET ← PONG (%1 o)").arg(extra));

    // Long lines are bounded by size as well as by count.
    NetLog wide = quiet_log();
    // Each card takes 9 digits and a separator of 2 characters, so one such line written out in
    // full is about 220000 characters and twelve are over 2.6 million.
    const QByteArray many = action(com::GameAction::DECLARE_DEFENDERS, 0, 0, std::vector<qint64>(20000, 123456789));
    for (int i = 0; i < 12; ++i)
        wide.log_sent(Net::MSG_GAME_ACTION, many);
    qsizetype chars = 0;
    for (const QString& l : wide.lines())
        chars += l.size();
    EXPECT_LE(chars, NetLog::MAX_CHARS);
    EXPECT_GT(wide.dropped(), 0);
}

// Points the data folder at a temporary one for each test. The folder is deleted with dir, so
// TearDown takes the setting back before dir is destroyed.
class BugReport : public ::testing::Test {
protected:
    void SetUp() override { set_data_dir_for_tests(dir.path()); }
    void TearDown() override { set_data_dir_for_tests({}); }
    static QString read(const QString& path) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }
    QTemporaryDir dir;
};

TEST_F(BugReport, EmptyLogWritesTheHeaderAndAnEmptyLine) {
    NetLog log = quiet_log();
    const QString path = log.write_bug_report();
    EXPECT_EQ(path, dir.path() + "/bug_reports/kestrune_2024-03-05T14-02-07.log");
    // The file name carries the local time 14-02-07 and the Date line the same moment in UTC,
    // 13:02:07. With no log lines the text ends in the blank line after the rule and one empty
    // line.
    EXPECT_EQ(read(path), QString::fromUtf8("KESTRUNE — bug report\n"
                                            "Date: 2024-03-05T13:02:07\n"
                                            "Platform: Linux\n"
                                            "----------------------------------------\n"
                                            "\n"
                                            "\n"));
}

TEST_F(BugReport, LinesFollowTheHeaderAndAReportReplacesOneOfTheSameName) {
    NetLog log = quiet_log();
    log.log_received(Net::MSG_PONG, 2);
    log.write_bug_report();
    // The clock stands still, so both reports get the same file name; the second is written from
    // the full log, not added to the first.
    log.log_sent(Net::MSG_PING, "ab");
    const QString path = log.write_bug_report();
    EXPECT_TRUE(read(path).endsWith(QString::fromUtf8("-\n\n[14:02:07] NET ← PONG (2 o)\n[14:02:07] NET → PING (2 o)\n")));
    EXPECT_EQ(QDir(dir.path() + "/bug_reports").entryList(QDir::Files).size(), 1);
}

TEST_F(BugReport, UnwritableFolderGivesEmptyPath) {
    // A plain file under the folder's name keeps the folder from being created, even for an
    // account that ignores file permissions.
    QFile blocker(dir.path() + "/bug_reports");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    NetLog log = quiet_log();
    EXPECT_EQ(log.write_bug_report(), "");
}
