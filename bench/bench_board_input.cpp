// Playing on the board (offscreen):
//   BM_NameFilterReference  reference: a plain lower-case `contains` loop over 10 000 names
//   BM_NameFilter           the name picker's filter for one keystroke over 10 000 names
//                           (the lower-case list is made once per opening)
//   BM_NameFilterKeystroke  one keystroke in the open name picker: filter and rebuild of the
//                           (at most 150) name buttons
//   BM_DwellStep            one frame's dwell check on a table of 60 cards: the topmost-card
//                           query at the pointer and the rest step
//   BM_PreviewOpen1092      opening the card preview for a 1092-pixel-high face
#include "board/card_manager.h"
#include "board/deck_prompt_rules.h"
#include "board/preview_dwell.h"
#include "cards/card_preview.h"
#include "platform/frame_loop.h"
#include "shell/settings.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

using namespace kestrune;

namespace {

QStringList names(int n) {
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << QStringLiteral("%1 of the %2 Vale %3").arg(i % 3 ? "Ember" : "Tidal", i % 5 ? "Northern" : "Sunken").arg(i);
    return out;
}

void BM_NameFilterReference(benchmark::State& state) {
    const QStringList all = names(10000);
    const QString q = QStringLiteral("sunken");
    for (auto _ : state) {
        int hits = 0;
        for (const QString& n : all)
            hits += n.toLower().contains(q);
        benchmark::DoNotOptimize(hits);
    }
}

void BM_NameFilter(benchmark::State& state) {
    QStringList lower;
    for (const QString& n : names(10000))
        lower << n.toLower();
    for (auto _ : state)
        benchmark::DoNotOptimize(name_picker::filter(lower, QStringLiteral("Sunken")));
}

void BM_NameFilterKeystroke(benchmark::State& state) {
    // The picker's widget work per keystroke: the filter, then at most 150 buttons.
    QStringList lower;
    const QStringList all = names(10000);
    for (const QString& n : all)
        lower << n.toLower();
    QWidget host;
    auto* col = new QVBoxLayout(&host);
    host.resize(720, 720);
    host.show();
    int i = 0;
    for (auto _ : state) {
        for (QWidget* w : host.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            delete w;
        const auto f = name_picker::filter(lower, i++ % 2 ? QStringLiteral("sunken") : QStringLiteral("vale 1"));
        for (int index : f.shown)
            col->addWidget(new QLabel(all[index], &host));
    }
}

void BM_DwellStep(benchmark::State& state) {
    FrameLoop loop;
    CardManager board(loop, QStringLiteral("Linux"));
    board.resize(1920, 1080);
    for (int i = 0; i < 60; ++i) {
        auto* c = new CardNode(loop);
        board.add_card(c);
        c->setPos(600 + (i % 12) * 520, 700 + (i / 12) * 700);
    }
    PreviewDwell dwell;
    const QPointF at(600 + 5 * 520, 700 + 2 * 700);
    for (auto _ : state) {
        CardNode* top = board.raycast_check_for_card(at);
        benchmark::DoNotOptimize(dwell.step(top, {500, 400}, 0.016, 0));
    }
}

void BM_PreviewOpen1092(benchmark::State& state) {
    QTemporaryDir dir;
    Settings settings(dir.path());
    FrameLoop loop;
    QWidget screen;
    screen.resize(1920, 1080);
    screen.show();
    CardPreview preview(&screen, loop, settings, 20, false);
    QImage face(782, 1092, QImage::Format_ARGB32_Premultiplied);
    face.fill(Qt::darkCyan);
    for (auto _ : state) {
        preview.open(face, QStringLiteral("carol"), false);
        state.PauseTiming();
        preview.close();
        loop.tick(400);
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_NameFilterReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NameFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NameFilterKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DwellStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PreviewOpen1092)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
