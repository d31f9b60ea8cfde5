// Start-up of the client program: the time from starting the `kestrune` process to the
// first drawn frame of the login screen (offscreen), and the resident memory once the main
// menu is drawn after a resumed session against the local game server. Each is run as 10
// separate processes; the median is the figure.
//
// The program prints "drawn <screen> <ms since main> <resident KiB>" when each screen is
// first drawn, because KESTRUNE_STARTUP_MARK is set; this benchmark times the whole process
// start up to that line.
#include "support/local_game_server.h"
#include "support/test_pki.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <optional>

namespace {

struct Drawn {
    double ms_to_line = 0;  // process start to the printed line, measured here
    double ms_in_main = 0;  // as the client measured it from the start of main
    double resident_kib = 0;
};

// Starts the client and waits (at most 20 s) for the line of `screen`.
std::optional<Drawn> run_client(const QString& screen, const QProcessEnvironment& env) {
    QProcess client;
    client.setProcessEnvironment(env);
    client.setProgram(QStringLiteral(KESTRUNE_BIN));
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    client.start();
    if (!client.waitForStarted(10000))
        return std::nullopt;
    QByteArray out;
    std::optional<Drawn> found;
    while (!found && t.elapsed() < 20000 && client.state() == QProcess::Running) {
        // The local server of the same process must keep answering meanwhile.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        client.waitForReadyRead(1);
        out += client.readAllStandardOutput();
        for (const QByteArray& line : out.split('\n')) {
            const QList<QByteArray> parts = line.trimmed().split(' ');
            if (parts.size() == 4 && parts[0] == "drawn" && parts[1] == screen.toUtf8())
                found = Drawn{double(t.nsecsElapsed()) / 1e6, parts[2].toDouble(), parts[3].toDouble()};
        }
    }
    client.kill();
    client.waitForFinished(5000);
    return found;
}

QProcessEnvironment base_env(const QString& data_home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("KESTRUNE_STARTUP_MARK"), QStringLiteral("1"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), data_home);
    return env;
}

void BM_ProcessStartToLoginDrawn(benchmark::State& state) {
    QTemporaryDir home;
    const QProcessEnvironment env = base_env(home.path());
    for (auto _ : state) {
        const auto drawn = run_client(QStringLiteral("Login"), env);
        if (!drawn) {
            state.SkipWithError("the client did not draw the login screen");
            return;
        }
        state.SetIterationTime(drawn->ms_to_line / 1000.0);
        state.counters["ms_in_main"] = drawn->ms_in_main;
        state.counters["rss_kib_login"] = drawn->resident_kib;
    }
}
BENCHMARK(BM_ProcessStartToLoginDrawn)->UseManualTime()->Iterations(1)->Repetitions(10)->Unit(benchmark::kMillisecond)
    ->ReportAggregatesOnly(true);

void BM_ResidentMemoryAtMainMenu(benchmark::State& state) {
    kestrune::test::LocalGameServer server;
    if (!server.start(QStringLiteral("localhost"))) {
        state.SkipWithError("the local server did not start");
        return;
    }
    QTemporaryDir home;
    QProcessEnvironment env = base_env(home.path());
    env.insert(QStringLiteral("KESTRUNE_SERVER_HOST"), QStringLiteral("localhost"));
    env.insert(QStringLiteral("KESTRUNE_SERVER_PORT"), QString::number(server.port()));
    env.insert(QStringLiteral("KESTRUNE_CA_FILE"), kestrune::test::TestPki::instance().ca_pem_path());
    // The client resumes a saved session and opens the main menu.
    const QString data = home.path() + QStringLiteral("/kestrune/kestrune");
    QDir().mkpath(data);
    for (auto _ : state) {
        QFile token(data + QStringLiteral("/session.token"));
        if (!token.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the token");
            return;
        }
        token.write(server.issue_token(QStringLiteral("bench")).toUtf8());
        token.close();
        const auto drawn = run_client(QStringLiteral("MainMenu"), env);
        if (!drawn) {
            state.SkipWithError("the client did not reach the main menu");
            return;
        }
        state.SetIterationTime(drawn->ms_to_line / 1000.0);
        state.counters["rss_kib_main_menu"] = drawn->resident_kib;
    }
}
BENCHMARK(BM_ResidentMemoryAtMainMenu)->UseManualTime()->Iterations(1)->Repetitions(10)->Unit(benchmark::kMillisecond)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
