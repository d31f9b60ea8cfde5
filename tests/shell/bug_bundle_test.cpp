// The bug-report bundle: "meta.json" byte for byte, the entries and their order read back
// with libzip, the runtime log's tail, the screenshot after one frame, and the temporary
// archive gone on every path.
#include "shell/bug_report.h"

#include "platform/data_dir.h"
#include "platform/frame_loop.h"
#include "shell/net.h"
#include "shell/net_log.h"
#include "shell/runtime_log.h"

#include "support/coro.h"
#include "support/zip_reader.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kestrune;

namespace {

// Each test gets a data directory of its own. The temporary archive and the runtime log both live
// there, so a test can put a file or a directory in the way of either without touching the next
// test.
class BugBundle : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        set_data_dir_for_tests(dir_.path());
    }
    void TearDown() override {
        // The log's file lies in dir_, which is removed only after TearDown, so the log must let
        // go of it here. This also runs after tests that installed no log or ended it themselves.
        uninstall_runtime_log();
        set_data_dir_for_tests(QString());
    }
    QString path(const QString& name) const { return dir_.filePath(name); }
    bool tmp_exists() const { return QFile::exists(path(QString::fromLatin1(bug_report::TMP_NAME))); }

    // Returns the bytes written, for comparison. The checks are EXPECT because a fatal GoogleTest
    // assertion does not compile in a function that returns a value.
    static QByteArray write_file(const QString& file, qint64 size) {
        QByteArray bytes(size, Qt::Uninitialized);
        // The letters repeat every 26 bytes, and i / 4096 moves them on by one per block, so data
        // from a wrong offset shows. Byte 4095 is 'n' (28665 % 26 = 13) and byte 4096 is 'v'
        // (28673 % 26 = 21); without the shift it would be 'u'.
        for (qint64 i = 0; i < size; ++i)
            bytes[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_EQ(f.write(bytes), size);
        return bytes;
    }

    QTemporaryDir dir_;
};

BugReportMeta sample_meta() {
    BugReportMeta m;
    m.client_version = QStringLiteral("0.6.0");
    m.description = QStringLiteral("it froze");
    m.engine_version = QStringLiteral("6.4.2");
    m.locale = QStringLiteral("de_DE");
    m.os_model = QStringLiteral("ThinkPad X1");
    m.platform = QStringLiteral("Linux");
    m.screen = QStringLiteral("1920x1080");
    m.timestamp = QStringLiteral("2024-03-05T13:02:07");
    m.username = QStringLiteral("alice");
    return m;
}

} // namespace

TEST(BugMetaJson, ExactTextForm) {
    // The keys stand in alphabetical order, indented by two spaces, and no line feed follows the
    // closing brace.
    const QByteArray expected =
        "{\n"
        "  \"client_version\": \"0.6.0\",\n"
        "  \"description\": \"it froze\",\n"
        "  \"engine_version\": \"6.4.2\",\n"
        "  \"locale\": \"de_DE\",\n"
        "  \"os_model\": \"ThinkPad X1\",\n"
        "  \"platform\": \"Linux\",\n"
        "  \"screen\": \"1920x1080\",\n"
        "  \"timestamp\": \"2024-03-05T13:02:07\",\n"
        "  \"username\": \"alice\"\n"
        "}";
    EXPECT_EQ(bug_meta_json(sample_meta()), expected);
}

TEST(BugMetaJson, EscapesEveryValue) {
    struct Case {
        QString text;
        QByteArray json;
    };
    const Case cases[] = {
        {QStringLiteral("say \"hi\""), R"("say \"hi\"")"},
        {QStringLiteral("C:\\path"), R"("C:\\path")"},
        {QStringLiteral("line1\nline2\r\n\tend"), R"("line1\nline2\r\n\tend")"},
        {QString(QChar(0x08)) + QChar(0x0c), R"("\b\f")"},
        {QString(QChar(0x00)) + QChar(0x01) + QChar(0x1f), R"("\u0000\u0001\u001f")"},
        {QString(QChar(0x7f)), "\"\x7f\""},
        {QStringLiteral("</script> & <b>"), R"("</script> & <b>")"},
        {QStringLiteral("caf\u00e9 \u2192 \U0001F600"), QByteArray("\"caf\xc3\xa9 \xe2\x86\x92 \xf0\x9f\x98\x80\"")},
        {QString(), R"("")"},
    };
    for (const Case& c : cases) {
        // Each field is escaped alike: put the text into the first, a middle and the last key.
        BugReportMeta m = sample_meta();
        m.client_version = c.text;
        m.os_model = c.text;
        m.username = c.text;
        const QByteArray json = bug_meta_json(m);
        // The three matches are tied to their places: the first key follows the opening brace and
        // the last has no comma after it, so an escape that spills out of its value breaks one of
        // them.
        EXPECT_TRUE(json.startsWith("{\n  \"client_version\": " + c.json + ",\n")) << json.constData();
        EXPECT_TRUE(json.contains("\n  \"os_model\": " + c.json + ",\n")) << json.constData();
        EXPECT_TRUE(json.endsWith("\n  \"username\": " + c.json + "\n}")) << json.constData();
    }
}

// An independent reader and writer: Python's json module reads the text back to the same
// values and, with the same layout options, writes exactly the same bytes.
TEST(BugMetaJson, SameBytesAsPythonJson) {
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        GTEST_SKIP() << "no python3";
    BugReportMeta m = sample_meta();
    // Mixes characters that must be escaped with ones that must not: JSON allows DEL and U+2028
    // unescaped, and Python leaves them so when ensure_ascii is off.
    m.description = QStringLiteral("quote \" backslash \\ nl \n cr \r tab \t bs \b ff \f ") + QChar(0x00) +
                    QChar(0x1b) + QChar(0x7f) + QStringLiteral(" caf\u00e9 \u2028 \U0001F600 </>");
    m.username = QStringLiteral("\u00c5sa \"the\" <b>bold</b>");
    QProcess p;
    // The script uses the binary streams with explicit UTF-8, so neither the locale's encoding nor
    // line-end translation can change the bytes compared.
    p.start(python, {QStringLiteral("-c"),
                     QStringLiteral("import json,sys; d=json.loads(sys.stdin.buffer.read().decode('utf-8')); "
                                    "sys.stdout.buffer.write(json.dumps(d, indent=2, sort_keys=True, "
                                    "ensure_ascii=False).encode('utf-8'))")});
    ASSERT_TRUE(p.waitForStarted());
    const QByteArray json = bug_meta_json(m);
    p.write(json);
    // Python's read() returns at the end of input; without this close both sides would wait until
    // the 30 seconds below run out.
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    EXPECT_EQ(p.readAllStandardOutput(), json);
}

TEST(BugMetaJson, GatheredFacts) {
    const BugReportMeta m = BugReportMeta::gather(QStringLiteral("desc"), QStringLiteral("bob"));
    EXPECT_EQ(m.client_version, QString::fromLatin1(Net::CLIENT_VERSION));
    EXPECT_EQ(m.description, QStringLiteral("desc"));
    EXPECT_EQ(m.username, QStringLiteral("bob"));
    EXPECT_EQ(m.platform, os_name());
    EXPECT_EQ(m.engine_version, QString::fromLatin1(qVersion()));
    // Screen and time differ from run to run, so only their form is checked: "1920x1080" passes,
    // an empty text does not.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+x\\d+$")).match(m.screen).hasMatch()) << m.screen.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$")).match(m.timestamp).hasMatch());
}

TEST(BugSha256, LowerCaseHex) {
    // SHA-256("abc"), FIPS 180-2.
    EXPECT_EQ(_sha256_hex("abc"), QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

TEST_F(BugBundle, EntriesInOrderWithTheirContents) {
    const QString log_path = path(QStringLiteral("kestrune_runtime.log"));
    const QByteArray log_bytes = write_file(log_path, 1000);
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray png;
    {
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        image.save(&b, "PNG");
    }
    BugBundleParts parts;
    parts.meta_json = bug_meta_json(sample_meta());
    parts.screenshot_png = png;
    parts.net_log = {QStringLiteral("[14:02:07] NET \u2192 PING (0 o)"), QStringLiteral("[14:02:08] NET \u2190 PONG (0 o)")};
    parts.runtime_log_path = log_path;

    const QByteArray bundle = write_bug_bundle(parts);
    ASSERT_FALSE(bundle.isEmpty());
    EXPECT_FALSE(tmp_exists());
    const auto entries = test::read_zip(bundle);
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 4u);
    EXPECT_EQ((*entries)[0].name, QStringLiteral("meta.json"));
    EXPECT_EQ((*entries)[0].data, parts.meta_json);
    EXPECT_EQ((*entries)[1].name, QStringLiteral("screenshot.png"));
    EXPECT_EQ((*entries)[1].data, png);
    EXPECT_EQ((*entries)[2].name, QStringLiteral("game_net.log"));
    // Every line gets a line feed, the last one too, and each arrow takes three bytes in UTF-8.
    EXPECT_EQ((*entries)[2].data, QByteArray("[14:02:07] NET \xe2\x86\x92 PING (0 o)\n[14:02:08] NET \xe2\x86\x90 PONG (0 o)\n"));
    EXPECT_EQ((*entries)[3].name, QStringLiteral("kestrune_runtime.log"));
    EXPECT_EQ((*entries)[3].data, log_bytes);
}

TEST_F(BugBundle, OptionalEntriesLeftOut) {
    struct Case {
        bool screenshot, net_log, runtime_log;
        std::vector<const char*> names;
    };
    // "meta.json" is there even when nothing else is. The other parts are switched on one at a
    // time, so a part that needed another would be missed here.
    const Case cases[] = {
        {false, false, false, {"meta.json"}},
        {true, false, false, {"meta.json", "screenshot.png"}},
        {false, true, false, {"meta.json", "game_net.log"}},
        {false, false, true, {"meta.json", "kestrune_runtime.log"}},
    };
    const QString log_path = path(QStringLiteral("kestrune_runtime.log"));
    for (const Case& c : cases) {
        QFile::remove(log_path);
        if (c.runtime_log)
            write_file(log_path, 10);
        BugBundleParts parts;
        parts.meta_json = "{}";
        // The bytes go in as handed over, without being decoded as a picture; empty bytes mean no
        // entry.
        if (c.screenshot)
            parts.screenshot_png = "not really a png";
        if (c.net_log)
            parts.net_log = {QStringLiteral("line")};
        parts.runtime_log_path = log_path; // missing unless the case wrote it
        const auto entries = test::read_zip(write_bug_bundle(parts));
        ASSERT_TRUE(entries.has_value());
        std::vector<QString> names;
        for (const auto& e : *entries)
            names.push_back(e.name);
        std::vector<QString> expected(c.names.begin(), c.names.end());
        EXPECT_EQ(names, expected);
        EXPECT_FALSE(tmp_exists());
    }
}

TEST_F(BugBundle, RuntimeLogOfFiveMiBGivesItsLastTail) {
    const QString log_path = path(QStringLiteral("kestrune_runtime.log"));
    // Of the 5242880 bytes the tail starts at 5242880 - 2097152 = 3145728, where the letter is
    // 'i': (3145728 * 7 + 768) % 26 = 8.
    const QByteArray whole = write_file(log_path, 5 * 1024 * 1024);
    bool ok = false;
    const QByteArray tail = read_file_tail(log_path, bug_report::BUG_LOG_TAIL, &ok);
    ASSERT_TRUE(ok);
    // Written as a number, so that a changed BUG_LOG_TAIL fails here.
    ASSERT_EQ(tail.size(), 2097152);
    EXPECT_EQ(tail, whole.right(2097152));

    BugBundleParts parts;
    parts.meta_json = "{}";
    parts.runtime_log_path = log_path;
    const auto entries = test::read_zip(write_bug_bundle(parts));
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ((*entries)[1].data, whole.right(2097152));
}

TEST_F(BugBundle, FailuresGiveNothingAndLeaveNoArchive) {
    // A runtime log that exists but cannot be read as a file.
    const QString not_a_file = path(QStringLiteral("kestrune_runtime.log"));
    // A directory exists but cannot be opened for reading. That fails the whole bundle, while a
    // log that does not exist merely leaves its entry out.
    ASSERT_TRUE(QDir().mkpath(not_a_file));
    BugBundleParts parts;
    parts.meta_json = "{}";
    parts.runtime_log_path = not_a_file;
    EXPECT_TRUE(write_bug_bundle(parts).isEmpty());
    EXPECT_FALSE(tmp_exists());

    // A temporary archive that cannot be created.
    parts.runtime_log_path.clear();
    const QString tmp = path(QString::fromLatin1(bug_report::TMP_NAME));
    // The inner directory keeps the outer one from being removed by a plain delete, so the
    // archive's path stays blocked.
    ASSERT_TRUE(QDir().mkpath(tmp + QStringLiteral("/inside")));
    // tmp_exists() would be true here whatever the bundle did, as QFile::exists also finds
    // directories.
    EXPECT_TRUE(write_bug_bundle(parts).isEmpty());
}

TEST_F(BugBundle, StaleArchiveIsReplaced) {
    QFile stale(path(QString::fromLatin1(bug_report::TMP_NAME)));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    // Far longer than the new archive, so that old bytes would remain behind it if the file were
    // overwritten without being cut.
    stale.write(QByteArray(100000, 'z'));
    stale.close();
    BugBundleParts parts;
    parts.meta_json = "{\n}";
    const auto entries = test::read_zip(write_bug_bundle(parts));
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ((*entries)[0].data, QByteArray("{\n}"));
    EXPECT_FALSE(tmp_exists());
}

TEST_F(BugBundle, ScreenshotIsTakenAfterTheNextFrame) {
    FrameLoop loop;
    // What the screen shows: the caller's overlay (red) until it hides it, then the screen
    // beneath (blue).
    QColor showing = Qt::red;
    ScreenCapture capture = [&showing] {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(showing);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return png;
    };

    NetLog net_log;
    net_log.set_echo(false);
    net_log.log_sent(Net::MSG_PING, {});
    const QString runtime = install_runtime_log(dir_.path());
    ASSERT_FALSE(runtime.isEmpty());
    qWarning("a line for the runtime log");

    // The coroutine runs up to its first wait, and result is filled when it ends. The network log
    // is passed as a callable, so its lines can be read later than this call.
    auto result = test::run_task(_build_bug_bundle(loop, capture, [&] { return net_log.lines(); }, sample_meta()));
    // The caller hides its overlay in the same frame; the picture comes from the next one.
    EXPECT_FALSE(result->has_value());
    // The colour changes after the start and before the tick, so a picture taken at the start
    // would come out red.
    showing = Qt::blue;
    loop.tick();
    ASSERT_TRUE(result->has_value());
    const auto entries = test::read_zip(**result);
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 4u);
    EXPECT_EQ((*entries)[0].data, bug_meta_json(sample_meta()));
    EXPECT_EQ((*entries)[1].name, QStringLiteral("screenshot.png"));
    const QImage shot = QImage::fromData((*entries)[1].data, "PNG");
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() / 2), QColor(Qt::blue));
    EXPECT_EQ((*entries)[2].name, QStringLiteral("game_net.log"));
    EXPECT_EQ((*entries)[3].name, QString::fromLatin1(RUNTIME_LOG_FILE));
    // The test itself never flushes, and a warning alone is held in memory, so the line is here
    // only if it was written out on the way to the bundle.
    EXPECT_TRUE((*entries)[3].data.contains("WARNING: a line for the runtime log\n"));
    EXPECT_FALSE(tmp_exists());
}

// A flood of lines costs no write each: the file takes them when the program flushes (once
// per frame) or when the log ends, and a critical line at once.
TEST_F(BugBundle, RuntimeLogIsWrittenOutPerFlushAndCompleteAtTheEnd) {
    const QString file = path(QString::fromLatin1(RUNTIME_LOG_FILE));
    ASSERT_EQ(install_runtime_log(dir_.path()), file);
    // Opens the file anew on each call and so counts what has really been written, not what the
    // log still holds. A file that cannot be opened gives -1, distinct from an empty one.
    auto lines = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll().count('\n') : -1;
    };
    qWarning("first");
    EXPECT_EQ(lines(), 0);
    flush_runtime_log();
    EXPECT_EQ(lines(), 1);
    qCritical("second");
    EXPECT_EQ(lines(), 2);
    for (int i = 0; i < 1000; ++i)
        qWarning("line %d", i);
    flush_runtime_log();
    EXPECT_EQ(lines(), 1002);
    qWarning("last");
    uninstall_runtime_log();
    EXPECT_EQ(lines(), 1003);
}

TEST_F(BugBundle, RuntimeLogKeepsEveryLevelAndRotatesALargeOldFile) {
    const QString file = path(QString::fromLatin1(RUNTIME_LOG_FILE));
    // One byte over the limit, so installing moves the old file to ".1" whole, before the first
    // new line.
    write_file(file, RUNTIME_LOG_ROTATE_BYTES + 1);
    ASSERT_EQ(install_runtime_log(dir_.path()), file);
    EXPECT_EQ(runtime_log_path(), file);
    EXPECT_EQ(QFileInfo(file + QStringLiteral(".1")).size(), RUNTIME_LOG_ROTATE_BYTES + 1);
    qDebug("one");
    qInfo("two");
    qWarning("three");
    // Has to be the last of the four: a critical line is written at once and takes the three held
    // lines with it, and nothing else flushes before the file is read.
    qCritical("four");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_EQ(lines.size(), 5); // four lines and the empty rest after the last line feed
    EXPECT_TRUE(lines[0].endsWith(" DEBUG: one"));
    EXPECT_TRUE(lines[1].endsWith(" INFO: two"));
    EXPECT_TRUE(lines[2].endsWith(" WARNING: three"));
    EXPECT_TRUE(lines[3].endsWith(" CRITICAL: four"));
    uninstall_runtime_log();
    EXPECT_TRUE(runtime_log_path().isEmpty());
    qWarning("not written");
    f.seek(0);
    EXPECT_FALSE(f.readAll().contains("not written"));
}

TEST_F(BugBundle, RuntimeLogRotatesWhileRunning) {
    const QString file = path(QString::fromLatin1(RUNTIME_LOG_FILE));
    // Ten bytes short of the limit, so installing leaves the file in place; the message below has
    // 27 characters and carries it over.
    write_file(file, RUNTIME_LOG_ROTATE_BYTES - 10);
    ASSERT_EQ(install_runtime_log(dir_.path()), file);
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".1")));
    qWarning("this line crosses the limit");
    // The line that crosses the limit still goes to the old file, and the rotation follows it, so
    // the new file starts empty.
    EXPECT_EQ(QFileInfo(file).size(), 0);
    QFile old(file + QStringLiteral(".1"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_GT(old.size(), RUNTIME_LOG_ROTATE_BYTES);
    // The expected ending has 37 bytes (9 for the level, 27 for the message, 1 line feed), so the
    // last 40 are enough.
    old.seek(old.size() - 40);
    EXPECT_TRUE(old.readAll().endsWith("WARNING: this line crosses the limit\n"));
    qWarning("next");
    flush_runtime_log();
    QFile fresh(file);
    ASSERT_TRUE(fresh.open(QIODevice::ReadOnly));
    EXPECT_TRUE(fresh.readAll().endsWith(" WARNING: next\n"));
}
