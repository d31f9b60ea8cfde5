// Replays and the sideboard, measured with a reference in the same run.
//   BM_EnterReplay        opening a replay of 1000 steps x 4 seats (about 38 MB) for viewing:
//                         read, scanned for `you`, the shown view decoded; counters: the file's
//                         bytes and the peak heap over the file's size
//   BM_EnterDecodingAll   the reference: the same file with every view decoded at entry
//   BM_StepAndSeek        one step or seek of the viewer (decoding the shown view), random steps
//   BM_SaveDownload       save_download of that replay
//   BM_QSaveFileSameBytes the reference: QSaveFile of the same bytes
//   BM_SideboardTap       a tap on a deck tile of a 300-card pool, until it is painted
//   BM_RebuildTiles       the reference: making the 300 tiles again
#include "cards/card_images.h"
#include "match/replay_recorder.h"
#include "match/replay_viewer.h"
#include "match/sideboard_screen.h"
#include "platform/data_dir.h"
#include "platform/frame_loop.h"
#include "shell/e2e.h"
#include "shell/net.h"
#include "shell/session.h"
#include "shell/settings.h"
#include "ui/pregame_chain.h"
#include "ui/screens.h"

#include "protocol/com.h"
#include "support/game_states.h"

#include <QApplication>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <atomic>
#include <malloc.h>
#include <random>

// ---- Heap accounting: every allocation of the program goes through these ----

extern "C" {
// glibc's own allocator entries. The replacements below must call these, since calling malloc or
// free by name there would recurse into themselves.
void* __libc_malloc(size_t);
void __libc_free(void*);
void* __libc_realloc(void*, size_t);
void* __libc_calloc(size_t, size_t);
}

namespace {
// Both counters are constant-initialised, so they are valid even for allocations made before any
// static constructor has run.
std::atomic<long long> heap_now{0};
std::atomic<long long> heap_peak{0};
void heap_add(void* p) {
    if (!p)
        return;
    // The block's usable size is counted, not the size asked for, because heap_sub can read the
    // same figure back from the pointer alone and no size has to be stored.
    const long long now = heap_now += (long long)malloc_usable_size(p);
    long long peak = heap_peak.load();
    // Raises the peak without a lock: a failed exchange reloads `peak`, so the loop ends once this
    // thread's value is stored or another thread has stored one at least as high.
    while (now > peak && !heap_peak.compare_exchange_weak(peak, now)) {
    }
}
void heap_sub(void* p) {
    if (p)
        heap_now -= (long long)malloc_usable_size(p);
}
} // namespace

extern "C" {
void* malloc(size_t n) {
    void* p = __libc_malloc(n);
    heap_add(p);
    return p;
}
void free(void* p) {
    // The size has to be read while the block still exists, so the subtraction comes before the
    // release.
    heap_sub(p);
    __libc_free(p);
}
void* calloc(size_t n, size_t m) {
    void* p = __libc_calloc(n, m);
    heap_add(p);
    return p;
}
void* realloc(void* old, size_t n) {
    // The old block may be gone after the call, so it is taken off first; a null `old` subtracts
    // nothing.
    heap_sub(old);
    void* p = __libc_realloc(old, n);
    // On failure with n > 0 the old block is still live and is counted again, for a net change of
    // zero. A null result for n == 0 adds nothing.
    heap_add(p ? p : (n ? old : nullptr));
    return p;
}
}

using namespace kestrune;

namespace {

constexpr int STEPS = 1000;
constexpr int SEATS = 4;

// One seat's view of a step of a four-seat match: its own side and three opponents.
QByteArray seat_view(int step, int seat) {
    // The step enters the view only through turn_player (step 6 gives 6 % 4 = 2); the seat decides
    // whose side is the open one.
    static const snapshot::Style style{false, 8};
    com::GameState g;
    qint64 id = 1;
    g.match_id = 987654321;
    g.turn_player = step % SEATS;
    g.you = std::make_shared<com::PlayerView>();
    snapshot::fill_side(*g.you, id, seat, style);
    g.you->username = "player" + std::to_string(seat);
    for (int i = 0; i < 6; ++i)
        snapshot::fill_card(*g.you->add_hand(), id++, true, style);
    // Opponents are added in ascending seat order with the viewer left out: seat 2 sees 0, 1, 3.
    // They carry only a hand count, while the viewer's own hand holds six cards.
    for (int s = 0; s < SEATS; ++s)
        if (s != seat) {
            auto o = g.add_opponents();
            snapshot::fill_side(*o, id, s, style);
            o->hand_count = 5;
        }
    return g.SerializeToBytes();
}

std::shared_ptr<com::ReplayData> big_replay() {
    // Built on the first call and shared afterwards, so later calls cost a pointer copy. Every
    // caller gets the same object and must leave it unchanged.
    static const auto rd = [] {
        auto r = std::make_shared<com::ReplayData>();
        r->match_id = 987654321;
        r->available = true;
        r->my_seat = 0;
        r->winner = 2;
        for (int s = 0; s < STEPS; ++s) {
            auto step = r->add_steps();
            // The view's index is its seat, so view 0 belongs to my_seat; 1000 steps make 4000
            // views.
            for (int seat = 0; seat < SEATS; ++seat)
                step->add_views()->data = seat_view(s, seat);
        }
        return r;
    }();
    return rd;
}

// The saved replay that the replay benchmarks share. `dir` must stay declared before `recorder`,
// which is constructed from its path, and the name returned here matches the username seat_view
// gives seat 0.
struct Store {
    QTemporaryDir dir;
    ReplayRecorder recorder{dir.path(), [] { return QStringLiteral("player0"); }};
    QString path;
    QByteArray bytes;
    Store() {
        path = recorder.save_download(big_replay());
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        // The whole file stays in memory, both as the payload of the QSaveFile reference and as
        // the size the counters divide by.
        bytes = f.readAll();
    }
};

Store& store() {
    static Store s;
    return s;
}

// Runs `enter` once per iteration and reports its peak heap over the file's size.
template <typename Enter>
void measure_entry(benchmark::State& state, Enter enter) {
    // Fetched before the loop, so that building and saving the replay is not timed and its memory
    // is already part of `base`.
    auto& s = store();
    long long peak = 0;
    for (auto _ : state) {
        const long long base = heap_now.load();
        // The peak is pulled down to the present level, otherwise a higher one from earlier work
        // would hide this entry's. With a base of 200 MB, a peak of 276 MB and a 38 MB file, the
        // counter reads 76 / 38 = 2.
        heap_peak = base;
        enter(s.path);
        peak = std::max(peak, heap_peak.load() - base);
    }
    state.counters["file_MB"] = double(s.bytes.size()) / 1e6;
    state.counters["peak_over_file"] = double(peak) / double(s.bytes.size());
}

void BM_EnterReplay(benchmark::State& state) {
    measure_entry(state, [&state](const QString& path) {
        // The viewer lives only inside the lambda, so its release is part of the timed entry and
        // the next iteration's base does not include it.
        ReplayViewer viewer = ReplayViewer::from_file(path);
        benchmark::DoNotOptimize(viewer.current().state);
        if (viewer.step_count() != STEPS)
            state.SkipWithError("steps lost");
    });
}

void BM_EnterDecodingAll(benchmark::State& state) {
    measure_entry(state, [](const QString& path) {
        const auto contents = ReplayRecorder::load_file(path);
        // Holds all decoded states until the lambda returns, so the peak includes them together
        // with the loaded contents.
        std::vector<std::vector<std::shared_ptr<com::GameState>>> steps;
        for (qsizetype i = 0; i < qsizetype(contents.steps.size()); ++i) {
            auto& views = steps.emplace_back();
            for (qsizetype v = 0; v < contents.view_count(i); ++v) {
                auto gs = std::make_shared<com::GameState>();
                const auto b = contents.view(i, v);
                gs->ParseFromBytes(b.data(), b.size());
                views.push_back(gs);
            }
        }
        benchmark::DoNotOptimize(steps);
    });
}

void BM_StepAndSeek(benchmark::State& state) {
    ReplayViewer viewer = ReplayViewer::from_file(store().path);
    // The fixed seed repeats the same sequence of seeks in each run, which keeps results
    // comparable.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pick(0, STEPS - 1);
    int i = 0;
    for (auto _ : state) {
        // Even turns seek to a random step and odd turns advance from there, for example show(412)
        // and then next(). The time reported is the mean of the two kinds.
        const auto& f = (i++ % 2) ? viewer.next() : viewer.show(pick(rng));
        benchmark::DoNotOptimize(f.state);
    }
}

void BM_SaveDownload(benchmark::State& state) {
    auto& s = store();
    for (auto _ : state) {
        // store() has already built the replay, so big_replay() adds only a pointer copy to the
        // timed save.
        const QString path = s.recorder.save_download(big_replay());
        if (path.isEmpty())
            state.SkipWithError("not saved");
    }
    state.SetBytesProcessed(state.iterations() * s.bytes.size());
}

void BM_QSaveFileSameBytes(benchmark::State& state) {
    auto& s = store();
    const QString path = s.dir.path() + "/reference.krp";
    for (auto _ : state) {
        QSaveFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(s.bytes);
        // commit() also returns false when the open or a write failed, so this one check covers
        // the unchecked calls above.
        if (!f.commit())
            state.SkipWithError("not written");
    }
    state.SetBytesProcessed(state.iterations() * s.bytes.size());
}

// ---- The sideboard ----

std::shared_ptr<com::SideboardRequest> pool_of(int cards) {
    auto r = std::make_shared<com::SideboardRequest>();
    r->match_id = 1;
    r->timeout_seconds = 120;
    for (int i = 0; i < cards; ++i) {
        auto c = r->add_pool();
        // Starting at 1000 keeps the numbers at four digits, so sorting by name gives the same
        // order as the index.
        c->name = "Card " + std::to_string(1000 + i);
        c->ref = "REF" + std::to_string(i);
        c->image_path = "REF" + std::to_string(i) + ".png";
        // The first ten cards are equipment, alternating Legs (even) and Head (odd); the other 290
        // of a 300-card pool are actions.
        c->add_types(i < 10 ? "Equipment" : "Action");
        if (i < 10)
            c->add_subtypes(i % 2 ? "Head" : "Legs");
        // Quantities run parallel to the pool, so exactly one must be added per card.
        r->add_pool_quantities(3);
    }
    return r;
}

struct SideboardRig {
    QTemporaryDir dir;
    FrameLoop loop;
    Net net{loop};
    E2E e2e{loop, dir.path()};
    Session session{loop, net, e2e};
    Settings settings{dir.path()};
    QWidget host;
    Screens screens{loop, &host};
    // The chain as the router would answer it: the pool's request waits.
    struct OnePool : PregameChain {
        // Answers do not clear it: answered() does nothing, so the same request keeps waiting for
        // the rig's whole life.
        std::shared_ptr<com::SideboardRequest> pool;
        std::shared_ptr<com::HeroChoiceRequest> waiting_hero_choice() const override { return nullptr; }
        std::shared_ptr<com::FirstPlayerRequest> waiting_first_player() const override { return nullptr; }
        std::shared_ptr<com::SideboardRequest> waiting_sideboard() const override { return pool; }
        void answered(PregameStep, qint64) override {}
        void leave_tournament() override {}
    } chain;
    SideboardRig() {
        host.resize(1600, 1000);
        host.show();
        // The pool has to be in place before change_to, as the screen is handed the chain that
        // serves it.
        chain.pool = pool_of(300);
        screens.register_screen("Sideboard", [this] {
            return new Sideboard(loop, screens, session, chain, settings, CardImages::shared());
        });
        screens.change_to("Sideboard");
        // Runs a frame and the pending Qt events here, so that this set-up work stays out of the
        // timed loops.
        loop.tick(0);
        QApplication::processEvents();
    }
    Sideboard* screen() { return qobject_cast<Sideboard*>(screens.current()); }
};

void BM_SideboardTap(benchmark::State& state) {
    SideboardRig rig;
    // The pointer is taken once and used in every iteration, which relies on a tap updating the
    // tile in place and not replacing it.
    auto* tile = rig.screen()->deck_tiles()[5];
    bool down = false;
    for (auto _ : state) {
        // A right-click and a tap alternately: -1, +1, each painted.
        if (down)
            QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(30, 30));
        else
            QTest::mousePress(tile, Qt::RightButton, {}, QPoint(30, 30));
        // Alternating keeps the count swinging between two values, so a long run does not drift to
        // a limit where taps would change nothing.
        down = !down;
        // repaint() paints before it returns, which puts the painting inside the measured time;
        // update() would only schedule it.
        rig.host.repaint();
    }
}

void BM_RebuildTiles(benchmark::State& state) {
    SideboardRig rig;
    const QImage face = CardImages::shared().back();
    for (auto _ : state) {
        // Destroyed with its 300 tiles at the end of each iteration, so the time covers their
        // deletion as well as their making.
        QWidget parent(&rig.host);
        for (int i = 0; i < 300; ++i) {
            auto* t = new SideboardTile(QStringLiteral("deck:%1").arg(i), face, false, QStringLiteral("Card"), &parent);
            t->set_state(3, QStringLiteral("×3 / 3"), Qt::white, 1.0);
        }
        // A child added to a window that is already visible stays hidden until shown, and
        // repaint() does nothing on a hidden widget.
        parent.show();
        parent.repaint();
    }
}

} // namespace

BENCHMARK(BM_EnterReplay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnterDecodingAll)->Unit(benchmark::kMillisecond);
// In microseconds, since a step decodes one view where the entries above read a whole file.
BENCHMARK(BM_StepAndSeek)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveDownload)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QSaveFileSameBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SideboardTap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildTiles)->Unit(benchmark::kMillisecond);
