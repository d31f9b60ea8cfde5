// The entry screens by keyboard, as a desktop player uses them: where focus is when a screen
// opens or the update overlay goes, Enter and Space on fields and buttons, Tab order. Keys
// are sent to the window's focus widget, which is where the keys of an active window go.
#include "support/client_fixture.h"

#include "entry/update_overlay.h"
#include "support/https_test_server.h"

#include <QTest>

using namespace kestrune;
using namespace kestrune::test;

namespace {

class EntryKeys : public ClientFixture {
protected:
    QWidget* focused() const { return host_.focusWidget(); }
    QString focused_name() const { return focused() ? focused()->objectName() : QStringLiteral("<none>"); }
    void type(const QString& text) { QTest::keyClicks(focused(), text); }
    void press(Qt::Key key) { QTest::keyClick(focused(), key); }

    // The whole client with its start-up check against `updates`, which has no manifest: once
    // the check has failed, its overlay shows over the login screen (null when it does not).
    UpdateOverlay* open_with_failed_update_check(HttpsTestServer& updates) {
        if (!updates.start())
            return nullptr;
        updates.point_client_here();
        Application::Options options;
        options.data_dir = dir_->path();
        options.orientation = &orientation_;
        app_ = std::make_unique<Application>(loop_, &host_, std::move(options));
        app_->start();
        auto* overlay = host_.findChild<UpdateOverlay*>();
        const bool shown = overlay && pump_until(loop_, [&] {
            return overlay->isVisible() && app_->updater().state() == Updater::State::IDLE;
        });
        return shown ? overlay : nullptr;
    }

    int frames_of_type(quint8 type) const {
        int n = 0;
        for (const auto& c : server_->scripted().connections())
            for (const auto& f : c->frames())
                n += f.type == type;
        return n;
    }
};

} // namespace

TEST_F(EntryKeys, ANewPlayerRegistersAndSignsInWithTheKeyboardAlone) {
    make_client();
    EXPECT_EQ(focused_name(), "username_field");
    // Enter on the focused Register button opens the form, focused on its first field.
    button("register_button")->setFocus();
    press(Qt::Key_Return);
    ASSERT_EQ(screen_name(), "Register");
    EXPECT_EQ(focused_name(), "username_field");
    for (const char* text : {"hana", "hana@example.org", "a long password"}) {
        type(QString::fromLatin1(text));
        press(Qt::Key_Tab);
    }
    EXPECT_EQ(focused_name(), "confirm_field");
    type(QStringLiteral("a long password"));
    press(Qt::Key_Return); // Enter in any field presses Create
    EXPECT_FALSE(button("create_button")->isEnabled());
    press(Qt::Key_Return); // busy: a second Enter sends nothing more
    ASSERT_TRUE(settle([&] { return button("create_button")->isEnabled(); }));
    EXPECT_EQ(text_of("status_label"), tr("REGISTER_SUCCESS"));
    EXPECT_EQ(frames_of_type(Net::MSG_REGISTER), 1);

    // Back has focus after the success; Enter takes the player to the login screen with the
    // new name filled in, ready for the password.
    EXPECT_EQ(focused_name(), "back_button");
    press(Qt::Key_Return);
    ASSERT_EQ(screen_name(), "Login");
    EXPECT_EQ(field("username_field")->text(), "hana");
    EXPECT_EQ(focused_name(), "password_field");
    type(QStringLiteral("a long password"));
    press(Qt::Key_Enter); // the keypad's Enter too
    EXPECT_FALSE(button("login_button")->isEnabled());
    press(Qt::Key_Return);
    ASSERT_TRUE(settle([&] { return screen_name() == QLatin1String("MainMenu"); }));
    EXPECT_EQ(frames_of_type(Net::MSG_GET_SALT), 1);
}

TEST_F(EntryKeys, EnterInAnEmptyFormShowsWhatIsMissing) {
    make_client();
    press(Qt::Key_Return);
    EXPECT_EQ(text_of("error_label"), tr("FORM_FILL_ALL_FIELDS"));
    EXPECT_EQ(screen_name(), "Login");
    button("register_button")->click();
    press(Qt::Key_Return);
    EXPECT_EQ(text_of("status_label"), tr("FORM_FILL_ALL_FIELDS"));
    EXPECT_EQ(server().scripted().tcp_accepted(), 0);
}

TEST_F(EntryKeys, TheMainMenuTabsInScreenOrderAndLogsOutBySpace) {
    resume_to_main_menu();
    // Disabled while the decks were on their way; focused once they are there.
    QStringList order{focused_name()};
    for (int i = 0; i < 6; ++i) {
        press(Qt::Key_Tab);
        order << focused_name();
    }
    EXPECT_EQ(order, (QStringList{"deck_select", "find_match_button", "multiplayer_button", "open_boosters_button",
                                  "decks_button", "replays_button", "logout_button"}));
    press(Qt::Key_Space);
    ASSERT_EQ(screen_name(), "Login");
    // After logout the first empty field has focus.
    EXPECT_EQ(focused_name(), "username_field");
}

TEST_F(EntryKeys, KeysGoBackToTheScreenWhenTheUpdateOverlayIsDismissed) {
    HttpsTestServer updates; // no manifest: the start-up check fails
    UpdateOverlay* overlay = open_with_failed_update_check(updates);
    ASSERT_NE(overlay, nullptr);
    // While it shows, the keys stay with it.
    EXPECT_TRUE(overlay->isAncestorOf(focused()) || focused() == overlay) << focused_name().toStdString();
    type(QStringLiteral("x"));
    EXPECT_EQ(field("username_field")->text(), QString());

    overlay->findChild<QPushButton*>(QStringLiteral("update_continue"))->click();
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_EQ(focused_name(), "username_field");
    type(QStringLiteral("ivan"));
    EXPECT_EQ(field("username_field")->text(), "ivan");
}

TEST_F(EntryKeys, AScreenThatOpensBeneathTheUpdateOverlayLeavesTheKeysWithIt) {
    HttpsTestServer updates; // no manifest: the start-up check fails
    UpdateOverlay* overlay = open_with_failed_update_check(updates);
    ASSERT_NE(overlay, nullptr);
    // A change the player did not make (a resumed session, the server's match flow) opens a
    // screen beneath the overlay, which focuses its first control.
    app_->screens().change_to(QStringLiteral("Register"));
    EXPECT_TRUE(overlay->isAncestorOf(focused()) || focused() == overlay) << focused_name().toStdString();
    type(QStringLiteral("x"));
    EXPECT_EQ(field("username_field")->text(), QString());
    for (int i = 0; i < 8; ++i) {
        press(Qt::Key_Tab);
        EXPECT_TRUE(overlay->isAncestorOf(focused()) || focused() == overlay) << focused_name().toStdString();
    }
    overlay->findChild<QPushButton*>(QStringLiteral("update_continue"))->click();
    EXPECT_EQ(focused_name(), "username_field");
}
