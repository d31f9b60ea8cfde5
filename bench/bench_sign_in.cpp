// The first sign-in of a new account on a device, in the whole client against the local game
// server over TLS: the session is resumed with a token for an account that has no identity
// anywhere yet, so the client makes its identity and publishes it. Each iteration is a fresh
// client over a fresh data folder; the frame loop is stepped by hand and every frame timed.
//   BM_first_sign_in   the longest frame from start until the server holds the new account's
//                      published identity (manual time), with the time to that point
//   BM_reference_rsa_3072_pair   one RSA-3072 pair made with OpenSSL directly: what a frame
//                      that made the identity would hold
#include "app/application.h"
#include "platform/data_dir.h"
#include "platform/frame_loop.h"
#include "platform/runtime_config.h"
#include "shell/crypto.h"
#include "shell/net.h"
#include "support/local_chat.h"
#include "support/local_game_server.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

using namespace kestrune;

namespace {

struct SignIn {
    bool published = false;
    double longest_s = 0;
    qint64 ms_to_published = 0;
};

SignIn sign_in_once(const QString& user) {
    SignIn out;
    QTemporaryDir dir;
    set_data_dir_for_tests(dir.path());
    FrameLoop loop;
    test::LocalGameServer server;
    if (!server.start())
        return out;
    server.attach(loop);
    server.scripted().point_client_here();
    // The server's scripted peer gets a fixed identity: its keys are the server's cost, not
    // the client's, though they share the process here.
    QFile bot_key(QStringLiteral(KESTRUNE_TEST_DATA "/e2e/bob.pem"));
    if (bot_key.open(QIODevice::ReadOnly))
        server.feature<test::LocalChat>()->use_bot_identity(bot_key.readAll());
    {
        Net net(loop);
        net.persist_token(server.issue_token(user));
    }
    QWidget host;
    host.resize(1280, 800);
    host.show();
    Application::Options options;
    options.data_dir = dir.path();
    options.updater.check_at_startup = false;
    auto app = std::make_unique<Application>(loop, &host, std::move(options));
    app->start();
    QElapsedTimer waited;
    waited.start();
    test::LocalChat* chat = server.feature<test::LocalChat>();
    while (chat->identity_key(user).isEmpty() && waited.elapsed() < 60000) {
        const auto t0 = std::chrono::steady_clock::now();
        loop.tick(16);
        out.longest_s = std::max(out.longest_s, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    out.published = !chat->identity_key(user).isEmpty();
    out.ms_to_published = waited.elapsed();
    app.reset();
    loop.tick(0);
    set_data_dir_for_tests({});
    return out;
}

void BM_first_sign_in(benchmark::State& state) {
    const RuntimeConfig saved = RuntimeConfig::instance();
    // Qt's first screens and fonts are loaded once per process: not part of a sign-in.
    sign_in_once(QStringLiteral("warmup"));
    int account = 0;
    for (auto _ : state) {
        const SignIn s = sign_in_once(QStringLiteral("newcomer%1").arg(++account));
        if (!s.published)
            return state.SkipWithError("no identity was published");
        state.SetIterationTime(s.longest_s);
        state.counters["longest_frame_ms"] = s.longest_s * 1000;
        state.counters["ms_to_published"] = double(s.ms_to_published);
    }
    RuntimeConfig::instance() = saved;
}

void BM_reference_rsa_3072_pair(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(crypto::generate_rsa(3072));
}

} // namespace

BENCHMARK(BM_first_sign_in)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_reference_rsa_3072_pair)->Unit(benchmark::kMillisecond)->Iterations(5);
