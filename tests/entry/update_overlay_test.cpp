// The update overlay follows the updater's view on its layer above every screen.
#include "entry/update_overlay.h"
#include "platform/frame_loop.h"
#include "platform/runtime_config.h"
#include "shell/updater.h"
#include "support/ts_translator.h"
#include "ui/screens.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace kestrune;

namespace {

// Fixture with a host window, a "Login" screen beneath and the overlay under test on its own
// layer. The overlay is built on a reference to the updater, so the destructor deletes it first.
// Members then go in reverse order of declaration: updater, screens, host, loop.
struct UpdateOverlayTest : ::testing::Test {
    UpdateOverlayTest() {
        test::install_english();
        host.resize(800, 600);
        host.show();
        // The button fills x 10 to 129 and y 10 to 49, so the point (15, 15) that the test probes
        // would hit it if nothing lay above.
        screens.register_screen(QStringLiteral("Login"), [] {
            auto* w = new QWidget;
            auto* b = new QPushButton(QStringLiteral("Sign in"), w);
            b->setObjectName(QStringLiteral("beneath"));
            b->setGeometry(10, 10, 120, 40);
            return w;
        });
        Updater::Options o;
        // With no check at startup, the updater stays idle until a test calls start_update, and
        // the overlay shows what the test gave it.
        o.check_at_startup = false;
        updater = std::make_unique<Updater>(loop, o);
        overlay = new UpdateOverlay(*updater);
        screens.add_overlay(overlay, UpdateOverlay::LAYER);
    }
    ~UpdateOverlayTest() override { delete overlay; }

    template <typename W>
    W* child(const char* name) const { return overlay->findChild<W*>(QString::fromLatin1(name)); }

    FrameLoop loop;
    QWidget host;
    Screens screens{loop, &host};
    std::unique_ptr<Updater> updater;
    UpdateOverlay* overlay = nullptr;
};

} // namespace

TEST_F(UpdateOverlayTest, HiddenUntilTheViewShowsThenCoversEveryScreen) {
    ASSERT_EQ(screens.change_to(QStringLiteral("Login")), Screens::OK);
    EXPECT_FALSE(overlay->isVisible()) << "registering does not show it";

    UpdateView view;
    view.shown = true;
    // Markup in the status has to appear as typed, hence the check for Qt::PlainText below.
    view.status = QStringLiteral("<b>not bold</b>");
    // Above the bar's end on purpose: 140 has to show as 100.
    view.progress = 140;
    view.retry_visible = true;
    overlay->apply(view);
    ASSERT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->geometry(), host.rect());
    // An overlay of a lower layer added later (the social panel's) still lies beneath it.
    QWidget lower;
    screens.add_overlay(&lower, UpdateOverlay::LAYER - 1);
    // childAt returns the deepest widget at the point, which may be a label or button inside the
    // overlay, so a descendant counts as a hit too.
    QWidget* hit = host.childAt(15, 15);
    EXPECT_TRUE(hit == overlay || overlay->isAncestorOf(hit)) << "the overlay takes the pointer";
    // The lower overlay is a local of this test. It is taken off the screens and loses its parent
    // here, so the checks after this run without it.
    screens.remove_overlay(&lower);
    lower.setParent(nullptr);
    EXPECT_EQ(child<QLabel>("update_status")->text(), view.status);
    EXPECT_EQ(child<QLabel>("update_status")->textFormat(), Qt::PlainText);
    EXPECT_EQ(child<QProgressBar>("update_bar")->value(), 100) << "clamped";
    EXPECT_FALSE(child<QPushButton>("update_retry")->isHidden());
    // The view asked for Retry alone, so Continue keeps its default and stays hidden.
    EXPECT_TRUE(child<QPushButton>("update_continue")->isHidden());
    EXPECT_EQ(child<QLabel>("update_title")->text(), qtTrId("UPDATE_TITLE"));
    EXPECT_EQ(child<QPushButton>("update_retry")->text(), qtTrId("UPDATE_RETRY"));
    EXPECT_EQ(child<QPushButton>("update_continue")->text(), qtTrId("UPDATE_CONTINUE"));

    // It follows the window's size, and a screen opened later still lies beneath it.
    host.resize(1024, 700);
    EXPECT_EQ(overlay->geometry(), host.rect());
    ASSERT_EQ(screens.change_to(QStringLiteral("Login")), Screens::OK);
    hit = host.childAt(15, 15);
    EXPECT_TRUE(hit == overlay || overlay->isAncestorOf(hit));

    view.shown = false;
    overlay->apply(view);
    EXPECT_FALSE(overlay->isVisible());
}

TEST_F(UpdateOverlayTest, FollowsTheUpdaterAndAnswersThroughIt) {
    // A demand whose manifest cannot be fetched (nothing listens on that port) fails and
    // offers Retry; what the overlay shows is what the updater's view says.
    const RuntimeConfig saved = RuntimeConfig::instance();
    // The configuration is one shared instance. The test changes it in place and puts the saved
    // copy back on its last line, so that later tests don't read this manifest address.
    RuntimeConfig::instance().update_manifest = QStringLiteral("https://127.0.0.1:1/latest.json");
    ASSERT_TRUE(updater->start_update({}));
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(child<QLabel>("update_status")->text(), qtTrId("UPDATE_CHECKING"));
    // At most 2000 ticks of 10 ms, or 20 seconds of loop time. The bound keeps a fetch that never
    // ends from hanging the test, and the assertion after it tells a failure from running out of
    // ticks.
    for (int i = 0; i < 2000 && updater->state() != Updater::State::IDLE; ++i)
        loop.tick(10);
    ASSERT_EQ(updater->state(), Updater::State::IDLE);
    EXPECT_EQ(child<QLabel>("update_status")->text(), qtTrId("UPDATE_ERROR"));
    ASSERT_TRUE(child<QPushButton>("update_retry")->isVisible());
    child<QPushButton>("update_retry")->click();
    // No tick runs between the click and this check, so the click itself must start the fetch and
    // hide Retry.
    EXPECT_EQ(updater->state(), Updater::State::MANIFEST) << "Retry fetches the manifest again";
    EXPECT_FALSE(child<QPushButton>("update_retry")->isVisible());
    RuntimeConfig::instance() = saved;
}
