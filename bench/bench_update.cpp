// The updater's download of a 200 MiB package from the stand-in update server over
// loopback TLS: throughput, and how far resident memory grows above where it stood before
// the download (the package must stream to disk, never be held). The reference in the same
// run is the same body read off a bare TLS socket and thrown away: no HTTP client, no file,
// no digest.
#include "platform/frame_loop.h"
#include "platform/runtime_config.h"
#include "shell/updater.h"
#include "support/https_test_server.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

using kestrune::FrameLoop;
using kestrune::Updater;
using namespace kestrune::test;

constexpr qint64 PACKAGE_BYTES = 200LL << 20;

// Resident and peak resident memory of this process, in bytes (Linux /proc).
qint64 status_kib(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0)
            return std::stoll(line.substr(prefix.size()));
    return -1;
}
qint64 rss_bytes() { return status_kib("VmRSS") * 1024; }
qint64 hwm_bytes() { return status_kib("VmHWM") * 1024; }
// Starts the peak count afresh at the current resident size; false where the system lacks it.
bool reset_peak() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return bool(out);
}

struct Stage {
    HttpsTestServer server;
    QByteArray sha;
    QByteArray path = "/pkg/kestrune-package";

    Stage() {
        server.start();
        server.point_client_here();
        sha = HttpsTestServer::generated_sha256_hex(PACKAGE_BYTES);
        HttpResponse pkg;
        pkg.generated_size = PACKAGE_BYTES;
        server.set_response(path, pkg);
        ManifestFields f;
        f.package_url = server.url(QString::fromLatin1(path));
        f.sha256_hex = sha;
        f.size = PACKAGE_BYTES;
        HttpResponse manifest;
        manifest.body = manifest_body(ManifestKind::Newer, f);
        server.set_response("/latest.json", manifest);
    }
};

// Made once on first use, and destroyed in main() while the application still exists.
std::unique_ptr<Stage> the_stage;
Stage& stage() {
    if (!the_stage)
        the_stage = std::make_unique<Stage>();
    return *the_stage;
}

void BM_UpdaterDownload200MiB(benchmark::State& state) {
    stage(); // the server and the package's digest, made before any timing
    QTemporaryDir tmp(QDir::currentPath() + QStringLiteral("/bench_update_XXXXXX"));
    const QString exe = tmp.filePath(QStringLiteral("kestrune"));
    FrameLoop loop;
    qint64 worst_growth = 0;
    qint64 worst_sampled = 0;
    bool ok = true;
    bool peak_reset = true;
    for (auto _ : state) {
        state.PauseTiming();
        {
            QFile f(exe);
            f.open(QIODevice::WriteOnly | QIODevice::Truncate);
            f.write("old");
        }
        kestrune::UpdaterOptions o;
        o.executable_path = [&] { return exe; };
        o.launch = [](const QString&) { return true; };
        o.quit = [] {};
        o.os_name = QStringLiteral("Linux");
        o.check_at_startup = false;
        Updater updater(loop, o);
        // Memory sampled every frame as well, in case the peak cannot be reset here.
        qint64 sampled = 0;
        const int cb = loop.add_frame_callback([&](qint64) { sampled = std::max(sampled, rss_bytes()); });
        const qint64 before = rss_bytes();
        peak_reset = reset_peak() && peak_reset;
        state.ResumeTiming();

        updater.start_update({});
        ok = pump_until(loop, [&] { return updater.state() == Updater::State::IDLE; }, 600000) && ok;

        state.PauseTiming();
        loop.remove_frame_callback(cb);
        ok = ok && QFileInfo(exe).size() == PACKAGE_BYTES;
        worst_growth = std::max(worst_growth, hwm_bytes() - before);
        worst_sampled = std::max(worst_sampled, sampled - before);
        QFile::remove(exe);
        state.ResumeTiming();
    }
    if (!ok)
        state.SkipWithError("the download did not complete and install");
    state.SetBytesProcessed(state.iterations() * PACKAGE_BYTES);
    if (peak_reset)
        state.counters["peak_rss_growth_MiB"] = double(worst_growth) / (1 << 20);
    state.counters["sampled_rss_growth_MiB"] = double(worst_sampled) / (1 << 20);
}

// The reference: the same body over a bare TLS socket, read and dropped.
void BM_RawTlsReceive200MiB(benchmark::State& state) {
    Stage& st = stage();
    FrameLoop loop;
    bool ok = true;
    for (auto _ : state) {
        QSslSocket socket;
        socket.setSslConfiguration(kestrune::client_tls_configuration());
        qint64 received = 0;
        bool closed = false;
        QObject::connect(&socket, &QSslSocket::disconnected, [&] { closed = true; });
        QObject::connect(&socket, &QSslSocket::encrypted, [&] {
            socket.write("GET " + st.path + " HTTP/1.1\r\nHost: localhost\r\n\r\n");
        });
        QObject::connect(&socket, &QSslSocket::readyRead, [&] { received += socket.readAll().size(); });
        socket.connectToHostEncrypted(QStringLiteral("localhost"), st.server.port());
        ok = pump_until(loop, [&] { return closed; }, 600000) && received > PACKAGE_BYTES && ok;
        socket.abort();
    }
    if (!ok)
        state.SkipWithError("the transfer did not complete");
    state.SetBytesProcessed(state.iterations() * PACKAGE_BYTES);
}

BENCHMARK(BM_RawTlsReceive200MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_UpdaterDownload200MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    the_stage.reset();
    return 0;
}
