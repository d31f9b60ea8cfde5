// The social panel as a player meets it: the group's message field in sight at the bottom,
// names from other players kept in their own direction on the lists, an invitation that takes
// neither the keys nor a press meant for something else, status texts that end with what they
// say, rows that keep their height, and Escape.
#include "social_fixture.h"

#include "chat/direct_chats.h"
#include "shell/e2e.h"
#include "social/status_line.h"
#include "support/layout_check.h"
#include "support/text_positions.h"
#include "ui/dark_palette.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

using namespace kestrune;
using namespace kestrune::test;

namespace {

class SocialPanelTest : public SocialFixture {
public:
    void open_panel_on(const char* tab) {
        resume_to_main_menu(false);
        press("social_burger");
        press(tab);
        drain(); // the server's own answers to the panel's requests come first
    }
    void send(int type, const QByteArray& payload) {
        const qsizetype before = app_->session().net_log().line_count();
        conn()->send_frame(type, payload);
        ASSERT_TRUE(settle([&] { return app_->session().net_log().line_count() > before; }));
    }
    void social_result(bool ok, const char* message) {
        com::SocialResult r;
        r.ok = ok;
        r.message = message;
        send(Net::MSG_SOCIAL_RESULT, r.SerializeToBytes());
    }
    QColor status_colour() const {
        return overlay_child<QLabel>("social_status")->palette().color(QPalette::WindowText);
    }
    // A press and release at `at` (in the host's coordinates) through the window, as a mouse
    // gives it: it reaches whatever widget lies there.
    void click_at(QPoint at) {
        QTest::mouseClick(host_.windowHandle(), Qt::LeftButton, {}, at);
        loop_.tick(0);
    }
    static QPoint centre_of(QWidget* w, QWidget* in) { return w->mapTo(in, w->rect().center()); }
    // Conversation 9 with dan, established, its key here.
    void chat_with_dan() {
        ASSERT_TRUE(app_->e2e().save_conv_key(9, E2E::generate_session_key(), QStringLiteral("dan")));
        com::ConversationList conversations;
        auto c = conversations.add_items();
        c->id = 9;
        c->peer = "dan";
        c->established = true;
        send(Net::MSG_CONVERSATIONS, conversations.SerializeToBytes());
    }
};

// A group of three in which the player (carol) is the creator: rename, members with their
// buttons and the add row all show above the messages.
com::GroupInfo group_of_three() {
    com::GroupInfo g;
    g.id = 7;
    g.name = "Crew";
    g.creator = "carol";
    g.epoch = 1;
    g.you_are_creator = true;
    g.you_can_manage = true;
    for (const char* name : {"carol", "dan", "erin"}) {
        auto m = g.add_members();
        m->username = name;
        m->active = true;
        m->online = true;
    }
    return g;
}

const QString RTL_NAMES[] = {QString::fromUtf8("דני"), QString::fromUtf8("سارة"), QStringLiteral("Rival") + QChar(0x200F)};

} // namespace

// The message field of an open conversation, one-to-one or group, stays at the bottom of the
// panel, whole and in sight, however much there is above it.
TEST_F(SocialPanelTest, TheMessageFieldIsInSightAtTheBottomOfThePanel) {
    open_panel_on("social_tab_chats");
    ASSERT_TRUE(app_->e2e().save_group_key(7, 1, E2E::generate_session_key()));
    com::GroupList groups;
    *groups.add_items() = group_of_three();
    send(Net::MSG_GROUPS, groups.SerializeToBytes());
    chat_with_dan();
    const struct {
        const char* row;
        const char* field;
        const char* back;
        const char* above; // a widget of the head
    } cases[] = {{"group_row", "group_input", "group_back", "group_member"},
                 {"chat_row", "chat_input", "chat_back", "chat_safety_number"}};
    auto* panel = overlay_child<QWidget>("social_panel");
    for (const auto& k : cases) {
        SCOPED_TRACE(k.row);
        ASSERT_TRUE(settle([&] { return content_child<QPushButton>(k.row) != nullptr; }));
        content_child<QPushButton>(k.row)->click();
        for (QSize size : layout_sizes()) {
            SCOPED_TRACE(size.height());
            host_.resize(size);
            settle_layout(loop_);
            check_widget(panel, LayoutRules{QRect(), 4});
            QLineEdit* field = content_child<QLineEdit>(k.field);
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->visibleRegion().boundingRect(), field->rect()) << "the field is cut or scrolled away";
            const QRect in_panel(field->mapTo(panel, QPoint(0, 0)), field->size());
            EXPECT_TRUE(panel->rect().contains(in_panel));
            EXPECT_GT(in_panel.bottom(), panel->height() - 80) << "the field is at the bottom";
            EXPECT_TRUE(field->hasFocus());
            EXPECT_NE(content_child<QWidget>(k.above), nullptr);
        }
        press(k.back);
    }
}

// A name in a right-to-left script, or one ending in a right-to-left mark, keeps its own
// direction inside the lines of the Chats and Friends lists: the marks and counts of ours stay
// where they are.
TEST_F(SocialPanelTest, NamesKeepTheirOwnDirectionOnTheChatAndFriendsLists) {
    open_panel_on("social_tab_friends");
    host_.resize(1280, 720);
    com::FriendList friends;
    com::ConversationList conversations;
    com::GroupList groups;
    int id = 1;
    for (const QString& name : RTL_NAMES) {
        auto f = friends.add_friends();
        f->username = name.toStdString();
        f->online = true;
        auto c = conversations.add_items();
        c->id = id;
        c->peer = name.toStdString();
        auto g = groups.add_items();
        g->id = id;
        g->name = name.toStdString();
        g->epoch = 1;
        auto m = g->add_members();
        m->username = "carol";
        m->active = true;
        ++id;
    }
    send(Net::MSG_FRIENDS, friends.SerializeToBytes());
    settle_layout(loop_);
    const auto labels = content_children<QLabel>("friend_label");
    ASSERT_EQ(labels.size(), 3);
    for (QLabel* label : labels) {
        SCOPED_TRACE(label->text().toStdString());
        const QImage image = label->grab().toImage();
        auto inked = [&](int x0, int x1) {
            const QRgb ground = image.pixel(image.width() - 1, 0);
            for (int y = 0; y < image.height(); ++y)
                for (int x = x0; x < x1; ++x)
                    if (image.pixel(x, y) != ground)
                        return true;
            return false;
        };
        EXPECT_TRUE(inked(0, 20)) << "the mark starts the line, on the left";
        EXPECT_FALSE(inked(image.width() - 60, image.width())) << "the line is not turned to the right";
    }

    send(Net::MSG_CONVERSATIONS, conversations.SerializeToBytes());
    send(Net::MSG_GROUPS, groups.SerializeToBytes());
    for (int i = 1; i < id; ++i)
        for (int type : {Net::MSG_CHAT_MESSAGE, Net::MSG_GROUP_MESSAGE}) {
            QByteArray payload;
            if (type == Net::MSG_CHAT_MESSAGE) {
                com::ChatMessageInfo m;
                m.conversation_id = i;
                m.sender = "someone";
                payload = m.SerializeToBytes();
            } else {
                com::GroupMessageInfo m;
                m.group_id = i;
                m.sender = "someone";
                m.epoch = 1;
                payload = m.SerializeToBytes();
            }
            send(type, payload);
        }
    press("social_tab_chats");
    QList<QPushButton*> rows = content_children<QPushButton>("chat_row") + content_children<QPushButton>("group_row");
    ASSERT_EQ(rows.size(), 6);
    for (QPushButton* row : rows) {
        const QString text = row->text();
        SCOPED_TRACE(text.toStdString());
        // "●  name  …   (1)" or "●  name  (1)   ·  1 members": the count right of the name,
        // its parenthesis before its digit.
        const std::vector<qreal> xs = x_of_each(text);
        const qsizetype open = text.indexOf(QStringLiteral("(1)"));
        ASSERT_GE(open, 0);
        EXPECT_LT(xs[0], xs[3]) << "the dot before the name";
        EXPECT_LT(xs[3], xs[open]) << "the name before the count";
        EXPECT_LT(xs[open], xs[open + 1]);
        EXPECT_LT(xs[open + 1], xs[open + 2]);
    }
}

// An invitation that arrives while the player types into Friends leaves the keys in the field,
// and a press already on its way, meant for what lies where the invitation shows, is not taken
// by it; once it has been seen, it is answered by a press as any button is.
TEST_F(SocialPanelTest, AnInvitationTakesNeitherTheKeysNorAPressMeantForSomethingElse) {
    open_panel_on("social_tab_friends");
    host_.resize(800, 600);
    settle_layout(loop_);
    QLineEdit* field = content_child<QLineEdit>("friend_name_field");
    ASSERT_NE(field, nullptr);
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("da"));
    com::GameInvite invite;
    invite.username = "erin";
    send(Net::MSG_GAME_INVITE, invite.SerializeToBytes());
    QPointer<QWidget> card = host_.findChild<QWidget*>("invite_dialog");
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(card->isVisible());
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("n"));
    EXPECT_EQ(field->text(), "dan") << "the keys stayed in the field";
    EXPECT_TRUE(field->hasFocus());
    EXPECT_TRUE(ui().is_panel_open());
    // A press on Add goes to Add.
    click_at(centre_of(content_child<QPushButton>("friend_add_button"), &host_));
    drain();
    ASSERT_EQ(frames_of(conn(), Net::MSG_SEND_FRIEND_REQUEST).size(), 1u);

    // A press where the invitation has just appeared reaches what lies beneath it (the dim
    // layer, which shuts the panel), not the invitation.
    auto* accept = card->findChild<QPushButton*>("invite_accept");
    click_at(centre_of(accept, &host_));
    drain();
    EXPECT_TRUE(frames_of(conn(), Net::MSG_INVITE_RESPONSE).empty());
    EXPECT_FALSE(ui().is_panel_open());
    ASSERT_TRUE(card && card->isVisible());
    // Seen a moment later, it takes the press.
    loop_.tick(1000);
    click_at(centre_of(accept, &host_));
    drain();
    ASSERT_EQ(frames_of(conn(), Net::MSG_INVITE_RESPONSE).size(), 1u);
    com::GameInviteResponse yes;
    ASSERT_TRUE(yes.ParseFromBytes(frames_of(conn(), Net::MSG_INVITE_RESPONSE)[0].payload));
    EXPECT_TRUE(yes.accept);
}

// "Creating group…" ends when the group is listed; "Friend request sent to …" ends when that
// player is a friend; news that no press asked for shows in the notice colour, and not inside
// a conversation, where it does not belong.
TEST_F(SocialPanelTest, StatusTextsEndWithWhatTheySayInTheirOwnColour) {
    open_panel_on("social_tab_friends");
    send(Net::MSG_FRIENDS, friend_list({{"dan", true}, {"erin", true}}));

    // A friend request: the server's word that it went is a success, until she is a friend.
    server().issue_token(QStringLiteral("fay"));
    QLineEdit* field = content_child<QLineEdit>("friend_name_field");
    field->setText(QStringLiteral("fay"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(settle([&] { return status() == "Friend request sent to fay."; }));
    EXPECT_EQ(status_colour(), STATUS_SUCCESS);
    send(Net::MSG_FRIENDS, friend_list({{"dan", true}, {"erin", true}}));
    EXPECT_EQ(status(), "Friend request sent to fay.") << "not a friend yet";
    send(Net::MSG_FRIENDS, friend_list({{"dan", true}, {"erin", true}, {"Fay", true}}));
    EXPECT_EQ(status(), QString());

    // A group: "Creating group…" until the list holds it.
    press("social_tab_chats");
    press("chat_new");
    for (QCheckBox* tick : content_children<QCheckBox>("chat_pick"))
        tick->click();
    press("chat_start");
    EXPECT_EQ(status(), "Creating group…");
    ASSERT_TRUE(settle([&] { return content_child<QPushButton>("group_row") != nullptr; }));
    EXPECT_EQ(status(), QString());

    // News while the group is open waits; back on the list it shows, in the notice colour.
    content_child<QPushButton>("group_row")->click();
    ASSERT_NE(content_child<QLineEdit>("group_input"), nullptr);
    social_result(true, "dan declined your invitation.");
    EXPECT_EQ(status(), QString());
    press("group_back");
    EXPECT_EQ(status(), "dan declined your invitation.");
    EXPECT_EQ(status_colour(), STATUS_NOTICE);
    // A failure is a failure, whatever it answers.
    social_result(false, "No such player.");
    EXPECT_EQ(status_colour(), STATUS_FAILURE);
}

// Answering a friend request takes its buttons away; its row keeps its height, so the next
// row's Accept stays under the pointer.
TEST_F(SocialPanelTest, AnAnsweredAlertKeepsItsHeight) {
    open_panel_on("social_tab_notifications");
    host_.resize(1280, 720);
    auto alerts = [&](bool first_resolved) {
        com::NotificationList list;
        for (int i = 0; i < 2; ++i) {
            auto n = list.add_items();
            n->id = 10 + i;
            n->kind = "friend_request";
            n->body = "p" + std::to_string(i) + " wants to be your friend.";
            n->resolved = i == 0 && first_resolved;
        }
        send(Net::MSG_NOTIFICATIONS, list.SerializeToBytes());
        settle_layout(loop_);
    };
    auto* panel = overlay_child<QWidget>("social_panel");
    alerts(false);
    QList<QPushButton*> accepts = content_children<QPushButton>("notification_accept");
    ASSERT_EQ(accepts.size(), 2);
    const QPoint second_before = accepts[1]->mapTo(panel, QPoint(0, 0));
    alerts(true);
    accepts = content_children<QPushButton>("notification_accept");
    ASSERT_EQ(accepts.size(), 1);
    EXPECT_EQ(accepts[0]->mapTo(panel, QPoint(0, 0)), second_before);
}

// Escape shuts the panel wherever the keys are: in one of its fields or on the screen beneath.
TEST_F(SocialPanelTest, EscapeClosesThePanel) {
    open_panel_on("social_tab_friends");
    QLineEdit* field = content_child<QLineEdit>("friend_name_field");
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(ui().is_panel_open());
    EXPECT_FALSE(overlay_child<QWidget>("social_panel")->isVisible());

    press("social_burger");
    ASSERT_TRUE(ui().is_panel_open());
    QWidget* beneath = screen();
    beneath->setFocus();
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : beneath, Qt::Key_Escape);
    EXPECT_FALSE(ui().is_panel_open());
}

// A peer whose identity key is not the one first met: the chat warns and sends nothing until
// the player presses "Trust the new key" under the warning; then it sends again.
TEST_F(SocialPanelTest, TrustTheNewKeyUnderAChangedIdentityLetsTheChatSendAgain) {
    open_panel_on("social_tab_chats");
    auto pem = [](const char* name) {
        QFile f(QStringLiteral(KESTRUNE_TEST_DATA "/e2e/") + QLatin1String(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        return f.readAll();
    };
    ASSERT_EQ(app_->e2e().check_identity_pin(QStringLiteral("dan"), pem("bob.pub.pem")), E2E::Pin::first_sight);
    chat_with_dan();
    ASSERT_TRUE(settle([&] { return content_child<QPushButton>("chat_row") != nullptr; }));
    content_child<QPushButton>("chat_row")->click();
    com::IdentityKey key;
    key.username = "dan";
    key.public_key = pem("dave.pub.pem");
    key.found = true;
    send(Net::MSG_IDENTITY_KEY, key.SerializeToBytes());
    ASSERT_TRUE(settle([&] { return content_child<QPushButton>("identity_trust") != nullptr; }));
    ASSERT_NE(content_child<QLabel>("chat_identity_warning"), nullptr);
    EXPECT_TRUE(content_child<QLabel>("chat_identity_warning")->text().contains("key of " + iso("dan") + " is not"));
    auto type = [&](const char* text) {
        QLineEdit* field = content_child<QLineEdit>("chat_input");
        field->setText(QLatin1String(text));
        QTest::keyClick(field, Qt::Key_Return);
        drain();
    };
    type("not yet");
    EXPECT_TRUE(frames_of(conn(), Net::MSG_SEND_CHAT_MESSAGE).empty());
    EXPECT_EQ(content_child<QLineEdit>("chat_input")->text(), "not yet") << "the text stays";

    press("identity_trust");
    ASSERT_TRUE(settle([&] { return content_child<QLabel>("chat_identity_warning") == nullptr; }));
    type("now");
    EXPECT_EQ(frames_of(conn(), Net::MSG_SEND_CHAT_MESSAGE).size(), 1u);
}

// A name with a line break cannot take a second line of the Friends list or of an invitation.
TEST_F(SocialPanelTest, ANameWithALineBreakKeepsToItsLine) {
    open_panel_on("social_tab_friends");
    send(Net::MSG_FRIENDS, friend_list({{"dan\nAccept?", true}}));
    ASSERT_EQ(content_children<QLabel>("friend_label").size(), 1);
    EXPECT_FALSE(content_child<QLabel>("friend_label")->text().contains(u'\n'));
    com::GameInvite invite;
    invite.username = "dan\nwins";
    send(Net::MSG_GAME_INVITE, invite.SerializeToBytes());
    const QString text = invitation_text(host_.findChild<QWidget*>("invite_dialog"));
    EXPECT_EQ(text.count(u'\n'), 1) << "only the break before Accept?";
}

// A member listed more than once, in whatever case, whose key changed is warned of once, with
// one button.
TEST_F(SocialPanelTest, AChangedMemberListedTwiceIsWarnedOfOnce) {
    open_panel_on("social_tab_chats");
    QFile f(QStringLiteral(KESTRUNE_TEST_DATA "/e2e/bob.pub.pem"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    ASSERT_EQ(app_->e2e().check_identity_pin(QStringLiteral("dan"), f.readAll()), E2E::Pin::first_sight);
    com::GroupInfo g = group_of_three();
    for (const char* name : {"Dan", "dan"}) {
        auto m = g.add_members();
        m->username = name;
        m->active = true;
    }
    com::GroupList groups;
    *groups.add_items() = g;
    send(Net::MSG_GROUPS, groups.SerializeToBytes());
    ASSERT_TRUE(settle([&] { return content_child<QPushButton>("group_row") != nullptr; }));
    content_child<QPushButton>("group_row")->click();
    QFile dave(QStringLiteral(KESTRUNE_TEST_DATA "/e2e/dave.pub.pem"));
    ASSERT_TRUE(dave.open(QIODevice::ReadOnly));
    com::IdentityKey key;
    key.username = "dan";
    key.public_key = dave.readAll();
    key.found = true;
    send(Net::MSG_IDENTITY_KEY, key.SerializeToBytes());
    ASSERT_TRUE(settle([&] { return content_child<QPushButton>("identity_trust") != nullptr; }));
    EXPECT_EQ(content_children<QLabel>("group_identity_warning").size(), 1);
    EXPECT_EQ(content_children<QPushButton>("identity_trust").size(), 1);
}

// The server's word on each of the player's own chat commands is their answer: it shows at
// once in the success colour, even while the group or chat is open.
TEST_F(SocialPanelTest, TheAnswerToEachOwnChatCommandShowsAtOnceAsASuccess) {
    open_panel_on("social_tab_chats");
    server().issue_token(QStringLiteral("dan"));
    com::GroupList groups;
    *groups.add_items() = group_of_three();
    send(Net::MSG_GROUPS, groups.SerializeToBytes());
    chat_with_dan();
    send(Net::MSG_FRIENDS, friend_list({{"dan", true}, {"erin", true}}));
    auto open_row = [&](const char* row) {
        press("social_tab_chats");
        if (auto* back = content_child<QPushButton>("group_back"))
            back->click();
        if (auto* back = content_child<QPushButton>("chat_back"))
            back->click();
        ASSERT_TRUE(settle([&] { return content_child<QPushButton>(row) != nullptr; }));
        content_child<QPushButton>(row)->click();
    };
    const struct {
        const char* name;
        std::function<void()> command;
    } cases[] = {
        {"rename",
         [&] {
             open_row("group_row");
             content_child<QLineEdit>("group_name_field")->setText(QStringLiteral("Crew two"));
             press("group_rename");
         }},
        {"add",
         [&] {
             open_row("group_row");
             content_child<QLineEdit>("group_add_field")->setText(QStringLiteral("fay"));
             press("group_add");
         }},
        {"remove",
         [&] {
             open_row("group_row");
             content_children<QPushButton>("group_remove").front()->click();
         }},
        {"manager",
         [&] {
             open_row("group_row");
             content_children<QPushButton>("group_manager").front()->click();
         }},
        {"new key",
         [&] {
             open_row("chat_row");
             press("chat_new_key");
         }},
        {"create group",
         [&] {
             open_row("group_row");
             press("group_back");
             press("chat_new");
             for (QCheckBox* tick : content_children<QCheckBox>("chat_pick"))
                 tick->click();
             press("chat_start");
         }},
    };
    // What the status line shows as each result is taken (the overlay takes it first).
    QString shown;
    QColor colour;
    QObject::connect(&app_->session(), &Session::social_result, &host_, [&] {
        shown = status();
        colour = status_colour();
    });
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        k.command();
        const std::string done = std::string("Done: ") + k.name + ".";
        social_result(true, done.c_str());
        EXPECT_EQ(shown, QString::fromStdString(done));
        EXPECT_EQ(colour, STATUS_SUCCESS);
    }
}

// A group's Add field that holds only blanks sends nothing and keeps its text.
TEST_F(SocialPanelTest, AddWithOnlyBlanksKeepsTheText) {
    open_panel_on("social_tab_chats");
    com::GroupList groups;
    *groups.add_items() = group_of_three();
    send(Net::MSG_GROUPS, groups.SerializeToBytes());
    ASSERT_TRUE(settle([&] { return content_child<QPushButton>("group_row") != nullptr; }));
    content_child<QPushButton>("group_row")->click();
    QLineEdit* add = content_child<QLineEdit>("group_add_field");
    ASSERT_NE(add, nullptr);
    add->setText(QStringLiteral("   "));
    press("group_add");
    drain();
    EXPECT_EQ(content_child<QLineEdit>("group_add_field")->text(), "   ");
    EXPECT_TRUE(frames_of(conn(), Net::MSG_MODIFY_GROUP_MEMBER).empty());
}

// Placement marks inside a group's or a peer's name stay as they are: the row's own parts
// (counts) go where they belong, never into the name.
TEST_F(SocialPanelTest, PlacementMarksInANameStayAsTheyAre) {
    open_panel_on("social_tab_chats");
    com::GroupInfo g = group_of_three();
    g.name = "%1%2";
    com::GroupList groups;
    *groups.add_items() = g;
    send(Net::MSG_GROUPS, groups.SerializeToBytes());
    com::ConversationList conversations;
    auto c = conversations.add_items();
    c->id = 9;
    c->peer = "%1%2";
    c->established = true;
    send(Net::MSG_CONVERSATIONS, conversations.SerializeToBytes());
    ASSERT_TRUE(settle([&] {
        return content_child<QPushButton>("group_row") != nullptr && content_child<QPushButton>("chat_row") != nullptr;
    }));
    EXPECT_EQ(content_child<QPushButton>("group_row")->text(), iso("%1%2") + "   ·  3 members");
    EXPECT_TRUE(content_child<QPushButton>("chat_row")->text().startsWith(iso("%1%2")));
}

// Names are compared as account names, whatever their case: the creator's row has its mark,
// neither it nor the player's own row is offered a change, and the player's own message in
// another chat is no news.
TEST_F(SocialPanelTest, NamesInAnotherCaseAreTheSamePlayer) {
    open_panel_on("social_tab_chats");
    ASSERT_EQ(app_->session().username(), "carol");
    com::GroupInfo g = group_of_three();
    g.creator = "DAN";
    g.members()[0]->username = "Carol";
    com::GroupList groups;
    *groups.add_items() = g;
    send(Net::MSG_GROUPS, groups.SerializeToBytes());
    chat_with_dan();
    com::ChatMessageInfo own;
    own.id = 1;
    own.conversation_id = 9;
    own.sender = "CAROL";
    own.ciphertext = "sealed";
    send(Net::MSG_CHAT_MESSAGE, own.SerializeToBytes());
    ASSERT_TRUE(settle([&] { return content_child<QPushButton>("chat_row") != nullptr; }));
    EXPECT_FALSE(content_child<QPushButton>("chat_row")->text().startsWith(u'●'));
    EXPECT_EQ(badge(), QString());

    content_child<QPushButton>("group_row")->click();
    const auto rows = content_children<QWidget>("group_member");
    ASSERT_EQ(rows.size(), 3);
    const struct {
        const char* mark;
        bool offered;
    } expected[] = {{"", false}, {"  ★", false}, {"", true}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QString label = rows[i]->findChild<QLabel*>("group_member_label")->text();
        EXPECT_EQ(label.endsWith(QStringLiteral("  ★")), QLatin1String(expected[i].mark) == QLatin1String("  ★"));
        EXPECT_EQ(rows[i]->findChild<QPushButton*>("group_remove") != nullptr, expected[i].offered);
        EXPECT_EQ(rows[i]->findChild<QPushButton*>("group_manager") != nullptr, expected[i].offered);
    }
}

// A warning of the overlay's own that names a player shows whole in the status line, however
// long, with the name kept in its own direction.
TEST_F(SocialPanelTest, AnOwnLongWarningShowsWholeInTheStatusLine) {
    QWidget host;
    host.resize(420, 300);
    auto* line = new social::StatusLine(&host);
    line->setGeometry(0, 0, 420, line->height());
    host.show();
    const int kept = line->height();
    const QString warning = social::DirectChats::GROUP_KEY_REFUSED.arg(isolated(QString::fromUtf8("דני")));
    line->show_line(warning, social::StatusLine::Tone::failure);
    auto* own = line->findChild<QLabel*>("social_status_own");
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->isVisibleTo(&host));
    EXPECT_EQ(own->text(), warning);
    EXPECT_GE(line->height(), own->heightForWidth(420)) << "every line of it in sight";
    EXPECT_GT(line->height(), kept);
    line->clear();
    EXPECT_EQ(line->height(), kept);
}
