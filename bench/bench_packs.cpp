// The booster screen with 24 boosters of 15 cards:
//   BM_ReplyToSectionsShown  the reply handled until its 24 face-down sections are painted
//   BM_RevealOne             a left press on one face-down booster until its cards are painted
//   BM_RepaintOnly           reference: painting the same screen with nothing changed
// The counters give the image lookups the screen made for the 24 boosters against the
// distinct card references in them.
#include "cards/card_images.h"
#include "events/open_packs_screen.h"
#include "events/pack_tile.h"
#include "platform/data_dir.h"
#include "platform/frame_loop.h"
#include "shell/e2e.h"
#include "shell/net.h"
#include "shell/session.h"
#include "shell/settings.h"
#include "support/local_packs.h"
#include "ui/screens.h"

#include <QApplication>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

using namespace kestrune;
using kestrune::test::LocalPacks;

namespace {

constexpr int BOOSTERS = 24;

BoosterPackList reply() {
    BoosterPackList packs;
    const char* sets[] = {"IAR", "WTR", "SEA"};
    for (int i = 0; i < BOOSTERS; ++i)
        packs.push_back(std::make_shared<com::BoosterPack>(
            LocalPacks::booster(QLatin1String(sets[i % 3]), LocalPacks::BOOSTER_CARDS, quint32(100 + i))));
    return packs;
}

struct PacksRig {
    QTemporaryDir dir;
    FrameLoop loop;
    Net net{loop};
    E2E e2e{loop, dir.path()};
    Session session{loop, net, e2e};
    Settings settings{dir.path()};
    QWidget host;
    Screens screens{loop, &host};
    BoosterPackList packs = reply();
    PacksRig() {
        host.resize(1600, 1000);
        host.show();
        screens.register_screen("OpenPacks", [this] {
            return new OpenPacks(loop, screens, session, settings, CardImages::shared());
        });
        fresh();
    }
    // A new screen, painted once.
    void fresh() {
        screens.change_to("OpenPacks");
        loop.tick(0);
        QApplication::processEvents();
        host.repaint();
    }
    OpenPacks* screen() { return qobject_cast<OpenPacks*>(screens.current()); }
    QList<PackTile*> face_down() { return screen()->findChildren<PackTile*>("face_down"); }
    void shown() {
        emit session.boosters_opened(packs);
        host.repaint();
    }
};

void BM_ReplyToSectionsShown(benchmark::State& state) {
    PacksRig rig;
    for (auto _ : state) {
        state.PauseTiming();
        rig.fresh();
        state.ResumeTiming();
        rig.shown();
    }
}

void BM_RevealOne(benchmark::State& state) {
    PacksRig rig;
    for (auto _ : state) {
        state.PauseTiming();
        rig.fresh();
        rig.shown();
        PackTile* first = rig.face_down().value(0);
        state.ResumeTiming();
        QTest::mousePress(first, Qt::LeftButton, {}, QPoint(20, 20));
        rig.host.repaint();
    }
    // Every booster revealed once: how many image lookups did the screen make?
    rig.fresh();
    rig.shown();
    for (qsizetype i = 0; i < BOOSTERS; ++i) {
        const auto tiles = rig.face_down();
        for (PackTile* t : tiles)
            if (t->isVisible()) {
                QTest::mousePress(t, Qt::LeftButton, {}, QPoint(20, 20));
                break;
            }
    }
    QSet<std::string> refs;
    for (const auto& p : rig.packs)
        for (const auto& c : p->cards())
            refs.insert(c->ref);
    state.counters["image_lookups"] = double(rig.screen()->images().file_lookups());
    state.counters["distinct_refs"] = double(refs.size());
    state.counters["cards"] = double(BOOSTERS * LocalPacks::BOOSTER_CARDS);
}

void BM_RepaintOnly(benchmark::State& state) {
    PacksRig rig;
    rig.shown();
    for (auto _ : state)
        rig.host.repaint();
}

} // namespace

BENCHMARK(BM_ReplyToSectionsShown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RevealOne)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintOnly)->Unit(benchmark::kMillisecond);
