// The application object: the singletons over the data folder, the locale, the first screen.
#include "support/client_fixture.h"

#include "shell/settings.h"
#include "ui/dark_palette.h"

#include <QLocale>
#include <QScrollBar>

using namespace kestrune;
using namespace kestrune::test;

using ApplicationTest = ClientFixture;

TEST_F(ApplicationTest, LoadsTheSettingsForcesEnglishAndOpensOnLogin) {
    {
        QFile f(dir_->filePath(QStringLiteral("settings.cfg")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[options]\nautopass=true\npreview_scale=2\n");
    }
    QLocale::setDefault(QLocale(QLocale::French));
    auto& app = make_client(false);
    EXPECT_EQ(QLocale().language(), QLocale::English);
    EXPECT_TRUE(app.settings().autopass());
    EXPECT_DOUBLE_EQ(app.settings().preview_scale(), Settings::PREVIEW_SCALE_MAX);
    EXPECT_EQ(app.screens().current(), nullptr);
    EXPECT_EQ(app.updater().state(), Updater::State::IDLE);
    app.start();
    EXPECT_EQ(screen_name(), "Login");
    EXPECT_EQ(orientation_.requests, 1);
    EXPECT_FALSE(app.session().is_session_open());
    // No saved token: the form, and nothing sent.
    EXPECT_TRUE(button("login_button")->isEnabled());
    EXPECT_EQ(server().scripted().tcp_accepted(), 0);
    EXPECT_TRUE(app.screens().has_screen(QStringLiteral("Register")));
    EXPECT_TRUE(app.screens().has_screen(QStringLiteral("MainMenu")));
}

// The dark look is the style's own palette, so every widget shares it as it stands: a screen
// made again paints with the palette of the first, and the style's cached pixmaps, kept by
// palette, serve it instead of piling up with every screen ever made.
TEST_F(ApplicationTest, ScreensMadeAgainShareTheOneDarkPalette) {
    make_client();
    ASSERT_EQ(screen_name(), "Login");
    const QPalette first = button("login_button")->palette();
    EXPECT_EQ(first.color(QPalette::Window), SCREEN_GROUND);
    EXPECT_EQ(first.color(QPalette::ButtonText), SCREEN_TEXT);
    for (const char* name : {"Register", "Login", "Register", "Login"}) {
        app_->screens().change_to(QLatin1String(name));
        loop_.tick(0);
    }
    ASSERT_EQ(screen_name(), "Login");
    QPushButton* again = button("login_button");
    EXPECT_EQ(again->palette().cacheKey(), first.cacheKey());
    QScrollBar bar(Qt::Vertical, screen());
    EXPECT_EQ(bar.palette().cacheKey(), first.cacheKey());
    EXPECT_EQ(again->palette().color(QPalette::Button), dark_palette().color(QPalette::Button));
}
