// Installs in a temporary folder: a stand-in executable (a small shell script) is replaced
// by the downloaded one, which is started for real through the launcher seam, and what the
// updater leaves on disk is read back.
#include "updater_fixture.h"

#include "platform/android_installer.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>

#ifdef Q_OS_LINUX
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace kestrune::test {
namespace {

// Starts `program` and waits for its end, so that what it leaves behind can be read at once.
bool run_to_end(const QString& program) {
    // QProcess::execute returns -2 when the program cannot be started and -1 when it crashes.
    // Another exit code, even one that means failure, counts as started.
    const int code = QProcess::execute(program, {});
    return code != -2 && code != -1;
}

// The script writes "started" into the marker file, so a test can tell that the program really ran
// and was not just put in place. The quotes let the path hold spaces.
QByteArray new_program(const QString& marker) {
    return "#!/bin/sh\necho started > '" + marker.toUtf8() + "'\n";
}

// Every file in the folder with its bytes and permissions.
struct Listing {
    // Keyed by the bare file name and kept sorted by QMap, so the order in which the system lists
    // the folder has no effect on a comparison.
    QMap<QString, QPair<QByteArray, int>> files;
    bool operator==(const Listing&) const = default;
};

Listing list(const QString& dir) {
    Listing l;
    // Hidden files are included because the download is kept under a name that starts with a dot.
    // Subfolders are not entered.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        l.files.insert(QFileInfo(path).fileName(), {f.readAll(), int(QFile::permissions(path))});
    }
    return l;
}

// Adds the marker path and the manifest fields of a Windows entry. A test for another system names
// it twice, in the manifest and in the updater's options, and the two must agree or the updater
// finds no entry for itself.
class UpdaterInstall : public UpdaterFixture {
protected:
    static ManifestFields windows() {
        ManifestFields f;
        f.os = QStringLiteral("Windows");
        return f;
    }
    QString marker() const { return tmp_.filePath(QStringLiteral("marker")); }
};

TEST_F(UpdaterInstall, ReplacesTheExecutableMakesItExecutableAndStartsIt) {
    const QByteArray package = new_program(marker());
    serve_update(server_, ManifestKind::Newer, PackageKind::Right, package);
    // This launcher waits for the program to end, so the marker is already written when settle()
    // returns.
    launcher_ = run_to_end;
    Updater& u = make(options());
    ASSERT_TRUE(u.start_update({}));
    settle();

    EXPECT_EQ(status(), text("UPDATE_INSTALLING"));
    EXPECT_EQ(read_file(exe_), package);
    EXPECT_TRUE(QFileInfo(exe_).isExecutable());
    EXPECT_TRUE(QFile::permissions(exe_) & QFile::ExeOwner);
    EXPECT_EQ(read_file(marker()).trimmed(), "started") << "the new program ran";
    EXPECT_EQ(quits_, 1);
    // Nothing is left beside it: no download, no old copy.
    EXPECT_EQ(QDir(bin_dir()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("kestrune")});
}

#ifdef Q_OS_LINUX
// The names that leave a folder while it is watched: every file deleted or moved away.
class NamesLeaving {
public:
    // The watch starts here, so earlier changes in the folder are not seen. IN_MOVED_FROM covers
    // the name a rename takes away; the name a rename lands on is reported as a different event,
    // so replacing a file by a rename over it leaves no entry. The descriptor does not block,
    // which lets names() stop when the queue is empty.
    explicit NamesLeaving(const QString& dir) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0)
            inotify_add_watch(fd_, QFile::encodeName(dir).constData(), IN_DELETE | IN_MOVED_FROM);
    }
    ~NamesLeaving() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool watching() const { return fd_ >= 0; }
    // Drains the queue: a second call gives only the names that left since the first.
    QStringList names() {
        QStringList out;
        // The events are read in place through a cast, so the byte buffer needs the alignment of
        // the struct.
        alignas(inotify_event) char buf[8192];
        // One read can bring several events. With nothing queued it returns -1 at once, which ends
        // the loop.
        for (ssize_t n; (n = ::read(fd_, buf, sizeof buf)) > 0;) {
            for (char* p = buf; p < buf + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                if (e->len)
                    out << QString::fromLocal8Bit(e->name);
                // Records differ in length: a fixed header, then len bytes of name with its
                // padding. A step of the header's size alone would land inside the name.
                p += sizeof(inotify_event) + e->len;
            }
        }
        return out;
    }

private:
    int fd_;
};

// The old program is kept by a second name and the new one takes its name by one rename
// over it: the program's name never leaves the folder, not for a moment. The new file has
// the old one's mode plus execute for each class that may read it.
TEST_F(UpdaterInstall, UnixKeepsAProgramUnderItsNameAtEveryStep) {
    const QByteArray package = new_program(marker());
    using P = QFile::Permission;
    // Execute follows read, class by class: 0640 becomes 0750, where others still get nothing, and
    // 0604 becomes 0705, where the group gets nothing. 0755 and 0700 already fit the rule and stay
    // as they are.
    const struct Row {
        const char* name;
        QFile::Permissions old_mode, new_mode;
    } rows[] = {
        {"0755", P::ReadOwner | P::WriteOwner | P::ExeOwner | P::ReadGroup | P::ExeGroup | P::ReadOther | P::ExeOther,
         P::ReadOwner | P::WriteOwner | P::ExeOwner | P::ReadGroup | P::ExeGroup | P::ReadOther | P::ExeOther},
        {"0640", P::ReadOwner | P::WriteOwner | P::ReadGroup, P::ReadOwner | P::WriteOwner | P::ExeOwner | P::ReadGroup | P::ExeGroup},
        {"0700", P::ReadOwner | P::WriteOwner | P::ExeOwner, P::ReadOwner | P::WriteOwner | P::ExeOwner},
        {"0604", P::ReadOwner | P::WriteOwner | P::ReadOther, P::ReadOwner | P::WriteOwner | P::ExeOwner | P::ReadOther | P::ExeOther},
    };
    // The user bits tell what the account running the test may do and are not part of the file's
    // mode, so they would disturb the comparison.
    const auto mode_bits = QFile::Permissions(0x7077); // owner, group and other, not the "user" bits
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The row before has left the new program here, so the old bytes and the row's mode are
        // put back first.
        write_file(exe_, OLD_PROGRAM, false);
        ASSERT_TRUE(QFile::setPermissions(exe_, r.old_mode));
        serve_update(server_, ManifestKind::Newer, PackageKind::Right, package);
        launched_.clear();
        quits_ = 0;
        QByteArray at_launch, old_at_launch;
        QFile::Permissions mode_at_launch;
        // Looks at the folder at the moment of launch, because the .old name is gone again by the
        // time the updater is idle.
        launcher_ = [&](const QString& program) {
            at_launch = read_file(program);
            old_at_launch = read_file(program + QStringLiteral(".old"));
            mode_at_launch = QFile::permissions(program) & mode_bits;
            return true;
        };
        Updater& u = make(options());
        // Made after the old program is written and the updater is built, so that only the steps
        // of the install are watched.
        NamesLeaving leaving(bin_dir());
        ASSERT_TRUE(leaving.watching());
        ASSERT_TRUE(u.start_update({}));
        settle();
        EXPECT_EQ(quits_, 1);
        EXPECT_EQ(at_launch, package);
        EXPECT_EQ(old_at_launch, QByteArray(OLD_PROGRAM)) << "the old program stays until the new one runs";
        EXPECT_EQ(mode_at_launch, r.new_mode);
        EXPECT_FALSE(leaving.names().contains(QStringLiteral("kestrune")));
        EXPECT_EQ(QDir(bin_dir()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("kestrune")});
        updater_.reset();
    }
}
#endif

TEST_F(UpdaterInstall, WhenTheNewProgramCannotStartTheOldOneIsBack) {
    // An interpreter that does not exist: the system refuses to start the new file.
    const QByteArray package = "#!/nonexistent/interpreter\n";
    serve_update(server_, ManifestKind::Newer, PackageKind::Right, package);
    launcher_ = run_to_end;
    Updater& u = make(options());
    ASSERT_TRUE(u.start_update({}));
    settle();

    // The launch was tried once, under the program's usual path. run_to_end then returned false,
    // since QProcess::execute gives -2 for a file the system refuses to start.
    EXPECT_EQ(launched_, QStringList{exe_});
    EXPECT_EQ(status(), text("UPDATE_ERROR_REPLACE"));
    EXPECT_TRUE(retry_shown());
    EXPECT_EQ(quits_, 0);
    EXPECT_EQ(read_file(exe_), QByteArray(OLD_PROGRAM));
    EXPECT_TRUE(QFileInfo(exe_).isExecutable());
    EXPECT_FALSE(QFileInfo::exists(exe_ + QStringLiteral(".old")));
    EXPECT_EQ(read_file(u.download_path()), package) << "the verified download stays for a retry";
}

TEST_F(UpdaterInstall, AMissingExecutableCannotBeReplacedAndNothingRuns) {
    serve_update(server_, ManifestKind::Newer, PackageKind::Right, new_program(marker()));
    // The folder is still there, so the download has a place to go. The failure is therefore the
    // one of the replace step and not UPDATE_ERROR.
    ASSERT_TRUE(QFile::remove(exe_));
    Updater& u = make(options());
    ASSERT_TRUE(u.start_update({}));
    settle();
    EXPECT_EQ(status(), text("UPDATE_ERROR_REPLACE"));
    EXPECT_TRUE(launched_.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(exe_));
}

// A package whose digest differs is never run, renamed or marked executable: the folder
// is exactly as it was, byte for byte and bit for bit.
TEST_F(UpdaterInstall, AWrongDigestTouchesNothing) {
    // The three systems install in different ways, and a wrong digest has to stop the update ahead
    // of each of them.
    for (const char* os : {"Linux", "Windows", "Android"}) {
        SCOPED_TRACE(os);
        ManifestFields f;
        f.os = QString::fromLatin1(os);
        serve_update(server_, ManifestKind::Newer, PackageKind::WrongDigest, new_program(marker()), f);
        // Both listings are taken before the updater exists and compared once it is idle, so the
        // refused download must be gone as well.
        const Listing bin_before = list(bin_dir());
        const Listing data_before = list(data_dir());
        Updater& u = make(options(QString::fromLatin1(os)));
        ASSERT_TRUE(u.start_update({}));
        settle();
        EXPECT_EQ(status(), text("UPDATE_ERROR_SHA"));
        EXPECT_TRUE(launched_.isEmpty());
        EXPECT_EQ(quits_, 0);
        EXPECT_FALSE(QFileInfo::exists(marker()));
        EXPECT_TRUE(list(bin_dir()) == bin_before);
        EXPECT_TRUE(list(data_dir()) == data_before);
        updater_.reset();
    }
}

TEST_F(UpdaterInstall, TheDownloadNameIsTheClientsOwnWhateverTheAddressSays) {
    // A hostile package address: the name it ends with plays no part in where the file goes.
    const QByteArray package = new_program(marker());
    struct Row {
        const char* os;
        QString target;
    } rows[] = {
        {"Linux", QDir(bin_dir()).filePath(QStringLiteral(".update-kestrune"))},
        {"Android", QDir(data_dir()).filePath(QStringLiteral("kestrune-update.apk"))},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.os);
        ManifestFields f;
        f.os = QString::fromLatin1(r.os);
        // Decoded, the address ends in ../../evil.apk, which would climb out of the folder if it
        // were used as a file name. The package stalls so that the updater can be caught in
        // DOWNLOAD, with its target already chosen.
        serve_update(server_, ManifestKind::Newer, PackageKind::Stall, package, f, "..%2F..%2Fevil.apk");
        Updater& u = make(options(QString::fromLatin1(r.os)));
        ASSERT_TRUE(u.start_update({}));
        ASSERT_TRUE(pump_until(loop_, [&] { return u.state() == Updater::State::DOWNLOAD; }));
        EXPECT_EQ(u.download_path(), r.target);
        updater_.reset();
    }
}

TEST_F(UpdaterInstall, WindowsMovesTheOldProgramAsideAndTheNextStartRemovesIt) {
    exe_ = QDir(bin_dir()).filePath(QStringLiteral("kestrune.exe"));
    write_file(exe_, OLD_PROGRAM, true);
    // These bytes are never run: with no launcher_ set, the fixture records the launch and answers
    // true, so the test is about the moves of the files alone.
    const QByteArray package = "MZ new build";
    serve_update(server_, ManifestKind::Newer, PackageKind::Right, package, windows());
    Updater& u = make(options(QStringLiteral("Windows")));
    ASSERT_TRUE(u.start_update({}));
    settle();
    EXPECT_EQ(launched_, QStringList{exe_});
    EXPECT_EQ(quits_, 1);
    EXPECT_EQ(read_file(exe_), package);
    EXPECT_EQ(read_file(exe_ + QStringLiteral(".old")), QByteArray(OLD_PROGRAM));

    // Building the next updater is enough, with no frame and no update. Windows lets the file of a
    // running program be renamed but not deleted, so the old copy has to wait for a later start.
    make(options(QStringLiteral("Windows")));
    EXPECT_FALSE(QFileInfo::exists(exe_ + QStringLiteral(".old")));
    EXPECT_TRUE(QFileInfo::exists(exe_));
}

TEST_F(UpdaterInstall, WindowsPutsTheOldProgramBackWhenTheNewOneCannotStart) {
    exe_ = QDir(bin_dir()).filePath(QStringLiteral("kestrune.exe"));
    write_file(exe_, OLD_PROGRAM, true);
    serve_update(server_, ManifestKind::Newer, PackageKind::Right, "MZ new build", windows());
    // The launch is refused when the new file already has the program's name, so the old one has
    // to be moved back from .old.
    launcher_ = [](const QString&) { return false; };
    make(options(QStringLiteral("Windows")));
    ASSERT_TRUE(updater_->start_update({}));
    settle();
    EXPECT_EQ(status(), text("UPDATE_ERROR_REPLACE"));
    EXPECT_EQ(read_file(exe_), QByteArray(OLD_PROGRAM));
    EXPECT_FALSE(QFileInfo::exists(exe_ + QStringLiteral(".old")));
    EXPECT_EQ(quits_, 0);
}

TEST_F(UpdaterInstall, ASystemWithoutAnInstallKeepsTheDownload) {
    ManifestFields f;
    // The manifest has an entry for this system, so the package is fetched and checked; only the
    // install step is lacking. The text shown carries the system's name.
    f.os = QStringLiteral("Haiku");
    serve_update(server_, ManifestKind::Newer, PackageKind::Right, "package", f);
    Updater& u = make(options(QStringLiteral("Haiku")));
    ASSERT_TRUE(u.start_update({}));
    settle();
    EXPECT_EQ(status(), text("UPDATE_UNSUPPORTED", QStringLiteral("Haiku")));
    EXPECT_EQ(read_file(u.download_path()), "package");
    EXPECT_EQ(read_file(exe_), QByteArray(OLD_PROGRAM));
    EXPECT_TRUE(launched_.isEmpty());
}

// Records the paths it is given and replies with a preset text. An empty answer means that the
// system's installer has started, and other text is the reason it did not. With present set to
// false, install_apk must not be called at all.
class FakeInstaller : public AndroidInstaller {
public:
    bool present = true;
    QString answer;
    QStringList calls;
    bool available() const override { return present; }
    QString install_apk(const QString& path) override {
        calls << path;
        return answer;
    }
};

TEST_F(UpdaterInstall, AndroidHandsThePackageToTheInstallerAndStaysWithRetry) {
    // A failure shows the manual text with the package's path, then the reason in brackets on a
    // line of its own, with its tags left as they are. When the class is missing the installer is
    // not asked, so the reason in that row comes from the updater itself.
    struct Row {
        const char* name;
        bool present;
        QString answer;
        const char* bracket; // nullptr: the installer started
    } rows[] = {
        {"started", true, QString(), nullptr},
        {"refused", true, QStringLiteral("<b>permission denied</b>"), "<b>permission denied</b>"},
        {"class missing", false, QString(), "KestruneInstaller introuvable"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ManifestFields f;
        f.os = QStringLiteral("Android");
        serve_update(server_, ManifestKind::Newer, PackageKind::Right, "apk bytes", f);
        FakeInstaller installer;
        installer.present = r.present;
        installer.answer = r.answer;
        Updater::Options o = options(QStringLiteral("Android"));
        o.android_installer = &installer;
        Updater& u = make(o);
        ASSERT_TRUE(u.start_update({}));
        settle();
        const QString apk = QFileInfo(QDir(data_dir()).filePath(QStringLiteral("kestrune-update.apk"))).absoluteFilePath();
        EXPECT_EQ(read_file(apk), "apk bytes");
        EXPECT_EQ(installer.calls, r.present ? QStringList{apk} : QStringList{});
        if (!r.bracket)
            EXPECT_EQ(status(), text("UPDATE_ANDROID_LAUNCHED"));
        else
            EXPECT_EQ(status(), text("UPDATE_ANDROID_MANUAL", apk) + QStringLiteral("\n[") +
                                    QString::fromUtf8(r.bracket) + QStringLiteral("]"));
        EXPECT_TRUE(retry_shown());
        EXPECT_FALSE(continue_shown());
        EXPECT_EQ(quits_, 0);
        EXPECT_TRUE(launched_.isEmpty());
        // The updater was given the address of this round's installer, so it has to go before the
        // installer leaves scope.
        updater_.reset();
    }
}

TEST(AndroidInstaller, IsNotAvailableOnDesktop) {
    // Asks the real factory instead of the fake.
    const auto installer = make_android_installer();
    EXPECT_FALSE(installer->available());
}

} // namespace
} // namespace kestrune::test
