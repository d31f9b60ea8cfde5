// The booster and draft screens with full rows of cards at each window size: the rows fit the
// view without scrolling sideways, nothing lies under the social button, and the preview of
// any tile stays within the window.
#include "events/draft_fixture.h"

#include "cards/card_preview.h"
#include "cards/card_shader.h"
#include "events/draft_screen.h"
#include "events/open_packs_screen.h"
#include "support/layout_check.h"

#include <QScrollArea>
#include <QSpinBox>

using namespace kestrune;
using namespace kestrune::test;

namespace {

struct CardScreensLayout : CardScreenFixture {
    // Hovers each tile in turn: its preview opens and lies within the screen.
    void check_previews(CardPreview* preview, QScrollArea* scroll) {
        const QRectF window(screen()->rect());
        for (PackTile* tile : tiles()) {
            scroll->ensureWidgetVisible(tile);
            loop_.tick(0);
            // At the tile's corners the tilt is at its most.
            for (QPoint inside : {tile->rect().topLeft() + QPoint(3, 3), tile->rect().bottomRight() - QPoint(3, 3)}) {
                const QPoint at = tile->mapToGlobal(inside);
                preview->set_pointer([at] { return at; }, [] { return false; });
                loop_.tick(16);
                loop_.tick(16);
                ASSERT_TRUE(preview->is_previewing());
                // The card as drawn, leaning toward the pointer.
                const QRectF card = preview->card_rect();
                const QRectF flat(-card.width() / 2, -card.height() / 2, card.width(), card.height());
                const QRectF drawn = card_tilt(card.size(), preview->shader().x_rot, preview->shader().y_rot)
                                         .mapRect(flat)
                                         .translated(card.center());
                EXPECT_TRUE(window.contains(drawn)) << "the preview leaves the window";
            }
            preview->set_pointer([] { return QPoint(-500, -500); }, [] { return false; });
            loop_.tick(16);
            loop_.tick(16);
        }
    }
};

com::DraftUpdate full_pick() {
    com::DraftUpdate u;
    u.booster = 2;
    u.total_boosters = 3;
    u.pick_number = 1;
    u.seconds = 45;
    u.picked_count = 15;
    for (int i = 0; i < 15; ++i)
        u.add_pack(std::make_shared<com::CardInfo>(card(i % 3 ? "ember_strike" : "B", i == 4)));
    return u;
}

} // namespace

TEST_F(CardScreensLayout, BoosterRowsFitTheViewAtEverySize) {
    QTest::mouseClick(button("open_boosters_button"), Qt::LeftButton);
    ASSERT_EQ(screen_name(), "OpenPacks");
    child<QSpinBox>("count_box")->setValue(3);
    QTest::mouseClick(button("open_button"), Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return button("open_button")->isEnabled(); }));
    while (!all<PackTile>("face_down").isEmpty()) {
        left_press(all<PackTile>("face_down").front());
        loop_.tick(0);
    }
    ASSERT_EQ(tiles().size(), 45);
    auto* packs = qobject_cast<OpenPacks*>(screen());
    for (QSize size : layout_sizes()) {
        check_layout(&host_, screen(), size, loop_);
        SCOPED_TRACE(size.width());
        check_previews(packs->preview(), child<QScrollArea>("results"));
    }
}

TEST_F(CardScreensLayout, DraftRowsFitTheViewAtEverySize) {
    push(Net::MSG_DRAFT_UPDATE, full_pick());
    ASSERT_EQ(app_->screens().change_to(QStringLiteral("Draft")), Screens::OK);
    ASSERT_EQ(tiles().size(), 15);
    auto* draft = qobject_cast<Draft*>(screen());
    for (QSize size : layout_sizes()) {
        check_layout(&host_, screen(), size, loop_);
        SCOPED_TRACE(size.width());
        check_previews(draft->preview(), child<QScrollArea>("tiles"));
    }
}
