// What the updater's tests share: the stand-in update server, a temporary folder holding a
// stand-in executable and the data folder, and seams that record what the updater starts
// and whether it quits.
#pragma once

#include "platform/data_dir.h"
#include "platform/frame_loop.h"
#include "platform/runtime_config.h"
#include "shell/updater.h"
#include "support/https_test_server.h"
#include "support/ts_translator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable failure messages for texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace kestrune::test {

class UpdaterFixture : public ::testing::Test {
protected:
    void SetUp() override {
        install_english();
        saved_config_ = RuntimeConfig::instance();
        ASSERT_TRUE(tmp_.isValid());
        ASSERT_TRUE(server_.start());
        server_.point_client_here();
        ASSERT_TRUE(QDir().mkpath(bin_dir()));
        set_data_dir_for_tests(tmp_.filePath(QStringLiteral("data")));
        exe_ = QDir(bin_dir()).filePath(QStringLiteral("kestrune"));
        write_file(exe_, OLD_PROGRAM, true);
    }

    void TearDown() override {
        updater_.reset();
        set_data_dir_for_tests({});
        RuntimeConfig::instance() = saved_config_;
    }

    static constexpr char OLD_PROGRAM[] = "#!/bin/sh\nexit 0\n";

    QString bin_dir() const { return tmp_.filePath(QStringLiteral("bin")); }

    static void write_file(const QString& path, const QByteArray& bytes, bool executable) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        QFile::Permissions p = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
        if (executable)
            p |= QFile::ExeOwner | QFile::ExeUser;
        ASSERT_TRUE(QFile::setPermissions(path, p));
    }

    static QByteArray read_file(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    Updater::Options options(const QString& os = QStringLiteral("Linux"), bool startup_check = false) {
        Updater::Options o;
        o.executable_path = [this] { return exe_; };
        o.launch = [this](const QString& program) {
            launched_ << program;
            return launcher_ ? launcher_(program) : true;
        };
        o.quit = [this] { ++quits_; };
        o.os_name = os;
        o.check_at_startup = startup_check;
        return o;
    }

    Updater& make(Updater::Options o) {
        updater_ = std::make_unique<Updater>(loop_, std::move(o));
        return *updater_;
    }

    // Runs until the updater is idle again (its work finished, well or not).
    void settle() {
        ASSERT_TRUE(pump_until(loop_, [this] { return updater_->state() == Updater::State::IDLE; }));
    }
    void pump_until_requests(int count) {
        ASSERT_TRUE(pump_until(loop_, [&] { return int(server_.requests().size()) >= count; }));
    }

    // What the overlay shows: the updater's view, which the overlay widget follows.
    const UpdateView& view() const { return updater_->view(); }
    bool overlay_shown() const { return view().shown; }
    QString status() const { return overlay_shown() ? view().status : QString(); }
    int bar() const { return view().progress; }
    bool retry_shown() const { return overlay_shown() && view().retry_visible; }
    bool continue_shown() const { return overlay_shown() && view().continue_visible; }

    // The English text of a key, as the player reads it.
    static QString text(const char* key) { return qtTrId(key); }
    static QString text(const char* key, const QString& arg) { return qtTrId(key).arg(arg); }

    FrameLoop loop_;
    HttpsTestServer server_;
    QTemporaryDir tmp_;
    QString exe_;
    QStringList launched_;
    std::function<bool(const QString&)> launcher_;
    int quits_ = 0;
    std::unique_ptr<Updater> updater_;

private:
    RuntimeConfig saved_config_;
};

} // namespace kestrune::test
