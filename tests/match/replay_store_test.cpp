/*
 * Saves replays into a temporary folder and reads them back, checking names, header, steps, size
 * bounds and permissions. There are two ways in: save_download() writes a made-up download whose
 * path then goes to load_file(), and file_bytes() builds files by hand for load_bytes(), including
 * older and damaged forms. What is read from a damaged file is the whole steps before the damage,
 * with an empty header if that part is unusable. The recorder asks for the account's name through
 * a callback, so a test changes folders by assigning to `account`.
 */
#include "match/replay_recorder.h"
#include "support/replays.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <limits>

#include <sys/stat.h>

using namespace kestrune;

namespace {

// `dir` and `account` come before `recorder` because its initialiser uses the path and its
// callback reads the account. The callback reads the member when called, so a new account counts
// from the next call on.
struct ReplayStoreTest : ::testing::Test {
    QTemporaryDir dir;
    QString account = QStringLiteral("Alice");
    ReplayRecorder recorder{dir.path(), [this] { return account; }};
};

QString you_of(QByteArrayView bytes) {
    com::GameState gs;
    gs.ParseFromBytes(bytes.data(), bytes.size());
    return gs.you ? QString::fromStdString(gs.you->username) : QStringLiteral("<none>");
}

// The length and count fields of the format are four bytes, lowest byte first, whatever the
// machine's own order.
QByteArray le32(quint32 v) {
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// A file by hand: magic, header, then steps given as lists of views, each with a view count
// unless the magic is KRP2.
QByteArray file_bytes(const char* magic, const QByteArray& header, const QList<QList<QByteArray>>& steps) {
    // Exactly four bytes are taken, without the string's closing zero. With header "{}" and one
    // step of two views of a and b bytes, a KRP3 file has 4 + 4 + 2 + 4 + (4 + a) + (4 + b) bytes;
    // KRP2 lacks the 4 for the view count.
    QByteArray out(magic, 4);
    out += le32(quint32(header.size())) + header;
    const bool counts = qstrcmp(magic, "KRP2") != 0;
    for (const auto& step : steps) {
        if (counts)
            out += le32(quint32(step.size()));
        for (const auto& v : step)
            out += le32(quint32(v.size())) + v;
    }
    return out;
}

// Seat 0 is Alice and seat 1 is Bob, so the index of a view within a step is also its seat.
QList<QByteArray> two_views(int step) {
    return {replay::view(42, step, 0, "Alice"), replay::view(42, step, 1, "Bob")};
}

} // namespace

TEST_F(ReplayStoreTest, AliceAgainstBobRoundTrips) {
    // Three steps, own seat 0, winner seat 1. The header checks below expect these numbers back.
    const QString path = recorder.save_download(replay::data(42, 3, {"Alice", "Bob"}, 0, 1));
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(path.contains("Alice vs Bob #42.krp"));
    EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(dir.path() + "/replays/Alice").absolutePath());
    EXPECT_EQ(recorder.account_dir(), dir.path() + "/replays/Alice");

    const ReplayContents back = ReplayRecorder::load_file(path);
    EXPECT_EQ(back.header.value("me_seat").toInt(), 0);
    EXPECT_EQ(back.header.value("me").toString(), "Alice");
    EXPECT_EQ(back.header.value("opponent").toString(), "Bob");
    EXPECT_EQ(back.header.value("v").toInt(), 3);
    EXPECT_EQ(back.header.value("winner").toInt(), 1);
    EXPECT_EQ(back.header.value("match_id").toULongLong(), 42u);
    ASSERT_EQ(back.steps.size(), 3u);
    // view() takes the step first and then the seat, so this is Bob's view of the last step.
    EXPECT_EQ(you_of(back.view(2, 1)), "Bob");
    EXPECT_EQ(you_of(back.view(2, 0)), "Alice");

    // The header: seven keys in sorted order, no blanks.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("KRP3"));
    // Bytes 0 to 3 are the magic and 4 to 7 the header's length, so the header's text starts at 8.
    const QByteArray header = bytes.mid(8, qFromLittleEndian<quint32>(bytes.constData() + 4));
    EXPECT_TRUE(QRegularExpression(R"(^\{"date":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d","match_id":42,"me":"Alice",)"
                                   R"("me_seat":0,"opponent":"Bob","v":3,"winner":1\}$)")
                    .match(QString::fromUtf8(header))
                    .hasMatch())
        << header.constData();
}

TEST_F(ReplayStoreTest, NamesComeFromTheFirstStep) {
    struct Case {
        QStringList seats;
        qint64 my_seat;
        const char* names;
    };
    // Seats -1 and 2 lie outside a table of two, so neither name can be told and both fall back to
    // general words. With three seats the count includes the player, hence "3 players"; with one
    // seat there is no opponent to name.
    const Case cases[] = {
        {{"Alice", "Bob"}, 0, "Alice vs Bob"},
        {{"Alice", "Bob"}, 1, "Bob vs Alice"},
        {{"Alice", "Bob"}, -1, "me vs opponents"},
        {{"Alice", "Bob"}, 2, "me vs opponents"},
        {{"Alice", "Bob", "Cleo"}, 0, "Alice vs 3 players"},
        {{"Alice"}, 0, "Alice vs opponents"},
    };
    for (const Case& c : cases) {
        auto rd = replay::data(7, 1, c.seats, c.my_seat);
        EXPECT_TRUE(ReplayRecorder::file_name("S", ReplayRecorder::own_name(*rd), ReplayRecorder::opponent_name(*rd), 7)
                        .startsWith(QStringLiteral("S ") + c.names + " #7"))
            << c.names;
    }
}

TEST_F(ReplayStoreTest, NothingIsWrittenWithoutAReplay) {
    // Three ways to have no replay: steps that are marked unavailable, an available replay with
    // zero steps, and a null pointer. None of them may even create the account's folder.
    auto unavailable = replay::data(1, 2, {"Alice", "Bob"});
    unavailable->available = false;
    EXPECT_EQ(recorder.save_download(unavailable), "");
    EXPECT_EQ(recorder.save_download(replay::data(1, 0, {"Alice", "Bob"})), "");
    EXPECT_EQ(recorder.save_download(nullptr), "");
    EXPECT_FALSE(QDir(recorder.account_dir()).exists());
}

TEST_F(ReplayStoreTest, FolderAndFileNamesArePlain) {
    struct Case {
        QString account;
        const char* folder;
    };
    // Blanks at the ends are trimmed, and separators, control characters and the signs some file
    // systems refuse become "_". Dots are replaced only when they are the whole name, as "." and
    // ".." would lead to another folder; ".hidden" keeps its dot. An empty name still needs a
    // folder, so it becomes "unknown".
    const Case cases[] = {
        {"a/b", "a_b"}, {"", "unknown"}, {"  Alice  ", "Alice"}, {"..", "__"}, {".", "_"},
        {"x\ty", "x_y"}, {"a\\b:c?d*e\"f|g%h<i>j", "a_b_c_d_e_f_g_h_i_j"}, {".hidden", ".hidden"},
    };
    for (const Case& c : cases) {
        account = c.account;
        EXPECT_EQ(QFileInfo(recorder.account_dir()).fileName(), c.folder) << c.account.toStdString();
        // Whatever the account is called, its folder must lie directly below DIR, which a
        // separator or ".." left in the name would break.
        EXPECT_EQ(QFileInfo(recorder.account_dir()).absolutePath(), QDir(recorder.DIR()).absolutePath());
    }
    account = "Alice";
    // The colon and the line break each become "_", while the dots stay because they are only part
    // of the name. The header keeps the name unchanged, as the last check shows.
    const QString path = recorder.save_download(replay::data(5, 1, {"Alice", "x:y\n.."}));
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(QFileInfo(path).fileName().endsWith(" Alice vs x_y_.. #5.krp")) << path.toStdString();
    EXPECT_EQ(ReplayRecorder::load_file(path).header.value("opponent").toString(), "x:y\n..");
}

TEST_F(ReplayStoreTest, LongNamesAreCutOnWholeCharactersWithinTheNameLimit) {
    // 332 bytes of name: longer than any file system takes, so it is cut to fit.
    const QString long_name = QString(100, QChar(0x00E9)) + QString(33, QChar(0x20AC)) + "x";
    // In UTF-8 the first character takes two bytes and the second three, so the 134 characters
    // make 300 bytes. A limit counted in characters would let the name through.
    ASSERT_EQ(long_name.toUtf8().size(), 200 + 99 + 1);
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80").repeated(40); // 160 bytes
    for (const auto& names : {QStringList{long_name, "Bob"}, QStringList{"Al", long_name}, QStringList{long_name, emoji}}) {
        account = "Alice";
        // The id is the largest of 64 bits, with 20 digits, so the least room is left for the
        // names. Only they may be cut: the id and the extension must come through whole.
        const QString path = recorder.save_download(replay::data(18446744073709551615ull, 1, names));
        ASSERT_FALSE(path.isEmpty());
        const QString file = QFileInfo(path).fileName();
        EXPECT_LE(file.toUtf8().size(), ReplayRecorder::MAX_NAME_BYTES);
        EXPECT_TRUE(file.endsWith(" #18446744073709551615.krp"));
        // These three bytes are the UTF-8 form of the replacement character, which appears when a
        // sequence or a surrogate pair is cut in half.
        EXPECT_FALSE(file.toUtf8().contains("\xEF\xBF\xBD")) << "a character was split";
        EXPECT_EQ(QString::fromUtf8(file.toUtf8()), file);
        const auto back = ReplayRecorder::load_file(path);
        // Only the file's name is shortened. The header keeps both names in full.
        EXPECT_EQ(back.header.value("me").toString(), names[0]);
        EXPECT_EQ(back.header.value("opponent").toString(), names[1]);
        QFile::remove(path);
    }
    // One emoji takes four bytes in UTF-8 and two QChars. Seven bytes hold one whole emoji, as the
    // second would need eight, so the result is the first two QChars.
    EXPECT_EQ(ReplayRecorder::utf8_prefix(emoji, 7), emoji.left(2));
    EXPECT_EQ(ReplayRecorder::utf8_prefix(QStringLiteral("ab"), 0), "");
    account = long_name + long_name;
    EXPECT_LE(QFileInfo(recorder.account_dir()).fileName().toUtf8().size(), 255);
}

TEST_F(ReplayStoreTest, TheMatchIdKeepsAllSixtyFourBits) {
    // The shift binds before the |, so the second id is 2^53 + 1 = 9007199254740993, which a
    // double would round to ...992. The third becomes -1 in the cast to qint64 and must still be
    // stored and named as an unsigned number.
    for (quint64 id : {quint64(42), quint64(1) << 53 | 1, std::numeric_limits<quint64>::max()}) {
        const QString path = recorder.save_download(replay::data(qint64(id), 1, {"Alice", "Bob"}));
        ASSERT_FALSE(path.isEmpty());
        EXPECT_EQ(ReplayRecorder::load_file(path).header.value("match_id").toULongLong(), id);
        EXPECT_TRUE(path.endsWith(QStringLiteral("#%1.krp").arg(id)));
    }
}

TEST_F(ReplayStoreTest, AFailedWriteReportsNothingSavedAndLeavesNoFile) {
    // The account folder cannot be made: a file stands in its place.
    QDir().mkpath(recorder.DIR());
    QFile blocker(recorder.account_dir());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(recorder.save_download(replay::data(3, 2, {"Alice", "Bob"})), "");
    // The one file found is the blocker itself, so the failed save left no partial file next to
    // it.
    EXPECT_EQ(QDir(recorder.DIR()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 1);
}

TEST_F(ReplayStoreTest, ReadsTheOlderFormatAndDamagedFiles) {
    const QByteArray header = R"({"me_seat":1})";
    // Four views follow one another with no count in between, and the reader must still give two
    // steps of two.
    const QByteArray krp2 = file_bytes("KRP2", header, {two_views(0), two_views(1)});
    auto old = ReplayRecorder::load_bytes(krp2);
    EXPECT_EQ(old.header.value("me_seat").toInt(), 1);
    ASSERT_EQ(old.steps.size(), 2u);
    EXPECT_EQ(you_of(old.view(1, 1)), "Bob");

    const QByteArray three = file_bytes("KRP3", header, {two_views(0), two_views(1), two_views(2)});
    struct Case {
        const char* what;
        QByteArray bytes;
        size_t steps;
        bool header;
    };
    // Cutting three bytes falls inside the last view, so only that step is lost. A header that is
    // not a JSON object is dropped, yet the steps after it are still read, because its length was
    // good. If the length itself is bad, the start of the steps is unknown and none are read. The
    // huge count and view length must be checked against the bytes that are left, and the three
    // good steps before them are kept.
    const Case cases[] = {
        {"last step cut inside a view", three.left(three.size() - 3), 2, true},
        {"other magic", "KRP4" + three.mid(4), 0, false},
        {"header not an object", file_bytes("KRP3", "[1,2]", {two_views(0)}), 1, false},
        {"header not JSON", file_bytes("KRP3", "{nope", {two_views(0)}), 1, false},
        {"header past the end", QByteArray("KRP3") + le32(1000) + "{}", 0, false},
        {"no header length", QByteArray("KRP3\x01"), 0, false},
        {"view count beyond the bytes", three + le32(0xFFFFFFFFu) + le32(1) + "x", 3, true},
        {"view length beyond the bytes", three + le32(1) + le32(0x7FFFFFFFu) + "xy", 3, true},
        {"empty", QByteArray(), 0, false},
    };
    for (const Case& c : cases) {
        const auto r = ReplayRecorder::load_bytes(c.bytes);
        EXPECT_EQ(r.steps.size(), c.steps) << c.what;
        EXPECT_EQ(!r.header.isEmpty(), c.header) << c.what;
    }
    EXPECT_TRUE(ReplayRecorder::load_file(QStringLiteral("/nonexistent/x.krp")).steps.empty());
}

TEST_F(ReplayStoreTest, EveryTruncationReadsTheWholeStepsBeforeIt) {
    // The middle step has no views, only a count of zero, and still counts as a step once its four
    // bytes are there.
    const QByteArray three = file_bytes("KRP3", R"({"v":3})", {two_views(0), {}, two_views(2)});
    size_t last = 0;
    // Runs from no bytes up to the full length. One more byte may complete a step but may not lose
    // one, so the number of steps never falls, and the last pass must reach three.
    for (qsizetype n = 0; n <= three.size(); ++n) {
        const auto r = ReplayRecorder::load_bytes(three.left(n));
        EXPECT_GE(r.steps.size(), last);
        EXPECT_LE(r.steps.size(), 3u);
        for (size_t s = 0; s < r.steps.size(); ++s)
            for (qsizetype v = 0; v < r.view_count(qsizetype(s)); ++v)
                EXPECT_EQ(you_of(r.view(qsizetype(s), v)), v == 0 ? "Alice" : "Bob");
        last = r.steps.size();
    }
    EXPECT_EQ(last, 3u);
}

TEST_F(ReplayStoreTest, FilesAboveTheBoundAreRefusedUnread) {
    const QString path = dir.path() + "/big.krp";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file begins with a valid step, so an empty result shows that it was refused for its
    // size. The resize below makes it one byte larger than the eight bytes of magic and length
    // plus the largest header and the largest step.
    f.write(file_bytes("KRP3", "{}", {two_views(0)}));
    // A sparse tail: nothing is allocated for a file the reader refuses.
    ASSERT_TRUE(f.resize(8 + ReplayRecorder::MAX_HEADER_BYTES + ReplayRecorder::MAX_STEP_BYTES + 1));
    f.close();
    EXPECT_TRUE(ReplayRecorder::load_file(path).steps.empty());
    EXPECT_TRUE(ReplayRecorder::load_bytes(QByteArray("KRP3") + le32(ReplayRecorder::MAX_HEADER_BYTES + 1) +
                                           QByteArray(ReplayRecorder::MAX_HEADER_BYTES + 1, ' '))
                    .header.isEmpty());
}

TEST_F(ReplayStoreTest, TheScanForYouAgreesWithDecoding) {
    // game_state_has_you() must give the same answer as a full parse. Parsing two messages joined
    // end to end merges them, so the player's view has to be found whether it lies in the first
    // half or the second.
    const QByteArray full = replay::view(9, 3, 1, "Bob");
    QByteArray without = replay::view(9, 3, 1, "Bob", false);
    for (const QByteArray& bytes : {full, without, full + without, without + full, QByteArray("\x3a\x7f", 2),
                                    QByteArray("\x38\x01", 2), QByteArray("\x0b\x3a\x00", 3)}) {
        // Every prefix is tried, the empty one included, so the scan also has to agree where a
        // field is cut short. The expected answer is whatever the parse left in `you`, even if the
        // parse itself failed.
        for (qsizetype n = 0; n <= bytes.size(); ++n) {
            com::GameState gs;
            gs.ParseFromBytes(bytes.left(n));
            EXPECT_EQ(game_state_has_you(QByteArrayView(bytes).first(n)), gs.you != nullptr) << n;
        }
    }
}

TEST_F(ReplayStoreTest, ReplaysAndTheirFolderAreOwnerOnlyFromTheStart) {
    // Under umask 000 anything made with default permissions would be 0666 or 0777.
    const mode_t old_umask = ::umask(0);
    const QString path = recorder.save_download(replay::data(42, 3, {"Alice", "Bob"}, 0, 1));
    // A folder left wide by an earlier run is tightened on the next save.
    ASSERT_TRUE(QFile::setPermissions(dir.path() + "/replays", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                   QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                                   QFileDevice::ExeOther));
    // The folder stands at 0705 when this save starts, and the save has to bring it back to 0700.
    const QString again = recorder.save_download(replay::data(43, 3, {"Alice", "Bob"}, 0, 1));
    ::umask(old_umask);
    ASSERT_FALSE(path.isEmpty());
    ASSERT_FALSE(again.isEmpty());
    const auto mode = [](const QString& p) {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(p).constData(), &st), 0);
        // The mask drops the file type bits and keeps the permissions with the set-id and sticky
        // bits, so a folder and a file can both be compared with a plain octal number.
        return st.st_mode & 07777;
    };
    EXPECT_EQ(mode(dir.path() + "/replays"), 0700u);
    EXPECT_EQ(mode(recorder.account_dir()), 0700u);
    EXPECT_EQ(mode(path), 0600u);
    EXPECT_EQ(mode(again), 0600u);
    // Nothing but the two replays is left in the folder (no temporary file).
    EXPECT_EQ(QDir(recorder.account_dir()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}
