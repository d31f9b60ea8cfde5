// Every status text of the screens against the ground it is painted on, measured from the
// drawn screen: a contrast of at least 4.5:1 in each of the colours it takes.
#include "match/pregame_fixture.h"

#include "decks/deck_rules.h"
#include "events/tournament_screen.h"
#include "match/sideboard_screen.h"
#include "support/local_decks.h"
#include "ui/dark_palette.h"
#include "ui/form_widgets.h"

#include <QHash>
#include <QImage>
#include <QHeaderView>
#include <QListWidget>
#include <QTableWidget>
#include <QScrollArea>
#include <QTest>

using namespace kestrune;
using namespace kestrune::test;

namespace {

constexpr double kLeast = 4.5;

// The colour most of `w`'s area shows in a drawing of `root`: the ground beneath its text.
// How often each colour shows within `r` of `image`.
QHash<QRgb, int> colour_counts(const QImage& image, const QRect& r) {
    QHash<QRgb, int> counts;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    return counts;
}

QColor most_common(const QHash<QRgb, int>& counts) {
    QRgb most = 0;
    int best = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > best) {
            best = it.value();
            most = it.key();
        }
    return QColor::fromRgb(most);
}

QColor ground_under(QWidget* root, QWidget* w) {
    const QImage image = root->grab().toImage();
    return most_common(colour_counts(image, QRect(w->mapTo(root, QPoint(0, 0)), w->size()) & image.rect()));
}

// The colour of the text drawn over `ground` within `w`'s area of a drawing of `root`: the
// pixel that stands out most from the ground (the core of the glyphs; their anti-aliased edges
// lie between the two).
QColor drawn_text_under(QWidget* root, QWidget* w, const QColor& ground) {
    const QImage image = root->grab().toImage();
    const QRect r = QRect(w->mapTo(root, QPoint(0, 0)), w->size()) & QRect(QPoint(0, 0), image.size());
    QColor best = ground;
    double most = 1.0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = QColor::fromRgb(image.pixel(x, y) | 0xff000000u);
            const double ratio = contrast_ratio(c, ground);
            if (ratio > most) {
                most = ratio;
                best = c;
            }
        }
    return best;
}

// The colour `label` paints its text in now (its style sheet's or its palette's).
QColor text_colour(QLabel* label) {
    label->ensurePolished();
    return label->palette().color(label->foregroundRole());
}

struct Contrast : PregameFixture {
    void SetUp() override {
        PregameFixture::SetUp();
        server().feature<LocalDecks>()->set_enabled(true);
        resume_to_main_menu();
        register_missing_screens();
        host_.resize(1280, 720);
        loop_.tick(0);
    }
    // `label`, as it is now and in each of `colours`, against the ground beneath it.
    void check(QWidget* root, QLabel* label, std::initializer_list<QColor> colours = {}) {
        ASSERT_NE(label, nullptr);
        SCOPED_TRACE(label->objectName().toStdString());
        const QColor ground = ground_under(root, label);
        const QColor now = text_colour(label);
        EXPECT_GE(contrast_ratio(now, ground), kLeast) << now.name().toStdString() << " on " << ground.name().toStdString();
        if (!label->text().trimmed().isEmpty()) {
            const QColor drawn = drawn_text_under(root, label, ground);
            EXPECT_GE(contrast_ratio(drawn, ground), kLeast)
                << "drawn " << drawn.name().toStdString() << " on " << ground.name().toStdString();
        }
        for (const QColor& c : colours)
            EXPECT_GE(contrast_ratio(c, ground), kLeast) << c.name().toStdString() << " on " << ground.name().toStdString();
    }
};

} // namespace

TEST(ContrastRatio, MatchesTheKnownValues) {
    EXPECT_NEAR(contrast_ratio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(contrast_ratio(Qt::white, Qt::white), 1.0, 1e-9);
    EXPECT_NEAR(contrast_ratio(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
}

TEST_F(Contrast, TheFormsMenuAndDeckScreenStatusesReadOnTheirGround) {
    QLabel* status = label("status_label");
    show_status(status, QStringLiteral("Deck rejected: no hero."), Tone::Error);
    check(screen(), status, {status_colour(Tone::Error), status_colour(Tone::Success)});

    button("decks_button")->click();
    ASSERT_EQ(screen_name(), "Decks");
    ASSERT_TRUE(settle([&] { return child<QPushButton>("edit_button") != nullptr; }));
    child<QPushButton>("edit_button")->click();
    loop_.tick(0);
    button("export_button")->click(); // "Decklist copied to clipboard."
    loop_.tick(0);
    using decks::DeckRules;
    check(screen(), label("edit_status"), {DeckRules::LIGHT_GREEN, DeckRules::LIGHT_RED, DeckRules::ORANGE});
    check(screen(), label("count_label"), {DeckRules::LIGHT_GREEN, DeckRules::LIGHT_RED});
}

TEST_F(Contrast, ThePreGameCountdownsAndCountsReadOnTheirGround) {
    com::FirstPlayerRequest fp;
    fp.match_id = 9;
    fp.you_decide = true;
    fp.decider_name = "carol";
    fp.timeout_seconds = 75;
    for (const char* name : {"carol", "bob"})
        fp.add_seats()->username = name;
    push(Net::MSG_FIRST_PLAYER_REQUEST, fp);
    ASSERT_EQ(screen_name(), "FirstPlayer");
    QLabel* countdown = label("countdown");
    check(screen(), countdown); // grey
    loop_.tick(61000);
    check(screen(), countdown); // orange, as the time runs out

    com::SideboardRequest sb;
    sb.match_id = 55;
    sb.hero = "Ashe";
    sb.opponent = "bob";
    sb.timeout_seconds = 125;
    sb.min_deck = 4;
    auto card = sb.add_pool();
    card->name = "Strike";
    card->ref = "Strike";
    card->add_types("Action");
    sb.add_pool_quantities(9);
    push(Net::MSG_SIDEBOARD_REQUEST, sb);
    ASSERT_EQ(screen_name(), "Sideboard");
    check(screen(), label("countdown"), {Sideboard::timer_colour(125), Sideboard::timer_colour(30), Sideboard::timer_colour(0)});
    check(screen(), label("counter"), {decks::DeckRules::LIGHT_GREEN, decks::DeckRules::LIGHT_RED});
}

TEST_F(Contrast, TheStandingsAndTheSocialStatusReadOnTheirGround) {
    com::TournamentUpdate t;
    t.round = 1;
    t.total_rounds = 3;
    for (const char* name : {"carol", "bob"}) {
        auto s = t.add_standings();
        s->username = name;
        s->rank = 1;
    }
    app_->session()._dispatch(Net::MSG_TOURNAMENT_UPDATE, t.SerializeToBytes());
    ASSERT_EQ(app_->screens().change_to(QStringLiteral("Tournament")), Screens::OK);
    loop_.tick(0);
    // The player's own row in the pale yellow of the highlight, the others in the table's
    // text colour, and the muted heading, on the table's ground.
    auto* list = child<QTableWidget>("standings_list");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->rowCount(), 2);
    const QColor table = ground_under(screen(), list->viewport());
    for (int i = 0; i < list->rowCount(); ++i)
        for (int c = 0; c < list->columnCount(); ++c) {
            const QBrush fg = list->item(i, c)->foreground();
            const QColor colour = fg.style() == Qt::NoBrush ? list->palette().color(QPalette::Text) : fg.color();
            EXPECT_GE(contrast_ratio(colour, table), kLeast) << i << "," << c;
        }
    EXPECT_GE(contrast_ratio(Tournament::highlight(), table), kLeast);
    const QPalette heading = list->horizontalHeader()->palette();
    EXPECT_GE(contrast_ratio(heading.color(QPalette::ButtonText), heading.color(QPalette::Button)), kLeast);
    check(screen(), label("status_label"));

    auto* ui = app_->screens().host()->findChild<QWidget*>(QStringLiteral("social_burger"))->parentWidget();
    QTest::mouseClick(ui->findChild<QPushButton*>(QStringLiteral("social_burger")), Qt::LeftButton);
    for (bool ok : {false, true}) {
        com::SocialResult r;
        r.ok = ok;
        r.message = "Friend request sent.";
        conn()->send_frame(Net::MSG_SOCIAL_RESULT, r.SerializeToBytes());
        auto* status = ui->findChild<QLabel*>(QStringLiteral("social_status"));
        ASSERT_TRUE(settle([&] { return status->isVisibleTo(ui) && !status->text().isEmpty(); }));
        loop_.tick(0);
        check(ui->findChild<QWidget*>(QStringLiteral("social_panel")), status);
        r.message.clear();
        conn()->send_frame(Net::MSG_SOCIAL_RESULT, r.SerializeToBytes());
        ASSERT_TRUE(settle([&] { return !status->isVisibleTo(ui); }));
    }
}

TEST_F(Contrast, PaletteTileNamesReadWhetherTheCardIsInTheDeckOrNot) {
    button("decks_button")->click();
    ASSERT_TRUE(settle([&] { return child<QPushButton>("edit_button") != nullptr; }));
    child<QPushButton>("edit_button")->click();
    loop_.tick(0);
    QWidget* in_deck = nullptr;
    QWidget* not_in_deck = nullptr;
    for (QWidget* tile : screen()->findChildren<QWidget*>(QStringLiteral("palette_tile"))) {
        if (!tile->isVisible())
            continue;
        auto* minus = tile->findChild<QWidget*>(QStringLiteral("minus_button"));
        (minus && !minus->isHidden() ? in_deck : not_in_deck) = tile;
    }
    ASSERT_TRUE(in_deck && not_in_deck);
    for (QWidget* tile : {in_deck, not_in_deck}) {
        // The name's strip at the top of the face: its plate, and the name drawn on it.
        const QImage image = tile->grab().toImage();
        const QHash<QRgb, int> counts = colour_counts(image, QRect(12, 10, image.width() - 24, 16));
        const QColor plate = most_common(counts);
        double most = 1.0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            most = std::max(most, contrast_ratio(QColor::fromRgb(it.key()), plate));
        EXPECT_GE(most, kLeast) << (tile == in_deck ? "in the deck" : "not in the deck") << " on "
                                << plate.name().toStdString();
    }
}

TEST_F(Contrast, EveryTextTheScreensDrawReadsOnItsGround) {
    // Each visible label of the screen as it shows now, in the colour it is drawn in.
    auto every_label = [&](const char* where) {
        SCOPED_TRACE(where);
        loop_.tick(0);
        int checked = 0;
        for (QLabel* l : screen()->findChildren<QLabel*>()) {
            // A label scrolled out of its view draws nothing now.
            if (!l->isVisibleTo(screen()) || l->text().trimmed().isEmpty() || l->visibleRegion().isEmpty())
                continue;
            SCOPED_TRACE(l->text().left(40).toStdString());
            check(screen(), l);
            ++checked;
        }
        EXPECT_GT(checked, 0);
    };
    every_label("main menu");
    button("decks_button")->click();
    ASSERT_TRUE(settle([&] { return child<QPushButton>("edit_button") != nullptr; }));
    every_label("deck list");
    child<QPushButton>("edit_button")->click();
    every_label("deck editor");
    app_->screens().change_to(QStringLiteral("Lobby"));
    every_label("lobby");
    app_->screens().change_to(QStringLiteral("Replays"));
    every_label("replays");
}
