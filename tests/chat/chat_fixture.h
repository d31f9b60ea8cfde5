// alice's connected session over the scripted TLS server, with the chat's plain classes on
// it; the test plays the server and bob (whose keys are fixed files), pushing lists, identity
// answers and messages, and reads what alice's client sends.
#pragma once

#include "shell/session_fixture.h"

#include "chat/chat_services.h"

#include "support/coro.h"

#include <QDir>

namespace kestrune::test {

class ChatFixture : public SessionFixture {
public:
    void SetUp() override {
        SessionFixture::SetUp();
        if (HasFatalFailure())
            return;
        use_fixed_identity();
        server.set_responder([](ServerConnection& c, const ReceivedFrame& f) {
            if (f.type == Net::MSG_AUTHENTICATE)
                c.send_frame(Net::MSG_AUTHENTICATE, auth_ok("alice"));
        });
        connect_session();
        ASSERT_TRUE(bob_dir.isValid());
        bob = std::make_unique<E2E>(loop, bob_dir.path());
        ASSERT_TRUE(bob->set_account(QStringLiteral("bob")));
        QFile id(bob->key_store().account_dir() + u'/' + KeyStore::IDENTITY_FILE);
        ASSERT_TRUE(id.open(QIODevice::WriteOnly));
        id.write(key_file("bob.pem"));
    }

    void connect_session() {
        auto r = run_task(session.connect_to_server(QStringLiteral("tok")));
        ASSERT_TRUE(loop.run_until([&] { return r->has_value(); }, 60000, STEP));
        ASSERT_TRUE(r->value_or(false));
        ASSERT_TRUE(loop.run_until([&] { return server.last()->frames().size() >= 2; }, 10000, STEP));
    }

    // The frames of `type` that alice's client has sent on the current connection.
    std::vector<QByteArray> sent(quint8 type) const {
        std::vector<QByteArray> out;
        for (const ReceivedFrame& f : server.last()->frames())
            if (f.type == type)
                out.push_back(f.payload);
        return out;
    }
    // Pushes one frame to alice and steps until her session has dispatched it.
    void push(quint8 type, const QByteArray& payload) {
        const qsizetype lines = session.net_log().line_count();
        server.last()->send_frame(type, payload);
        ASSERT_TRUE(loop.run_until([&] { return session.net_log().line_count() > lines; }, 10000, STEP));
    }
    // Steps a little longer, so that a frame that should not come would have arrived.
    void settle() { loop.run_until([] { return false; }, 60, STEP); }

    void push_list(const std::vector<com::ConversationInfo>& items) {
        com::ConversationList list;
        for (const auto& c : items)
            *list.add_items() = c;
        push(Net::MSG_CONVERSATIONS, list.SerializeToBytes());
    }
    void answer_identity(const QString& name, const QByteArray& key, bool found = true) {
        com::IdentityKey msg;
        msg.username = name.toStdString();
        msg.public_key = key;
        msg.found = found;
        push(Net::MSG_IDENTITY_KEY, msg.SerializeToBytes());
    }

    // bob started conversation `id`: his ephemeral key is carol's fixed key, signed by `signer`.
    com::ConversationInfo bob_started(qint64 id, E2E* signer = nullptr) const {
        com::ConversationInfo c;
        c.id = id;
        c.peer = "bob";
        c.ephemeral_pub = key_file("carol.pub.pem");
        c.ephemeral_sig = (signer ? signer : bob.get())->sign(c.ephemeral_pub);
        return c;
    }
    // alice started conversation `id` with dave's fixed key as her ephemeral (its private half
    // kept in her store) and bob completed it with `key`, the wrapping signed by `signer`.
    com::ConversationInfo bob_completed(qint64 id, const QByteArray& key, E2E* signer = nullptr) {
        const QByteArray eph = key_file("dave.pub.pem");
        QFile priv(e2e.key_store().account_dir() + u'/' + KeyStore::ephemeral_file_name(eph));
        EXPECT_TRUE(priv.open(QIODevice::WriteOnly));
        priv.write(key_file("dave.pem"));
        priv.close();
        com::ConversationInfo c;
        c.id = id;
        c.peer = "bob";
        c.initiated_by_me = true;
        c.established = true;
        c.ephemeral_pub = eph;
        c.wrapped_key = E2E::wrap_key(key, eph);
        c.key_sig = (signer ? signer : bob.get())->sign(c.wrapped_key);
        return c;
    }
    bool ephemeral_kept(const QByteArray& pub) const {
        return QFile::exists(e2e.key_store().account_dir() + u'/' + KeyStore::ephemeral_file_name(pub));
    }

    // A 64-byte key that is easy to recognise.
    static QByteArray test_key(char seed) {
        QByteArray k(64, '\0');
        for (int i = 0; i < k.size(); ++i)
            k[i] = char(seed + i);
        return k;
    }

    QTemporaryDir bob_dir;
    std::unique_ptr<E2E> bob;
    social::ChatServices services{loop, session, e2e};
    social::IdentityKeys& identities = services.identities;
    social::ConversationKeyExchange& exchange = services.exchange;
    social::DirectChats& chats = services.chats;
};

} // namespace kestrune::test
