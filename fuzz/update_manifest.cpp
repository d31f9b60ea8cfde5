// The update manifest, whatever the update server publishes: fetched over HTTPS on loopback
// as the updater fetches it, at start-up or on the server's demand, and read. Nothing crashes,
// the updater never starts a program from a manifest alone, and it ends the check idle, failed
// or fetching a package.
#include "fuzz_process.h"
#include "platform/data_dir.h"
#include "platform/frame_loop.h"
#include "shell/updater.h"
#include "support/https_test_server.h"

#include <QCoreApplication>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <openssl/crypto.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace kestrune;

namespace {


struct Rig {
    fuzz::Process process;
    QCoreApplication app{process.argc, process.argv};
    QTemporaryDir dir;
    FrameLoop loop;
    test::HttpsTestServer server;
    QString exe;
    int launched = 0;
    int quits = 0;

    bool ready() {
        if (!server.start())
            return false;
        server.point_client_here();
        set_data_dir_for_tests(dir.filePath(QStringLiteral("data")));
        QDir().mkpath(dir.filePath(QStringLiteral("bin")));
        exe = dir.filePath(QStringLiteral("bin/kestrune"));
        QFile f(exe);
        return f.open(QIODevice::WriteOnly) && f.write("#!/bin/sh\nexit 0\n") > 0;
    }

    Updater::Options options(bool startup) {
        Updater::Options o;
        o.executable_path = [this] { return exe; };
        o.launch = [this](const QString&) {
            ++launched;
            return true;
        };
        o.quit = [this] { ++quits; };
        o.os_name = QStringLiteral("Linux");
        o.client_version = QStringLiteral("0.6.0");
        o.check_at_startup = startup;
        return o;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Rig* rig = [] {
        auto* r = new Rig;
        if (!r->ready())
            std::abort();
        return r;
    }();
    if (size < 1)
        return 0;
    // The first byte: the start-up check or the server's demand; the rest is the manifest.
    const bool startup = data[0] & 1;
    test::HttpResponse manifest;
    manifest.content_type = "application/json";
    manifest.body = QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    rig->server.clear_responses();
    rig->server.set_response("/latest.json", manifest);

    auto updater = std::make_unique<Updater>(rig->loop, rig->options(startup));
    if (startup) {
        updater->check_at_startup();
        rig->loop.tick(0); // the check starts at the end of the first frame
    } else if (!updater->start_update(QString())) {
        std::abort();
    }
    // Until the manifest has been read; a package it names is not waited for. The clock stands
    // still meanwhile: the answer comes in real time, and no time limit may cut it short.
    if (!test::pump_until(rig->loop, [&] { return updater->state() != Updater::State::MANIFEST; }, 20000))
        std::abort(); // a local answer that never arrives: the rig is broken
    if (rig->launched != 0 || rig->quits != 0)
        std::abort();
    (void)updater->view();
    updater.reset();
    rig->loop.tick(0);
    return 0;
}
