/*
 * Drives the booster opening screen with simulated mouse and key events against a local server,
 * and checks what is sent, shown and cleared. The fixture enters the screen from the menu, waits
 * for an answer by watching the open button come back, and keeps the last booster list the session
 * announced, so that tiles can be compared with the data behind them. Other replies are pushed
 * straight onto the connection. After a press on a booster the loop is ticked before headers and
 * tiles are read.
 */
#include "events/draft_fixture.h"

#include "cards/card_preview.h"
#include "events/open_packs_screen.h"
#include "support/hex.h"
#include "support/local_packs.h"

#include <QComboBox>
#include <QScrollArea>
#include <QSpinBox>

using namespace kestrune;
using namespace kestrune::test;

namespace {

struct OpenPacksTest : CardScreenFixture {
    // The base fixture has to be set up first, since the click needs its window. A fatal failure
    // here makes the test framework skip the test body.
    void SetUp() override {
        CardScreenFixture::SetUp();
        QTest::mouseClick(button("open_boosters_button"), Qt::LeftButton);
        ASSERT_EQ(screen_name(), "OpenPacks");
        // Each announcement assigns over the previous one, so after two requests only the second
        // reply can be read.
        QObject::connect(&app_->session(), &Session::boosters_opened,
                         [this](const BoosterPackList& p) { received = p; });
    }
    OpenPacks* packs_screen() const { return qobject_cast<OpenPacks*>(screen()); }
    QStringList headers() const {
        QStringList out;
        for (QLabel* l : all<QLabel>("pack_header"))
            out << l->text();
        return out;
    }
    // An opened booster is no longer found under this name, so index 0 means the next closed one:
    // pressing it twice opens booster 1, then booster 2.
    QList<PackTile*> face_down() const { return all<PackTile>("face_down"); }
    void open_and_wait() {
        QTest::mouseClick(button("open_button"), Qt::LeftButton);
        // A fatal assertion in a helper ends only the helper. Tests that index into the reply
        // therefore check its size themselves.
        ASSERT_TRUE(settle([&] { return button("open_button")->isEnabled(); }));
    }
    void reply(const com::BoostersOpened& r) { push(Net::MSG_BOOSTERS_OPENED, r); }

    BoosterPackList received;
};

} // namespace

TEST_F(OpenPacksTest, TheRequestCarriesTheSetAndTheCount) {
    auto* sets = child<QComboBox>("set_list");
    auto* count = child<QSpinBox>("count_box");
    EXPECT_EQ(sets->count(), 3);
    EXPECT_EQ(sets->itemText(0), "Usurp the Shadow Throne (IAR)");
    EXPECT_EQ(count->minimum(), 1);
    EXPECT_EQ(count->maximum(), 24);
    EXPECT_EQ(count->value(), 1);
    // A page step is ten: 1, 11, 21, then held at the maximum of 24. Two page steps down give 14
    // and 4, and the nine single steps stop at 1 after the third. The two steps up leave 3 for the
    // request.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(count, Qt::Key_PageUp);
    EXPECT_EQ(count->value(), 24);
    QTest::keyClick(count, Qt::Key_PageDown);
    QTest::keyClick(count, Qt::Key_PageDown);
    for (int i = 0; i < 9; ++i)
        QTest::keyClick(count, Qt::Key_Down);
    EXPECT_EQ(count->value(), 1);
    QTest::keyClick(count, Qt::Key_Up);
    QTest::keyClick(count, Qt::Key_Up);

    QTest::mouseClick(button("open_button"), Qt::LeftButton);
    // Read before the loop is run again, while the request is still waiting for its answer.
    EXPECT_FALSE(button("open_button")->isEnabled());
    EXPECT_EQ(text_of("status_label"), "Opening…");
    ASSERT_TRUE(settle([&] { return button("open_button")->isEnabled(); }));
    const auto frames = conn()->frames();
    // The last matching frame wins. With no such frame the array stays empty and the comparison
    // fails.
    QByteArray bytes;
    for (const auto& f : frames)
        if (f.type == Net::MSG_OPEN_BOOSTERS)
            bytes = f.payload;
    EXPECT_EQ(bytes, hex("0a 03 49 41 52 10 03"));
    EXPECT_EQ(text_of("status_label"), "Click each booster to open it.");
    EXPECT_EQ(headers(), (QStringList{"Booster 1", "Booster 2", "Booster 3"}));
    EXPECT_EQ(face_down().size(), 3);
    EXPECT_TRUE(tiles().isEmpty());

    // Each set opens boosters of its own pool; Enter in the form opens too.
    QTest::keyClick(sets, Qt::Key_Down);
    QTest::keyClick(count, Qt::Key_Return);
    EXPECT_EQ(text_of("status_label"), "Opening…");
    ASSERT_TRUE(settle([&] { return button("open_button")->isEnabled(); }));
    // Besides the count, this keeps the loops below from passing on an empty list.
    ASSERT_EQ(received.size(), 3u);
    for (const auto& pack : received)
        for (const auto& c : pack->cards())
            EXPECT_TRUE(c->ref.rfind("WTR-", 0) == 0) << c->ref;
}

TEST_F(OpenPacksTest, ALeftPressRevealsABoosterWithEachCardsOwnFoil) {
    open_and_wait();
    ASSERT_EQ(received.size(), 1u);
    const auto pack = received[0];
    ASSERT_EQ(pack->cards_size(), LocalPacks::BOOSTER_CARDS);

    // Neither the right nor the middle button may open a booster. The tick gives a wrongly
    // accepted press time to show before the header is read.
    right_press(face_down()[0]);
    QTest::mousePress(face_down()[0], Qt::MiddleButton, {}, QPoint(20, 20));
    loop_.tick(0);
    EXPECT_EQ(headers(), QStringList{"Booster 1"});
    left_press(face_down()[0]);
    loop_.tick(0);
    EXPECT_TRUE(face_down().isEmpty());
    EXPECT_EQ(headers(), QStringList{"Booster 1 — 15 cards"});
    const auto shown = tiles();
    ASSERT_EQ(shown.size(), 15);
    int foils = 0;
    for (int i = 0; i < 15; ++i) {
        // Tiles count from 0 but the message's cards count from 1, so tile 0 belongs to card 1 and
        // tile 14 to card 15.
        EXPECT_EQ(shown[i]->card()->foil(), pack->get_cards(i + 1)->foil) << i;
        EXPECT_EQ(shown[i]->card()->tint(), QColor(Qt::white)); // enabled: drawn unchanged
        foils += shown[i]->card()->foil();
    }
    EXPECT_EQ(foils, 1);
    // Shipped art by reference where there is some, the back elsewhere; one lookup per reference.
    QSet<QString> refs;
    for (const auto& c : pack->cards())
        refs.insert(QString::fromStdString(c->ref));
    // The set drops repeated references, so a booster with the same card twice expects one lookup
    // fewer than it has cards.
    EXPECT_EQ(packs_screen()->images().file_lookups(), refs.size());

    // The preview on hover, with the foil sheen of a foil card only.
    auto* screen_ = packs_screen();
    EXPECT_EQ(screen_->preview()->order(), OpenPacks::PREVIEW_LAYER);
    int foil_at = 0;
    while (!shown[foil_at]->card()->foil())
        ++foil_at;
    // One foil and one plain card are tried. If the foil is at index 0 the plain one is index 1,
    // otherwise it is index 0.
    for (int i : {foil_at, foil_at == 0 ? 1 : 0}) {
        // The tile must be scrolled into view and the loop ticked before its position is mapped,
        // or the point could lie outside the visible part of the list.
        child<QScrollArea>("results")->ensureWidgetVisible(shown[i]);
        loop_.tick(0);
        // The point is captured by value below because the preview asks for it during later ticks.
        const QPoint at = shown[i]->mapToGlobal(QPoint(40, 40));
        screen_->preview()->set_pointer([at] { return at; }, [] { return false; });
        loop_.tick(16);
        loop_.tick(16);
        ASSERT_TRUE(screen_->preview()->is_previewing()) << i;
        EXPECT_EQ(screen_->preview()->shader().foil_intensity > 0, shown[i]->card()->foil()) << i;
        // Away from the cards, the preview closes.
        screen_->preview()->set_pointer([] { return QPoint(-500, -500); }, [] { return false; });
        loop_.tick(16);
        loop_.tick(16);
        EXPECT_FALSE(screen_->preview()->is_previewing());
    }

    // Open again: the results go before the new request.
    QTest::mouseClick(button("open_button"), Qt::LeftButton);
    // No tick or wait stands between the click and these checks, so the old results must be gone
    // as part of the press itself.
    EXPECT_TRUE(headers().isEmpty());
    EXPECT_TRUE(tiles().isEmpty());
    ASSERT_TRUE(settle([&] { return button("open_button")->isEnabled(); }));
    EXPECT_EQ(headers(), QStringList{"Booster 1"});
}

TEST_F(OpenPacksTest, RepliesAsTheServerSendsThem) {
    com::BoostersOpened none;
    // A reply is handled even though this test has not pressed Open yet.
    reply(none);
    EXPECT_EQ(text_of("status_label"), "No boosters returned (limited mode unavailable on the server?).");
    EXPECT_TRUE(headers().isEmpty());

    com::BoostersOpened r;
    r.add_packs(); // empty
    auto p = r.add_packs();
    p->add_cards(std::make_shared<com::CardInfo>(card("A")));
    p->add_cards(std::make_shared<com::CardInfo>(card("A")));
    p->add_cards(std::make_shared<com::CardInfo>(card("a/b", true)));
    p->foil_index = 0; // not read: each card's own mark decides
    reply(r);
    EXPECT_EQ(text_of("status_label"), "Click each booster to open it.");
    // The first booster holds no cards, yet it still opens: its header changes to 0 cards and no
    // tile appears.
    left_press(face_down()[0]);
    loop_.tick(0);
    EXPECT_EQ(headers(), (QStringList{"Booster 1 — 0 cards", "Booster 2"}));
    EXPECT_TRUE(tiles().isEmpty());
    // The empty booster is open now, so index 0 is the second one.
    left_press(face_down()[0]);
    loop_.tick(0);
    ASSERT_EQ(tiles().size(), 3);
    EXPECT_EQ(tiles()[0]->card()->foil(), false);
    EXPECT_EQ(tiles()[2]->card()->foil(), true);
    // Equal cache keys mean the very same image data, which is stricter than comparing pixels.
    const qint64 back = packs_screen()->images().back().cacheKey();
    EXPECT_EQ(tiles()[2]->card()->image().cacheKey(), back);
    // Three cards make one lookup: the two "A" cards share theirs, and "a/b" is refused before any
    // file is looked for.
    EXPECT_EQ(packs_screen()->images().file_lookups(), 1);

    // Counts from outside are cut before they make widgets.
    com::BoostersOpened big;
    for (int i = 0; i < 30; ++i) {
        auto pk = big.add_packs();
        for (int c = 0; c < 100; ++c)
            pk->add_cards(std::make_shared<com::CardInfo>(card("X")));
    }
    // The press clears the two boosters left from above, so the count that follows starts from
    // nothing.
    QTest::mouseClick(button("open_button"), Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return button("open_button")->isEnabled(); }));
    reply(big);
    // One booster from the server's answer plus 24 of the 30 pushed. A reply adds its sections
    // below those already shown.
    ASSERT_EQ(face_down().size(), 1 + 24);
    left_press(face_down()[1]);
    loop_.tick(0);
    // The server's own booster first, then the pushed ones, numbered from 1 again.
    EXPECT_EQ(headers()[1], "Booster 1 — 100 cards");
    // Only 40 of the 100 cards become tiles, while the header still gives the full number.
    EXPECT_EQ(tiles().size(), 40);
}

TEST_F(OpenPacksTest, ALostConnectionNeverLeavesOpenDisabled) {
    QTest::mouseClick(button("open_button"), Qt::LeftButton);
    EXPECT_FALSE(button("open_button")->isEnabled());
    // The server goes before it answers.
    lose_connection();
    EXPECT_TRUE(button("open_button")->isEnabled());
    EXPECT_EQ(text_of("status_label"), "Not connected.");

    // A press without a connection must not start waiting, since no answer would come to enable
    // the button again.
    QTest::mouseClick(button("open_button"), Qt::LeftButton);
    EXPECT_TRUE(button("open_button")->isEnabled());
    EXPECT_EQ(text_of("status_label"), "Not connected.");
    QTest::mouseClick(button("back_button"), Qt::LeftButton);
    EXPECT_EQ(screen_name(), "MainMenu");
}
