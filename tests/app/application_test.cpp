// The application object: the singletons over the data folder, the locale, the first screen.
#include "support/client_fixture.h"

#include "shell/settings.h"

#include <QLocale>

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
