// The bug-report bundle: how large a typical one is and how long packing it takes, for a
// 1280x720 window, the network log of one match and a runtime log of a session; then the
// largest one the caps allow (the full runtime-log tail and a network log at its caps).
// The reference in the same run writes the same bytes, unpacked, to a plain file and reads
// them back.
#include "platform/data_dir.h"
#include "shell/bug_report.h"
#include "shell/net_log.h"
#include "ui/screenshot.h"

#include <QApplication>
#include <QFile>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace kestrune;

struct Inputs {
    QTemporaryDir dir;
    std::unique_ptr<QWidget> window;
    QStringList net_log;
    QString runtime_log;
    BugReportMeta meta;
};

// A board-like window: a scene of card-sized rectangles with text, a status line, buttons.
std::unique_ptr<QWidget> make_window() {
    auto w = std::make_unique<QWidget>();
    w->resize(1280, 720);
    auto* layout = new QVBoxLayout(w.get());
    auto* scene = new QGraphicsScene(w.get());
    for (int i = 0; i < 24; ++i) {
        auto* card = scene->addRect(QRectF((i % 8) * 150, (i / 8) * 200, 130, 180), QPen(Qt::black),
                                    QBrush(QColor::fromHsv((i * 37) % 360, 120, 220)));
        auto* text = scene->addText(QStringLiteral("Card %1\nPower %2").arg(i).arg(i % 7));
        text->setPos(card->rect().topLeft() + QPointF(8, 8));
    }
    auto* view = new QGraphicsView(scene);
    layout->addWidget(view);
    layout->addWidget(new QLabel(QStringLiteral("Your turn: choose a card to pitch")));
    layout->addWidget(new QPushButton(QStringLiteral("Pass")));
    w->show();
    return w;
}

std::unique_ptr<Inputs> make_inputs(int net_lines, qint64 runtime_bytes) {
    auto in = std::make_unique<Inputs>();
    set_data_dir_for_tests(in->dir.path());
    in->window = make_window();
    NetLog log;
    log.set_echo(false);
    for (int i = 0; i < net_lines; ++i) {
        if (i % 3 == 0)
            log.log_received(10, 600 + i % 400);
        else
            log.log_sent(9, QByteArray::fromHex("0802100c"));
    }
    in->net_log = log.lines();
    in->runtime_log = in->dir.filePath(QStringLiteral("kestrune_runtime.log"));
    QFile f(in->runtime_log);
    f.open(QIODevice::WriteOnly);
    qint64 written = 0;
    for (int i = 0; written < runtime_bytes; ++i) {
        const QByteArray line = QStringLiteral("2026-12-31T01:%1:%2.%3Z WARNING: Session: unexpected message type=0x%4\n")
                                    .arg(i / 3600 % 60, 2, 10, QChar('0')).arg(i / 60 % 60, 2, 10, QChar('0'))
                                    .arg(i % 1000, 3, 10, QChar('0')).arg(i % 256, 2, 16, QChar('0')).toUtf8();
        f.write(line);
        written += line.size();
    }
    f.close();
    in->meta = BugReportMeta::gather(QStringLiteral("Cards on the board stopped responding after a pitch."),
                                     QStringLiteral("alice"));
    return in;
}

void pack(benchmark::State& state, int net_lines, qint64 runtime_bytes) {
    auto in = make_inputs(net_lines, runtime_bytes);
    QByteArray bundle;
    qint64 png = 0;
    for (auto _ : state) {
        BugBundleParts parts;
        parts.meta_json = bug_meta_json(in->meta);
        parts.screenshot_png = capture_window_png(in->window.get());
        parts.net_log = in->net_log;
        parts.runtime_log_path = in->runtime_log;
        png = parts.screenshot_png.size();
        bundle = write_bug_bundle(parts);
        benchmark::DoNotOptimize(bundle.data());
    }
    state.counters["bundle_bytes"] = static_cast<double>(bundle.size());
    state.counters["png_bytes"] = static_cast<double>(png);
    state.counters["chunks"] = static_cast<double>((bundle.size() + 3071) / 3072);
    set_data_dir_for_tests(QString());
}

// The same bytes, unpacked, through a plain file and back.
void plain_file(benchmark::State& state, int net_lines, qint64 runtime_bytes) {
    auto in = make_inputs(net_lines, runtime_bytes);
    QByteArray raw = bug_meta_json(in->meta) + capture_window_png(in->window.get());
    for (const QString& l : in->net_log)
        raw += l.toUtf8() + '\n';
    {
        QFile f(in->runtime_log);
        f.open(QIODevice::ReadOnly);
        raw += f.readAll().right(2 * 1024 * 1024);
    }
    const QString path = in->dir.filePath(QStringLiteral("plain.bin"));
    for (auto _ : state) {
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(raw);
        out.close();
        QFile back(path);
        back.open(QIODevice::ReadOnly);
        QByteArray bytes = back.readAll();
        benchmark::DoNotOptimize(bytes.data());
        QFile::remove(path);
    }
    state.counters["raw_bytes"] = static_cast<double>(raw.size());
    set_data_dir_for_tests(QString());
}

// One match (about 1500 frames) and a session's runtime log of 64 KiB.
void BM_PackTypicalBundle(benchmark::State& s) { pack(s, 1500, 64 * 1024); }
void BM_PlainFileTypical(benchmark::State& s) { plain_file(s, 1500, 64 * 1024); }
// The caps: a network log at its 20000-line cap and a runtime log beyond its 2 MiB tail.
void BM_PackLargestBundle(benchmark::State& s) { pack(s, 20000, 3 * 1024 * 1024); }
void BM_PlainFileLargest(benchmark::State& s) { plain_file(s, 20000, 3 * 1024 * 1024); }

} // namespace

BENCHMARK(BM_PackTypicalBundle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_PlainFileTypical)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_PackLargestBundle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PlainFileLargest)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
