// A Session over the scripted TLS server on loopback, in a temporary data folder, with the
// frame loop on its fake clock: the ground that the session's tests share; and alice signed
// in on it (SignedInFixture), for the tests of what a signed-in session sends and receives.
#pragma once

#include "shell/e2e.h"
#include "shell/key_store.h"
#include "shell/net.h"
#include "shell/session.h"

#include "platform/data_dir.h"
#include "platform/frame_loop.h"
#include "platform/runtime_config.h"

#include "support/coro.h"
#include "support/scripted_server.h"

#include "protocol/com.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace kestrune::test {

class SessionFixture : public ::testing::Test {
public:
    static constexpr qint64 STEP = 10; // ms of fake time per frame

    void SetUp() override {
        saved_ = RuntimeConfig::instance();
        ASSERT_TRUE(dir.isValid());
        set_data_dir_for_tests(dir.path());
        ASSERT_TRUE(server.start());
        server.attach(loop);
        server.point_client_here();
        session.net_log().set_echo(false);
        // What the requests store is checked file by file: no pair is stored ahead.
        e2e.set_spare_ephemeral_enabled(false);
    }
    void TearDown() override {
        set_data_dir_for_tests({});
        RuntimeConfig::instance() = saved_;
    }

    // alice's fixed identity, so that signing or publishing never has to generate an RSA key.
    void use_fixed_identity() {
        ASSERT_TRUE(e2e.set_account(QStringLiteral("alice")));
        QFile id(e2e.key_store().account_dir() + u'/' + KeyStore::IDENTITY_FILE);
        ASSERT_TRUE(id.open(QIODevice::WriteOnly));
        id.write(key_file("alice.pem"));
    }

    // A fixed key of tests/data/e2e.
    static QByteArray key_file(const char* name) {
        QFile f(QStringLiteral(KESTRUNE_TEST_DATA "/e2e/") + QLatin1String(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        return f.readAll();
    }

    static QByteArray auth_ok(const char* user = "alice") {
        com::AuthResponse r;
        r.success = true;
        r.username = user;
        return r.SerializeToBytes();
    }

    QTemporaryDir dir;
    FrameLoop loop;
    ScriptedServer server;
    Net net{loop};
    E2E e2e{loop, dir.path()};
    Session session{loop, net, e2e};
    RuntimeConfig saved_;
};

// alice with her fixed identity, on a server that answers her token with `reply_to_auth` (a
// success unless a test changes it; nothing when null); sign_in() connects and waits for the
// two frames of every session start (the authentication and the identity backup request).
class SignedInFixture : public SessionFixture {
public:
    void SetUp() override {
        SessionFixture::SetUp();
        if (HasFatalFailure())
            return;
        use_fixed_identity();
        if (HasFatalFailure())
            return;
        server.set_responder([this](ServerConnection& c, const ReceivedFrame& f) {
            if (f.type == Net::MSG_AUTHENTICATE && reply_to_auth)
                reply_to_auth(c, f);
        });
    }

    void sign_in() {
        auto r = run_task(session.connect_to_server(QStringLiteral("tok")));
        ASSERT_TRUE(loop.run_until([&] { return r->has_value(); }, 60000, STEP));
        ASSERT_TRUE(r->value_or(false));
        ASSERT_TRUE(loop.run_until([&] { return server.last() && server.last()->frames().size() >= 2; }, 10000, STEP));
    }

    std::function<void(ServerConnection&, const ReceivedFrame&)> reply_to_auth =
        [](ServerConnection& c, const ReceivedFrame&) { c.send_frame(Net::MSG_AUTHENTICATE, auth_ok()); };
};

} // namespace kestrune::test
