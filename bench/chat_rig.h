// alice's session connected to the scripted server over TLS with the chat services on it, and
// bob's keys to sign with: the rig of the chat benchmarks. Every key is a fixed file of
// tests/data/e2e, so nothing is generated but the spare ephemeral pairs.
#pragma once

#include "platform/frame_loop.h"
#include "platform/runtime_config.h"
#include "shell/e2e.h"
#include "shell/key_store.h"
#include "shell/net.h"
#include "shell/session.h"
#include "chat/chat_services.h"

#include "support/coro.h"
#include "support/scripted_server.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <functional>

namespace kestrune::bench {

inline QByteArray key_file(const char* name) {
    QFile f(QStringLiteral(KESTRUNE_TEST_DATA "/e2e/") + QLatin1String(name));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

inline void write_file(const QString& path, const QByteArray& data) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(data);
}

// alice's session, connected, with the chat's classes on it; bob's keys to sign with.
struct Rig {
    explicit Rig(std::function<void(E2E&)> before_account = {}) {
        server.start();
        server.point_client_here();
        server.set_responder([](test::ServerConnection& c, const test::ReceivedFrame& f) {
            if (f.type == Net::MSG_AUTHENTICATE) {
                com::AuthResponse r;
                r.success = true;
                r.username = "alice";
                c.send_frame(Net::MSG_AUTHENTICATE, r.SerializeToBytes());
            }
        });
        session.net_log().set_echo(false);
        if (before_account)
            before_account(e2e);
        e2e.set_account(QStringLiteral("alice"));
        write_file(alice_path(KeyStore::IDENTITY_FILE), key_file("alice.pem"));
        bob.set_account(QStringLiteral("bob"));
        write_file(bob.key_store().account_dir() + u'/' + KeyStore::IDENTITY_FILE, key_file("bob.pem"));
        auto ok = test::run_task(session.connect_to_server(QStringLiteral("tok")));
        loop.run_until([&] { return ok->has_value(); }, 60000, 1);
        connected = ok->value_or(false);
        // The spare pairs begun at set_account are left to finish first, so that their
        // generation does not compete with what is measured.
        wait_for_spare(bob);
        if (!before_account)
            wait_for_spare(e2e);
    }
    static void wait_for_spare(const E2E& keys) {
        QElapsedTimer waited;
        waited.start();
        while (!keys.spare_ephemeral_ready() && waited.elapsed() < 60000)
            QThread::msleep(5);
    }
    ~Rig() {
        session.close();
        RuntimeConfig::instance() = saved;
    }
    // One frame of the loop, timed in seconds.
    double frame() {
        const auto t0 = std::chrono::steady_clock::now();
        loop.tick(16);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    QString alice_path(const QString& file) const { return e2e.key_store().account_dir() + u'/' + file; }

    RuntimeConfig saved = RuntimeConfig::instance();
    QTemporaryDir dir;
    QTemporaryDir bob_dir;
    FrameLoop loop;
    test::ScriptedServer server;
    Net net{loop};
    E2E e2e{loop, dir.path()};
    E2E bob{loop, bob_dir.path()};
    Session session{loop, net, e2e};
    social::ChatServices services{loop, session, e2e};
    social::ConversationKeyExchange& exchange = services.exchange;
    social::DirectChats& chats = services.chats;
    bool connected = false;
};

} // namespace kestrune::bench
