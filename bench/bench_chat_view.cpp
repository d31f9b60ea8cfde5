// The Chats tab in the whole client on the local server, as a player presses it:
//   BM_press_chat/spare:{1,0}  "Chat" on a friend without a conversation: the longest frame of
//                              the frame loop over the frames around the press (manual time),
//                              with the spare key pair ready and with none (its worker held)
//   BM_press_new_key/spare:1   "New key" in the open chat, the same way
//   BM_reference_rsa3072_keygen  one key pair made directly: what a start costs the frame
//                              without the spare
#include "app/application.h"
#include "platform/data_dir.h"
#include "platform/frame_loop.h"
#include "platform/runtime_config.h"
#include "shell/crypto.h"
#include "shell/e2e.h"
#include "shell/key_store.h"
#include "shell/net.h"
#include "shell/session.h"
#include "social/social_ui.h"

#include "chat_rig.h"

#include "support/local_chat.h"
#include "support/local_game_server.h"
#include "support/ts_translator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <future>

using namespace kestrune;
using kestrune::bench::key_file;

namespace {

using Clock = std::chrono::steady_clock;
// BM_press_chat uses up one friend per iteration, so keep this at or above its registered
// iteration count (10 of the 40 are used now).
constexpr int FRIENDS = 40;

// alice's whole client signed in on the local server, the panel open on her friends.
struct Rig {
    explicit Rig(bool spare, std::shared_future<void> opened) {
        set_data_dir_for_tests(dir.path());
        server.start();
        server.attach(loop);
        // `saved` is initialised before this body runs, so it holds the configuration from before
        // the redirection, and the destructor can put it back.
        server.scripted().point_client_here();
        server.feature<test::LocalChat>()->use_bot_identity(key_file("bob.pem"));
        // The stored token lets start() sign alice in by itself; nothing below fills in a login.
        Net(loop).persist_token(server.issue_token(QStringLiteral("alice")));
        host.resize(1280, 800);
        host.show();
        Application::Options options;
        options.data_dir = dir.path();
        options.updater.check_at_startup = false;
        app = std::make_unique<Application>(loop, &host, std::move(options));
        // Installed before the account is set and the client started. The worker stays blocked
        // until the caller's gate opens, so the gate must be opened while the rig is still alive.
        if (!spare)
            app->e2e().set_spare_hooks_for_tests([opened] { opened.wait(); }, {}); // no pair is ever ready
        app->e2e().set_account(QStringLiteral("alice"));
        QFile id(app->e2e().key_store().account_dir() + u'/' + KeyStore::IDENTITY_FILE);
        id.open(QIODevice::WriteOnly);
        id.write(key_file("alice.pem"));
        id.close();
        app->start();
        QElapsedTimer t;
        t.start();
        // On a timeout this just falls through, so callers have to check `connected` before they
        // measure.
        while (!(app->session().is_session_open() && app->social().isVisible()) && t.elapsed() < 30000)
            loop.tick(0);
        app->session().net_log().set_echo(false);
        connected = app->session().is_session_open();
        press("social_burger");
        press("social_tab_friends");
        settle_frames(20);
        com::FriendList list;
        for (int i = 0; i < FRIENDS; ++i) {
            auto f = list.add_friends();
            f->username = QStringLiteral("friend%1").arg(i).toStdString();
            f->online = true;
        }
        // The list travels as a real frame over the connection, hence the ticks that follow, which
        // let it arrive and the rows be built.
        server.scripted().last()->send_frame(Net::MSG_FRIENDS, list.SerializeToBytes());
        settle_frames(20);
        if (spare)
            wait_for_spare();
    }
    ~Rig() {
        // The client goes first, while its data directory and configuration are still the ones it
        // ran with.
        app.reset();
        set_data_dir_for_tests({});
        RuntimeConfig::instance() = saved;
    }
    // Looks the buttons up afresh in the page now shown; with no page the list is empty, so
    // callers check the size or use value().
    QList<QAbstractButton*> shown(const char* name) {
        QWidget* content = app->social().shown_page();
        return content ? content->findChildren<QAbstractButton*>(QLatin1String(name)) : QList<QAbstractButton*>{};
    }
    void press(const char* name) {
        // A name that is not found is passed over silently, so a renamed button shows up only as a
        // later step finding nothing.
        if (auto* b = app->social().findChild<QAbstractButton*>(QLatin1String(name)))
            b->click();
    }
    void settle_frames(int n) {
        for (int i = 0; i < n; ++i)
            loop.tick(1);
    }
    void wait_for_spare() {
        QElapsedTimer waited;
        waited.start();
        // The loop is not ticked here, so the pair has to come from the worker thread. After 60 s
        // the wait gives up without an error.
        while (!app->e2e().spare_ephemeral_ready() && waited.elapsed() < 60000)
            QThread::msleep(5);
    }
    // The longest of the frames around `act`, run inside the first of them.
    double longest_frame(const std::function<void()>& act) {
        bool first = true;
        const int cb = loop.add_frame_callback([&](qint64) {
            // The callback runs on every tick; the exchange lets `act` run on the first one only.
            if (std::exchange(first, false))
                act();
        });
        double longest = 0;
        // Later frames count too, because a press may defer work to them. Frames of 3, 40, 2, 2, 2
        // and 2 ms give 40 ms, not the sum of 51.
        for (int frame = 0; frame < 6; ++frame) {
            const auto t0 = Clock::now();
            loop.tick(16);
            longest = std::max(longest, std::chrono::duration<double>(Clock::now() - t0).count());
        }
        // The callback refers to locals of this call, so it must not outlive it.
        loop.remove_frame_callback(cb);
        return longest;
    }

    RuntimeConfig saved = RuntimeConfig::instance();
    QTemporaryDir dir;
    FrameLoop loop;
    test::LocalGameServer server;
    QWidget host;
    // Declared after the loop, server and host that it uses, so it would be destroyed before them
    // even without the explicit reset.
    std::unique_ptr<Application> app;
    bool connected = false;
};

void BM_press_chat(benchmark::State& state) {
    const bool spare = state.range(0) != 0;
    // Declared before the rig and so destroyed after it: each way out must open the gate itself
    // rather than leave that to the promise's destructor.
    std::promise<void> gate;
    Rig rig(spare, gate.get_future().share());
    if (!rig.connected) {
        gate.set_value();
        return state.SkipWithError("no session");
    }
    double longest_all = 0;
    int n = 0;
    for (auto _ : state) {
        if (spare)
            rig.wait_for_spare(); // the refill after the last start
        // The previous press may have left another page shown, so the tab is selected and its
        // buttons fetched again; `n` then picks a friend not yet pressed.
        rig.press("social_tab_friends");
        const auto buttons = rig.shown("friend_chat");
        if (n >= buttons.size())
            break;
        QAbstractButton* chat = buttons[n++];
        const double longest = rig.longest_frame([chat] { chat->click(); });
        if (qEnvironmentVariableIsSet("BENCH_TRACE"))
            fprintf(stderr, "chat frame %.1f ms\n", longest * 1000);
        state.SetIterationTime(longest);
        longest_all = std::max(longest_all, longest);
    }
    state.counters["longest_ms"] = longest_all * 1000;
    // With spare:1, a count above zero means that some start found no pair ready, and its time
    // includes making one.
    state.counters["made_on_the_spot"] = rig.app->e2e().ephemerals_made_on_the_spot();
    gate.set_value();
}

void BM_press_new_key(benchmark::State& state) {
    std::promise<void> gate;
    Rig rig(true, gate.get_future().share());
    // With the spare wanted, the rig installs no hook and nothing waits on the gate.
    gate.set_value();
    if (!rig.connected)
        return state.SkipWithError("no session");
    rig.press("social_tab_friends");
    rig.shown("friend_chat").value(0)->click();
    // Opening this first chat may take the spare, so the loop below waits for a refill before each
    // press.
    rig.settle_frames(20);
    double longest_all = 0;
    for (auto _ : state) {
        rig.wait_for_spare();
        QAbstractButton* new_key = rig.shown("chat_new_key").value(0);
        if (!new_key)
            break;
        const double longest = rig.longest_frame([new_key] { new_key->click(); });
        state.SetIterationTime(longest);
        longest_all = std::max(longest_all, longest);
        if (qEnvironmentVariableIsSet("BENCH_TRACE"))
            fprintf(stderr, "new key frame %.1f ms\n", longest * 1000);
        // Untimed: what follows from this press is handled here instead of in the next press's
        // measured frames.
        rig.settle_frames(20);
    }
    state.counters["longest_ms"] = longest_all * 1000;
    state.counters["made_on_the_spot"] = rig.app->e2e().ephemerals_made_on_the_spot();
}

void BM_reference_rsa3072_keygen(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(crypto::generate_rsa(E2E::RSA_BITS));
}

// Receives one value per repetition; the empty case is handled apart because max_element would
// return end().
double max_of(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

} // namespace

// Manual time keeps the waits for the spare out of the result. The fixed iteration count avoids
// trial runs, each of which would build a whole client again.
BENCHMARK(BM_press_chat)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("spare")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_press_new_key)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
// One key pair per repetition, so "max" is the slowest single generation; the search for primes is
// random and its time varies widely.
BENCHMARK(BM_reference_rsa3072_keygen)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(10)
    ->ComputeStatistics("max", max_of)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    // Must precede the QApplication, which picks its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    test::install_english();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
