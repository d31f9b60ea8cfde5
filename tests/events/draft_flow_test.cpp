// A draft on the local server from the lobby screen: the scripted drafters pass their packs
// round, the review between boosters, and the first pick of the second booster; then the
// same through a draft lobby started by the player, to the deck building or the tournament.
#include "events/draft_fixture.h"

#include "support/local_lobby.h"
#include "support/local_packs.h"

#include <QComboBox>
#include <QPushButton>

using namespace kestrune;
using namespace kestrune::test;

namespace {

struct DraftFlow : CardScreenFixture {
    void SetUp() override {
        CardScreenFixture::SetUp();
        QTest::mouseClick(button("multiplayer_button"), Qt::LeftButton);
        ASSERT_EQ(screen_name(), "Lobby");
    }
    LocalPacks& packs() { return *server().feature<LocalPacks>(); }
    bool shows_pick(int booster, int pick) {
        return settle([&] {
            return screen_name() == "Draft" &&
                   text_of("header_label") == QStringLiteral("Draft — Booster %1/3 · Pick %2").arg(booster).arg(pick) &&
                   !tiles().isEmpty() && tiles()[0]->pickable();
        });
    }
    // Picks the first card of every pack of a booster, the scripted drafters a moment behind.
    void draft_booster(int booster) {
        for (int pick = 1; pick <= LocalPacks::DRAFT_PACK_CARDS; ++pick) {
            SCOPED_TRACE(pick);
            ASSERT_TRUE(shows_pick(booster, pick));
            EXPECT_EQ(tiles().size(), LocalPacks::DRAFT_PACK_CARDS - pick + 1);
            EXPECT_EQ(text_of("picks_label"), QStringLiteral("Your picks: %1").arg((booster - 1) * 8 + pick - 1));
            left_press(tiles()[0]);
            EXPECT_EQ(text_of("status_label"), "Waiting for the other players to pick…");
            sync();
            loop_.tick(LocalPacks::BOT_PICK_MS * 3);
            sync();
        }
    }
    // Creates a draft lobby, starts it once the scripted players are in, and drafts every
    // booster to the end.
    void draft_from_a_lobby() {
        auto* format = child<QComboBox>("format_list");
        ASSERT_TRUE(format);
        ASSERT_TRUE(settle([&] { return child<QComboBox>("deck_list")->isEnabled(); }));
        format->setCurrentIndex(format->findText("Draft", Qt::MatchStartsWith));
        ASSERT_GE(format->currentIndex(), 0);
        QTest::mouseClick(button("create_button"), Qt::LeftButton);
        sync();
        loop_.tick(LocalLobby::BOT_JOIN_MS);
        sync();
        ASSERT_TRUE(settle([&] { return button("start_button")->isVisible() && button("start_button")->isEnabled(); }));
        QTest::mouseClick(button("start_button"), Qt::LeftButton);
        for (int b = 1; b <= LocalPacks::DRAFT_BOOSTERS; ++b) {
            SCOPED_TRACE(b);
            draft_booster(b);
            if (b < LocalPacks::DRAFT_BOOSTERS) {
                ASSERT_TRUE(settle([&] { return button("continue_button")->isVisible(); }));
                QTest::mouseClick(button("continue_button"), Qt::LeftButton);
                sync();
                loop_.tick(LocalPacks::BOT_PICK_MS * 3);
                sync();
            }
    }
    }
};

} // namespace

TEST_F(DraftFlow, FromTheLobbyToTheSecondBooster) {
    ASSERT_NE(packs().start_draft({QStringLiteral("carol")}, QStringLiteral("SEA"), 4), 0);
    draft_booster(1);
    ASSERT_TRUE(settle([&] { return text_of("header_label") == "Review your picks — Booster 2/3 coming up"; }));
    EXPECT_EQ(tiles().size(), LocalPacks::DRAFT_PACK_CARDS);
    EXPECT_FALSE(tiles()[0]->pickable());
    EXPECT_EQ(text_of("countdown_label"), QStringLiteral("%1s").arg(LocalPacks::REVIEW_SECONDS));
    ASSERT_TRUE(button("continue_button")->isEnabled());
    QTest::mouseClick(button("continue_button"), Qt::LeftButton);
    sync();
    loop_.tick(LocalPacks::BOT_PICK_MS * 3);
    sync();
    ASSERT_TRUE(shows_pick(2, 1));
    EXPECT_EQ(text_of("picks_label"), "Your picks: 8");
    EXPECT_EQ(text_of("countdown_label"), QStringLiteral("%1s").arg(LocalPacks::PICK_SECONDS));
}

TEST_F(DraftFlow, TheServerPicksWhenTheTimeIsUp) {
    ASSERT_NE(packs().start_draft({QStringLiteral("carol")}, QStringLiteral("IAR"), 2), 0);
    ASSERT_TRUE(shows_pick(1, 1));
    loop_.tick(LocalPacks::PICK_SECONDS * 1000);
    sync();
    ASSERT_TRUE(shows_pick(1, 2));
    EXPECT_EQ(text_of("picks_label"), "Your picks: 1");
}

TEST_F(DraftFlow, ADraftLobbyDraftsThenBuildsTheDeck) {
    draft_from_a_lobby();
    ASSERT_TRUE(settle([&] { return text_of("header_label") == "Draft complete!"; }));
    EXPECT_EQ(text_of("picks_label"), "Your picks: 24");
    loop_.tick(LocalPacks::BUILD_DELAY_MS);
    sync();
    ASSERT_TRUE(settle([&] { return screen_name() == "HeroChoice"; }));

    // The deck is built from the picks: hero, first player, then the drafted pool.
    QTest::mouseClick(all<QPushButton>("hero_button").value(0), Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return screen_name() == "FirstPlayer"; }));
    loop_.tick(0);
    QTest::mouseClick(all<QPushButton>("seat_button").value(0), Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return screen_name() == "Sideboard"; }));
    const auto pool = app_->session().current_sideboard();
    ASSERT_TRUE(pool);
    qint64 drafted = 0;
    for (qint64 i = 1; i <= pool->pool_size(); ++i)
        if (pool->get_pool(i)->ref.rfind("ARM", 0) != 0) // the standard weapons and equipment
            drafted += pool->get_pool_quantities(i);
    EXPECT_EQ(drafted, 24);
}

TEST_F(DraftFlow, WhereTheMatchesBuildTheDeckTheDraftLeadsToTheTournament) {
    packs().set_deck_building(false);
    draft_from_a_lobby();
    ASSERT_TRUE(settle([&] { return screen_name() == "Tournament"; }));
    EXPECT_EQ(packs().drafted(QStringLiteral("carol")).size(), size_t(24));
}
