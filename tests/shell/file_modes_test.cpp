// Everything the client keeps in its data folder is owner-only from the moment it exists,
// whatever the umask: the folder itself, the settings, the bug reports and their folder,
// and the temporary bug bundle. Checked with stat under umask 000, which would otherwise
// leave new files 0666 and folders 0777.
#include "platform/data_dir.h"
#include "shell/bug_report.h"
#include "shell/net_log.h"
#include "shell/settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kestrune;

namespace {

mode_t mode_of(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 07777;
}

class FileModes : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp_.isValid());
        old_umask_ = ::umask(0);
        // A data folder that does not exist yet, inside a parent that does.
        data_ = tmp_.filePath(QStringLiteral("data"));
        set_data_dir_for_tests(data_);
    }
    void TearDown() override {
        ::umask(old_umask_);
        set_data_dir_for_tests({});
    }

    QTemporaryDir tmp_;
    QString data_;
    mode_t old_umask_ = 0;
};

TEST_F(FileModes, EverythingInTheDataFolderIsOwnerOnlyUnderUmask000) {
    ASSERT_EQ(data_dir(), data_);
    EXPECT_EQ(mode_of(data_), 0700u);

    Settings settings(data_);
    settings.set_autopass(true);
    EXPECT_EQ(mode_of(settings.PATH()), 0600u);

    NetLog log;
    log.set_echo(false);
    log.log_received(5, 0);
    const QString report = log.write_bug_report();
    ASSERT_FALSE(report.isEmpty());
    EXPECT_EQ(mode_of(QDir(data_).filePath(QStringLiteral("bug_reports"))), 0700u);
    EXPECT_EQ(mode_of(report), 0600u);

    BugBundleParts parts;
    parts.meta_json = "{}";
    parts.net_log = QStringList{QStringLiteral("a line")};
    const QString bundle = QDir(data_).filePath(QString::fromLatin1(bug_report::TMP_NAME));
    ASSERT_TRUE(write_bug_archive(parts, bundle));
    EXPECT_EQ(mode_of(bundle), 0600u);
    QFile::remove(bundle);
    EXPECT_FALSE(write_bug_bundle(parts).isEmpty());

    // Nothing else was left behind: no temporary file of any writer.
    EXPECT_EQ(QDir(data_).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("bug_reports"), QStringLiteral("settings.cfg")}));
}

// A folder or file that an earlier version left wider is made owner-only when next written.
TEST_F(FileModes, WiderLeftoversAreTightened) {
    ASSERT_TRUE(QDir().mkpath(data_ + QStringLiteral("/bug_reports")));
    ::chmod(QFile::encodeName(data_).constData(), 0755);
    ::chmod(QFile::encodeName(data_ + QStringLiteral("/bug_reports")).constData(), 0777);
    const QString cfg = QDir(data_).filePath(QString::fromLatin1(Settings::FILE_NAME));
    {
        QFile f(cfg);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[options]\nautopass=true\n");
    }
    ::chmod(QFile::encodeName(cfg).constData(), 0666);

    data_dir();
    EXPECT_EQ(mode_of(data_), 0700u);
    Settings settings(data_);
    EXPECT_TRUE(settings.autopass());
    settings.set_preview_scale(0.5);
    EXPECT_EQ(mode_of(cfg), 0600u);
    NetLog log;
    log.set_echo(false);
    ASSERT_FALSE(log.write_bug_report().isEmpty());
    EXPECT_EQ(mode_of(data_ + QStringLiteral("/bug_reports")), 0700u);
}

} // namespace
