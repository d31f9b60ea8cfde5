/*
 * Drives Screens through registering, changing, overlaying and refusing screens, with small
 * widgets in a real host window. Each test starts with no current screen. A change takes effect at
 * once for the name and the current pointer, while deleting the old screen and carrying out a
 * deferred request wait for loop.tick(), so the tests check state on both sides of a tick.
 */
#include "platform/frame_loop.h"
#include "ui/screens.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace kestrune;

namespace {

// Screens is built from the loop and the host, so it is declared after both and destroyed before
// them.
struct ScreensTest : ::testing::Test {
    FrameLoop loop;
    QWidget host;
    Screens screens{loop, &host};
    ScreensTest() {
        host.resize(400, 300);
        host.show();
        // The factories capture only the pointer, which stays valid however late they run because
        // it points to a string literal.
        for (const char* name : {"Login", "MainMenu", "Decks"})
            screens.register_screen(name, [name] {
                auto* w = new QLabel(QString::fromLatin1(name));
                w->setObjectName(QString::fromLatin1(name));
                return w;
            });
    }
};

} // namespace

TEST_F(ScreensTest, ChangesByNameAndDeletesTheOldScreenLater) {
    EXPECT_EQ(screens.current(), nullptr);
    ASSERT_EQ(screens.change_to("Login"), Screens::OK);
    // A QPointer turns null when its widget is destroyed, so the deletion can be checked without
    // touching freed memory.
    QPointer<QWidget> login = screens.current();
    ASSERT_TRUE(login);
    EXPECT_EQ(screens.current_name(), "Login");
    EXPECT_EQ(login->geometry(), host.rect());

    ASSERT_EQ(screens.change_to("MainMenu"), Screens::OK);
    EXPECT_EQ(screens.current_name(), "MainMenu");
    EXPECT_TRUE(login); // still alive until control returns to the event loop
    loop.tick();
    EXPECT_FALSE(login);
}

TEST_F(ScreensTest, ChangeFromInsideTheOldScreensSignalIsSafe) {
    screens.change_to("Login");
    auto* button = new QPushButton(screens.current());
    QObject::connect(button, &QPushButton::clicked, &screens, [this] { screens.change_to("Decks"); });
    button->click(); // the emitting button belongs to the screen being replaced
    EXPECT_EQ(screens.current_name(), "Decks");
    // The replaced screen and its button are deleted here, after click() has returned.
    loop.tick();
}

TEST_F(ScreensTest, AnUnknownScreenLeavesTheCurrentOneInPlace) {
    screens.change_to("Login");
    QWidget* login = screens.current();
    EXPECT_EQ(screens.change_to("Nowhere"), Screens::NOT_OPENED);
    EXPECT_EQ(screens.current(), login);
    EXPECT_EQ(screens.current_name(), "Login");
}

TEST_F(ScreensTest, DeferredChangeHappensAtTheEndOfTheFrame) {
    screens.change_to("Login");
    // Attached after the change to Login, so the one signal counted below is that of the deferred
    // change.
    QSignalSpy changed(&screens, &Screens::screen_changed);
    screens.change_to_deferred("MainMenu");
    EXPECT_EQ(screens.current_name(), "Login");
    loop.tick();
    EXPECT_EQ(screens.current_name(), "MainMenu");
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(ScreensTest, NoScreenIsCurrentWhileAChangeIsUnderWay) {
    // A start value other than empty tells a factory that never ran from one that saw no current
    // name.
    QString seen = "unset";
    screens.register_screen("Probe", [&] {
        seen = screens.current_name();
        return new QWidget;
    });
    screens.change_to("Login");
    screens.change_to("Probe");
    EXPECT_EQ(seen, "");
}

TEST_F(ScreensTest, OverlaysStayAboveScreensInLayerOrder) {
    auto* high = new QWidget;
    auto* low = new QWidget;
    // Added in the reverse of their layer order, so the order checked below must come from the
    // numbers: 10 lies under 128.
    screens.add_overlay(high, 128);
    screens.add_overlay(low, 10);
    screens.change_to("Login");
    const auto kids = host.children();
    const qsizetype screen_at = kids.indexOf(screens.current());
    // Qt stacks later children above earlier ones.
    EXPECT_LT(screen_at, kids.indexOf(low));
    EXPECT_LT(kids.indexOf(low), kids.indexOf(high));
    host.resize(640, 480);
    EXPECT_EQ(high->size(), QSize(640, 480));
}

TEST_F(ScreensTest, AChangeThatCannotBeMadeIsLoggedOnceWhicheverWayItWasAsked) {
    screens.change_to("Login");
    // A message handler is a plain function pointer, so its lambda cannot capture; a static list
    // is reachable without that.
    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        if (m.startsWith(QLatin1String("Failed to load scene")))
            logged << m;
    });
    screens.change_to("Nowhere");
    screens.change_from(screens.current(), "Nowhere");
    screens.change_from_deferred(screens.current(), "Nowhere");
    // The deferred request is carried out in this tick, so the handler must stay installed until
    // after it.
    loop.tick();
    qInstallMessageHandler(previous);
    EXPECT_EQ(logged, QStringList(3, "Failed to load scene: Nowhere (code 1)"));
}

TEST_F(ScreensTest, AReplacedScreenHearsNothingMoreFromWhatItListensTo) {
    screens.change_to("Login");
    QWidget* login = screens.current();
    QObject source;
    int heard = 0;
    // With login as context, Qt itself cuts this connection only when login is destroyed; the call
    // below covers the time between replacement and deletion.
    QObject::connect(&source, &QObject::objectNameChanged, login, [&heard] { ++heard; });
    screens.stop_listening_once_replaced(login, &source);
    source.setObjectName("one");
    EXPECT_EQ(heard, 1);
    screens.change_to("MainMenu");
    // Not deleted yet, and deaf already.
    ASSERT_NE(login, nullptr);
    // The name must differ from the last one, since Qt emits objectNameChanged only on a real
    // change.
    source.setObjectName("two");
    EXPECT_EQ(heard, 1);
    loop.tick();
}

TEST_F(ScreensTest, ADeferredChangeFromAScreenAlreadyReplacedDoesNothing) {
    screens.change_to("Login");
    QWidget* login = screens.current();
    screens.change_from_deferred(login, "Decks");
    screens.change_to("MainMenu");
    loop.tick();
    EXPECT_EQ(screens.current_name(), "MainMenu");
}
