// The match board on a four-seat table (three opponents) with full hands and arenas and three
// chain links with defenders, inside the whole client (offscreen, 1920 x 1080):
//   BM_DecodeState        reference: decoding the table's GameState alone
//   BM_OnState            the board's intake of that snapshot: the whole redraw with its
//                         panels, the freed nodes' deletion and the pending events processed
//                         (the window hidden, so that no paint is among them)
//   BM_OnStateOneCardMoves the same, alternating with a snapshot in which one hand card went to
//                         the arena
//   BM_DrawImageFullScreen reference: one full-screen drawImage of a 1920 x 1080 picture
//   BM_Repaint/cache/limit a full repaint of the table into a 1920 x 1080 image; cache 0 = no
//                         item caching, 1 = DeviceCoordinateCache on every card; limit 0 =
//                         QPixmapCache's default (10 MB), 1 = raised to 256 MB
//   BM_OneSnapshotOnePaint reference: one snapshot through the session's receive loop, the
//                         end of the frame, then one paint
//   BM_TenSnapshotsOneFrame 10 snapshots through the session's receive loop in one frame,
//                         the end of the frame, then one paint
//   BM_FaceLookupCached   one face lookup answered by the image cache; counter "image_MiB":
//                         what the cache holds for the table at 1080p
// At the end the run prints each case against its reference, measured in the same run.
#include "app/application.h"
#include "board/game_board.h"
#include "cards/card_images.h"
#include "platform/data_dir.h"
#include "platform/frame_loop.h"
#include "protocol/frame_writer.h"
#include "shell/net.h"
#include "shell/session.h"
#include "support/game_states.h"
#include "ui/screens.h"

#include <QApplication>
#include <QGraphicsItem>
#include <QPainter>
#include <QPixmapCache>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

using namespace kestrune;

namespace {

constexpr const char* FACES[] = {"ember_strike.png", "gilded_thought.png", "ironbark_maul.png",
                                 "rook_plate.png", "tidal_ward.png", "warden_ashe.png"};
constexpr snapshot::Style STYLE{true, 5};

void use_faces(com::CardInfo& c) { c.image_path = FACES[c.instance_id % 6]; }

template <typename View>
void faces_of(View& v) {
    if (v.hero)
        use_faces(*v.hero);
    for (auto* list : {&v._weapons, &v._equipment, &v._arena, &v._pitch, &v._graveyard, &v._banished, &v._soul})
        for (auto& c : *list)
            use_faces(*c);
}

std::shared_ptr<com::GameState> table() {
    auto g = std::make_shared<com::GameState>();
    qint64 id = 1;
    g->match_id = 99;
    g->your_priority = true;
    g->your_turn = true;
    g->you = std::make_shared<com::PlayerView>();
    snapshot::fill_side(*g->you, id, 0, STYLE);
    for (int i = 0; i < 8; ++i)
        snapshot::fill_card(*g->you->add_hand(), id++, true, STYLE);
    snapshot::fill_card(*g->you->add_arsenal(), id++, true, STYLE);
    faces_of(*g->you);
    for (auto& c : g->you->_hand)
        use_faces(*c);
    for (int s = 1; s <= 3; ++s) {
        auto o = g->add_opponents();
        snapshot::fill_side(*o, id, s, STYLE);
        o->hand_count = 8;
        o->arsenal_count = 2;
        snapshot::fill_card(*o->add_arsenal(), id++, true, STYLE);
        faces_of(*o);
    }
    for (int l = 0; l < 3; ++l) {
        auto link = g->add_chain();
        link->attack = std::make_shared<com::CardInfo>();
        snapshot::fill_card(*link->attack, id++, true, STYLE);
        use_faces(*link->attack);
        for (int d = 0; d < 2; ++d) {
            snapshot::fill_card(*link->add_defenders(), id++, true, STYLE);
        }
        link->defense_total = 4;
        link->go_again = true;
        link->dominate = true;
    }
    for (qint64 i = 1; i < 20; ++i)
        g->add_playable_cards(i);
    return g;
}

struct Rig {
    QTemporaryDir dir;
    FrameLoop loop;
    QWidget host;
    std::unique_ptr<Application> app;
    GameBoard* board = nullptr;

    Rig() {
        set_data_dir_for_tests(dir.path());
        host.resize(1920, 1080);
        Application::Options options;
        options.data_dir = dir.path();
        options.updater.check_at_startup = false;
        app = std::make_unique<Application>(loop, &host, std::move(options));
        app->session()._dispatch(Net::MSG_GAME_UPDATE, table()->SerializeToBytes());
        host.show();
        app->screens().change_to(QStringLiteral("Game"));
        board = qobject_cast<GameBoard*>(app->screens().current());
        loop.tick(0);
    }
    ~Rig() {
        app.reset();
        set_data_dir_for_tests({});
    }
    void settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    void paint(QImage& into) {
        QPainter p(&into);
        board->render(&p);
    }
};

std::unique_ptr<Rig> the_rig;

Rig& rig() {
    if (!the_rig) {
        the_rig = std::make_unique<Rig>();
        // The lines are still made; only their echo to the terminal is left out.
        the_rig->app->session().net_log().set_echo(false);
    }
    return *the_rig;
}

void BM_DecodeState(benchmark::State& state) {
    const QByteArray bytes = table()->SerializeToBytes();
    for (auto _ : state) {
        com::GameState g;
        g.ParseFromBytes(bytes);
        benchmark::DoNotOptimize(g);
    }
}

void BM_OnState(benchmark::State& state) {
    Rig& r = rig();
    // Hidden, so that processing the events does not paint: the paint is measured below.
    r.host.hide();
    const QByteArray bytes = table()->SerializeToBytes();
    for (auto _ : state) {
        auto g = std::make_shared<com::GameState>();
        g->ParseFromBytes(bytes);
        r.board->_on_state(g);
        r.settle();
    }
    state.counters["nodes"] = double(r.board->spawned().size());
    r.host.show();
    r.settle();
}

void BM_OnStateOneCardMoves(benchmark::State& state) {
    Rig& r = rig();
    r.host.hide();
    const QByteArray bytes[2] = {table()->SerializeToBytes(), [] {
                                     auto g = table();
                                     auto& hand = g->you->_hand;
                                     g->you->add_arena(hand.back());
                                     hand.pop_back();
                                     g->you->_hand_size = qsizetype(hand.size());
                                     return g->SerializeToBytes();
                                 }()};
    int i = 0;
    for (auto _ : state) {
        auto g = std::make_shared<com::GameState>();
        g->ParseFromBytes(bytes[i++ % 2]);
        r.board->_on_state(g);
        r.settle();
    }
    r.host.show();
    r.settle();
}

void BM_DrawImageFullScreen(benchmark::State& state) {
    QImage picture(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(30, 40, 35));
    QImage into(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&into);
        p.drawImage(0, 0, picture);
    }
}

void BM_Repaint(benchmark::State& state) {
    Rig& r = rig();
    QPixmapCache::setCacheLimit(state.range(1) ? 256 * 1024 : 10 * 1024);
    r.board->_on_state(table());
    r.settle();
    const auto mode = state.range(0) ? QGraphicsItem::DeviceCoordinateCache : QGraphicsItem::NoCache;
    for (const auto& n : r.board->spawned())
        if (n)
            n->setCacheMode(mode);
    QImage into(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    r.paint(into); // warms the image cache (and the item cache)
    for (auto _ : state)
        r.paint(into);
    for (const auto& n : r.board->spawned())
        if (n)
            n->setCacheMode(QGraphicsItem::NoCache);
    QPixmapCache::setCacheLimit(10 * 1024);
}

// `count` snapshots through the session's receive loop in one frame, then one paint.
void snapshots_then_paint(benchmark::State& state, int count) {
    Rig& r = rig();
    const QByteArray payload = table()->SerializeToBytes();
    QByteArray burst;
    for (int i = 0; i < count; ++i)
        burst += encode_frame(10 /* MSG_GAME_UPDATE */, payload);
    QImage into(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    // The one paint is ours: hidden, the window does not paint a second time on its own.
    r.host.hide();
    for (auto _ : state) {
        r.app->session()._receive(burst);
        r.settle();
        // The frame ends: its callbacks and the calls deferred to its end run before the paint.
        r.loop.tick(16);
        r.paint(into);
    }
    r.host.show();
    r.settle();
}

void BM_OneSnapshotOnePaint(benchmark::State& state) { snapshots_then_paint(state, 1); }

void BM_TenSnapshotsOneFrame(benchmark::State& state) { snapshots_then_paint(state, 10); }

void BM_FaceLookupCached(benchmark::State& state) {
    Rig& r = rig();
    QImage into(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    r.board->_on_state(table());
    r.settle();
    r.paint(into);
    CardImages& images = CardImages::shared();
    const std::string path = "ember_strike.png";
    const std::string name = "Card number 7";
    for (auto _ : state)
        benchmark::DoNotOptimize(images.face(path, name));
    state.counters["image_MiB"] = double(images.bytes_held()) / (1024.0 * 1024.0);
}

} // namespace

BENCHMARK(BM_DecodeState)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OnState)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_OnStateOneCardMoves)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_DrawImageFullScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Repaint)->Unit(benchmark::kMillisecond)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"cache", "limit"});
BENCHMARK(BM_OneSnapshotOnePaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenSnapshotsOneFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaceLookupCached)->Unit(benchmark::kNanosecond);

namespace {

// The console's table, then each case against its reference from the same run: the mean where
// a case is repeated, wall time throughout.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || (run.run_type == Run::RT_Aggregate && run.aggregate_name != "mean"))
                continue;
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty())
                name += "/" + run.run_name.args;
            seconds_[name] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        struct Ratio {
            const char* what;
            const char* measured;
            const char* reference;
        };
        const Ratio ratios[] = {
            {"full repaint / one full-screen drawImage", "BM_Repaint/cache:0/limit:0", "BM_DrawImageFullScreen"},
            {"_on_state / decoding the same state", "BM_OnState", "BM_DecodeState"},
            {"_on_state of a snapshot that moves one card / decoding", "BM_OnStateOneCardMoves", "BM_DecodeState"},
            {"ten snapshots in one frame + one paint / one snapshot + one paint", "BM_TenSnapshotsOneFrame",
             "BM_OneSnapshotOnePaint"},
        };
        for (const Ratio& r : ratios) {
            const auto m = seconds_.find(r.measured);
            const auto ref = seconds_.find(r.reference);
            if (m == seconds_.end() || ref == seconds_.end() || !(ref->second > 0))
                continue;
            GetOutputStream() << "ratio  " << r.what << ": " << m->second / ref->second << "x  (" << m->second * 1e3
                              << " ms / " << ref->second * 1e3 << " ms)\n";
        }
        ConsoleReporter::Finalize();
    }

private:
    std::map<std::string, double> seconds_;
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    the_rig.reset();
    return 0;
}
