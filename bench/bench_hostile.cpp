// What hostile server bytes cost the client, measured through the session's receive path
// (Session::_receive, no socket), each against a reference in the same run.
//   BM_HeldMemory/decoded  eight frames of 63 MiB, each a message that the session keeps
//                          (GameState, the three pre-game requests, tournament, draft,
//                          notifications, friends) made of empty list entries, fed one after
//                          the other: resident memory at the start, at its peak, and held
//                          once the frames are gone
//   BM_HeldMemory/bytes    the reference: the same eight frames under a code that the session
//                          does not decode, so only the bytes themselves are paid for
//   BM_FloodPoll/unknown   one poll of 8 MiB of 5-byte frames under an unassigned code, with
//                          the program's runtime log and the network log's echo on (their
//                          output going to files, the console to /dev/null): main-thread time
//   BM_FloodPoll/known     the reference: the same frames under MSG_OPPONENT_RECONNECTED,
//                          which the session dispatches and logs like any frame
#include "platform/data_dir.h"
#include "platform/frame_loop.h"
#include "shell/e2e.h"
#include "shell/net.h"
#include "shell/runtime_log.h"
#include "shell/session.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

using namespace kestrune;

namespace {

constexpr qsizetype HOSTILE_FRAME_BYTES = 63LL << 20;
constexpr qsizetype FLOOD_BYTES = 8LL << 20;
constexpr quint8 UNASSIGNED_CODE = 0x60;

double mib(qint64 kib) { return double(kib) / 1024.0; }

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
qint64 status_kib(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Starts a new peak of resident memory from what is resident now.
bool reset_peak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// One frame of `payload_bytes` made of empty entries of the list whose key is `key` (a
// length-delimited field: the key, then the length 0).
void fill_empty_entries(QByteArray& frame, quint8 code, quint8 key, qsizetype payload_bytes) {
    const qsizetype pairs = payload_bytes / 2;
    const quint32 len = quint32(1 + pairs * 2);
    frame.resize(4 + qsizetype(len));
    char* p = frame.data();
    p[0] = char(len >> 24);
    p[1] = char(len >> 16);
    p[2] = char(len >> 8);
    p[3] = char(len);
    p[4] = char(code);
    for (qsizetype i = 0; i < pairs; ++i) {
        p[5 + 2 * i] = char(key);
        p[6 + 2 * i] = 0;
    }
}

// A session over a temporary data folder, never connected: the bytes come in by _receive.
struct Rig {
    QTemporaryDir dir;
    FrameLoop loop;
    Net net{loop};
    E2E e2e{loop, dir.path()};
    Session session{loop, net, e2e};
};

// Sends the console to /dev/null while alive, so that a flood of lines costs what it costs
// a program whose output nobody reads, and the benchmark's own report stays readable.
class QuietConsole {
public:
    QuietConsole() {
        std::fflush(stdout);
        std::fflush(stderr);
        out_ = ::dup(1);
        err_ = ::dup(2);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::close(null);
    }
    ~QuietConsole() {
        std::fflush(stdout);
        std::fflush(stderr);
        ::dup2(out_, 1);
        ::dup2(err_, 2);
        ::close(out_);
        ::close(err_);
    }

private:
    int out_ = -1;
    int err_ = -1;
};

void BM_HeldMemory(benchmark::State& state) {
    const bool decoded = state.range(0) == 1;
    // The kept messages and the key of their list of the largest entries.
    const std::pair<quint8, quint8> kept[] = {
        {Net::MSG_GAME_START, 0x4A},           // GameState.stack: CardInfo
        {Net::MSG_FIRST_PLAYER_REQUEST, 0x2A}, // seats
        {Net::MSG_SIDEBOARD_REQUEST, 0x2A},    // pool: CardInfo
        {Net::MSG_HERO_CHOICE_REQUEST, 0x3A},  // packs
        {Net::MSG_TOURNAMENT_UPDATE, 0x22},    // standings
        {Net::MSG_DRAFT_UPDATE, 0x2A},         // pack: CardInfo
        {Net::MSG_NOTIFICATIONS, 0x0A},        // items
        {Net::MSG_FRIENDS, 0x0A},              // friends
    };
    for (auto _ : state) {
        state.PauseTiming();
        auto rig = std::make_unique<Rig>();
        rig->session.net_log().set_echo(false);
        malloc_trim(0);
        const qint64 base = status_kib("VmRSS");
        if (!reset_peak())
            state.SkipWithError("cannot reset the peak of resident memory");
        state.ResumeTiming();
        QByteArray frame;
        QuietConsole quiet;
        for (const auto& [code, key] : kept) {
            fill_empty_entries(frame, decoded ? code : UNASSIGNED_CODE, key, HOSTILE_FRAME_BYTES);
            rig->session._receive(frame);
        }
        state.PauseTiming();
        frame = QByteArray();
        const qint64 peak = status_kib("VmHWM");
        malloc_trim(0);
        const qint64 held = status_kib("VmRSS");
        state.counters["base_MiB"] = mib(base);
        state.counters["peak_MiB"] = mib(peak);
        state.counters["held_MiB"] = mib(held);
        state.counters["held_over_base_MiB"] = mib(held - base);
        rig.reset();
        malloc_trim(0);
        state.ResumeTiming();
    }
}

void BM_FloodPoll(benchmark::State& state) {
    const quint8 code = state.range(0) == 1 ? UNASSIGNED_CODE : Net::MSG_OPPONENT_RECONNECTED;
    const QByteArray one("\x00\x00\x00\x01", 4);
    QByteArray flood;
    flood.reserve(FLOOD_BYTES);
    while (flood.size() + 5 <= FLOOD_BYTES)
        flood.append(one).append(char(code));
    const qsizetype frames = flood.size() / 5;
    double seconds = 0;
    qint64 log_bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto rig = std::make_unique<Rig>();
        const QString log = install_runtime_log(rig->dir.path());
        // As in the program: the log file and the console are written out once per frame.
        QObject::connect(&rig->loop, &FrameLoop::frame, [] {
            flush_runtime_log();
            std::fflush(stdout);
        });
        state.ResumeTiming();
        {
            QuietConsole quiet;
            const auto t0 = std::chrono::steady_clock::now();
            rig->session._receive(flood);
            rig->loop.tick(0); // the end of the frame in which the poll ran
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        }
        state.PauseTiming();
        uninstall_runtime_log();
        log_bytes = QFileInfo(log).size();
        rig.reset();
        state.ResumeTiming();
    }
    state.counters["frames"] = double(frames);
    state.counters["poll_s"] = seconds;
    state.counters["runtime_log_KiB"] = double(log_bytes) / 1024.0;
}

} // namespace

BENCHMARK(BM_HeldMemory)->ArgName("decoded")->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloodPoll)->ArgName("unknown")->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);
