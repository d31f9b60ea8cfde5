// Net::request over real TLS on loopback against the scripted server; every limit is
// crossed on the frame loop's fake clock.
#include "support/hex.h"
#include "protocol/frame_reader.h"
#include "shell/net.h"

#include "support/coro.h"
#include "support/message_capture.h"
#include "support/scripted_server.h"

#include "protocol/com.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kestrune;
using namespace kestrune::test;

namespace {

// Fake time moves only in jumps of this size, so a limit is noticed at the first frame past it;
// the time checks below allow for a few such steps.
constexpr qint64 STEP = 10; // ms of fake time per frame



// Most significant byte first, as on the wire: 5 becomes 00 00 00 05. The size is passed to
// QByteArray because a zero byte would otherwise end the text.
QByteArray length_bytes(quint32 len) {
    const char b[4] = {char(len >> 24), char(len >> 16), char(len >> 8), char(len)};
    return QByteArray(b, 4);
}

class NetRequest : public ::testing::Test {
public:
    // The configuration is copied before anything can fail or change it: TearDown runs even when
    // the ASSERT stops SetUp, and puts the copy back.
    void SetUp() override {
        saved_ = RuntimeConfig::instance();
        ASSERT_TRUE(server.start());
        server.attach(loop);
        server.point_client_here();
    }
    void TearDown() override { RuntimeConfig::instance() = saved_; }

    // Starts a request and steps the loop until it has finished.
    OneShotReply run(quint8 type = Net::MSG_GET_SALT, const QByteArray& payload = "p") {
        auto r = run_task(net.request(type, payload));
        EXPECT_TRUE(loop.run_until([&] { return r->has_value(); }, 60000, STEP)) << "request never finished";
        // A request that never finished has already failed the check above; the default reply lets
        // the test go on without reading an empty optional.
        return r->value_or(OneShotReply{});
    }
    // Steps the loop until the server has received `n` frames; returns that moment's time.
    qint64 until_frames(size_t n) {
        // There is no last connection until the client has connected, hence the null test first; n
        // counts the frames of the latest connection only.
        EXPECT_TRUE(loop.run_until([&] { return server.last() && server.last()->frames().size() >= n; }, 60000, STEP));
        return loop.now_ms();
    }

    // Declared before net, which is built from it, and so destroyed after it.
    FrameLoop loop;
    ScriptedServer server;
    Net net{loop};
    RuntimeConfig saved_;
};

// The reply carries the type code of its request, since another code ends in
// NET_UNEXPECTED_RESPONSE.
void answer(ServerConnection& c, const ReceivedFrame& f, const QByteArray& body) { c.send_frame(f.type, body); }

} // namespace

// Every failure code, each reached by what the server (or the network) does.
TEST_F(NetRequest, EveryFailureCodeFromAServerBehaviour) {
    struct Case {
        const char* what;
        std::function<void(NetRequest&)> arrange;
        const char* code;
    };
    // The length counts the type code and the body, so 0000000546 announces five bytes and
    // delivers one, 46, and a length of 0 leaves no room even for the code. An early close and a
    // silent server share NET_RESPONSE_TIMEOUT.
    const std::vector<Case> cases = {
        {"no host to connect to", [](NetRequest&) { RuntimeConfig::instance().server_host.clear(); }, "NET_CANNOT_CONNECT"},
        {"a refused port", [](NetRequest&) { RuntimeConfig::instance().server_port = refused_port(); },
         "NET_CONNECTION_FAILED"},
        {"a certificate for another name",
         [](NetRequest& t) { t.server.present_certificate_for("other.example"); }, "NET_TLS_HANDSHAKE_FAILED"},
        {"a certificate from an authority the client does not trust",
         [](NetRequest&) { RuntimeConfig::instance().extra_ca_files.clear(); }, "NET_TLS_HANDSHAKE_FAILED"},
        {"no reply", [](NetRequest&) {}, "NET_RESPONSE_TIMEOUT"},
        {"a close before the reply",
         [](NetRequest& t) { t.server.set_responder([](ServerConnection& c, const ReceivedFrame&) { c.close(); }); },
         "NET_RESPONSE_TIMEOUT"},
        {"only part of the length",
         [](NetRequest& t) {
             t.server.set_responder([](ServerConnection& c, const ReceivedFrame&) { c.send(hex("0000")); });
         },
         "NET_RESPONSE_TIMEOUT"},
        {"the length and part of the rest",
         [](NetRequest& t) {
             t.server.set_responder([](ServerConnection& c, const ReceivedFrame&) { c.send(hex("0000000546")); });
         },
         "NET_RESPONSE_TIMEOUT"},
        {"length 0",
         [](NetRequest& t) {
             t.server.set_responder([](ServerConnection& c, const ReceivedFrame&) { c.send(hex("0000000046")); });
         },
         "NET_INVALID_RESPONSE"},
        {"a length one above the cap",
         [](NetRequest& t) {
             t.server.set_responder([](ServerConnection& c, const ReceivedFrame&) {
                 c.send(length_bytes(FrameReader::MAX_FRAME_LENGTH + 1) + hex("46"));
             });
         },
         "NET_INVALID_RESPONSE"},
        {"a length of 2^31 (unsigned, not negative)",
         [](NetRequest& t) {
             // Read as signed, 80000000 would be negative and pass a check against the upper cap;
             // read as unsigned it is 2147483648 and above it.
             t.server.set_responder([](ServerConnection& c, const ReceivedFrame&) { c.send(hex("8000000046")); });
         },
         "NET_INVALID_RESPONSE"},
        {"a reply under another code",
         [](NetRequest& t) {
             t.server.set_responder([](ServerConnection& c, const ReceivedFrame&) { c.send_frame(Net::MSG_SALT, "s"); });
         },
         "NET_UNEXPECTED_RESPONSE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the same ground. The saved configuration dates from before the
        // server's address was set, so it must be put back first and the address set after it;
        // clearing the responder gives a server that stays silent.
        RuntimeConfig::instance() = saved_;
        server.point_client_here();
        server.present_certificate_for("localhost");
        server.set_responder(nullptr);
        c.arrange(*this);
        const OneShotReply r = run();
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error.toStdString(), c.code);
        EXPECT_TRUE(r.body.isEmpty());
    }
}

TEST_F(NetRequest, StalledTcpConnectTimesOutAfterTheLimit) {
    FullBacklogListener stalled;
    ASSERT_TRUE(stalled.ok());
    RuntimeConfig::instance().server_port = stalled.port();
    const qint64 start = loop.now_ms();
    EXPECT_EQ(run().error, "NET_CONNECTION_TIMEOUT");
    // The limit is exceeded, not just reached, when the request gives up, and it does so within
    // the next frame.
    EXPECT_GT(loop.now_ms() - start, Net::TIMEOUT_MS);
    EXPECT_LE(loop.now_ms() - start, Net::TIMEOUT_MS + STEP);
}

TEST_F(NetRequest, StalledHandshakeTimesOutFromTheStartOfTheHandshake) {
    server.set_stall_handshake(true);
    const OneShotReply r = run();
    EXPECT_EQ(r.error, "NET_TLS_HANDSHAKE_TIMEOUT");
    ASSERT_NE(server.last(), nullptr);
    EXPECT_FALSE(server.last()->received().isEmpty()) << "the client began a handshake";
    // The handshake begins in the first frame after the TCP connection is accepted.
    const qint64 since_accept = loop.now_ms() - server.last()->accepted_at_ms();
    EXPECT_GT(since_accept, Net::TIMEOUT_MS);
    EXPECT_LE(since_accept, Net::TIMEOUT_MS + 3 * STEP);
}

TEST_F(NetRequest, StalledLengthTimesOutAfterTheLimit) {
    // run() would hide the moment the request reached the server, from which this limit is
    // measured; so the request is started and the loop stepped by hand.
    auto r = run_task(net.request(Net::MSG_GET_SALT, "p"));
    const qint64 received = until_frames(1);
    ASSERT_TRUE(loop.run_until([&] { return r->has_value(); }, 60000, STEP));
    EXPECT_EQ((*r)->error, "NET_RESPONSE_TIMEOUT");
    // The client's wait and the server's receipt may begin a few frames apart, so the bounds leave
    // three steps on either side.
    EXPECT_GT(loop.now_ms() - received, Net::TIMEOUT_MS - 3 * STEP);
    EXPECT_LE(loop.now_ms() - received, Net::TIMEOUT_MS + 3 * STEP);
}

// The length and the rest each have their own limit, counted from the start of each read.
TEST_F(NetRequest, LengthAndRestHaveTheirOwnLimits) {
    const QByteArray reply = ServerConnection::frame_bytes(Net::MSG_GET_SALT, "salt");
    {
        SCOPED_TRACE("each part just within its limit");
        auto r = run_task(net.request(Net::MSG_GET_SALT, "p"));
        const qint64 t0 = until_frames(1);
        loop.run_until([&] { return loop.now_ms() >= t0 + 4800; }, 60000, STEP);
        // The frame is 9 bytes: 4 of length, the code and "salt". The first 4 complete the length,
        // so the second wait of 4800 ms is counted from here and not added to the first.
        server.last()->send(reply.left(4));
        const qint64 t1 = loop.now_ms();
        loop.run_until([&] { return loop.now_ms() >= t1 + 4800; }, 60000, STEP);
        server.last()->send(reply.mid(4));
        ASSERT_TRUE(loop.run_until([&] { return r->has_value(); }, 60000, STEP));
        EXPECT_TRUE((*r)->ok) << (*r)->error.toStdString();
        EXPECT_EQ((*r)->body, "salt");
    }
    {
        SCOPED_TRACE("the rest stalls: its limit starts when the length is in");
        auto r = run_task(net.request(Net::MSG_GET_SALT, "p"));
        const qint64 t0 = until_frames(1);
        loop.run_until([&] { return loop.now_ms() >= t0 + 4000; }, 60000, STEP);
        // Six bytes are the whole length, the code and one letter, so what stalls is the rest.
        server.last()->send(reply.left(6));
        ASSERT_TRUE(loop.run_until([&] { return r->has_value(); }, 60000, STEP));
        EXPECT_EQ((*r)->error, "NET_RESPONSE_TIMEOUT");
        // A limit counted from the request would have run out about 4000 ms sooner.
        EXPECT_GT(loop.now_ms() - t0, 4000 + Net::TIMEOUT_MS - 3 * STEP);
    }
}

TEST_F(NetRequest, CloseAfterTheLengthFailsAtOnce) {
    server.set_responder([](ServerConnection& c, const ReceivedFrame&) {
        // Announces ten bytes, sends one of them and closes. The error code is the same as for a
        // stall, so only the elapsed time, under 200 ms, shows that the close itself ended the
        // request.
        c.send(hex("0000000a46"));
        c.close();
    });
    auto r = run_task(net.request(Net::MSG_GET_SALT, "p"));
    const qint64 received = until_frames(1);
    ASSERT_TRUE(loop.run_until([&] { return r->has_value(); }, 60000, STEP));
    EXPECT_EQ((*r)->error, "NET_RESPONSE_TIMEOUT");
    EXPECT_LT(loop.now_ms() - received, 20 * STEP) << "no waiting for the limit";
}

TEST_F(NetRequest, UnexpectedCodeLogsTheWarning) {
    server.set_responder([](ServerConnection& c, const ReceivedFrame&) { c.send_frame(Net::MSG_SALT, "x"); });
    // Must exist before the request runs, or the warning would pass unseen.
    MessageCapture capture;
    EXPECT_EQ(run(Net::MSG_GET_SALT).error, "NET_UNEXPECTED_RESPONSE");
    EXPECT_TRUE(capture.contains_warning("Unexpected response type: 0x47")) << capture.warnings().join('\n').toStdString();
}

// Replies that must all come back ok, however the bytes arrive.
TEST_F(NetRequest, WholeRepliesComeBackOk) {
    const QByteArray salt = ServerConnection::frame_bytes(Net::MSG_GET_SALT, "NaCl");
    QByteArray big(3 * 1024 * 1024 + 17, '\0');
    // Neighbouring bytes differ and all 256 values occur before the pattern repeats (7, 138, 13,
    // ...), so a lost or misplaced piece shows in the comparison.
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(i * 131 + 7);
    struct Case {
        std::string what;
        std::function<void(ServerConnection&)> reply;
        QByteArray body;
    };
    std::vector<Case> cases = {
        {"length 1: a type code and no body", [](ServerConnection& c) { c.send(hex("0000000146")); }, ""},
        {"the whole reply, then an immediate close",
         [&](ServerConnection& c) {
             c.send(salt);
             c.close();
         },
         "NaCl"},
        {"bytes beyond the announced frame are not part of it",
         [&](ServerConnection& c) { c.send(salt + hex("0000000346ffff") + QByteArray(100000, 'x')); }, "NaCl"},
        {"a 3 MiB body in pieces",
         [&](ServerConnection& c) {
             // The first cut falls inside the length, the other three inside the body.
             c.send_split(ServerConnection::frame_bytes(Net::MSG_GET_SALT, big), {3, 70000, 1500000, 2500000});
         },
         big},
    };
    // The frame has 9 bytes, so the cuts run from 1 to 8: inside the length, right after it, after
    // the code and inside the body.
    for (qsizetype cut = 1; cut < salt.size(); ++cut)
        cases.push_back({"split after byte " + std::to_string(cut),
                         [&, cut](ServerConnection& c) { c.send_split(salt, {cut}); }, "NaCl"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.set_responder([&](ServerConnection& conn, const ReceivedFrame&) { c.reply(conn); });
        const OneShotReply r = run();
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.type, Net::MSG_GET_SALT);
        EXPECT_EQ(r.body.size(), c.body.size());
        EXPECT_TRUE(r.body == c.body);
        EXPECT_TRUE(r.error.isEmpty());
    }
}

TEST_F(NetRequest, ServerReceivesExactlyTheFrameAndTheConnectionIsClosed) {
    com::SaltRequest req;
    req.identifier = "ana";
    // Field 1 with two raw bytes, 01 and ff. They are not valid UTF-8, so a salt treated as text
    // would not survive.
    server.set_responder([](ServerConnection& c, const ReceivedFrame& f) { answer(c, f, hex("0a0201ff")); });
    const OneShotReply r = run(Net::MSG_GET_SALT, req.SerializeToBytes());
    ASSERT_TRUE(r.ok);
    com::SaltResponse resp;
    resp.ParseFromBytes(r.body);
    EXPECT_EQ(resp.salt, hex("01ff"));
    // length 6, code 70, then field 1 (key 0a), length 3, "ana"
    EXPECT_EQ(server.last()->received().toHex(), "00000006460a03616e61");
    ASSERT_EQ(server.connections().size(), 1u);
    EXPECT_TRUE(loop.run_until([&] { return !server.last()->is_open(); }, 1000, STEP)) << "the client closed";

    // A request without a message sends no payload bytes at all.
    server.set_responder([](ServerConnection& c, const ReceivedFrame& f) { answer(c, f, ""); });
    // The length 1 counts the type code alone.
    EXPECT_TRUE(run(Net::MSG_REGISTER, {}).ok);
    EXPECT_EQ(server.last()->received().toHex(), "0000000102");
}

TEST_F(NetRequest, ConcurrentRequestsUseTheirOwnConnections) {
    // Each reply repeats its own request's payload, so a reply given to the wrong request would
    // show.
    server.set_responder([](ServerConnection& c, const ReceivedFrame& f) { answer(c, f, f.payload + "!"); });
    // Both are started before the loop is stepped to an answer, so they are under way at the same
    // time.
    auto a = run_task(net.request(Net::MSG_GET_SALT, "a"));
    auto b = run_task(net.request(Net::MSG_LOGIN, "b"));
    ASSERT_TRUE(loop.run_until([&] { return a->has_value() && b->has_value(); }, 60000, STEP));
    EXPECT_EQ((*a)->body, "a!");
    EXPECT_EQ((*b)->body, "b!");
    EXPECT_EQ((*b)->type, Net::MSG_LOGIN);
    EXPECT_EQ(server.connections().size(), 2u);
}
