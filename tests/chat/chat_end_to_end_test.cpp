// Two clients' sessions on the local server over real TLS, with the chat's plain classes on
// each (no overlay): a chat is started, its key exchanged, both read each other, the safety
// numbers and session-key fingerprints agree, and the server has held only ciphertext; and
// one client alone chats with the server's scripted peer, which echoes.
#include "chat/chat_client.h"

#include "shell/e2e.h"
#include "shell/key_store.h"
#include "shell/net.h"
#include "shell/session.h"
#include "chat/chat_services.h"
#include "chat/server_fixture.h"
#include "support/coro.h"
#include "support/local_chat.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kestrune;
using namespace kestrune::social;
using namespace kestrune::test;

namespace {

// The step handed to each run_until in this file, beside its limit: a limit of 10000 with a step
// of 10 gives a wait about 1000 steps before it fails.
constexpr qint64 STEP = 10;

// The local server over TLS on the fake clock, without the client's application: each
// client is a ChatClient of its own.
class ChatEndToEnd : public ServerFixture {
public:
    // The identity is in place before the connection is made, and the token is issued for the same
    // account. The helper returns void because gtest's ASSERT macros need that.
    void sign_in(ChatClient& client, const QString& account, const char* pem) {
        client.use_identity(account, pem);
        auto r = run_task(client.session.connect_to_server(server().issue_token(account)));
        // A value in r only says that the task has ended; whether the sign-in succeeded is the
        // value itself, checked next.
        ASSERT_TRUE(loop_.run_until([&] { return r->has_value(); }, 60000, STEP));
        ASSERT_TRUE(r->value_or(false));
        // Published once the (empty) backup answer has come.
        ASSERT_TRUE(loop_.run_until([&] { return !chat().identity_key(account).isEmpty(); }, 10000, STEP));
    }
    LocalChat& chat() { return *server().feature<LocalChat>(); }
    // Everything the server received from every client.
    QByteArray received() {
        QByteArray all;
        for (const auto& conn : server().scripted().connections())
            all += conn->received();
        return all;
    }
};

} // namespace

TEST_F(ChatEndToEnd, TwoClientsExchangeAKeyAndReadEachOtherWhileTheServerHoldsOnlyCiphertext) {
    ChatClient alice(loop_);
    ChatClient bob(loop_);
    sign_in(alice, QStringLiteral("alice"), "alice.pem");
    sign_in(bob, QStringLiteral("bob"), "bob.pem");

    alice.chats.open_chat_with(QStringLiteral("bob"));
    ASSERT_TRUE(loop_.run_until([&] { return !chat().conversations().empty(); }, 10000, STEP));
    const qint64 id = chat().conversations().front().id;
    // Only alice has asked for anything so far. Bob's client answers the exchange by itself, so
    // the wait is for the key in both stores, not for a call of his.
    ASSERT_TRUE(loop_.run_until([&] { return alice.e2e.has_conv_key(id) && bob.e2e.has_conv_key(id); }, 10000, STEP));
    EXPECT_EQ(alice.chats.open_conversation_id(), id);
    EXPECT_EQ(alice.chats.body(), DirectChats::Body::messages);
    EXPECT_EQ(alice.e2e.load_conv_key(id), bob.e2e.load_conv_key(id));
    // The session key line is that of the open chat, so bob has to open the conversation before
    // the two lines can be compared.
    bob.chats.open_conversation(id, QStringLiteral("alice"));
    EXPECT_EQ(alice.chats.session_key_line(), bob.chats.session_key_line());
    EXPECT_TRUE(alice.chats.session_key_line().startsWith(QStringLiteral("Session key: ")));
    // Bob must have the chat closed before alice writes: a message for an open chat is appended to
    // it and not counted, and the wait below for unseen(id) == 1 would run out.
    bob.chats.close_chat();
    QString alice_sees;
    QString bob_sees;
    // The numbers come through callbacks, so the loop runs until both strings are filled before
    // they are compared.
    alice.chats.safety_number(QStringLiteral("bob"), [&](const QString& n) { alice_sees = n; });
    bob.chats.safety_number(QStringLiteral("alice"), [&](const QString& n) { bob_sees = n; });
    ASSERT_TRUE(loop_.run_until([&] { return !alice_sees.isEmpty() && !bob_sees.isEmpty(); }, 10000, STEP));
    EXPECT_EQ(alice_sees, bob_sees);
    EXPECT_EQ(alice_sees.size(), 71);

    ASSERT_EQ(alice.chats.send(QStringLiteral("hello bob")), DirectChats::SendResult::sent);
    ASSERT_TRUE(loop_.run_until([&] { return bob.chats.unseen(id) == 1; }, 10000, STEP));
    bob.chats.open_conversation(id, QStringLiteral("alice"));
    // The message came while bob's chat was closed and was only counted, so its text has to be
    // fetched from the server.
    ASSERT_TRUE(bob.chats.request_history());
    ASSERT_TRUE(loop_.run_until([&] { return bob.lines() == QStringList{QStringLiteral("alice: hello bob")}; }, 10000,
                               STEP));
    ASSERT_EQ(bob.chats.send(QStringLiteral("hi alice")), DirectChats::SendResult::sent);
    const QStringList both{QStringLiteral("alice: hello bob"), QStringLiteral("bob: hi alice")};
    ASSERT_TRUE(loop_.run_until([&] { return alice.lines() == both && bob.lines() == both; }, 10000, STEP))
        << alice.lines().join(u'|').toStdString() << " / " << bob.lines().join(u'|').toStdString();
    EXPECT_EQ(alice.chats.unseen(id), 0) << "alice's own message is not news to her";

    // Taken after both sides have shown both texts, so everything that could have leaked them has
    // already been sent.
    const QByteArray seen = received();
    for (const char* secret : {"hello bob", "hi alice"})
        EXPECT_FALSE(seen.contains(secret)) << secret;
    EXPECT_FALSE(seen.contains(alice.e2e.load_conv_key(id))) << "the key never travels in the clear";
    ASSERT_EQ(chat().messages().size(), 2u);
    for (const auto& m : chat().messages())
        EXPECT_GE(m.ciphertext.size(), 64);
}

TEST_F(ChatEndToEnd, TheScriptedPeerCompletesAChatAndEchoes) {
    // The peer plays under BOT_NAME but with bob's key file. It is set before the chat opens
    // because alice's client checks the signature on the completion against the peer's identity
    // key.
    chat().use_bot_identity(fixed_key("bob.pem"));
    ChatClient alice(loop_);
    sign_in(alice, QStringLiteral("alice"), "alice.pem");

    alice.chats.open_chat_with(LocalChat::BOT_NAME);
    // The messages body appears once the key is here; a send before that would be refused.
    ASSERT_TRUE(loop_.run_until([&] { return alice.chats.body() == DirectChats::Body::messages; }, 10000, STEP));
    ASSERT_EQ(alice.chats.send(QStringLiteral("ping")), DirectChats::SendResult::sent);
    // The second line must carry the peer's name. Alice's own sealed blob sent back unchanged
    // would show as hers, so the peer has to seal the text anew.
    const QStringList want{QStringLiteral("alice: ping"), LocalChat::BOT_NAME + QStringLiteral(": ping")};
    ASSERT_TRUE(loop_.run_until([&] { return alice.lines() == want; }, 10000, STEP))
        << alice.lines().join(u'|').toStdString();
    // Shows that the peer opened the message with the shared key and read the plain text.
    EXPECT_EQ(chat().bot_read(), QStringList{QStringLiteral("ping")});
}
