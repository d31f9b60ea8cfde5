// The session over real TLS on loopback against the scripted server: connecting and its
// failures, the identity bootstrap, the ping schedule, the receive loop and its dispatch,
// logout, close and loss. Every limit is crossed on the frame loop's fake clock.
#include "support/hex.h"
#include "support/session_fixture.h"


#include "support/coro.h"
#include "support/message_capture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace kestrune;
using namespace kestrune::test;

namespace {



// Builds the wire form the tests compare and send: a four-byte big-endian length, one type byte,
// then the payload. The length counts the type byte too, so a frame without payload has length 1
// and takes five bytes.
QByteArray frame(quint8 type, const QByteArray& payload = {}) { return ServerConnection::frame_bytes(type, payload); }

// A nonce is what the tests use to tell pongs apart, because the recorder in the fixture writes it
// into the event text. Its encoded size grows with the value (1 takes one byte, 300 two, 70000
// three), which the splitting test relies on for frames of different lengths.
QByteArray pong_payload(qint64 nonce) {
    com::Pong p;
    p.nonce = nonce;
    return p.SerializeToBytes();
}

// An attempt is started with start(), which returns a shared result that stays empty until the
// coroutine ends, and is then driven by stepping the frame loop in finish() or until(). Nothing
// progresses on the fake clock unless a test steps the loop, so a check for something that must
// not happen needs extra ticks first.
class SessionTest : public SignedInFixture {
public:
    void SetUp() override {
        SignedInFixture::SetUp();
        // A fatal assertion in the base SetUp() returns from that function alone, so without this
        // test the code below would go on with a half-built fixture.
        if (HasFatalFailure())
            return;
        // These recorders are connected before any handler a test adds, and Qt calls slots in the
        // order they were connected. An event is therefore already in the list when a test's own
        // handler closes the session.
        QObject::connect(&session, &Session::connected, [this] { events << "connected"; });
        QObject::connect(&session, &Session::disconnected, [this] { events << "disconnected"; });
        QObject::connect(&session, &Session::connection_failed,
                         [this](const QString& r) { events << "failed:" + r; });
        QObject::connect(&session, &Session::pong, [this](qint64 n) { events << "pong:" + QString::number(n); });
    }
    // Runs the attempt up to its first suspension and returns at once. If the attempt can be
    // decided without waiting, as when the session is already connected, the result is filled
    // before this returns. The token is passed in directly, so an attempt does not depend on what
    // a logout has forgotten.
    std::shared_ptr<std::optional<bool>> start(const QString& token = QStringLiteral("tok")) {
        return run_task(session.connect_to_server(token));
    }
    // An attempt that never ends yields false, the same as a refused one. The EXPECT before it
    // still fails the test, so a caller that expects false does not pass by timing out.
    bool finish(const std::shared_ptr<std::optional<bool>>& r, qint64 max_ms = 60000) {
        EXPECT_TRUE(loop.run_until([&] { return r->has_value(); }, max_ms, STEP)) << "attempt never finished";
        return r->value_or(false);
    }
    // Uses EXPECT and returns the outcome, so that the calling test can wrap it in ASSERT_TRUE and
    // stop there; an ASSERT in here would not compile in a function that returns bool.
    bool connect_ok() {
        const bool ok = finish(start());
        EXPECT_TRUE(ok);
        EXPECT_TRUE(session.is_session_open());
        return ok;
    }
    // Needs at least one connection on the server, since the pointer is not tested. After a
    // reconnect it means the new connection, so frames and byte counts taken through it start
    // again from nothing.
    ServerConnection& conn() { return *server.last(); }
    // Steps until the server has received `n` frames on the last connection.
    bool until_server_frames(size_t n) {
        // last() is tested for null first because the wait may begin before the server has a
        // connection at all.
        return loop.run_until([&] { return server.last() && server.last()->frames().size() >= n; }, 60000, STEP);
    }
    // The limit is fake time, ten seconds by default. Tests that wait for a ping pass a larger
    // one, since a ping is due only after sixty.
    bool until(const std::function<bool()>& done, qint64 max_ms = 10000) { return loop.run_until(done, max_ms, STEP); }
    // Looks at the last connection alone. The ping test that reconnects depends on this: its
    // second wait for a count of 1 is not met by the ping of the first connection.
    int count_frames(quint8 type) {
        int n = 0;
        for (const auto& f : conn().frames())
            n += f.type == type;
        return n;
    }

    // Signals in the order they were emitted, as text. Tests clear it after connecting when they
    // want to compare the complete list of what followed.
    QStringList events;
};

} // namespace

// ---- Connecting ----

TEST_F(SessionTest, TheFirstFramesOfASessionAreTheAuthenticationThenTheBackupRequest) {
    // Pinging from inside the handler is the earliest a listener can write. The expected bytes
    // then show that the backup request is queued ahead of whatever a listener sends.
    QObject::connect(&session, &Session::connected, [this] { session.ping(7); });
    ASSERT_TRUE(connect_ok());
    EXPECT_EQ(events, QStringList{"connected"});
    EXPECT_EQ(session.username(), "alice");
    ASSERT_TRUE(until_server_frames(3));
    // AuthRequest {token "tok", client_version "0.6.0"}, then GET_IDENTITY_BACKUP with no
    // payload, then what the connected handler sent (a Ping of 7).
    EXPECT_EQ(conn().received().left(29), hex("0000000d03"
                                              "0a03746f6b" "1205302e362e30"
                                              "0000000148"
                                              "00000003040807"));
    // The folder carries the name from the server's reply, not anything the client supplied: the
    // client sent just the token and its version.
    EXPECT_EQ(e2e.key_store().account_dir(), QDir(dir.path()).filePath("social/alice"));
}

// Each row changes one thing in a setup that would otherwise connect, then checks the reason, the
// time taken, the single signal and the state left behind. NET_RESPONSE_TIMEOUT is also the reason
// when the reply is cut off or has an unusable length, where the attempt ends at once; AUTH_FAILED
// needs a whole frame that does not grant access.
TEST_F(SessionTest, EachFailureReasonOfAnAttempt) {
    struct Case {
        const char* what;
        std::function<void(SessionTest&)> arrange;
        const char* code;
        qint64 min_ms; // the attempt may not give up before this much fake time
    };
    // The bytes are captured by value in both lambdas, because the inner one runs later, when the
    // server has received the authentication, long after the argument of this call is gone.
    auto reply = [](QByteArray bytes) {
        return [bytes](SessionTest& t) {
            t.reply_to_auth = [bytes](ServerConnection& c, const ReceivedFrame&) { c.send(bytes); };
        };
    };
    // The length prefixes decide the outcome of several rows. 00000010 announces 16 bytes that
    // never come, so the attempt waits out its limit. 00000000 cannot hold even a type byte, and
    // 04000001 is 67108865, one more than 64 MiB; both are refused as soon as the four bytes are
    // read, hence a minimum of 0.
    const std::vector<Case> cases = {
        {"no host", [](SessionTest&) { RuntimeConfig::instance().server_host.clear(); }, "NET_CANNOT_CONNECT", 0},
        {"a refused port", [](SessionTest&) { RuntimeConfig::instance().server_port = refused_port(); },
         "NET_CONNECTION_FAILED", 0},
        {"a certificate for another name", [](SessionTest& t) { t.server.present_certificate_for("other.example"); },
         "NET_TLS_HANDSHAKE_FAILED", 0},
        {"a handshake never answered", [](SessionTest& t) { t.server.set_stall_handshake(true); },
         "NET_TLS_HANDSHAKE_FAILED", Net::TIMEOUT_MS},
        {"no reply", [](SessionTest& t) { t.reply_to_auth = nullptr; }, "NET_RESPONSE_TIMEOUT", Net::TIMEOUT_MS},
        {"only the length of a reply", reply(hex("00000010")), "NET_RESPONSE_TIMEOUT", Net::TIMEOUT_MS},
        {"a close before the reply",
         [](SessionTest& t) { t.reply_to_auth = [](ServerConnection& c, const ReceivedFrame&) { c.close(); }; },
         "NET_RESPONSE_TIMEOUT", 0},
        {"a reply of length 0", reply(hex("00000000")), "NET_RESPONSE_TIMEOUT", 0},
        {"a reply longer than the frame cap", reply(hex("04000001")), "NET_RESPONSE_TIMEOUT", 0},
        {"an empty reply", reply(frame(Net::MSG_AUTHENTICATE)), "AUTH_FAILED", 0},
        {"a refusal", reply(frame(Net::MSG_AUTHENTICATE, hex("1206444e49454421"))), "AUTH_FAILED", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Undoes what the previous row did to the host or port. It comes before the client is
        // pointed at the server again, because restoring the whole configuration afterwards could
        // overwrite that address.
        RuntimeConfig::instance() = saved_;
        server.point_client_here();
        server.present_certificate_for("localhost");
        server.set_stall_handshake(false);
        // The default is a reply that succeeds, so a row that fails does so because of its own
        // change.
        reply_to_auth = [](ServerConnection& conn, const ReceivedFrame&) {
            conn.send_frame(Net::MSG_AUTHENTICATE, auth_ok());
        };
        events.clear();
        // Runs last so that the row's change overrides the defaults set just above.
        c.arrange(*this);
        const qint64 t0 = loop.now_ms();
        EXPECT_FALSE(finish(start()));
        // The two bounds pin the moment of giving up. A row with minimum 0 must fail within one
        // fake second, so it cannot pass by running into the limit, and a row with TIMEOUT_MS must
        // neither give up early nor wait for a second limit on top.
        EXPECT_GE(loop.now_ms() - t0, c.min_ms);
        EXPECT_LE(loop.now_ms() - t0, c.min_ms + 1000);
        EXPECT_EQ(session.last_fail_reason(), c.code);
        // Comparing the complete list shows that one failure signal was sent, and neither a
        // connected nor a disconnected beside it.
        EXPECT_EQ(events, QStringList{QStringLiteral("failed:") + c.code});
        EXPECT_EQ(session.state(), Session::State::DISCONNECTED);
        EXPECT_FALSE(session.is_session_open());
    }
}

// Here the connection is neither accepted nor refused, unlike the refused port above, which fails
// at once with the same reason code. Only the clock can end this attempt.
TEST_F(SessionTest, TheTcpPhaseHasItsOwnLimit) {
    FullBacklogListener full;
    // If the backlog could not be filled, the connection might go through and the test would
    // measure a later phase, so it stops here.
    ASSERT_TRUE(full.ok());
    RuntimeConfig::instance().server_port = full.port();
    const qint64 t0 = loop.now_ms();
    EXPECT_FALSE(finish(start()));
    EXPECT_EQ(session.last_fail_reason(), "NET_CONNECTION_FAILED");
    EXPECT_GE(loop.now_ms() - t0, Net::TIMEOUT_MS);
    // The narrow margin shows that the attempt ends at the limit of this phase and does not go on
    // to spend the limits of the handshake or the reply.
    EXPECT_LE(loop.now_ms() - t0, Net::TIMEOUT_MS + 100);
}

// The first frame after the authentication is taken as the answer because of its position. The
// type code is not compared: a payload that decodes as an acceptance connects the session even
// under the code of a pong.
TEST_F(SessionTest, AReplyUnderAnotherTypeCodeIsStillTheAnswer) {
    reply_to_auth = [](ServerConnection& c, const ReceivedFrame&) { c.send_frame(Net::MSG_PONG, auth_ok("bob")); };
    ASSERT_TRUE(connect_ok());
    EXPECT_EQ(session.username(), "bob");
}

TEST_F(SessionTest, AnUpdateDemandIsReportedAndFailsTheAttempt) {
    const QString manifest = QStringLiteral("https://updates.example/latest.json");
    reply_to_auth = [manifest](ServerConnection& c, const ReceivedFrame&) {
        com::AuthResponse r;
        r.success = true; // the demand is tested first
        r.code = "UPDATE_REQUIRED";
        r.update_manifest_url = manifest.toStdString();
        c.send_frame(Net::MSG_AUTHENTICATE, r.SerializeToBytes());
    };
    // Hides the fixture's list of the same name. The fixture's recorders go on filling their own,
    // which has no entry for update_required, so the order of the two signals has to be checked
    // here.
    QStringList events;
    QObject::connect(&session, &Session::update_required, [&](const QString& url) { events << "update " + url; });
    QObject::connect(&session, &Session::connection_failed, [&](const QString& r) { events << "failed " + r; });
    auto r = start();
    // Waits on the result directly, since the attempt is expected to end in false by way of a
    // reply and not a limit.
    ASSERT_TRUE(until([&] { return r->has_value(); }));
    EXPECT_FALSE(r->value());
    EXPECT_EQ(events, (QStringList{"update " + manifest, "failed AUTH_FAILED"})) << "the demand comes first";
    EXPECT_FALSE(session.is_session_open());
}

// Shows the two early exits of an attempt. Both results are present right after start(), without a
// tick in between, which is why they are checked with ASSERT before value() is read.
TEST_F(SessionTest, ConnectWhileConnectedOrConnecting) {
    auto first = start();
    // One step puts the first attempt under way while leaving it far from done, so the second one
    // meets a session that is still connecting.
    loop.tick(STEP);
    // Another attempt under way: false at once, no signal, its own reason.
    session.set_last_fail_reason_for_tests(QStringLiteral("AUTH_FAILED"));
    auto second = start();
    ASSERT_TRUE(second->has_value());
    EXPECT_FALSE(second->value());
    // The seeded reason must have been replaced. A caller that reads the reason after this false
    // would otherwise be told of a failure from an earlier attempt.
    EXPECT_NE(session.last_fail_reason(), "AUTH_FAILED");
    EXPECT_TRUE(events.isEmpty());
    // The first attempt is not disturbed by the refused second one and still ends connected, with
    // one signal.
    EXPECT_TRUE(finish(first));
    EXPECT_EQ(events, QStringList{"connected"});
    // While connected: true at once, nothing sent.
    ASSERT_TRUE(until_server_frames(2));
    // Taken after both opening frames have arrived. Taken earlier, the backup request could still
    // be on its way and make the comparison below fail.
    const QByteArray before = conn().received();
    auto third = start();
    ASSERT_TRUE(third->has_value());
    EXPECT_TRUE(third->value());
    loop.tick(STEP);
    EXPECT_EQ(conn().received(), before);
    // Counts over the whole test, so neither the second nor the third call opened a connection of
    // its own.
    EXPECT_EQ(server.connections().size(), 1u);
}

// A close (or logout) during each phase of an attempt: it never ends connected, the reason
// left is not a stale one, and the session can connect again afterwards.
TEST_F(SessionTest, ACloseDuringConnectingNeverEndsConnected) {
    struct Case {
        const char* what;
        bool stall_handshake;
        // Whether the attempt has reached the phase to cut it in, given the server's counts
        // of TCP connections and of connections from before the attempt.
        std::function<bool(SessionTest&, int tcp0, size_t conns0)> reached;
        bool logout;
    };
    // The count has to exceed the one from before the attempt. Without that, last() would still be
    // the connection of the previous row, which already has frames, and the attempt would be cut
    // before it had reached this phase.
    auto awaiting_reply = [](SessionTest& t, int, size_t conns0) {
        return t.server.connections().size() > conns0 && !t.server.last()->frames().empty();
    };
    const std::vector<Case> cases = {
        {"before the TCP connection", false, [](SessionTest&, int, size_t) { return true; }, false},
        {"during the handshake", true, [](SessionTest& t, int tcp0, size_t) { return t.server.tcp_accepted() > tcp0; },
         false},
        {"waiting for the reply", false, awaiting_reply, false},
        {"waiting for the reply, by logout", false, awaiting_reply, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        // A reason no row here can rightly end with, so finding it afterwards would mean that the
        // cut attempt left the old one in place.
        session.set_last_fail_reason_for_tests(QStringLiteral("AUTH_FAILED"));
        server.set_stall_handshake(c.stall_handshake);
        const int tcp0 = server.tcp_accepted();
        const size_t conns0 = server.connections().size();
        // The reply comes late, once the attempt has been cut short.
        std::vector<ServerConnection*> waiting;
        // Holds the reply back by noting which connection asked for it. In the rows cut before the
        // authentication arrives, the list may stay empty.
        reply_to_auth = [&](ServerConnection& conn, const ReceivedFrame&) { waiting.push_back(&conn); };
        auto r = start();
        ASSERT_TRUE(until([&] { return c.reached(*this, tcp0, conns0); }));
        // Either call has to leave the state disconnected on return, before the suspended attempt
        // has had a chance to run again.
        c.logout ? session.logout() : session.close();
        EXPECT_EQ(session.state(), Session::State::DISCONNECTED);
        loop.tick(STEP);
        // An acceptance that arrives after the cut is the dangerous case: an attempt that resumed
        // and believed it would turn a closed session into a connected one.
        for (auto* w : waiting)
            w->send_frame(Net::MSG_AUTHENTICATE, auth_ok());
        ASSERT_TRUE(until([&] { return r->has_value(); }));
        // The result may be there before the late reply has travelled, so the loop runs on for a
        // while before the session is checked for having stayed closed.
        for (int i = 0; i < 20; ++i)
            loop.tick(STEP);
        EXPECT_FALSE(r->value());
        EXPECT_FALSE(session.is_session_open());
        EXPECT_FALSE(events.contains("connected"));
        EXPECT_NE(session.last_fail_reason(), "AUTH_FAILED");

        server.set_stall_handshake(false);
        // Also needed because the handler it replaces refers to the `waiting` list of this turn,
        // which is destroyed at the end of the loop body.
        reply_to_auth = [](ServerConnection& conn, const ReceivedFrame&) {
            conn.send_frame(Net::MSG_AUTHENTICATE, auth_ok());
        };
        ASSERT_TRUE(connect_ok());
        // Leaves the session disconnected for the next row; a start() on an open session would
        // return true at once and never reach the phase to be cut.
        session.close();
    }
}

// ---- Identity bootstrap ----

TEST_F(SessionTest, EachIdentityBackupPublishesTheIdentityOnce) {
    ASSERT_TRUE(connect_ok());
    ASSERT_TRUE(until_server_frames(2));
    EXPECT_EQ(conn().frames()[1].type, Net::MSG_GET_IDENTITY_BACKUP);
    EXPECT_TRUE(conn().frames()[1].payload.isEmpty());

    // Left at its defaults, where `found` is not set: the server holds no backup for this account.
    com::IdentityBackup none;
    conn().send_frame(Net::MSG_IDENTITY_BACKUP, none.SerializeToBytes());
    ASSERT_TRUE(until_server_frames(3));
    EXPECT_EQ(conn().frames()[2].type, Net::MSG_PUBLISH_IDENTITY_KEY);
    com::PublishIdentityKey published;
    published.ParseFromBytes(conn().frames()[2].payload);
    // ensure_identity() gives the public key this device holds, so what was published is the same
    // identity and not a freshly made one.
    EXPECT_EQ(published.public_key, e2e.ensure_identity());
    EXPECT_TRUE(published.wrapped_private.isEmpty()); // no key-encryption key in this run

    // A second answer in the same session publishes again.
    conn().send_frame(Net::MSG_IDENTITY_BACKUP, none.SerializeToBytes());
    ASSERT_TRUE(until_server_frames(4));
    EXPECT_EQ(conn().frames()[3].type, Net::MSG_PUBLISH_IDENTITY_KEY);

    // A backup found on the server that does not open here: the identity there is not
    // replaced by this device's.
    com::IdentityBackup found;
    found.found = true;
    // Filler that does not unwrap. With `found` set and the contents unusable, publishing this
    // device's key would overwrite an identity that another device may still be able to open.
    found.wrapped_private = QByteArray(80, 'x');
    conn().send_frame(Net::MSG_IDENTITY_BACKUP, found.SerializeToBytes());
    // That something is not sent can only be shown by giving it time to arrive.
    for (int i = 0; i < 20; ++i)
        loop.tick(STEP);
    EXPECT_EQ(count_frames(Net::MSG_PUBLISH_IDENTITY_KEY), 2);
    // The total rules out any other reaction as well, such as asking for the backup again.
    EXPECT_EQ(conn().frames().size(), 4u);
}

// ---- Ping ----

TEST_F(SessionTest, APingAfterSixtySecondsOfConnectedTimeCarriesTheClock) {
    ASSERT_TRUE(connect_ok());
    const qint64 connected_at = loop.now_ms();
    ASSERT_TRUE(until([&] { return count_frames(Net::MSG_PING) == 1; }, 70000));
    const qint64 sent_at = loop.now_ms();
    // A step is 10 ms, so the window runs from 59990 to 60030. The lower bound gives a step
    // because the start is read between steps and not at the instant of connecting; the upper one
    // leaves room for the frame to reach the server.
    EXPECT_GE(sent_at - connected_at, 60000 - STEP);
    EXPECT_LE(sent_at - connected_at, 60000 + 3 * STEP);
    com::Ping p;
    const auto& f = conn().frames().back();
    // back() is the ping as long as the client has sent nothing after it, and the type is asserted
    // before the payload is decoded as one.
    ASSERT_EQ(f.type, Net::MSG_PING);
    p.ParseFromBytes(f.payload);
    // The nonce is the clock in ms when the ping was written, at most a frame before the
    // server saw it.
    EXPECT_LE(p.nonce, sent_at);
    EXPECT_GE(p.nonce, sent_at - 2 * STEP);
}

// The count pauses while not connected and is not restarted by a new connection: after a
// connection of 100 s the next one pings after 20 s.
TEST_F(SessionTest, ThePingCountCarriesOverConnections) {
    ASSERT_TRUE(connect_ok());
    const qint64 t0 = loop.now_ms();
    ASSERT_TRUE(until([&] { return loop.now_ms() - t0 >= 100000; }, 110000));
    // The ping at 60 s is the only one in 100 s, which leaves 40 s already counted towards the
    // next.
    EXPECT_EQ(count_frames(Net::MSG_PING), 1);
    // A close from this side, after which the count must stand still and keep its 40 s.
    session.close();
    for (int i = 0; i < 1000; ++i)
        loop.tick(STEP); // 10 s while disconnected count for nothing
    ASSERT_TRUE(connect_ok());
    const qint64 t1 = loop.now_ms();
    ASSERT_TRUE(until([&] { return count_frames(Net::MSG_PING) == 1; }, 30000));
    // 60 s less the 40 s carried over gives 20 s. A count that started over would give 60, and one
    // that ran on while disconnected would give about 10.
    EXPECT_NEAR(double(loop.now_ms() - t1), 20000.0, 100.0);
}

// ---- Receive loop ----

TEST_F(SessionTest, FramesSplitAtEveryByteArriveWholeAndInOrder) {
    ASSERT_TRUE(connect_ok());
    // Three frames with an empty one (length 0) between the first two.
    const QByteArray bytes = frame(Net::MSG_PONG, pong_payload(1)) + hex("00000000") +
                             frame(Net::MSG_PONG, pong_payload(300)) + frame(Net::MSG_PONG, pong_payload(70000));
    int round = 0;
    // The frames take 7, 4, 8 and 9 bytes, 28 together, so the cut goes from 1 to 27. Cuts 1 to 3
    // fall inside the first length, 4 falls between length and type, 7 falls exactly between two
    // frames, and 8 to 10 fall inside the empty one. In each case the session has to keep the
    // incomplete part until the rest arrives.
    for (qsizetype cut = 1; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        events.clear();
        conn().send_split(bytes, {cut});
        ASSERT_TRUE(until([&] { return events.size() >= 3; }));
        // The empty frame leaves no event and does not end the session. During an attempt the same
        // four bytes make the reply unusable, as the table of failures shows.
        EXPECT_EQ(events, (QStringList{"pong:1", "pong:300", "pong:70000"}));
        ++round;
    }
    // Makes sure the loop really ran over the cuts, since an empty loop would pass without
    // checking anything.
    EXPECT_EQ(round, bytes.size() - 1);
    // Every byte on its own.
    events.clear();
    // With a cut after each byte, even the four bytes of a length arrive separately, so no read
    // can count on more than one new byte.
    std::vector<qsizetype> every;
    for (qsizetype i = 1; i < bytes.size(); ++i)
        every.push_back(i);
    conn().send_split(bytes, every);
    ASSERT_TRUE(until([&] { return events.size() >= 3; }));
    EXPECT_EQ(events, (QStringList{"pong:1", "pong:300", "pong:70000"}));
}

// The frames may be read many at a time, and the order of the signals must still be the order of
// the bytes.
TEST_F(SessionTest, AThousandFramesInOneWriteAreDispatchedInOrder) {
    ASSERT_TRUE(connect_ok());
    QByteArray bytes;
    QStringList expected;
    for (int i = 0; i < 1000; ++i) {
        bytes += frame(Net::MSG_PONG, pong_payload(i));
        expected << "pong:" + QString::number(i);
    }
    events.clear();
    conn().send(bytes);
    ASSERT_TRUE(until([&] { return events.size() >= 1000; }));
    EXPECT_EQ(events, expected);
    // The two sent are the authentication and the backup request. The server's reply to the
    // authentication adds no line of its own, otherwise the sum would be 1003.
    EXPECT_EQ(session.net_log().line_count(), 2 + 1000); // two sent, a thousand received
}

// Two snapshots in one read: the handler of the first sees the first stored, not the second.
TEST_F(SessionTest, AHandlerSeesTheStateOfItsOwnFrame) {
    ASSERT_TRUE(connect_ok());
    com::GameState a, b;
    a.match_id = 1;
    b.match_id = 2;
    std::vector<std::pair<qint64, qint64>> seen; // (argument, stored)
    // Had both frames been stored before the first signal went out, the first pair would read (1,
    // 2): a handler told of match 1 would find match 2 in the session.
    QObject::connect(&session, &Session::game_updated, [&](const std::shared_ptr<com::GameState>& g) {
        seen.emplace_back(g->match_id, session.current_game()->match_id);
    });
    // One write for both frames, so that they can be waiting together when the session reads.
    conn().send(frame(Net::MSG_GAME_UPDATE, a.SerializeToBytes()) + frame(Net::MSG_GAME_UPDATE, b.SerializeToBytes()));
    ASSERT_TRUE(until([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, (std::vector<std::pair<qint64, qint64>>{{1, 1}, {2, 2}}));
}

// Frames that arrived before the server closed are dispatched before the loss.
TEST_F(SessionTest, ACloseRightAfterThreeFramesDispatchesAllThree) {
    ASSERT_TRUE(connect_ok());
    events.clear();
    conn().send(frame(Net::MSG_PONG, pong_payload(1)) + frame(Net::MSG_PONG, pong_payload(2)) +
                frame(Net::MSG_PONG, pong_payload(3)));
    conn().close();
    // Sockets progress without a frame of the loop, so that the frames and the close are
    // both waiting at the next poll.
    for (int i = 0; i < 2000 && conn().is_open(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The server's side being closed does not yet mean the client's socket has noticed, so events
    // are handled a little longer. This takes real time and leaves the fake clock where it is.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(until([&] { return events.contains("disconnected"); }));
    // The position of "disconnected" is the point: it follows the last pong and appears once.
    EXPECT_EQ(events, (QStringList{"pong:1", "pong:2", "pong:3", "disconnected"}));
    EXPECT_FALSE(session.is_session_open());
    EXPECT_EQ(session.username(), "alice");
}

// The length announces 67108865 bytes and 4096 follow. A session that waited for the rest would
// still be open when the wait below gives up, so the loss has to be decided from the length alone.
TEST_F(SessionTest, AFrameBeyondTheCapIsALoss) {
    ASSERT_TRUE(connect_ok());
    events.clear();
    // The frame before it is still dispatched; the giant one is never buffered.
    conn().send(frame(Net::MSG_PONG, pong_payload(5)) + hex("04000001") + QByteArray(4096, 'z'));
    ASSERT_TRUE(until([&] { return events.contains("disconnected"); }));
    EXPECT_EQ(events, (QStringList{"pong:5", "disconnected"}));
    EXPECT_FALSE(session.is_session_open());
}

// A handler that ends the session while the first of three frames is being dispatched
// stops the cutting: nothing further is dispatched and nothing freed is read.
TEST_F(SessionTest, AHandlerThatEndsTheSessionStopsTheCutting) {
    for (const bool by_logout : {false, true}) {
        SCOPED_TRACE(by_logout ? "logout" : "close");
        // Set on each turn because a logout empties it, and a logout has a token to send only
        // while one is held.
        net.session_token = QStringLiteral("tok");
        ASSERT_TRUE(connect_ok());
        events.clear();
        // The fixture's recorder was connected earlier and so runs first, which is why "pong:1" is
        // in the list although this handler ends the session during that very signal.
        auto c = QObject::connect(&session, &Session::pong, [&](qint64) {
            by_logout ? session.logout() : session.close();
        });
        conn().send(frame(Net::MSG_PONG, pong_payload(1)) + frame(Net::MSG_PONG, pong_payload(2)) +
                    frame(Net::MSG_PONG, pong_payload(3)));
        ASSERT_TRUE(until([&] { return !events.isEmpty(); }));
        // Gives the second and third frame the chance to show up if the session went on cutting or
        // read them later.
        for (int i = 0; i < 20; ++i)
            loop.tick(STEP);
        // Without this the handler of the first turn would still be there in the second and would
        // end that session by the wrong call.
        QObject::disconnect(c);
        // Besides the missing pongs, this shows that ending the session from this side emits no
        // "disconnected".
        EXPECT_EQ(events, QStringList{"pong:1"});
        EXPECT_FALSE(session.is_session_open());
    }
}

// The handler ends the session and at once opens a new one: the rest of the old
// connection's frames are still not dispatched, and the new connection works.
TEST_F(SessionTest, AHandlerThatReconnectsDoesNotGetTheOldFrames) {
    ASSERT_TRUE(connect_ok());
    events.clear();
    std::shared_ptr<std::optional<bool>> again;
    auto c = QObject::connect(&session, &Session::pong, [&](qint64) {
        // Reconnects once. A second pong must neither close the new session nor replace the result
        // the test is waiting on.
        if (again)
            return;
        session.close();
        again = start();
    });
    conn().send(frame(Net::MSG_PONG, pong_payload(1)) + frame(Net::MSG_PONG, pong_payload(2)));
    ASSERT_TRUE(until([&] { return again && again->has_value(); }));
    QObject::disconnect(c);
    EXPECT_TRUE(again->value());
    // "pong:2" came in the same write as "pong:1" and is lost with its connection. The order also
    // shows that the new connection was reported after the handler had returned.
    EXPECT_EQ(events, (QStringList{"pong:1", "connected"}));
    // conn() is the new connection from here on, and a pong sent on it has to come through as
    // usual.
    conn().send_frame(Net::MSG_PONG, pong_payload(3));
    ASSERT_TRUE(until([&] { return events.size() == 3; }));
    EXPECT_EQ(events.last(), "pong:3");
}

// Stored requests belong to the account and not to the connection. A player who drops out while a
// choice is open finds it again after reconnecting; a logout is what clears it.
TEST_F(SessionTest, StoredStateOutlivesALossAndANewConnection) {
    ASSERT_TRUE(connect_ok());
    // The payload is field 1 as a varint with the value 7, the match id checked at the end.
    conn().send_frame(Net::MSG_HERO_CHOICE_REQUEST, hex("0807"));
    ASSERT_TRUE(until([&] { return session.current_hero_choice() != nullptr; }));
    // The server's side breaks the connection, which the client sees as a loss and not as its own
    // close.
    conn().abort();
    ASSERT_TRUE(until([&] { return events.contains("disconnected"); }));
    ASSERT_TRUE(connect_ok());
    // Asserted after the reconnect, so neither the loss nor the new attempt has cleared it; the
    // pointer is tested before the next line reads through it.
    ASSERT_TRUE(session.current_hero_choice());
    EXPECT_EQ(session.current_hero_choice()->match_id, 7);
}

TEST_F(SessionTest, ALossEmitsDisconnectedAndKeepsTheAccountName) {
    ASSERT_TRUE(connect_ok());
    events.clear();
    conn().abort();
    ASSERT_TRUE(until([&] { return events.contains("disconnected"); }));
    EXPECT_EQ(events, QStringList{"disconnected"});
    EXPECT_EQ(session.username(), "alice");
    EXPECT_FALSE(session.is_session_open());
    // A write after the loss is refused and reported to the caller instead of being kept for the
    // next connection.
    EXPECT_FALSE(session.ping(1));
}

// The attempt and the receive loop read the same stream in turn, and one read may bring in more
// than the reply. What lies beyond it has to stay for the receive loop: dropped, the pong would be
// missing, and dispatched too early it would come before "connected".
TEST_F(SessionTest, BytesRightAfterTheReplyAreLeftForTheReceiveLoop) {
    reply_to_auth = [](ServerConnection& c, const ReceivedFrame&) {
        // The answer and a frame right behind it, in one write.
        c.send(frame(Net::MSG_AUTHENTICATE, auth_ok()) + frame(Net::MSG_PONG, pong_payload(9)));
    };
    ASSERT_TRUE(connect_ok());
    loop.tick(STEP);
    EXPECT_EQ(events, (QStringList{"connected", "pong:9"}));
}

// Covers a code the session has no meaning for and two that have a name in Net but are not
// expected from the server here. The pong comes last, so its arrival means the three before it
// were handled and did not cost the connection.
TEST_F(SessionTest, UnexpectedCodesAreWarnedAboutAndDropped) {
    ASSERT_TRUE(connect_ok());
    MessageCapture capture;
    conn().send(frame(96, "x") + frame(Net::MSG_JOIN_QUEUE) + frame(Net::MSG_ADMIN_RESULT, "yy") +
                frame(Net::MSG_PONG, pong_payload(4)));
    ASSERT_TRUE(until([&] { return events.contains("pong:4"); }));
    EXPECT_TRUE(capture.contains_warning("Session: unexpected message type=0x60"));
    EXPECT_TRUE(capture.contains_warning("Session: unexpected message type=0x06"));
    EXPECT_TRUE(capture.contains_warning("Session: unexpected message type=0x81"));
}

// The limit is kept for each kind of message and code separately: the first warning is written at
// once, later ones within the second are counted, and the count is written when the second is
// over. It feeds the bytes straight into the session, so no connection is needed and the clock
// moves only by the ticks below.
TEST_F(SessionTest, AFloodOfBadFramesWritesOneWarningPerCodePerSecond) {
    MessageCapture capture;
    QByteArray flood;
    for (int i = 0; i < 1000; ++i)
        flood += frame(96) + frame(97);
    // A GAME_UPDATE cut inside a varint is warned about, and dropped.
    const QByteArray cut = frame(Net::MSG_GAME_UPDATE, hex("08 FF"));
    session._receive(flood + cut + cut + cut);
    EXPECT_EQ(capture.warnings(), (QStringList{"Session: unexpected message type=0x60",
                                               "Session: unexpected message type=0x61",
                                               "Session: message type=0x0a did not decode in full"}));
    // Twice 1000 unexpected frames and three broken ones. The limit applies to the warnings alone.
    EXPECT_EQ(session.net_log().line_count(), 2003) << "every frame is still logged";
    // A message that fails to decode in full is not stored, even in part.
    EXPECT_FALSE(session.current_game());
    // The counts of what was held back follow once the second is over, without a new frame.
    loop.tick(999);
    // At 999 ms the second is not over, so nothing has been added yet.
    EXPECT_EQ(capture.warnings().size(), 3);
    loop.tick(1);
    // Skips the three immediate warnings. The rest is sorted because the order in which the counts
    // are written is not part of what is tested.
    QStringList counts = capture.warnings().mid(3);
    counts.sort();
    // Of 1000 frames of each unknown code one was warned about, which leaves 999; of the three
    // broken updates, two.
    EXPECT_EQ(counts, (QStringList{"Session: message type=0x0a did not decode in full (2 more dropped)",
                                   "Session: unexpected message type=0x60 (999 more dropped)",
                                   "Session: unexpected message type=0x61 (999 more dropped)"}));
    // A code that comes back after a quiet second is warned about at once.
    loop.tick(1000);
    loop.tick(1000);
    session._receive(frame(96));
    // No count is attached, so the numbers of the earlier flood have not leaked into the new
    // warning.
    EXPECT_EQ(capture.warnings().last(), "Session: unexpected message type=0x60");
}

// A snapshot replaces the whole game on screen, so one with a missing tail would look like a real
// position with fewer cards and no opponent. Dropping it keeps the previous state until a complete
// one arrives.
TEST_F(SessionTest, ASnapshotTooLargeToDecodeWholeIsDroppedNotShownInPart) {
    ASSERT_TRUE(connect_ok());
    std::vector<std::shared_ptr<com::GameState>> shown;
    QObject::connect(&session, &Session::game_updated, [&](const auto& g) { shown.push_back(g); });
    MessageCapture capture;
    // 100 000 cards in the own hand, then the opponent's row: past the decoding bound, the
    // tail of the hand and the whole row would be missing.
    com::GameState big;
    big.match_id = 9;
    big.you = std::make_shared<com::PlayerView>();
    big.you->username = "alice";
    for (int i = 0; i < 100000; ++i)
        big.you->add_hand()->instance_id = i + 1;
    big.add_opponents()->username = "bob";
    com::GameState small;
    small.match_id = 9;
    small.add_opponents()->username = "bob";
    conn().send_frame(Net::MSG_GAME_UPDATE, big.SerializeToBytes());
    conn().send_frame(Net::MSG_GAME_UPDATE, big.SerializeToBytes());
    // The same match, small enough to decode, sent last: once it is shown, the two large ones have
    // already been dealt with.
    conn().send_frame(Net::MSG_GAME_UPDATE, small.SerializeToBytes());
    ASSERT_TRUE(until([&] { return !shown.empty(); }));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->opponents_size(), 1);
    // Compares pointers: the signal hands out the very object the session has stored, not a copy.
    EXPECT_EQ(session.current_game(), shown[0]);
    // Two snapshots were dropped, but the second falls within the same second as the first and is
    // held back by the limit on warnings.
    EXPECT_EQ(capture.warnings(), QStringList{"Session: message type=0x0a did not decode in full"});
}

// Unlike a snapshot, a list is still useful when shortened, so it is cut instead of dropped. The
// full length is kept beside it, which lets a caller tell that there are more entries than it was
// given.
TEST_F(SessionTest, LongListsAreCutBeforeTheyAreBuiltAndTheirLengthKept) {
    ASSERT_TRUE(connect_ok());
    com::FriendList friends;
    com::NotificationList notes;
    for (int i = 0; i < 100000; ++i) {
        friends.add_friends()->username = "p" + std::to_string(i);
        auto n = notes.add_items();
        n->id = i + 1;
        n->body = "b" + std::to_string(i);
    }
    // Set so that it can be checked after decoding: stopping at the cap without stepping over the
    // remaining items would lose it.
    notes.unread = 7;
    conn().send_frame(Net::MSG_FRIENDS, friends.SerializeToBytes());
    conn().send_frame(Net::MSG_NOTIFICATIONS, notes.SerializeToBytes());
    // The notifications were sent second, so once they are stored the friends are as well.
    ASSERT_TRUE(until([&] { return session.current_notifications() != nullptr; }));
    ASSERT_EQ(session.current_friends().size(), size_t(Session::LIST_CAP));
    // Names count from p0, so with p299 as the last one the first 300 entries are kept, in their
    // order.
    EXPECT_EQ(session.current_friends().back()->username, "p299");
    EXPECT_EQ(session.friends_total(), 100000);
    ASSERT_EQ(session.current_notifications()->items_size(), Session::LIST_CAP);
    EXPECT_EQ(session.current_notifications()->get_items(1)->body, "b0");
    EXPECT_EQ(session.notifications_total(), 100000);
    EXPECT_EQ(session.unread_notifications(), 7) << "the fields after the list are kept";
    // A short list is kept whole.
    com::FriendList two;
    two.add_friends()->username = "a";
    two.add_friends()->username = "b";
    conn().send_frame(Net::MSG_FRIENDS, two.SerializeToBytes());
    ASSERT_TRUE(until([&] { return session.current_friends().size() == 2; }));
    // The total is that of the latest list; the 100000 from before does not linger.
    EXPECT_EQ(session.friends_total(), 2);
}

// ---- Logout ----

TEST_F(SessionTest, LogoutSendsTheTokenForgetsItAndClearsTheAccountState) {
    // Puts the token in memory and in the file, as the next line confirms, so that the removal of
    // both can be checked.
    net.persist_token(QStringLiteral("tok"));
    ASSERT_TRUE(QFile::exists(Net::TOKEN_PATH()));
    ASSERT_TRUE(connect_ok());
    // State of this account.
    com::GameState g;
    g.match_id = 42;
    com::FriendList friends;
    friends.add_friends()->username = "carol";
    com::NotificationList notes;
    notes.unread = 3;
    conn().send(frame(Net::MSG_GAME_START, g.SerializeToBytes()) + frame(Net::MSG_FRIENDS, friends.SerializeToBytes()) +
                frame(Net::MSG_NOTIFICATIONS, notes.SerializeToBytes()) +
                frame(Net::MSG_SIDEBOARD_REQUEST, hex("082a")) + frame(Net::MSG_HERO_CHOICE_REQUEST, hex("082a")) +
                frame(Net::MSG_FIRST_PLAYER_REQUEST, hex("082a")) + frame(Net::MSG_TOURNAMENT_UPDATE, hex("0801")) +
                frame(Net::MSG_DRAFT_UPDATE, hex("0801")));
    // The draft is the last frame of the write, so everything before it has been dispatched when
    // it appears.
    ASSERT_TRUE(until([&] { return session.current_draft() != nullptr; }));
    ASSERT_TRUE(session.current_game() && session.current_sideboard() && session.current_tournament());
    ASSERT_TRUE(until_server_frames(2));
    // Measured once both opening frames are in, so that what follows this offset is the logout
    // frame alone.
    const qsizetype before = conn().received().size();
    events.clear();

    session.logout();
    // Already closed on return, while the frame with the token is still on its way to the server.
    EXPECT_FALSE(session.is_session_open());
    ASSERT_TRUE(until_server_frames(3));
    // AuthRequest with the token only.
    EXPECT_EQ(conn().received().mid(before), hex("000000060d0a03746f6b"));
    EXPECT_TRUE(net.session_token.isEmpty());
    EXPECT_FALSE(QFile::exists(Net::TOKEN_PATH()));
    ASSERT_TRUE(until([&] { return !conn().is_open(); }));
    EXPECT_TRUE(events.isEmpty()); // no disconnected

    EXPECT_FALSE(session.current_game());
    EXPECT_FALSE(session.current_first_player());
    EXPECT_FALSE(session.current_sideboard());
    EXPECT_FALSE(session.current_hero_choice());
    EXPECT_FALSE(session.current_tournament());
    EXPECT_FALSE(session.current_draft());
    EXPECT_FALSE(session.current_notifications());
    EXPECT_TRUE(session.current_friends().empty());
    EXPECT_EQ(session.unread_notifications(), 0);
    // The account's data is gone, but the name remains readable after the logout.
    EXPECT_EQ(session.username(), "alice");
}

// Forgetting the token must not depend on reaching the server; otherwise a user who logs out
// offline would be signed in again at the next start.
TEST_F(SessionTest, LogoutWhileNotConnectedSendsNothingButForgetsTheToken) {
    net.persist_token(QStringLiteral("tok"));
    session.logout();
    EXPECT_TRUE(net.session_token.isEmpty());
    EXPECT_FALSE(QFile::exists(Net::TOKEN_PATH()));
    // Not even a connection is opened to deliver the logout.
    EXPECT_EQ(server.tcp_accepted(), 0);
    EXPECT_TRUE(events.isEmpty());
}

// Screens that showed the account's lists learn of a logout, and only of a logout: a close
// or a loss says nothing, and the state is already gone when the signal comes.
TEST_F(SessionTest, OnlyALogoutEmitsLoggedOutOnceTheAccountStateIsCleared) {
    int logged_out = 0;
    bool cleared_before = false;
    QObject::connect(&session, &Session::logged_out, [&] {
        ++logged_out;
        // Evaluated inside the handler, because a screen will read the session at exactly that
        // moment. Checking after the call would not notice a signal sent before the clearing.
        cleared_before = !session.is_session_open() && !session.current_notifications() && session.current_friends().empty();
    });
    struct Case {
        const char* what;
        bool connected;
        std::function<void(SessionTest&)> end_it;
        int expected;
    };
    const Case cases[] = {
        {"logout", true, [](SessionTest& t) { t.session.logout(); }, 1},
        {"logout while not connected", false, [](SessionTest& t) { t.session.logout(); }, 1},
        {"close", true, [](SessionTest& t) { t.session.close(); }, 0},
        {"loss", true, [](SessionTest& t) { t.conn().abort(); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both are reset so that a row cannot pass on what the previous one left.
        logged_out = 0;
        cleared_before = false;
        if (c.connected) {
            ASSERT_TRUE(connect_ok());
            com::NotificationList notes;
            // Gives the session something to clear, so that an empty state in the handler means it
            // was cleared and not that it had never been filled.
            notes.unread = 2;
            conn().send_frame(Net::MSG_NOTIFICATIONS, notes.SerializeToBytes());
            ASSERT_TRUE(until([&] { return session.current_notifications() != nullptr; }));
        }
        c.end_it(*this);
        // For a loss this takes some steps, since the client has to notice the broken connection
        // first; the other rows are closed already.
        ASSERT_TRUE(until([&] { return !session.is_session_open(); }));
        // The condition is never met, so this simply lets 50 ms pass, time for a late or repeated
        // signal to be counted.
        loop.run_until([] { return false; }, 50, STEP);
        EXPECT_EQ(logged_out, c.expected);
        if (c.expected) {
            EXPECT_TRUE(cleared_before);
        }
    }
}

TEST_F(SessionTest, NothingIsWrittenWhileConnecting) {
    // Without a handler the server stays silent, which keeps the session in the phase between
    // sending its authentication and being accepted.
    reply_to_auth = nullptr; // the answer is held back
    auto r = start();
    ASSERT_TRUE(until([&] { return server.last() && !server.last()->frames().empty(); }));
    // The connection exists and could carry bytes, but until the server has accepted the session a
    // ping is refused and not queued, as the frame count below confirms.
    EXPECT_FALSE(session.ping(1));
    for (int i = 0; i < 5; ++i)
        loop.tick(STEP);
    EXPECT_EQ(conn().frames().size(), 1u); // the authentication only
    // Answering by hand shows that the refused ping did not harm the attempt, which still ends
    // connected.
    conn().send_frame(Net::MSG_AUTHENTICATE, auth_ok());
    EXPECT_TRUE(finish(r));
}

// ---- Dispatch ----

namespace {

// One row: the frame the server pushes, and a handler that reads the session when the
// signal fires; what it saw must be `seen`.
struct DispatchRow {
    const char* name;
    quint8 code;
    QByteArray payload;
    // Connects to the row's signal and writes what it saw into the string, which it holds by
    // reference. The string must outlive the connection, so the returned handle is used to
    // disconnect before the string goes out of scope.
    std::function<QMetaObject::Connection(Session&, QString&)> listen;
    QString seen;
};

// Writes "none" for a missing game, so that a handler which saw no game still leaves a text that
// is not empty.
QString sv(const std::shared_ptr<com::GameState>& g) { return g ? QString::number(g->match_id) : "none"; }

} // namespace

TEST_F(SessionTest, EachDispatchRowStoresItsStateBeforeItsSignal) {
    using S = Session;
    // A snapshot with nothing but its match id, which is enough to tell which one is stored.
    auto game = [](qint64 id) {
        com::GameState g;
        g.match_id = id;
        return g.SerializeToBytes();
    };
    // The order of the rows matters, since they share one session. The game rows read the
    // argument, the stored game and the last match id: a start with 11 gives "11 11 11", the
    // update with 12 gives "12 12 11" because an update leaves the last match id alone, and
    // "opponent left" removes the game. A second start with 13 is needed so that "game over" has a
    // game to clear, and it then reads "1 1 none 13".
    const std::vector<DispatchRow> rows = {
        {"match found", Net::MSG_MATCH_FOUND, hex("0807120362656e"),
         [](S& s, QString& o) { return QObject::connect(&s, &S::match_found, [&o](qint64 id, const QString& opp) { o = QString("%1 %2").arg(id).arg(opp); }); },
         "7 ben"},
        {"game start", Net::MSG_GAME_START, game(11),
         [](S& s, QString& o) { return QObject::connect(&s, &S::game_started, [&s, &o](const auto& g) { o = sv(g) + " " + sv(s.current_game()) + " " + QString::number(s.last_match_id().value_or(-1)); }); },
         "11 11 11"},
        {"game update", Net::MSG_GAME_UPDATE, game(12),
         [](S& s, QString& o) { return QObject::connect(&s, &S::game_updated, [&s, &o](const auto& g) { o = sv(g) + " " + sv(s.current_game()) + " " + QString::number(s.last_match_id().value_or(-1)); }); },
         "12 12 11"},
        {"opponent left, payload ignored", Net::MSG_OPPONENT_LEFT, hex("ffff"),
         [](S& s, QString& o) { return QObject::connect(&s, &S::opponent_left, [&s, &o] { o = sv(s.current_game()); }); },
         "none"},
        {"opponent disconnected", Net::MSG_OPPONENT_DISCONNECTED, {},
         [](S& s, QString& o) { return QObject::connect(&s, &S::opponent_disconnected, [&o] { o = "yes"; }); }, "yes"},
        {"opponent reconnected", Net::MSG_OPPONENT_RECONNECTED, {},
         [](S& s, QString& o) { return QObject::connect(&s, &S::opponent_reconnected, [&o] { o = "yes"; }); }, "yes"},
        {"game start again", Net::MSG_GAME_START, game(13),
         [](S& s, QString& o) { return QObject::connect(&s, &S::game_started, [&s, &o](const auto&) { o = sv(s.current_game()); }); },
         "13"},
        {"game over", Net::MSG_GAME_OVER, hex("08011001"),
         [](S& s, QString& o) { return QObject::connect(&s, &S::game_over, [&s, &o](bool w, bool d) { o = QString("%1 %2 %3 %4").arg(w).arg(d).arg(sv(s.current_game())).arg(s.last_match_id().value_or(-1)); }); },
         "1 1 none 13"},
        {"collection", Net::MSG_COLLECTION, hex("0a00" "0a00"),
         [](S& s, QString& o) { return QObject::connect(&s, &S::collection_received, [&o](const CardInfoList& c) { o = QString::number(c.size()); }); },
         "2"},
        {"decks", Net::MSG_DECKS, hex("0a04120261620a00"),
         [](S& s, QString& o) { return QObject::connect(&s, &S::decks_received, [&o](const DeckList& d) { o = QString("%1 %2").arg(d.size()).arg(QString::fromStdString(d[0]->name)); }); },
         "2 ab"},
        {"save deck result", Net::MSG_SAVE_DECK_RESULT, hex("0801120178" "1805"),
         [](S& s, QString& o) { return QObject::connect(&s, &S::save_deck_result, [&o](bool ok, const QString& e, qint64 id) { o = QString("%1 %2 %3").arg(ok).arg(e).arg(id); }); },
         "1 x 5"},
        {"sideboard request", Net::MSG_SIDEBOARD_REQUEST, hex("0821"),
         [](S& s, QString& o) { return QObject::connect(&s, &S::sideboard_requested, [&s, &o] { o = QString::number(s.current_sideboard()->match_id); }); },
         "33"},
        {"second sideboard request replaces the first", Net::MSG_SIDEBOARD_REQUEST, hex("0822"),
         [](S& s, QString& o) { return QObject::connect(&s, &S::sideboard_requested, [&s, &o] { o = QString::number(s.current_sideboard()->match_id); }); },
         "34"},
        {"sideboard result", Net::MSG_SIDEBOARD_RESULT, hex("1202686d"),
         [](S& s, QString& o) { return QObject::connect(&s, &S::sideboard_result, [&o](bool ok, const QString& e) { o = QString("%1 %2").arg(ok).arg(e); }); },
         "0 hm"},
        {"queue rejected", Net::MSG_QUEUE_REJECTED, hex("0a03626164"),
         [](S& s, QString& o) { return QObject::connect(&s, &S::queue_rejected, [&o](const QString& r) { o = r; }); },
         "bad"},
        {"replay data", Net::MSG_REPLAY_DATA, hex("08091001"),
         [](S& s, QString& o) { return QObject::connect(&s, &S::replay_received, [&o](const auto& rd) { o = QString("%1 %2").arg(rd->match_id).arg(rd->available); }); },
         "9 1"},
        {"defense candidates", Net::MSG_DEFENSE_CANDIDATES, hex("08030804"),
         [](S& s, QString& o) { return QObject::connect(&s, &S::defense_candidates, [&o](const IdList& a) { o = QString("%1,%2").arg(a.at(0)).arg(a.at(1)); }); },
         "3,4"},
        {"lobby update, not stored", Net::MSG_LOBBY_UPDATE, hex("0a0341424310 02"),
         [](S& s, QString& o) { return QObject::connect(&s, &S::lobby_updated, [&o](const auto& l) { o = QString::fromStdString(l->code) + " " + QString::number(l->size); }); },
         "ABC 2"},
        {"lobby error", Net::MSG_LOBBY_ERROR, hex("0a0466756c6c"),
         [](S& s, QString& o) { return QObject::connect(&s, &S::lobby_error, [&o](const QString& r) { o = r; }); },
         "full"},
        {"first player request", Net::MSG_FIRST_PLAYER_REQUEST, hex("08051001"),
         [](S& s, QString& o) { return QObject::connect(&s, &S::first_player_requested, [&s, &o] { o = QString("%1 %2").arg(s.current_first_player()->match_id).arg(s.current_first_player()->you_decide); }); },
         "5 1"},
        {"tournament update", Net::MSG_TOURNAMENT_UPDATE, hex("08021003"),
         [](S& s, QString& o) { return QObject::connect(&s, &S::tournament_updated, [&s, &o](const auto& u) { o = QString("%1 %2").arg(u->round).arg(s.current_tournament()->total_rounds); }); },
         "2 3"},
        {"hero choice request", Net::MSG_HERO_CHOICE_REQUEST, hex("080612026831"),
         [](S& s, QString& o) { return QObject::connect(&s, &S::hero_choice_requested, [&s, &o] { o = QString::number(s.current_hero_choice()->match_id); }); },
         "6"},
        {"notifications", Net::MSG_NOTIFICATIONS, hex("0a0208011004"),
         [](S& s, QString& o) { return QObject::connect(&s, &S::notifications_received, [&s, &o](const auto& l) { o = QString("%1 %2 %3").arg(l->items_size()).arg(s.unread_notifications()).arg(s.current_notifications() == l); }); },
         "1 4 1"},
        {"friends", Net::MSG_FRIENDS, hex("0a050a03616e6e"),
         [](S& s, QString& o) { return QObject::connect(&s, &S::friends_received, [&s, &o](const FriendInfoList& f) { o = QString::fromStdString(f.at(0)->username) + " " + QString::number(s.current_friends().size()); }); },
         "ann 1"},
        {"social result", Net::MSG_SOCIAL_RESULT, hex("0801120473656e74"),
         [](S& s, QString& o) { return QObject::connect(&s, &S::social_result, [&o](bool ok, const QString& m) { o = QString("%1 %2").arg(ok).arg(m); }); },
         "1 sent"},
        {"identity key", Net::MSG_IDENTITY_KEY, hex("0a03626f6212025042" "1801"),
         [](S& s, QString& o) { return QObject::connect(&s, &S::identity_key_received, [&o](const QString& u, const QByteArray& k, bool f) { o = QString("%1 %2 %3").arg(u, QString::fromLatin1(k)).arg(f); }); },
         "bob PB 1"},
        {"conversations", Net::MSG_CONVERSATIONS, hex("0a02080a0a02080b"),
         [](S& s, QString& o) { return QObject::connect(&s, &S::conversations_received, [&o](const ConversationInfoList& c) { o = QString("%1,%2").arg(c.at(0)->id).arg(c.at(1)->id); }); },
         "10,11"},
        {"chat message", Net::MSG_CHAT_MESSAGE, hex("08011002"),
         [](S& s, QString& o) { return QObject::connect(&s, &S::chat_message_received, [&o](const auto& m) { o = QString("%1 %2").arg(m->id).arg(m->conversation_id); }); },
         "1 2"},
        {"messages", Net::MSG_MESSAGES, hex("08021202 0803"),
         [](S& s, QString& o) { return QObject::connect(&s, &S::messages_received, [&o](qint64 c, const ChatMessageInfoList& m) { o = QString("%1 %2").arg(c).arg(m.at(0)->id); }); },
         "2 3"},
        {"groups", Net::MSG_GROUPS, hex("0a020807"),
         [](S& s, QString& o) { return QObject::connect(&s, &S::groups_received, [&o](const GroupInfoList& g) { o = QString::number(g.at(0)->id); }); },
         "7"},
        {"group key shares", Net::MSG_GROUP_KEY_SHARES, hex("080710031a020809"),
         [](S& s, QString& o) { return QObject::connect(&s, &S::group_key_shares_received, [&o](qint64 g, qint64 e, const GroupKeyShareInfoList& sh) { o = QString("%1 %2 %3").arg(g).arg(e).arg(sh.at(0)->member_id); }); },
         "7 3 9"},
        {"group message", Net::MSG_GROUP_MESSAGE, hex("08041007"),
         [](S& s, QString& o) { return QObject::connect(&s, &S::group_message_received, [&o](const auto& m) { o = QString("%1 %2").arg(m->id).arg(m->group_id); }); },
         "4 7"},
        {"group messages", Net::MSG_GROUP_MESSAGES, hex("080712020805"),
         [](S& s, QString& o) { return QObject::connect(&s, &S::group_messages_received, [&o](qint64 g, const GroupMessageInfoList& m) { o = QString("%1 %2").arg(g).arg(m.at(0)->id); }); },
         "7 5"},
        {"game invite", Net::MSG_GAME_INVITE, hex("0a03646f6e"),
         [](S& s, QString& o) { return QObject::connect(&s, &S::game_invite_received, [&o](const QString& u) { o = u; }); },
         "don"},
        {"draft update", Net::MSG_DRAFT_UPDATE, hex("08024001"),
         [](S& s, QString& o) { return QObject::connect(&s, &S::draft_updated, [&s, &o](const auto& d) { o = QString("%1 %2").arg(d->booster).arg(s.current_draft()->finished); }); },
         "2 1"},
        {"boosters opened", Net::MSG_BOOSTERS_OPENED, hex("0a000a000a00"),
         [](S& s, QString& o) { return QObject::connect(&s, &S::boosters_opened, [&o](const BoosterPackList& p) { o = QString::number(p.size()); }); },
         "3"},
        {"bug report ack", Net::MSG_BUG_REPORT_ACK, hex("080c12024f4b"),
         [](S& s, QString& o) { return QObject::connect(&s, &S::bug_report_ack, [&o](const BugReportAckInfo& i) { o = QString("%1 %2").arg(i.report_id).arg(i.code); }); },
         "12 OK"},
        {"pong", Net::MSG_PONG, hex("0863"),
         [](S& s, QString& o) { return QObject::connect(&s, &S::pong, [&o](qint64 n) { o = QString::number(n); }); }, "99"},
    };
    ASSERT_TRUE(connect_ok());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QString seen;
        const auto c = row.listen(session, seen);
        // Read before the frame is sent, so that the difference is the one line this frame adds.
        const qsizetype lines = session.net_log().line_count();
        conn().send_frame(row.code, row.payload);
        // An empty string means that the signal has not fired, so a row's expected text must never
        // be empty; signals without arguments write "yes" for that reason.
        ASSERT_TRUE(until([&] { return !seen.isEmpty(); }));
        // The handler refers to `seen`, which ends with this turn, and other rows listen to the
        // same signals.
        QObject::disconnect(c);
        EXPECT_EQ(seen, row.seen);
        // A start clears the log and then counts as its first line, so the earlier total no longer
        // applies.
        if (row.code != Net::MSG_GAME_START)
            EXPECT_EQ(session.net_log().line_count(), lines + 1);
        else
            EXPECT_EQ(session.net_log().line_count(), 1); // the log starts over with the game
    }
    // A game over leaves the pre-game requests as they were.
    EXPECT_TRUE(session.current_sideboard() && session.current_hero_choice() && session.current_first_player() &&
                session.current_draft());
}
