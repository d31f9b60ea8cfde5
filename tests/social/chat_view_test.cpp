// The Chats tab inside the whole client on the local server: the list, the new-chat form, the
// chat view with its safety number and messages, driven by presses and keys; a chat with the
// server's scripted peer, and two clients that chat end to end.
#include "chat/chat_client.h"
#include "social_fixture.h"

#include "shell/e2e.h"
#include "shell/key_store.h"
#include "support/local_chat.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

using namespace kestrune;
using namespace kestrune::test;

namespace {

template <typename T>
QList<T*> shown_in(SocialUI& ui, const char* name) {
    QWidget* content = ui.shown_page();
    return content ? content->findChildren<T*>(QLatin1String(name)) : QList<T*>{};
}
template <typename T>
T* one_in(SocialUI& ui, const char* name) {
    const auto all = shown_in<T>(ui, name);
    return all.size() == 1 ? all[0] : nullptr;
}
QString label_in(SocialUI& ui, const char* name) {
    QLabel* l = one_in<QLabel>(ui, name);
    return l ? l->text() : QString();
}
QStringList lines_in(SocialUI& ui) {
    QStringList out;
    if (auto* view = one_in<QListView>(ui, "chat_messages"))
        for (int i = 0; i < view->model()->rowCount(); ++i)
            out << view->model()->index(i, 0).data().toString();
    return out;
}
// Types `text` in the open chat's field and presses Enter.
void type_message(SocialUI& ui, const QString& text) {
    QLineEdit* field = one_in<QLineEdit>(ui, "chat_input");
    ASSERT_NE(field, nullptr);
    field->setFocus();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

class ChatViewTest : public SocialFixture {
public:
    // Signs `user` in with a fixed identity and opens the panel on the Chats tab.
    void sign_in(const QString& user, const char* pem) {
        save_token(server().issue_token(user));
        make_client(false);
        use_fixed_identity(app_->e2e(), user, pem);
        app_->start();
        ASSERT_TRUE(settle([&] { return screen_name() == QLatin1String("MainMenu") && ui().isVisible(); }));
        press("social_burger");
        own_conn_ = conn();
    }
    LocalChat& chat_server() { return *server().feature<LocalChat>(); }
    // The server's own (empty) friends list answers the panel's opening first.
    void give_friends(std::initializer_list<std::pair<const char*, bool>> friends) {
        drain();
        const qsizetype before = app_->session().net_log().line_count();
        own_conn_->send_frame(Net::MSG_FRIENDS, friend_list(friends));
        ASSERT_TRUE(settle([&] { return app_->session().net_log().line_count() > before; }));
    }
    // The fixture's client's connection, also once a second client has connected.
    ServerConnection* own_conn_ = nullptr;
};

} // namespace

TEST_F(ChatViewTest, ChatOnTheScriptedFriendStartsAChatAndItsEchoShows) {
    chat_server().use_bot_identity(fixed_key("bob.pem"));
    sign_in(QStringLiteral("alice"), "alice.pem");
    press("social_tab_chats");
    EXPECT_EQ(content_texts().join(u'|'),
              "Chats|No chats yet. Tap “New chat” and pick one friend (direct) or several (group).");

    press("social_tab_friends");
    give_friends({{"Rowan", true}});
    ASSERT_TRUE(settle([&] { return content_child<QPushButton>("friend_chat") != nullptr; }));
    content_child<QPushButton>("friend_chat")->click();
    EXPECT_EQ(ui().current_tab(), "chats");
    EXPECT_EQ(label_in(ui(), "chat_title"), "Rowan");
    EXPECT_EQ(label_in(ui(), "chat_notice"),
              "🔒 Securing the channel… waiting for " + iso("Rowan") + " to complete the key exchange.");

    // The peer completes: the messages show, with the session key and the safety number.
    loop_.run_until([&] { return one_in<QListView>(ui(), "chat_messages") != nullptr; }, 3000, 20);
    ASSERT_TRUE(settle([&] { return one_in<QListView>(ui(), "chat_messages") != nullptr; }));
    EXPECT_TRUE(label_in(ui(), "chat_session_key").startsWith("Session key: "));
    ASSERT_TRUE(settle([&] { return label_in(ui(), "chat_safety_number") != "…"; }));
    EXPECT_EQ(label_in(ui(), "chat_safety_number"),
              app_->e2e().safety_number(chat_server().identity_key(LocalChat::BOT_NAME)));

    type_message(ui(), QStringLiteral("ping"));
    EXPECT_EQ(one_in<QLineEdit>(ui(), "chat_input")->text(), QString()) << "written, so emptied";
    loop_.run_until([&] { return lines_in(ui()).size() == 2; }, 3000, 20);
    EXPECT_EQ(lines_in(ui()), (QStringList{"alice: ping", "Rowan: ping"}));
    auto* view = one_in<QListView>(ui(), "chat_messages");
    EXPECT_NE(view->model()->index(0, 0).data(Qt::ForegroundRole), view->model()->index(1, 0).data(Qt::ForegroundRole))
        << "own lines are drawn apart";

    // Back: the list shows the conversation, ready (no suffix).
    press("chat_back");
    const auto rows = content_children<QPushButton>("chat_row");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]->text(), iso("Rowan"));
}

TEST_F(ChatViewTest, TheNewChatFormOpensADirectChatOrCreatesAGroup) {
    sign_in(QStringLiteral("alice"), "alice.pem");
    give_friends({{"b&b", true}, {"carol", false}});
    press("chat_new");
    EXPECT_EQ(label_in(ui(), "chat_form_title"), "New chat");
    auto ticks = content_children<QCheckBox>("chat_pick");
    ASSERT_EQ(ticks.size(), 2);
    ASSERT_EQ(app_->session().current_friends().size(), 2u);
    EXPECT_EQ(ticks[0]->text(), "● " + iso("b&&b"));
    EXPECT_EQ(ticks[1]->text(), "○ " + iso("carol"));

    // None ticked: refused, still on the form.
    press("chat_start");
    EXPECT_EQ(status(), "Pick at least one friend.");
    ASSERT_NE(content_child<QCheckBox>("chat_pick"), nullptr);

    // Two: a group with the trimmed name, in the friends' order; the list shows again.
    const size_t from = conn()->frames().size();
    content_child<QLineEdit>("chat_group_name")->setText(QStringLiteral("  Crew "));
    ticks = content_children<QCheckBox>("chat_pick");
    ASSERT_EQ(ticks.size(), 2);
    ticks[1]->click();
    ticks[0]->click();
    press("chat_start");
    EXPECT_EQ(status(), "Creating group…");
    EXPECT_NE(content_child<QPushButton>("chat_new"), nullptr);
    drain();
    const auto groups = frames_of(conn(), Net::MSG_CREATE_GROUP);
    ASSERT_EQ(groups.size(), 1u);
    com::CreateGroup sent;
    ASSERT_TRUE(sent.ParseFromBytes(groups[0].payload));
    EXPECT_EQ(sent.name, "Crew");
    EXPECT_EQ(sent.members(), (std::vector<std::string>{"b&b", "carol"}));

    // One, with a name typed: the direct chat, and no group asked for.
    press("chat_new");
    content_child<QLineEdit>("chat_group_name")->setText(QStringLiteral("ignored"));
    content_children<QCheckBox>("chat_pick")[1]->click();
    press("chat_start");
    EXPECT_EQ(label_in(ui(), "chat_title"), "carol");
    drain();
    EXPECT_EQ(codes(conn(), from, {Net::MSG_CREATE_GROUP, Net::MSG_START_CONVERSATION}),
              (QList<int>{Net::MSG_CREATE_GROUP, Net::MSG_START_CONVERSATION}));
}

TEST_F(ChatViewTest, AMessageThatCannotBeWrittenStaysInTheField) {
    sign_in(QStringLiteral("alice"), "alice.pem");
    give_friends({{"carol", true}});
    press("social_tab_friends");
    content_child<QPushButton>("friend_chat")->click();
    // No key here yet: nothing is sent, the text stays.
    type_message(ui(), QStringLiteral("too early"));
    EXPECT_EQ(one_in<QLineEdit>(ui(), "chat_input")->text(), "too early");
    // A redraw keeps what was typed.
    press("social_close");
    press("social_burger");
    ASSERT_NE(one_in<QLineEdit>(ui(), "chat_input"), nullptr);
    EXPECT_EQ(one_in<QLineEdit>(ui(), "chat_input")->text(), "too early");
    // Lost connection: "Not connected.", and the text stays.
    conn()->abort();
    ASSERT_TRUE(settle([&] { return !app_->session().is_session_open(); }));
    QTest::keyClick(one_in<QLineEdit>(ui(), "chat_input"), Qt::Key_Return);
    EXPECT_EQ(status(), "Not connected.");
    EXPECT_EQ(one_in<QLineEdit>(ui(), "chat_input")->text(), "too early");
}

TEST_F(ChatViewTest, AMessageForAnotherChatIsCountedInItsRowAndTheBadge) {
    sign_in(QStringLiteral("alice"), "alice.pem");
    drain(); // the server's own (empty) list first
    com::ConversationList list;
    auto c = list.add_items();
    c->id = 9;
    c->peer = "<b>x&y</b>";
    c->established = true;
    conn()->send_frame(Net::MSG_CONVERSATIONS, list.SerializeToBytes());
    ASSERT_TRUE(settle([&] { return content_children<QPushButton>("chat_row").size() == 1; }));
    EXPECT_EQ(content_child<QPushButton>("chat_row")->text(), iso("<b>x&&y</b>") + "  (other device)");
    for (const char* sender : {"<b>x&y</b>", "alice"}) {
        com::ChatMessageInfo m;
        m.conversation_id = 9;
        m.sender = sender;
        m.ciphertext = QByteArray(80, 'x');
        conn()->send_frame(Net::MSG_CHAT_MESSAGE, m.SerializeToBytes());
    }
    ASSERT_TRUE(settle([&] {
        auto* row = content_child<QPushButton>("chat_row");
        return row && row->text().startsWith("●");
    }));
    drain();
    EXPECT_EQ(content_child<QPushButton>("chat_row")->text(), "●  " + iso("<b>x&&y</b>") + "  (other device)   (1)");
    press("social_close");
    EXPECT_EQ(badge(), "1") << "the player's own message is not counted";
    press("social_burger");
    content_child<QPushButton>("chat_row")->click();
    EXPECT_EQ(label_in(ui(), "chat_title"), "<b>x&y</b>");
    EXPECT_EQ(one_in<QLabel>(ui(), "chat_title")->textFormat(), Qt::PlainText);
    EXPECT_TRUE(label_in(ui(), "chat_notice").startsWith("🔒 This conversation was secured on another device."));
    EXPECT_NE(one_in<QPushButton>(ui(), "chat_restart"), nullptr);
    press("social_close");
    EXPECT_EQ(badge(), QString());
}

TEST_F(ChatViewTest, TwoClientsChatEndToEndAndSeeTheSameSafetyNumber) {
    sign_in(QStringLiteral("alice"), "alice.pem");
    save_token(server().issue_token(QStringLiteral("bob")));
    SecondClient bob(loop_, [](Application& app) { use_fixed_identity(app.e2e(), QStringLiteral("bob"), "bob.pem"); });
    ASSERT_TRUE(settle([&] { return bob.app->screens().current_name() == QLatin1String("MainMenu") && bob.ui().isVisible(); }));
    ASSERT_TRUE(settle([&] { return !chat_server().identity_key("bob").isEmpty() && !chat_server().identity_key("alice").isEmpty(); }));

    press("social_tab_friends");
    give_friends({{"bob", true}});
    ASSERT_NE(content_child<QPushButton>("friend_chat"), nullptr);
    content_child<QPushButton>("friend_chat")->click();
    ASSERT_TRUE(settle([&] { return one_in<QListView>(ui(), "chat_messages") != nullptr; }));

    // Bob finds the conversation in his list and opens it.
    bob.ui().findChild<QPushButton*>(QStringLiteral("social_burger"))->click();
    ASSERT_TRUE(settle([&] { return shown_in<QPushButton>(bob.ui(), "chat_row").size() == 1; }));
    shown_in<QPushButton>(bob.ui(), "chat_row")[0]->click();
    ASSERT_TRUE(settle([&] { return one_in<QListView>(bob.ui(), "chat_messages") != nullptr; }));
    EXPECT_EQ(label_in(bob.ui(), "chat_session_key"), label_in(ui(), "chat_session_key"));
    ASSERT_TRUE(settle([&] {
        return label_in(ui(), "chat_safety_number").size() == 71 && label_in(bob.ui(), "chat_safety_number").size() == 71;
    }));
    EXPECT_EQ(label_in(ui(), "chat_safety_number"), label_in(bob.ui(), "chat_safety_number"));

    type_message(ui(), QStringLiteral("hello bob"));
    ASSERT_TRUE(settle([&] { return lines_in(bob.ui()) == QStringList{"alice: hello bob"}; }));
    type_message(bob.ui(), QStringLiteral("hi alice"));
    const QStringList both{"alice: hello bob", "bob: hi alice"};
    ASSERT_TRUE(settle([&] { return lines_in(ui()) == both && lines_in(bob.ui()) == both; }));
    for (const auto& m : chat_server().messages())
        EXPECT_FALSE(m.ciphertext.contains("hello") || m.ciphertext.contains("alice"));
}

namespace {

com::GroupInfo view_group(bool creator, bool manager) {
    com::GroupInfo g;
    g.id = 5;
    g.creator = "zed";
    g.epoch = 2;
    g.you_are_creator = creator;
    g.you_can_manage = manager;
    const std::tuple<const char*, bool, bool, bool> members[] = {
        {"alice", true, true, manager}, {"zed", true, false, true}, {"m&m", true, true, true},
        {"ned", true, false, false}, {"gone", false, true, false}};
    for (const auto& [name, active, online, can_manage] : members) {
        auto m = g.add_members();
        m->username = name;
        m->active = active;
        m->online = online;
        m->can_manage = can_manage;
    }
    return g;
}

} // namespace

TEST_F(ChatViewTest, TheGroupViewShowsMembersAndOffersWhatThePlayerMayDo) {
    sign_in(QStringLiteral("alice"), "alice.pem");
    drain();
    struct Case {
        const char* what;
        bool creator, manager;
        QStringList buttons; // per member row other than alice's and the creator's, in order
        bool rename;
    };
    const Case cases[] = {
        {"member", false, false, {"", ""}, false},
        {"manager", false, true, {"Remove", "Remove"}, true},
        {"creator", true, true, {"Revoke mgr Remove", "Make mgr Remove"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        com::GroupList list;
        *list.add_items() = view_group(c.creator, c.manager);
        const qsizetype before = app_->session().net_log().line_count();
        own_conn_->send_frame(Net::MSG_GROUPS, list.SerializeToBytes());
        ASSERT_TRUE(settle([&] { return app_->session().net_log().line_count() > before; }));
        if (auto* row = content_child<QPushButton>("group_row")) {
            EXPECT_EQ(row->text(), "Group   ·  4 members");
            row->click();
        }
        EXPECT_EQ(label_in(ui(), "group_title"), "Group");
        QStringList labels;
        for (QLabel* l : content_children<QLabel>("group_member_label"))
            labels << l->text();
        EXPECT_EQ(labels, (QStringList{"● " + iso("alice") + QString(c.manager ? "  ⚙" : ""), "○ " + iso("zed") + "  ★",
                                       "● " + iso("m&m") + "  ⚙", "○ " + iso("ned")}));
        QStringList buttons;
        for (QWidget* row : content_children<QWidget>("group_member")) {
            QStringList texts;
            for (QPushButton* b : row->findChildren<QPushButton*>())
                texts << b->text();
            buttons << texts.join(u' ');
        }
        EXPECT_EQ(buttons.mid(2), c.buttons) << "neither alice's own row nor the creator's has a button";
        EXPECT_TRUE(buttons[0].isEmpty() && buttons[1].isEmpty());
        EXPECT_EQ(content_child<QLineEdit>("group_name_field") != nullptr, c.rename);
        EXPECT_EQ(content_child<QLineEdit>("group_add_field") != nullptr, c.rename);
        // The key of epoch 2 is not here: the waiting note, and sending keeps the text.
        EXPECT_EQ(label_in(ui(), "group_notice"), "🔒 Securing the group… waiting for the current key to arrive.");
        QLineEdit* field = content_child<QLineEdit>("group_input");
        ASSERT_NE(field, nullptr);
        field->setText(QStringLiteral("not yet"));
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(content_child<QLineEdit>("group_input")->text(), "not yet");
    }

    // Rename: white space or the same name sends nothing; a new one is sent and shown.
    const size_t from = own_conn_->frames().size();
    for (const char* typed : {"   ", "Group", " Crew "}) {
        content_child<QLineEdit>("group_name_field")->setText(QLatin1String(typed));
        press("group_rename");
    }
    EXPECT_EQ(label_in(ui(), "group_title"), "Crew");
    content_child<QLineEdit>("group_add_field")->setText(QStringLiteral(" ned2 "));
    press("group_add");
    EXPECT_EQ(content_child<QLineEdit>("group_add_field")->text(), QString());
    content_children<QWidget>("group_member")[3]->findChildren<QPushButton*>().back()->click();
    drain();
    EXPECT_EQ(codes(own_conn_, from, {Net::MSG_RENAME_GROUP, Net::MSG_MODIFY_GROUP_MEMBER, Net::MSG_SET_GROUP_MANAGER}),
              (QList<int>{Net::MSG_RENAME_GROUP, Net::MSG_MODIFY_GROUP_MEMBER, Net::MSG_MODIFY_GROUP_MEMBER}));
    com::ModifyGroupMember removed;
    ASSERT_TRUE(removed.ParseFromBytes(frames_of(own_conn_, Net::MSG_MODIFY_GROUP_MEMBER).back().payload));
    EXPECT_EQ(removed.member, "ned");
    EXPECT_FALSE(removed.add);
}

TEST_F(ChatViewTest, ARemovedMemberIsToldAndHasNoMessageField) {
    sign_in(QStringLiteral("alice"), "alice.pem");
    drain();
    com::GroupList list;
    com::GroupInfo g = view_group(false, false);
    g.members()[0]->active = false; // alice was removed
    *list.add_items() = g;
    ASSERT_TRUE(app_->e2e().save_group_key(5, 2, E2E::generate_session_key()));
    const qsizetype before = app_->session().net_log().line_count();
    own_conn_->send_frame(Net::MSG_GROUPS, list.SerializeToBytes());
    ASSERT_TRUE(settle([&] { return app_->session().net_log().line_count() > before; }));
    press("social_tab_chats");
    ASSERT_NE(content_child<QPushButton>("group_row"), nullptr);
    content_child<QPushButton>("group_row")->click();
    EXPECT_EQ(label_in(ui(), "group_removed_notice"),
              "You are no longer a member of this group. Nothing you write here would be sent.");
    EXPECT_EQ(content_child<QLineEdit>("group_input"), nullptr);
    EXPECT_EQ(content_child<QPushButton>("group_send"), nullptr);
}

TEST_F(ChatViewTest, ADamagedIdentityIsKeptAsideAndTheChatsTabSaysThisDeviceHasANewOne) {
    save_token(server().issue_token(QStringLiteral("alice")));
    const QString folder = dir_->path() + QStringLiteral("/social/alice");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray damaged = "-----BEGIN RSA PRIVATE KEY-----\ncut short";
    {
        QFile id(folder + u'/' + KeyStore::IDENTITY_FILE);
        ASSERT_TRUE(id.open(QIODevice::WriteOnly));
        id.write(damaged);
    }
    make_client();
    ASSERT_TRUE(settle([&] { return screen_name() == QLatin1String("MainMenu") && ui().isVisible(); }));
    ASSERT_TRUE(settle([&] { return !server().feature<LocalChat>()->identity_key("alice").isEmpty(); }));
    press("social_burger");
    press("social_tab_chats");
    const QString kept = app_->e2e().damaged_identity_kept_as();
    ASSERT_TRUE(kept.startsWith("identity.key.damaged-")) << kept.toStdString();
    EXPECT_EQ(label_in(ui(), "chat_identity_notice"),
              "⚠ This device has a new identity: the identity key stored here could not be read (it was kept as " +
                  kept + "). Your contacts will see a new safety number.");
    QFile aside(folder + u'/' + kept);
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), damaged);
}

TEST_F(ChatViewTest, AGroupThatLeavesTheListShowsTheRemovedNoticeAndNoField) {
    sign_in(QStringLiteral("alice"), "alice.pem");
    drain();
    ASSERT_TRUE(app_->e2e().save_group_key(5, 2, E2E::generate_session_key()));
    com::GroupList list;
    *list.add_items() = view_group(false, false);
    qsizetype before = app_->session().net_log().line_count();
    own_conn_->send_frame(Net::MSG_GROUPS, list.SerializeToBytes());
    ASSERT_TRUE(settle([&] { return app_->session().net_log().line_count() > before; }));
    press("social_tab_chats");
    ASSERT_NE(content_child<QPushButton>("group_row"), nullptr);
    content_child<QPushButton>("group_row")->click();
    ASSERT_NE(content_child<QLineEdit>("group_input"), nullptr);
    // The server drops the group from alice's list, as it does for a removed member.
    before = app_->session().net_log().line_count();
    own_conn_->send_frame(Net::MSG_GROUPS, com::GroupList().SerializeToBytes());
    ASSERT_TRUE(settle([&] { return app_->session().net_log().line_count() > before; }));
    EXPECT_EQ(label_in(ui(), "group_removed_notice"),
              "You are no longer a member of this group. Nothing you write here would be sent.");
    EXPECT_EQ(content_child<QLineEdit>("group_input"), nullptr);
    EXPECT_EQ(content_child<QPushButton>("group_send"), nullptr);
}

TEST_F(ChatViewTest, AMembersChangedKeyIsWarnedOfWithOneButtonThatTrustsIt) {
    sign_in(QStringLiteral("alice"), "alice.pem");
    drain();
    // ned was met with bob's key; the server now gives out carol's for him.
    ASSERT_EQ(app_->e2e().check_identity_pin(QStringLiteral("ned"), fixed_key("bob.pub.pem"), E2E::PinCare::now),
              E2E::Pin::first_sight);
    chat_server().set_identity_key(QStringLiteral("ned"), fixed_key("carol.pub.pem"));
    com::GroupList list;
    *list.add_items() = view_group(false, false);
    const qsizetype before = app_->session().net_log().line_count();
    own_conn_->send_frame(Net::MSG_GROUPS, list.SerializeToBytes());
    ASSERT_TRUE(settle([&] { return app_->session().net_log().line_count() > before; }));
    press("social_tab_chats");
    content_child<QPushButton>("group_row")->click();
    ASSERT_TRUE(settle([&] { return !content_children<QLabel>("group_identity_warning").isEmpty(); }));
    EXPECT_TRUE(label_in(ui(), "group_identity_warning").contains("ned"));
    auto* trust = one_in<QPushButton>(ui(), "identity_trust");
    ASSERT_NE(trust, nullptr);
    EXPECT_EQ(trust->text(), "Trust the new key");
    trust->click();
    ASSERT_TRUE(settle([&] { return content_children<QLabel>("group_identity_warning").isEmpty(); }));
    EXPECT_EQ(app_->e2e().check_identity_pin(QStringLiteral("ned"), fixed_key("carol.pub.pem")), E2E::Pin::same);
}
