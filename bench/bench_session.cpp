// The session's receive loop on a burst of 10 000 MSG_GAME_UPDATE frames that arrive in one
// poll, each a typical two-seat snapshot of about 60 cards, against decoding the same
// 10 000 payloads alone in the same run.
//   BM_DecodeAlone      make and decode one GameState per payload
//   BM_ReceiveLoop      the session's cutting, network log, stored state and signal for the
//                       same burst (with a connected game_updated handler); its counter
//                       "decode_share" is the time of decoding alone over the time of the loop
//   BM_ReceiveLoopOverTls the same burst pushed by the scripted server over TLS on
//                       loopback, spread over as many frames of the loop as the socket needs:
//                       the whole client path, frames per second only.
#include "protocol/frame_writer.h"
#include "platform/data_dir.h"
#include "platform/frame_loop.h"
#include "platform/runtime_config.h"
#include "shell/e2e.h"
#include "shell/net.h"
#include "shell/session.h"

#include "support/coro.h"
#include "support/scripted_server.h"

#include "protocol/com.h"
#include "support/game_states.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

using namespace kestrune;

namespace {

constexpr int BURST = 10000;

// Typical cards: about 60 in a two-seat snapshot.
constexpr snapshot::Style STYLE{false, 5};

// Two seats, 60 cards: both sides, 7 in hand and 1 in the arsenal.
QByteArray typical_state(qint64 turn) {
    com::GameState g;
    qint64 id = 1;
    g.match_id = 123456789;
    g.turn_player = int(turn % 2);
    g.phase = com::PH_ACTION;
    g.your_priority = true;
    g.you = std::make_shared<com::PlayerView>();
    snapshot::fill_side(*g.you, id, 0, STYLE);
    for (int i = 0; i < 7; ++i)
        snapshot::fill_card(*g.you->add_hand(), id++, true, STYLE);
    snapshot::fill_card(*g.you->add_arsenal(), id++, true, STYLE);
    auto o = g.add_opponents();
    snapshot::fill_side(*o, id, 1, STYLE);
    o->hand_count = 5;
    o->arsenal_count = 1;
    for (int i = 1; i <= 6; ++i)
        g.add_playable_cards(i);
    return g.SerializeToBytes();
}

struct Burst {
    std::vector<QByteArray> payloads;
    QByteArray frames; // all of them as one stream
};

const Burst& burst() {
    static const Burst b = [] {
        Burst out;
        for (int i = 0; i < BURST; ++i) {
            out.payloads.push_back(typical_state(i));
            out.frames += encode_frame(Net::MSG_GAME_UPDATE, out.payloads.back());
        }
        return out;
    }();
    return b;
}

double decode_all() {
    const auto t0 = std::chrono::steady_clock::now();
    for (const QByteArray& p : burst().payloads) {
        auto g = std::make_shared<com::GameState>();
        g->ParseFromBytes(p);
        benchmark::DoNotOptimize(g.get());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A session over a temporary data folder, never connected: the bytes come in by _receive.
struct Rig {
    QTemporaryDir dir;
    FrameLoop loop;
    Net net{loop};
    E2E e2e{loop, dir.path()};
    Session session{loop, net, e2e};
    qint64 updates = 0;
    Rig() {
        session.net_log().set_echo(false);
        QObject::connect(&session, &Session::game_updated, [this](const std::shared_ptr<com::GameState>& g) {
            updates += g->match_id != 0;
        });
    }
};

void BM_DecodeAlone(benchmark::State& state) {
    burst();
    for (auto _ : state)
        decode_all();
    state.SetItemsProcessed(state.iterations() * BURST);
    state.SetBytesProcessed(state.iterations() * burst().frames.size());
}

void BM_ReceiveLoop(benchmark::State& state) {
    const QByteArray& frames = burst().frames;
    Rig rig;
    // One burst first, so that the receive buffer has grown to the burst's size: a session
    // that has seen one keeps that room while such bursts keep coming.
    rig.session._receive(frames);
    rig.updates = 0;
    double loop_s = 0, decode_s = 0, loop_min = 1e9, decode_min = 1e9;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        rig.session._receive(frames);
        const double l = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        // Decoding alone, interleaved, so that both see the same load of the machine.
        const double d = decode_all();
        state.ResumeTiming();
        loop_s += l;
        decode_s += d;
        loop_min = std::min(loop_min, l);
        decode_min = std::min(decode_min, d);
    }
    if (rig.updates != state.iterations() * BURST)
        state.SkipWithError("not every frame was dispatched");
    state.SetItemsProcessed(state.iterations() * BURST);
    state.SetBytesProcessed(state.iterations() * frames.size());
    // Shares over the whole run and over the best round of each (the least disturbed).
    state.counters["decode_share"] = decode_s / loop_s;
    state.counters["decode_share_best"] = decode_min / loop_min;
    state.counters["loop_overhead_best"] = loop_min / decode_min - 1.0;
}

void BM_ReceiveLoopOverTls(benchmark::State& state) {
    const QByteArray& frames = burst().frames;
    Rig rig;
    const RuntimeConfig saved = RuntimeConfig::instance();
    test::ScriptedServer server;
    if (!server.start()) {
        state.SkipWithError("no server");
        return;
    }
    server.point_client_here();
    server.set_responder([](test::ServerConnection& c, const test::ReceivedFrame& f) {
        if (f.type == Net::MSG_AUTHENTICATE) {
            com::AuthResponse r;
            r.success = true;
            r.username = "bench";
            c.send_frame(Net::MSG_AUTHENTICATE, r.SerializeToBytes());
        }
    });
    auto ok = test::run_task(rig.session.connect_to_server(QStringLiteral("tok")));
    rig.loop.run_until([&] { return ok->has_value(); }, 60000, 1);
    if (!ok->value_or(false)) {
        state.SkipWithError("no session");
        return;
    }
    for (auto _ : state) {
        const qint64 target = rig.updates + BURST;
        server.last()->send(frames);
        while (rig.updates < target && rig.session.is_session_open())
            rig.loop.tick(0);
        if (rig.updates < target) {
            state.SkipWithError("the connection ended");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * BURST);
    state.SetBytesProcessed(state.iterations() * frames.size());
    rig.session.close();
    RuntimeConfig::instance() = saved;
}

} // namespace

BENCHMARK(BM_DecodeAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceiveLoop)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_ReceiveLoopOverTls)->Unit(benchmark::kMillisecond);
