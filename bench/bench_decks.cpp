// Deck building: reading a 10 000-line paste, resolving it against a 2 000-card catalog
// through the name index (reference: the scan of the catalog per line that resolving by name
// would be without an index, in the same run), and the card face: one bake of 1024 × 1536
// after its frames (reference: only clearing an image of that size) and a cached face.
#include "cards/card_renderer.h"
#include "decks/deck_import.h"
#include "decks/deck_rules.h"
#include "support/catalog_builder.h"
#include "support/coro.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

using namespace kestrune;
using namespace kestrune::decks;

namespace {

constexpr int CATALOG = 2000;
// Counts the card lines only; paste() puts four header lines in front of them.
constexpr int LINES = 10000;

// Generated on the first call and then shared, so the index and the scan are measured over the
// same records.
const CardList& catalog() {
    static const CardList cards = test::synthetic_catalog(CATALOG);
    return cards;
}

// Lines naming cards across the catalog in every colour, a few missing, in mixed case.
const QString& paste() {
    static const QString text = [] {
        QStringList lines{QStringLiteral("Name: Bench"), QStringLiteral("Hero: hero 0"), QString(),
                          QStringLiteral("Deck cards")};
        // The colours differ in case and inner spacing, and every fourth line has none, so the
        // parser meets several spellings.
        const char* colours[] = {" (red)", " (Yellow)", " ( blue )", ""};
        // The first lines are "1x card 1 (red)", "2x Card 38 (Yellow)", "3x card 75 ( blue )" and
        // "1x Card 112". As 37 and 700 share no factor, the numbers run through all of 1 to 700
        // before repeating; as 700 is a multiple of 4, a given number keeps the same colour each
        // time.
        for (int i = 0; i < LINES; ++i)
            lines << QStringLiteral("%1x %2 %3%4")
                         .arg(1 + i % 3)
                         .arg(i % 2 ? QStringLiteral("Card") : QStringLiteral("card"))
                         .arg(1 + (i * 37) % 700)
                         .arg(QString::fromUtf8(colours[i % 4]));
        return lines.join(u'\n');
    }();
    return text;
}

// The scan per entry: every record's name trimmed and lower-cased at every comparison.
QString scan_resolve(const CardList& cards, const QString& name, const QString& color) {
    // Expects the colour in lower case. An empty or unknown colour gives 0, so for a line without
    // a colour a record of pitch 0 wins over an earlier namesake of another pitch.
    const qint64 pitch = color == u"red" ? 1 : color == u"yellow" ? 2 : color == u"blue" ? 3 : 0;
    const QString want = name.trimmed().toLower();
    QString first;
    bool any = false;
    for (const auto& c : cards) {
        if (QString::fromStdString(c->name).trimmed().toLower() != want)
            continue;
        // The flag, not first.isEmpty(), marks the first namesake, so an empty ref on that record
        // is kept and not replaced by a later one.
        if (!any) {
            first = QString::fromStdString(c->ref);
            any = true;
        }
        if (c->pitch == pitch && !c->ref.empty())
            return QString::fromStdString(c->ref);
    }
    // Reached when no namesake has the wanted pitch and a ref. Without a colour the first namesake
    // stands in; with one, the result is empty: asking for a blue card that exists only in red
    // finds nothing.
    return color.isEmpty() ? first : QString();
}

void BM_Parse10kLines(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(DeckImport::parse(paste()));
    state.counters["lines"] = LINES;
}

void BM_IndexCatalog(benchmark::State& state) {
    for (auto _ : state) {
        // A new object in each pass, so set_catalog never meets an earlier catalog; making and
        // destroying the object is timed too.
        DeckRules rules;
        rules.set_catalog(catalog());
        benchmark::DoNotOptimize(rules.heroes().size());
    }
}

// The catalog is set and the paste parsed before the loop, which leaves only name resolution in
// the time. The scan below gets entries parsed from the same paste.
void BM_Resolve10kByIndex(benchmark::State& state) {
    DeckRules rules;
    rules.set_catalog(catalog());
    const ParsedDecklist parsed = DeckImport::parse(paste());
    // Summed over all passes only to keep the results in use, so it grows with the iteration count
    // and is not the number of cards found per paste.
    qint64 found = 0;
    for (auto _ : state) {
        for (const DecklistEntry& e : parsed.cards)
            found += !rules._resolve_card(e.name, e.color).isEmpty();
    }
    benchmark::DoNotOptimize(found);
}

void BM_Resolve10kByScan_Reference(benchmark::State& state) {
    const ParsedDecklist parsed = DeckImport::parse(paste());
    qint64 found = 0;
    for (auto _ : state) {
        for (const DecklistEntry& e : parsed.cards)
            found += !scan_resolve(catalog(), e.name, e.color).isEmpty();
    }
    benchmark::DoNotOptimize(found);
}

// Parsing and resolving together. The same rules object takes each import in turn, so from the
// second pass on it starts from the deck the previous one left.
void BM_Import10kWhole(benchmark::State& state) {
    DeckRules rules;
    rules.set_catalog(catalog());
    for (auto _ : state)
        benchmark::DoNotOptimize(rules.import_decklist(paste()).ok);
    state.counters["keys"] = double(rules.keys().size());
}

// Only the id varies between calls; the text and picture stay the same, so the face benchmarks
// draw the same content.
cards::CardFaceRecord face_record(qint64 id) {
    cards::CardFaceRecord r;
    r.name = QStringLiteral("Ember Strike");
    r.card_type = QStringLiteral("Attack");
    r.textbox = QStringLiteral("Deal 3 damage to target hero. If you have dealt damage this turn, go again.");
    r.flavour_text = QStringLiteral("The first spark is always the hardest.");
    r.cost = QStringLiteral("1");
    r.power = QStringLiteral("3");
    r.image_path = QStringLiteral("ember_field.png");
    r.school = QStringLiteral("Pyromancy");
    r.instance_id = id;
    return r;
}

void BM_FaceBakeAfterFrames(benchmark::State& state) {
    cards::Card face;
    // Set up once outside the loop, so the time covers paint_face alone, without the renderer or
    // its frame loop.
    face.setup(face_record(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(cards::CardRenderer::paint_face(face).constBits());
    state.counters["bytes_per_cached_face"] = double(cards::CardRenderer::BYTES_PER_ENTRY);
}

// The whole request of an uncached face: set-up, its frame, the bake.
void BM_FaceRequestWithItsFrame(benchmark::State& state) {
    // Declared before the renderer that is given it, so it is destroyed after it.
    FrameLoop loop;
    cards::CardRenderer renderer(loop);
    for (auto _ : state) {
        auto baked = test::run_task(renderer.render_card(face_record(0)));
        // The order matters: the request is started first, the tick then gives it its frame, and
        // only after that is the result read.
        loop.tick();
        benchmark::DoNotOptimize(baked->has_value());
    }
}

// A floor for the bake: allocating and clearing the pixels. At 4 bytes each, 1024 × 1536 pixels
// take 6 MiB.
void BM_ClearRenderImage_Reference(benchmark::State& state) {
    for (auto _ : state) {
        QImage image(cards::CardRenderer::RENDER, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_CachedFace(benchmark::State& state) {
    FrameLoop loop;
    cards::CardRenderer renderer(loop);
    // Requests the face once and gives it its frame before timing starts. The loop asks for the
    // same record and never ticks, so it measures requests that need no further frame.
    auto warm = test::run_task(renderer.render_card(face_record(42)));
    loop.tick();
    for (auto _ : state) {
        auto hit = test::run_task(renderer.render_card(face_record(42)));
        benchmark::DoNotOptimize(hit->has_value());
    }
}

} // namespace

BENCHMARK(BM_Parse10kLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexCatalog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resolve10kByIndex)->Unit(benchmark::kMillisecond);
// One pass only, since each entry may walk all 2000 records and convert every name on the way.
BENCHMARK(BM_Resolve10kByScan_Reference)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Import10kWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaceBakeAfterFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaceRequestWithItsFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClearRenderImage_Reference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CachedFace)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // Must be set before the application object, which picks its platform plugin while it is
    // constructed; with offscreen the run needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt needs this object before text is drawn with fonts, so it is made ahead of the benchmarks
    // and lives until main returns.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
