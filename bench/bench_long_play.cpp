// A long evening of play in the whole client: match after match through the client's own
// screens against the local game server over TLS (Find match, the hero choice with its booster,
// the first-player choice, the sideboard, the board through a turn each and an accepted draw to
// the result panel, "Back to menu"), with the bytes of live heap read between matches.
//   BM_long_play/N   N matches after 10 that warm up: the live heap (mallinfo2) after match 10
//                    and after match 10 + N, and what it grew per match (manual time: the
//                    time of one match)
//
// The server runs in a child process (this program started again with --serve), so that what
// it keeps of each match (the bytes it records, the replays it answers with) is not counted as
// the client's. Both sides step their frame loops on their own clocks.
#include "app/application.h"
#include "platform/data_dir.h"
#include "platform/frame_loop.h"
#include "platform/runtime_config.h"
#include "shell/e2e.h"
#include "shell/net.h"
#include "shell/session.h"
#include "support/local_game_server.h"
#include "support/local_match.h"
#include "support/test_pki.h"
#include "ui/screens.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/prctl.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

using namespace kestrune;

namespace {

constexpr int WARM_UP_MATCHES = 10;
constexpr char USER[] = "carol";

// The server side: the local game server with its scripted match and pre-game chain, on a clock
// that runs ahead of real time (the opponent's think time is not the client's cost). It writes
// one line, "<port> <CA file> <token>", and serves until the parent goes.
int serve() {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    int argc = 1;
    char name[] = "bench_long_play_server";
    char* argv[] = {name, nullptr};
    QCoreApplication qt(argc, argv);
    FrameLoop loop;
    test::LocalGameServer server;
    auto* match = server.feature<test::LocalMatch>();
    if (!match || !server.start())
        return 1;
    match->set_enabled(true);
    match->set_pregame(true);
    server.attach(loop);
    const QString token = server.issue_token(QLatin1String(USER));
    std::printf("%u %s %s\n", unsigned(server.port()), qPrintable(test::TestPki::instance().ca_pem_path()),
                qPrintable(token));
    std::fflush(stdout);
    for (;;) {
        loop.tick(40);
        QThread::usleep(1000);
    }
}

struct ServerProcess {
    QProcess process;
    quint16 port = 0;
    QString ca_file;
    QString token;

    bool start() {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve")});
        if (!process.waitForStarted(10000))
            return false;
        while (!process.canReadLine())
            if (!process.waitForReadyRead(20000))
                return false;
        const QStringList parts = QString::fromUtf8(process.readLine()).trimmed().split(QLatin1Char(' '));
        if (parts.size() != 3)
            return false;
        port = quint16(parts[0].toUInt());
        ca_file = parts[1];
        token = parts[2];
        return port != 0;
    }
    ~ServerProcess() {
        process.kill();
        process.waitForFinished(5000);
    }
};

class LongPlay {
public:
    explicit LongPlay(const ServerProcess& server) {
        set_data_dir_for_tests(dir_.path());
        auto& config = RuntimeConfig::instance();
        config.server_host = QStringLiteral("127.0.0.1");
        config.server_port = server.port;
        config.extra_ca_files = QStringList{server.ca_file};
        {
            Net net(loop_);
            net.persist_token(server.token);
        }
        host_.resize(1280, 720);
        host_.show();
        Application::Options options;
        options.data_dir = dir_.path();
        options.updater.check_at_startup = false;
        app_ = std::make_unique<Application>(loop_, &host_, std::move(options));
        // A fixed identity: making a key pair is the first sign-in's cost, not a match's.
        QFile pem(QStringLiteral(KESTRUNE_TEST_DATA "/e2e/carol.pem"));
        if (pem.open(QIODevice::ReadOnly))
            app_->e2e().set_identity_for_new_accounts_for_tests(pem.readAll());
        app_->session().net_log().set_echo(false);
        app_->start();
    }
    ~LongPlay() {
        app_.reset();
        loop_.tick(0);
        set_data_dir_for_tests({});
    }

    bool signed_in() {
        return wait([&] {
            auto* box = child<QComboBox>("deck_select");
            return screen_name() == QLatin1String("MainMenu") && box && box->isEnabled();
        });
    }

    // One match from the main menu back to it, every step a press on the screen that shows.
    bool play_match() {
        if (!press("find_match_button"))
            return false;
        if (!wait([&] { return screen_name() == QLatin1String("HeroChoice") && shown("pack_button"); }) ||
            !press("pack_button") || !wait([&] { return shown("hero_button"); }) || !press("hero_button"))
            return false;
        if (!wait([&] { return screen_name() == QLatin1String("FirstPlayer") && shown("seat_button"); }) ||
            !press("seat_button"))
            return false;
        // The first confirm of the sideboard is refused, the second accepted.
        if (!wait([&] { return screen_name() == QLatin1String("Sideboard"); }))
            return false;
        for (int i = 0; i < 4 && screen_name() == QLatin1String("Sideboard"); ++i)
            if (!wait([&] { return shown("confirm_button") || screen_name() != QLatin1String("Sideboard"); }) ||
                (screen_name() == QLatin1String("Sideboard") && !press("confirm_button")) ||
                !wait([&] { return screen_name() != QLatin1String("Sideboard") || !shown("confirm_button"); }))
                return false;
        // The board: the turn passed, the attack met with no defenders, the draw offer accepted.
        if (!wait([&] { return screen_name() == QLatin1String("Game") && shown("pass_button"); }) || !press("pass_button"))
            return false;
        if (!wait([&] { return shown("confirm_defense_button"); }) || !press("confirm_defense_button"))
            return false;
        if (!wait([&] { return shown_in("draw_prompt", "accept"); }) || !press_in("draw_prompt", "accept"))
            return false;
        if (!wait([&] { return shown("menu_button"); }) || !press("menu_button"))
            return false;
        return wait([&] { return screen_name() == QLatin1String("MainMenu") && shown("find_match_button"); });
    }

    // A few frames with nothing to do, so that what the last match let go is gone.
    void settle() {
        for (int i = 0; i < 8; ++i) {
            loop_.tick(16);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

private:
    QString screen_name() const { return app_->screens().current_name(); }
    template <typename T> T* child(const char* name) const {
        QWidget* s = app_->screens().current();
        return s ? s->findChild<T*>(QLatin1String(name)) : nullptr;
    }
    // The first enabled button of that name that shows on the current screen (in `within`).
    QPushButton* shown_in(const char* within, const char* name) const {
        QWidget* s = app_->screens().current();
        if (!s)
            return nullptr;
        QWidget* box = within ? s->findChild<QWidget*>(QLatin1String(within)) : s;
        if (!box)
            return nullptr;
        for (QPushButton* b : box->findChildren<QPushButton*>(QLatin1String(name)))
            if (b->isVisibleTo(s) && b->isEnabled())
                return b;
        return nullptr;
    }
    QPushButton* shown(const char* name) const { return shown_in(nullptr, name); }
    bool press_in(const char* within, const char* name) {
        QPushButton* b = shown_in(within, name);
        if (!b)
            return false;
        b->click();
        loop_.tick(0);
        return true;
    }
    bool press(const char* name) { return press_in(nullptr, name); }

    // Frames until `done` holds, bounded in real time; the server answers from its process.
    bool wait(const std::function<bool()>& done) {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > 20000)
                return false;
            loop_.tick(16);
            QThread::usleep(200);
        }
        return true;
    }

    QTemporaryDir dir_;
    FrameLoop loop_;
    QWidget host_;
    std::unique_ptr<Application> app_;
};

size_t live_heap() {
    return mallinfo2().uordblks;
}

void BM_long_play(benchmark::State& state) {
    const RuntimeConfig saved = RuntimeConfig::instance();
    const int matches = int(state.range(0));
    for (auto _ : state) {
        ServerProcess server;
        if (!server.start())
            return state.SkipWithError("the server did not start");
        LongPlay play(server);
        if (!play.signed_in())
            return state.SkipWithError("the client did not reach the main menu");
        for (int i = 0; i < WARM_UP_MATCHES; ++i)
            if (!play.play_match())
                return state.SkipWithError("a warm-up match did not reach the menu again");
        play.settle();
        const size_t before = live_heap();
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < matches; ++i)
            if (!play.play_match())
                return state.SkipWithError("a match did not reach the menu again");
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        play.settle();
        const size_t after = live_heap();
        state.SetIterationTime(seconds / matches);
        state.counters["heap_after_10_KiB"] = double(before) / 1024;
        state.counters["heap_after_10+N_KiB"] = double(after) / 1024;
        state.counters["growth_per_match_KiB"] = (double(after) - double(before)) / 1024 / matches;
    }
    RuntimeConfig::instance() = saved;
}

} // namespace

BENCHMARK(BM_long_play)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--serve") == 0)
        return serve();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    Application::install_translation();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
