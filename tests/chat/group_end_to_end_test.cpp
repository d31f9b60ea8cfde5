// Three clients' sessions on the local server over real TLS, with the chat services on each
// (no overlay): a group is created, every member gets the epoch's key, they read each other,
// a member is removed, and what follows is sealed under a new key the removed member never
// gets; the server holds only ciphertext.
#include "chat/chat_client.h"

#include "shell/e2e.h"
#include "shell/key_store.h"
#include "shell/net.h"
#include "shell/session.h"
#include "chat/chat_services.h"
#include "chat/server_fixture.h"
#include "support/coro.h"
#include "support/local_chat.h"
#include "support/local_groups.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kestrune;
using namespace kestrune::social;
using namespace kestrune::test;

namespace {

// One player's client with a fixed identity.
struct GroupClient : ChatClient {
    // The identity is set in the constructor, before sign_in can connect, so each client is bound
    // to its account and key from the start.
    GroupClient(FrameLoop& l, const QString& account, const char* pem) : ChatClient(l) { use_identity(account, pem); }
    QStringList lines() { return group_lines(); }
};

class GroupEndToEnd : public ServerFixture {
public:
    // Returns only when the connection has succeeded and the server holds the account's identity
    // key, so the tests can create groups without racing either step.
    void sign_in(GroupClient& client, const QString& account) {
        auto r = run_task(client.session.connect_to_server(server().issue_token(account)));
        // A value here means only that the connect task has finished; whether it succeeded is the
        // bool read on the next line.
        ASSERT_TRUE(settle([&] { return r->has_value(); }));
        ASSERT_TRUE(r->value_or(false));
        // The identity key is waited for separately from the connect result, since the other
        // members need it to check this account's signatures.
        ASSERT_TRUE(settle([&] { return !server().feature<LocalChat>()->identity_key(account).isEmpty(); }));
    }
    LocalGroups& groups() { return *server().feature<LocalGroups>(); }
};

} // namespace

TEST_F(GroupEndToEnd, ThreeMembersChatAndARemovedMemberCannotReadWhatFollows) {
    // All three clients run on the fixture's one loop_, so a single wait moves every session
    // forward.
    GroupClient alice(loop_, QStringLiteral("alice"), "alice.pem");
    GroupClient bob(loop_, QStringLiteral("bob"), "bob.pem");
    GroupClient carol(loop_, QStringLiteral("carol"), "carol.pem");
    sign_in(alice, QStringLiteral("alice"));
    sign_in(bob, QStringLiteral("bob"));
    sign_in(carol, QStringLiteral("carol"));

    ASSERT_TRUE(alice.session.create_group(QStringLiteral("Crew"), {QStringLiteral("bob"), QStringLiteral("carol")}));
    // A true result from create_group does not show that the server has the group yet, and the id
    // is read from the server's copy.
    ASSERT_TRUE(settle([&] { return groups().groups().size() == 1; }));
    const qint64 id = groups().groups().front().id;
    // Epoch 0 is the new group's first. Every member must hold its key before anyone sends, or a
    // line could arrive that its reader cannot open.
    ASSERT_TRUE(settle([&] {
        return alice.e2e.has_group_key(id, 0) && bob.e2e.has_group_key(id, 0) && carol.e2e.has_group_key(id, 0);
    }, 30000));
    // Holding some key for epoch 0 is not enough: the stored bytes must match, or the members
    // could not read each other.
    EXPECT_EQ(bob.e2e.load_group_key(id, 0), alice.e2e.load_group_key(id, 0));
    EXPECT_EQ(carol.e2e.load_group_key(id, 0), alice.e2e.load_group_key(id, 0));

    // Sending and the lines compared below work on the open group, so each client opens it first.
    for (GroupClient* c : {&alice, &bob, &carol})
        c->groups.open(id);
    EXPECT_EQ(bob.groups.title(), "Crew");
    ASSERT_EQ(alice.groups.send(QStringLiteral("hello all")), GroupChats::SendResult::sent);
    ASSERT_TRUE(settle([&] {
        return bob.lines() == QStringList{"alice: hello all"} && carol.lines() == QStringList{"alice: hello all"};
    }));
    ASSERT_EQ(carol.groups.send(QStringLiteral("hi from carol")), GroupChats::SendResult::sent);
    // A sender's own message counts as a line: alice has her own and carol's, bob has one from
    // each.
    ASSERT_TRUE(settle([&] { return alice.lines().size() == 2 && bob.lines().size() == 2; }));

    // alice removes carol: a new epoch, whose key alice makes and bob receives.
    ASSERT_TRUE(alice.groups.remove_member(QStringLiteral("carol")));
    ASSERT_TRUE(settle([&] { return alice.e2e.has_group_key(id, 1) && bob.e2e.has_group_key(id, 1); }, 30000));
    EXPECT_EQ(alice.groups.open_epoch(), 1);
    // Having the key stored and the open view moving to epoch 1 are separate conditions, so both
    // are awaited before alice sends.
    ASSERT_TRUE(settle([&] { return bob.groups.open_epoch() == 1 && bob.groups.has_key(); }));
    ASSERT_EQ(alice.groups.send(QStringLiteral("carol is gone")), GroupChats::SendResult::sent);
    ASSERT_TRUE(settle([&] { return bob.lines().size() == 3; }));
    EXPECT_EQ(bob.lines().back(), "alice: carol is gone");
    // The history opens each message with its own epoch's key.
    ASSERT_TRUE(bob.groups.request_history());
    ASSERT_TRUE(settle([&] {
        return bob.lines() == QStringList{"alice: hello all", "carol: hi from carol", "alice: carol is gone"};
    })) << bob.lines().join(u'|').toStdString();

    // An absence cannot be waited for, so these 50 frames give a stray key or message time to
    // reach carol before the checks.
    for (int i = 0; i < 50; ++i)
        loop_.tick(1);
    EXPECT_FALSE(carol.e2e.has_group_key(id, 1));
    EXPECT_EQ(carol.lines().size(), 2u) << "nothing after the removal reaches carol";
    const auto& stored = groups().messages();
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored.back().epoch, 1);
    // Carol's epoch 0 key yields nothing from the last ciphertext, so the removal holds even if
    // she obtained the stored message.
    EXPECT_TRUE(E2E::decrypt_message(carol.e2e.load_group_key(id, 0), stored.back().ciphertext).isEmpty());
    for (const auto& m : stored)
        EXPECT_FALSE(m.ciphertext.contains("hello") || m.ciphertext.contains("gone"));
}

TEST_F(GroupEndToEnd, TheScriptedMemberTakesTheKeyAndEchoes) {
    server().feature<LocalChat>()->use_bot_identity(fixed_key("bob.pem"));
    server().issue_token(LocalChat::BOT_NAME); // its account
    GroupClient alice(loop_, QStringLiteral("alice"), "alice.pem");
    sign_in(alice, QStringLiteral("alice"));
    ASSERT_TRUE(alice.session.create_group(QStringLiteral("Echo"), {LocalChat::BOT_NAME}));
    ASSERT_TRUE(settle([&] { return groups().groups().size() == 1; }));
    const qint64 id = groups().groups().front().id;
    E2E& bot = server().feature<LocalChat>()->bot();
    ASSERT_TRUE(settle([&] {
        // Each poll advances the loop by the bot's own delay, so its delayed steps come due while
        // the test waits.
        loop_.tick(LocalChat::BOT_DELAY_MS);
        return bot.has_group_key(id, 0);
    }, 30000));
    EXPECT_EQ(bot.load_group_key(id, 0), alice.e2e.load_group_key(id, 0));
    alice.groups.open(id);
    ASSERT_EQ(alice.groups.send(QStringLiteral("ping")), GroupChats::SendResult::sent);
    // The echo shows both directions: the bot opened alice's ciphertext and sealed a reply that
    // alice could open. The exact list also fixes the order and rules out a second echo by then.
    const QStringList want{"alice: ping", LocalChat::BOT_NAME + ": ping"};
    ASSERT_TRUE(settle([&] {
        loop_.tick(50);
        return alice.lines() == want;
    })) << alice.lines().join(u'|').toStdString();
}
