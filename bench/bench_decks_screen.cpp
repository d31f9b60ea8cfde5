// The deck editor as players feel it, over the local server's catalog of about 2 000 cards:
//   BM_SearchKey      one key typed in the search field: filter, sort, the recycled palette
//                     updated and its viewport painted; counters median_ms and p95_ms.
//   BM_FilterSort     reference: the filter and the sort alone.
//   BM_RebuildTiles   reference: the palette rebuilt whole, one tile widget per kept card.
//   BM_DeckPanelTap   a tap on a deck of 80 copies in 40 stacks: the step and the deck panel
//                     updated and painted.
//   BM_Import10k      a paste of 10 000 lines imported: parsed, resolved, the filters rebuilt,
//                     the palette and the deck panel drawn and painted.
#include "cards/card_images.h"
#include "decks/card_palette.h"
#include "decks/deck_panel.h"
#include "decks/deck_rules.h"
#include "decks/palette_filters.h"
#include "platform/data_dir.h"
#include "support/local_decks.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <vector>

using namespace kestrune;
using namespace kestrune::decks;

namespace {

DeckRules& rules_with_catalog() {
    static DeckRules rules = [] {
        DeckRules r;
        r.set_catalog(test::LocalDecks::large_catalog());
        r.new_deck({}); // no hero: every non-hero card is legal
        return r;
    }();
    return rules;
}

QImage image_for(const com::CardInfo& card) {
    const QImage img = CardImages::shared().image(card.image_path);
    return img.isNull() ? CardImages::shared().back() : img;
}

// The keys a player types and deletes: "e", "em", "emb", …, then back.
const std::vector<QString>& queries() {
    static const std::vector<QString> q = [] {
        const QString word = QStringLiteral("ember strike");
        std::vector<QString> out;
        for (int i = 0; i <= word.size(); ++i)
            out.push_back(word.left(i));
        for (int i = word.size() - 1; i > 0; --i)
            out.push_back(word.left(i));
        return out;
    }();
    return q;
}

void percentiles(benchmark::State& state, std::vector<double>& ms) {
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
}

void BM_SearchKey(benchmark::State& state) {
    DeckRules& rules = rules_with_catalog();
    PaletteFilters filters;
    CardPalette palette(rules, CardImages::shared(), image_for, [] { return qint64(0); });
    palette.resize(1280, 520);
    palette.show();
    palette.set_cards(filters.palette(rules, {}));
    QApplication::processEvents();
    std::vector<double> ms;
    size_t k = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        palette.set_cards(filters.palette(rules, queries()[k++ % queries().size()]));
        palette.viewport()->repaint();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    percentiles(state, ms);
    state.counters["catalog"] = double(rules.catalog().size());
}

void BM_FilterSort(benchmark::State& state) {
    DeckRules& rules = rules_with_catalog();
    PaletteFilters filters;
    size_t k = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(filters.palette(rules, queries()[k++ % queries().size()]));
}

void BM_RebuildTiles(benchmark::State& state) {
    DeckRules& rules = rules_with_catalog();
    PaletteFilters filters;
    QScrollArea area;
    area.resize(1280, 520);
    area.show();
    std::vector<double> ms;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // What a redraw that makes a widget per card costs: every tile made, placed and shown.
        auto* canvas = new QWidget;
        const auto cards = filters.palette(rules, {});
        const int cols = 8;
        canvas->resize(1280, int(cards.size() / cols + 1) * (PaletteTile::TILE_H + 8));
        for (size_t i = 0; i < cards.size(); ++i) {
            auto* tile = new PaletteTile(CardImages::shared(), canvas);
            tile->set_card(cards[i], image_for(*cards[i]), 0, 3);
            tile->move(int(i % cols) * (PaletteTile::TILE_W + 8), int(i / cols) * (PaletteTile::TILE_H + 8));
        }
        area.setWidget(canvas); // deletes the previous canvas and its tiles
        canvas->show();
        area.viewport()->repaint();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    percentiles(state, ms);
}

void BM_DeckPanelTap(benchmark::State& state) {
    DeckRules rules;
    rules.set_catalog(test::LocalDecks::large_catalog());
    rules.new_deck({});
    QStringList keys;
    for (const auto& c : rules.catalog()) {
        if (keys.size() == 40)
            break;
        if (!c->ref.empty() && !DeckRules::_is_hero(*c) && c->pitch == 1) {
            keys << QString::fromStdString(c->ref);
            rules._set_copies(keys.back(), 2);
        }
    }
    QScrollArea area;
    area.setWidgetResizable(true);
    auto* panel = new DeckPanel(rules, CardImages::shared(), image_for, nullptr);
    area.setWidget(panel);
    area.resize(1280, 400);
    area.show();
    panel->render();
    QApplication::processEvents();
    std::vector<double> ms;
    int step = -1;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // One copy less, then one more, of the first stack: the copies stay about 80.
        rules._bump(keys.front(), step);
        step = -step;
        panel->render();
        area.viewport()->repaint();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    percentiles(state, ms);
    state.counters["copies"] = double(rules.count_line().pool);
}

void BM_Import10k(benchmark::State& state) {
    DeckRules rules;
    rules.set_catalog(test::LocalDecks::large_catalog());
    // A deck pasted over and over (76 distinct lines), with lines of cards that do not exist.
    QStringList lines{QStringLiteral("Name: Long paste"), QStringLiteral("Hero: Ashe, Ember Warden")};
    QStringList cards;
    for (const auto& c : rules.catalog()) {
        if (c->klass == "Warrior" && !c->ref.empty() && !DeckRules::_is_hero(*c) && cards.size() < 70)
            cards << QStringLiteral("1x %1 (%2)").arg(QString::fromStdString(c->name),
                                                    c->pitch == 1 ? "red" : c->pitch == 2 ? "yellow" : "blue");
    }
    for (int i = 0; lines.size() < 10000; ++i)
        lines << (i % 10 == 9 ? QStringLiteral("2x Unknown Card %1").arg(i % 6) : cards[i % cards.size()]);
    const QString text = lines.join(u'\n');
    PaletteFilters filters;
    QWidget screen;
    screen.resize(1280, 900);
    CardPalette palette(rules, CardImages::shared(), image_for, [] { return qint64(0); }, &screen);
    palette.setGeometry(0, 0, 1280, 500);
    QScrollArea deck_area(&screen);
    deck_area.setGeometry(0, 500, 1280, 400);
    deck_area.setWidgetResizable(true);
    auto* panel = new DeckPanel(rules, CardImages::shared(), image_for, &screen);
    deck_area.setWidget(panel);
    screen.show();
    std::vector<double> ms;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const ImportResult r = rules.import_decklist(text);
        benchmark::DoNotOptimize(PaletteFilters::collect_choices(rules));
        filters.reset();
        palette.set_cards(filters.palette(rules, {}));
        panel->render();
        screen.repaint();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        if (!r.ok)
            state.SkipWithError("import failed");
    }
    percentiles(state, ms);
    state.counters["lines"] = double(lines.size());
}

} // namespace

BENCHMARK(BM_SearchKey)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FilterSort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildTiles)->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_DeckPanelTap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import10k)->Unit(benchmark::kMillisecond)->Iterations(20);
