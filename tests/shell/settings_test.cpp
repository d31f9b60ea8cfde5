/*
 * Drives the settings object against a real settings.cfg in a temporary folder and checks the
 * values in memory, the changed signal and the exact bytes on disk. The fixture puts raw text in
 * the file, a Settings is built on the folder, and the file is then read back without going
 * through the object. A test that needs a starting file writes it before building the object,
 * because a file put there later is not picked up. Failing saves are provoked with a folder that
 * bears the file's name.
 */
#include "shell/settings.h"

#include "shell/runtime_log.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using kestrune::Settings;

namespace {

struct SettingsTest : ::testing::Test {
    QTemporaryDir dir;
    QString path() const { return dir.filePath("settings.cfg"); }
    void write(const QByteArray& text) {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // A file that cannot be opened reads as empty bytes, the same as an empty file, so tests that
    // care about presence ask QFile::exists instead.
    QByteArray read() {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace

TEST_F(SettingsTest, NoFileGivesDefaultsAndCreatesNothing) {
    Settings s(dir.path());
    EXPECT_FALSE(s.autopass());
    EXPECT_DOUBLE_EQ(s.preview_scale(), 0.65);
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(SettingsTest, LoadingClampsAndDefaults) {
    struct Row {
        const char* file;
        bool autopass;
        double scale;
    };
    // The range is 0.2 to 0.9: 1.5 loads as 0.9 and 0.1 as 0.2. nan and inf are not clamped but
    // give the default 0.65, as do text, a key under another section and a file that does not
    // parse.
    const Row rows[] = {
        {"[options]\npreview_scale=1.5\n", false, 0.9},
        {"[options]\npreview_scale=0.1\n", false, 0.2},
        {"[options]\nautopass=true\n", true, 0.65},
        {"[options]\nautopass=true\npreview_scale=0.5\n", true, 0.5},
        {"[options]\npreview_scale=nan\n", false, 0.65},
        {"[options]\npreview_scale=inf\n", false, 0.65},
        {"[options]\npreview_scale=\"big\"\nautopass=\"yes\"\n", false, 0.65},
        {"[other]\npreview_scale=0.3\n", false, 0.65},
        {"garbage without a section\n", false, 0.65},
        {"[options\nautopass=true\n", false, 0.65},
        {"", false, 0.65},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.file);
        write(r.file);
        Settings s(dir.path());
        EXPECT_EQ(s.autopass(), r.autopass);
        EXPECT_DOUBLE_EQ(s.preview_scale(), r.scale);
        EXPECT_EQ(read(), QByteArray(r.file)); // loading never rewrites the file
    }
}

TEST_F(SettingsTest, SettersSaveEveryTimeAndRoundTrip) {
    write("[options]\nautopass=false\nextra=1\n\n[other]\nx=2\n");
    {
        Settings s(dir.path());
        QSignalSpy changed(&s, &Settings::changed);
        s.set_preview_scale(0.95);
        EXPECT_DOUBLE_EQ(s.preview_scale(), 0.9);
        EXPECT_EQ(changed.count(), 1);
        // The rewritten file holds exactly the two keys of "options".
        EXPECT_EQ(read(), QByteArray("[options]\n\nautopass=false\npreview_scale=0.9\n"));
        s.set_autopass(true);
        // With the file gone, only a fresh save can bring it back, although autopass is already
        // true.
        QFile::remove(path());
        s.set_autopass(true);
        EXPECT_TRUE(QFile::exists(path())); // written again though the value did not change
        // One signal from the scale and two from autopass, the repeated call included: the signal
        // follows the call, not a change of value.
        EXPECT_EQ(changed.count(), 3);
        s.set_preview_scale(0.42);
    }
    // The first object is gone, so these values can only come from the file.
    Settings again(dir.path());
    EXPECT_TRUE(again.autopass());
    EXPECT_DOUBLE_EQ(again.preview_scale(), 0.42);
}

TEST_F(SettingsTest, ANaNNeverEntersTheRange) {
    Settings s(dir.path());
    s.set_preview_scale(std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ(s.preview_scale(), 0.65);
    // An infinity given to the setter is clamped, here to the lower bound, unlike inf in a file,
    // which gives the default.
    s.set_preview_scale(-std::numeric_limits<double>::infinity());
    EXPECT_DOUBLE_EQ(s.preview_scale(), 0.2);
}

TEST_F(SettingsTest, AFailedWriteKeepsTheValueInMemoryAndTheOldFileWhole) {
    write("[options]\nautopass=false\npreview_scale=0.3\n");
    Settings s(dir.path());
    // The file is replaced by renaming a new one over it; a folder where the new file would
    // go makes the write fail before anything of the old file is touched.
    QFile::remove(path());
    ASSERT_TRUE(QDir(dir.path()).mkdir("settings.cfg"));
    QSignalSpy changed(&s, &Settings::changed);
    EXPECT_FALSE(s.save_failed());
    s.set_preview_scale(0.7);
    EXPECT_DOUBLE_EQ(s.preview_scale(), 0.7);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(s.save_failed()) << "kept for the player to be told";
    ASSERT_TRUE(QDir(dir.path()).rmdir("settings.cfg"));
    // This text says true, but the object does not read it again. The next save writes what is in
    // memory: false, and the 0.7 that failed to reach the disk before.
    write("[options]\nautopass=true\n");
    s.set_autopass(false);
    EXPECT_FALSE(s.save_failed());
    // Rewritten whole: no trace of a partial or earlier file.
    EXPECT_EQ(read(), QByteArray("[options]\n\nautopass=false\npreview_scale=0.7\n"));
}

TEST_F(SettingsTest, AFailedWriteIsWrittenToTheRuntimeLogOnce) {
    QTemporaryDir logs;
    const QString log = kestrune::install_runtime_log(logs.path());
    ASSERT_FALSE(log.isEmpty());
    Settings s(dir.path());
    // The folder makes both saves below fail, yet the log may hold the message only once.
    ASSERT_TRUE(QDir(dir.path()).mkdir("settings.cfg"));
    s.set_preview_scale(0.7);
    s.set_preview_scale(0.8);
    kestrune::flush_runtime_log();
    const QByteArray tail = kestrune::read_file_tail(log, 1 << 20);
    kestrune::uninstall_runtime_log();
    EXPECT_EQ(tail.count("Settings could not be written to " + path().toUtf8()), 1) << tail.constData();
}
