// Two clients on the local server, as two players would use them: a friend request and its
// acceptance, the online marks, an invitation accepted, and a bug report sent.
#include "social_fixture.h"
#include "platform/text.h"

#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace kestrune;
using namespace kestrune::test;

namespace {

template <typename T>
T* find(SocialUI& ui, const char* name) {
    return ui.findChild<T*>(QLatin1String(name));
}

// A widget of what the panel's column shows now.
template <typename T>
QList<T*> shown(SocialUI& ui, const char* name) {
    QWidget* content = ui.shown_page();
    return content ? content->findChildren<T*>(QLatin1String(name)) : QList<T*>{};
}

void press_in(SocialUI& ui, const char* name) { find<QAbstractButton>(ui, name)->click(); }

QString badge_of(SocialUI& ui) { return find<QLabel>(ui, "social_badge")->text(); }

using TwoClients = SocialFixture;

} // namespace

TEST_F(TwoClients, FriendsInvitesAndABugReport) {
    resume_to_main_menu(true, QStringLiteral("alice"));
    SocialUI& alice = ui();
    save_token(server().issue_token(QStringLiteral("bob")));
    SecondClient second(loop_);
    ASSERT_TRUE(settle([&] { return second.app->screens().current_name() == QLatin1String("MainMenu") &&
                                    second.app->session().is_session_open(); }));
    SocialUI& bob = second.app->social();
    ASSERT_TRUE(settle([&] { return bob.isVisible(); }));

    // Alice asks Bob to be friends.
    press_in(alice, "social_burger");
    press_in(alice, "social_tab_friends");
    ASSERT_TRUE(settle([&] { return !shown<QLineEdit>(alice, "friend_name_field").isEmpty(); }));
    QLineEdit* field = shown<QLineEdit>(alice, "friend_name_field")[0];
    field->setText(QStringLiteral(" Bob "));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(settle([&] { return find<QLabel>(alice, "social_status")->text() == "Friend request sent to bob."; }));

    // Bob sees the request on his badge and accepts it in Alerts.
    ASSERT_TRUE(settle([&] { return badge_of(bob) == "1"; }));
    press_in(bob, "social_burger");
    press_in(bob, "social_tab_notifications");
    ASSERT_TRUE(settle([&] { return !shown<QPushButton>(bob, "notification_accept").isEmpty(); }));
    EXPECT_EQ(shown<QLabel>(bob, "notification_body")[0]->text(), "alice wants to be your friend.");
    shown<QPushButton>(bob, "notification_accept")[0]->click();
    // The request is resolved: its buttons go, and the unread count with them.
    ASSERT_TRUE(settle([&] { return shown<QPushButton>(bob, "notification_accept").isEmpty() && badge_of(bob).isEmpty(); }));

    // Alice's friends tab shows Bob online, with Play.
    ASSERT_TRUE(settle([&] {
        const auto labels = shown<QLabel>(alice, "friend_label");
        return labels.size() == 1 && labels[0]->text() == "● " + iso("bob");
    }));
    EXPECT_EQ(server().feature<LocalSocial>()->friends_of("alice"), QList<QString>{"bob"});
    EXPECT_EQ(badge_of(alice), "1"); // "bob accepted your friend request."

    // Alice invites Bob; Bob accepts; both are told they were paired.
    shown<QPushButton>(alice, "friend_play")[0]->click();
    QWidget* invite = nullptr;
    ASSERT_TRUE(settle([&] {
        const auto boxes = second.host.findChildren<QWidget*>("invite_dialog");
        invite = boxes.isEmpty() ? nullptr : boxes[0];
        return invite && invite->isVisible();
    }));
    EXPECT_EQ(invitation_text(invite), iso("alice") + " invites you to play.\nAccept?");
    invite->findChild<QPushButton*>("invite_accept")->click();
    ASSERT_TRUE(settle([&] { return find<QLabel>(alice, "social_status")->text() == "bob accepted your invitation."; }));
    const QString alice_menu = tr("MAINMENU_MATCH_FOUND").arg(isolated(QStringLiteral("bob")));
    ASSERT_TRUE(settle([&] { return text_of("status_label") == alice_menu; }));
    auto* bob_menu = second.app->screens().current()->findChild<QLabel*>("status_label");
    ASSERT_TRUE(settle([&] { return bob_menu->text() == tr("MAINMENU_MATCH_FOUND").arg(isolated(QStringLiteral("alice"))); }));
    EXPECT_EQ(server().feature<LocalSocial>()->invites(), QStringList{"alice>bob"});

    // Bob reports a bug.
    press_in(bob, "social_tab_options");
    shown<QPushButton>(bob, "report_bug_button")[0]->click();
    QDialog* dialog = second.host.findChild<QDialog*>("bug_dialog");
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QPlainTextEdit*>("bug_description")->setPlainText(QStringLiteral("The invite came twice"));
    dialog->findChild<QPushButton*>("bug_send")->click();
    ASSERT_TRUE(settle([&] { return dialog->findChild<QLabel*>("bug_status")->text() == "Thank you! Report sent."; }));
    const auto& reports = server().feature<LocalSocial>()->bug_reports();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].account, "bob");
    EXPECT_EQ(reports[0].description, "The invite came twice");
    EXPECT_TRUE(reports[0].complete);

    // Bob leaves: Alice's list marks him offline, without Play.
    second.app->screens().current()->findChild<QPushButton*>("logout_button")->click();
    ASSERT_TRUE(settle([&] {
        const auto labels = shown<QLabel>(alice, "friend_label");
        return labels.size() == 1 && labels[0]->text() == "○ " + iso("bob");
    }));
    EXPECT_TRUE(shown<QPushButton>(alice, "friend_play").isEmpty());
}

// The scripted friend of the run command's server: it asks for friendship, accepts invites
// and invites in turn.
TEST_F(TwoClients, TheScriptedFriendAsksInvitesAndAccepts) {
    server().feature<LocalSocial>()->set_scripted_friend(true);
    resume_to_main_menu(true, QStringLiteral("alice"));
    loop_.run_until([] { return false; }, LocalSocial::BOT_DELAY_MS + 100, 50);
    ASSERT_TRUE(settle([&] { return badge_of(ui()) == "1"; }));
    press_in(ui(), "social_burger");
    press_in(ui(), "social_tab_notifications");
    ASSERT_TRUE(settle([&] { return !shown<QPushButton>(ui(), "notification_accept").isEmpty(); }));
    EXPECT_EQ(shown<QLabel>(ui(), "notification_body")[0]->text(), "Rowan wants to be your friend.");
    shown<QPushButton>(ui(), "notification_accept")[0]->click();
    // Its invitation comes a moment later.
    loop_.run_until([&] { return !host_.findChildren<QWidget*>("invite_dialog").isEmpty(); },
                    3 * LocalSocial::BOT_DELAY_MS, 50);
    const auto boxes = host_.findChildren<QWidget*>("invite_dialog");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(invitation_text(boxes[0]), iso("Rowan") + " invites you to play.\nAccept?");
    boxes[0]->findChild<QPushButton*>("invite_decline")->click();

    // Invited, it accepts.
    press_in(ui(), "social_tab_friends");
    ASSERT_TRUE(settle([&] { return !shown<QPushButton>(ui(), "friend_play").isEmpty(); }));
    shown<QPushButton>(ui(), "friend_play")[0]->click();
    loop_.run_until([] { return false; }, LocalSocial::BOT_DELAY_MS + 100, 50);
    ASSERT_TRUE(settle([&] { return text_of("status_label") == tr("MAINMENU_MATCH_FOUND").arg(isolated(QStringLiteral("Rowan"))); }));
}
