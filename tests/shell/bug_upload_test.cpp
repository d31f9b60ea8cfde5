// The bug-report upload against the scripted TLS server: the announcement, the chunks in
// order and of the right sizes, the reassembled bundle, every outcome, and the loss of the
// session while the upload waits.
#include "support/session_fixture.h"

#include "shell/bug_report.h"
#include "shell/runtime_log.h"

#include "support/coro.h"
#include "support/zip_reader.h"

#include <QDir>
#include <QFile>
#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace kestrune;
using namespace kestrune::test;

namespace {

// Builds the payload of one acknowledgement. An id of 0 is the field's default and is not put on
// the wire, so it is the same as sending no id.
QByteArray ack(qint64 report_id, const char* code) {
    com::BugReportAck a;
    a.report_id = report_id;
    a.code = code;
    return a.SerializeToBytes();
}

// Plays the server's side of the upload. Authentication is accepted in every test; what follows
// the announcement and the end marker depends on the script in force when the frame arrives.
class BugUpload : public SessionFixture {
public:
    // What the server answers to the announcement and to the end marker; nullptr: nothing.
    struct Script {
        std::function<void(ServerConnection&)> on_begin;
        std::function<void(ServerConnection&)> on_end;
    };

    void SetUp() override {
        SessionFixture::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // asked for here before the server is used.
        if (HasFatalFailure())
            return;
        // Reads script through this at each frame, so a test may set or replace its answers after
        // the session is connected.
        server.set_responder([this](ServerConnection& c, const ReceivedFrame& f) {
            if (f.type == Net::MSG_AUTHENTICATE) {
                c.send_frame(Net::MSG_AUTHENTICATE, auth_ok());
            } else if (f.type == Net::MSG_BUG_REPORT_BEGIN && script.on_begin) {
                script.on_begin(c);
            } else if (f.type == Net::MSG_BUG_REPORT_END && script.on_end) {
                script.on_end(c);
            }
        });
    }
    void TearDown() override {
        // The runtime log's file can lie in the base fixture's directory, so it is closed before
        // the base tears down.
        uninstall_runtime_log();
        SessionFixture::TearDown();
    }

    void connect_session() {
        // run_task returns a holder that is filled when the coroutine ends. It ends only while the
        // loop is stepped, hence run_until with a limit on the wait.
        auto r = run_task(session.connect_to_server(QStringLiteral("tok")));
        ASSERT_TRUE(loop.run_until([&] { return r->has_value(); }, 60000, STEP));
        ASSERT_TRUE(r->value());
    }
    BugReportOutcome upload(const QString& description = QStringLiteral("the board froze")) {
        auto r = run_task(session.submit_bug_report(description, screen));
        EXPECT_TRUE(loop.run_until([&] { return r->has_value(); }, 60000, STEP)) << "upload never ended";
        // The EXPECT above does not stop the test, so an upload that never ended still needs an
        // outcome; its code is one that no test expects.
        return r->value_or(BugReportOutcome{false, QStringLiteral("NEVER_ENDED")});
    }
    // Steps until the server has received a frame of `type`.
    bool until_received(quint8 type) {
        return loop.run_until([&] { return !frames_of(type).empty(); }, 60000, STEP);
    }
    // Looks at the latest connection only, so after a reconnect the counts start again from zero.
    // Before the first connection the list is empty.
    std::vector<ReceivedFrame> frames_of(quint8 type) const {
        std::vector<ReceivedFrame> out;
        if (server.last())
            for (const ReceivedFrame& f : server.last()->frames())
                if (f.type == type)
                    out.push_back(f);
        return out;
    }
    // Connects and starts an upload that the server answers only with "BEGIN_OK" (when
    // `answer_begin`) or not at all.
    std::shared_ptr<std::optional<BugReportOutcome>> start_unanswered(bool answer_begin) {
        connect_session();
        // Drops the answers of an earlier round. In a loop over cases, a round that wants silence
        // may follow one that answered "BEGIN_OK".
        script = {};
        if (answer_begin)
            script.on_begin = [](ServerConnection& c) { c.send_frame(Net::MSG_BUG_REPORT_ACK, ack(5, "BEGIN_OK")); };
        return run_task(session.submit_bug_report(QStringLiteral("x")));
    }
    bool tmp_exists() const { return QFile::exists(dir.filePath(QString::fromLatin1(bug_report::TMP_NAME))); }

    // What the screens would hand over: a picture of the window.
    ScreenCapture screen = [] {
        QImage image(320, 200, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return png;
    };
    Script script;
};

} // namespace

TEST(BugChunks, SizesAndOrder) {
    struct Case {
        qsizetype size;
        size_t chunks;
        qsizetype last;
    };
    // 123456 = 40 * 3072 + 576 gives 41 chunks. An exact multiple gets no empty chunk after it,
    // one byte more gets a chunk of size 1, and an empty bundle gives no chunks.
    const Case cases[] = {{123456, 41, 576}, {3072, 1, 3072}, {3073, 2, 1}, {1, 1, 1}, {0, 0, 0}};
    for (const Case& c : cases) {
        QByteArray bundle(c.size, Qt::Uninitialized);
        // i * 31 alone repeats every 256 bytes, and 3072 is 12 * 256, so all full chunks would be
        // equal. Adding i / 3072 makes neighbours differ, and a swap then shows in the joined
        // bytes.
        for (qsizetype i = 0; i < c.size; ++i)
            bundle[i] = static_cast<char>(i * 31 + i / 3072);
        const auto chunks = bug_report_chunks(bundle, 99, Session::BUG_CHUNK);
        ASSERT_EQ(chunks.size(), c.chunks) << c.size;
        QByteArray joined;
        for (size_t i = 0; i < chunks.size(); ++i) {
            EXPECT_EQ(chunks[i].seq, qint64(i));
            EXPECT_EQ(chunks[i].report_id, 99);
            // Every chunk but the last must be full; the last one has the size given in the case.
            EXPECT_EQ(chunks[i].data.size(), i + 1 == chunks.size() ? c.last : Session::BUG_CHUNK);
            joined += chunks[i].data;
        }
        EXPECT_EQ(joined, bundle);
    }
}

TEST_F(BugUpload, WholeExchange) {
    connect_session();
    script.on_begin = [](ServerConnection& c) { c.send_frame(Net::MSG_BUG_REPORT_ACK, ack(4242, "BEGIN_OK")); };
    script.on_end = [](ServerConnection& c) { c.send_frame(Net::MSG_BUG_REPORT_ACK, ack(4242, "OK")); };
    // The quotes and the line feed must reach the announcement unescaped, while "meta.json"
    // carries them escaped; both are compared below.
    const BugReportOutcome out = upload(QStringLiteral("the board \"froze\"\nafter a pitch"));
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(out.code, QStringLiteral("OK"));
    EXPECT_FALSE(tmp_exists());

    const auto begins = frames_of(Net::MSG_BUG_REPORT_BEGIN);
    ASSERT_EQ(begins.size(), 1u);
    com::BugReportBegin begin;
    begin.ParseFromBytes(begins[0].payload);
    EXPECT_EQ(begin.description, "the board \"froze\"\nafter a pitch");
    EXPECT_EQ(begin.client_version, "0.6.0");
    EXPECT_EQ(QString::fromStdString(begin.platform), os_name());
    EXPECT_EQ(QString::fromStdString(begin.engine_version), QString::fromLatin1(qVersion()));

    // The chunks, in order, from one end of the bundle to the other, then the end marker.
    const std::vector<ReceivedFrame>& all = server.last()->frames();
    std::vector<com::BugReportChunk> chunks;
    // Index 0 can mean "not seen", because the authentication frame comes before any end marker on
    // the connection.
    size_t end_at = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].type == Net::MSG_BUG_REPORT_CHUNK) {
            EXPECT_EQ(end_at, 0u) << "a chunk after the end marker";
            chunks.emplace_back().ParseFromBytes(all[i].payload);
        } else if (all[i].type == Net::MSG_BUG_REPORT_END) {
            end_at = i;
        }
    }
    ASSERT_NE(end_at, 0u);
    com::BugReportEnd end;
    end.ParseFromBytes(all[end_at].payload);
    EXPECT_EQ(end.report_id, 4242);
    ASSERT_EQ(qint64(chunks.size()), begin.total_chunks);
    QByteArray bundle;
    for (size_t i = 0; i < chunks.size(); ++i) {
        EXPECT_EQ(chunks[i].seq, qint64(i));
        EXPECT_EQ(chunks[i].report_id, 4242);
        if (i + 1 < chunks.size())
            EXPECT_EQ(chunks[i].data.size(), Session::BUG_CHUNK);
        else
            EXPECT_TRUE(chunks[i].data.size() >= 1 && chunks[i].data.size() <= Session::BUG_CHUNK);
        bundle += chunks[i].data;
    }
    EXPECT_EQ(begin.total_bytes, bundle.size());
    // The division rounds up: 3072 bytes give 6143 / 3072 = 1 and 3073 give 6144 / 3072 = 2. The
    // plain numbers also pin the chunk size apart from the constant.
    EXPECT_EQ(begin.total_chunks, (bundle.size() + 3071) / 3072);
    // The hash covers the whole bundle, so it is compared with the chunks joined in the order they
    // arrived.
    EXPECT_EQ(QString::fromStdString(begin.bundle_sha256), _sha256_hex(bundle));
    EXPECT_EQ(begin.bundle_sha256.size(), 64u);

    // The first chunk leaves its zero seq out of the wire.
    com::BugReportChunk first;
    // seq is not set on this message, so a client that wrote an explicit zero would give different
    // bytes.
    first.report_id = 4242;
    first.data = chunks[0].data;
    EXPECT_EQ(frames_of(Net::MSG_BUG_REPORT_CHUNK)[0].payload, first.SerializeToBytes());

    // The reassembled bytes are the archive: meta.json with the announced facts, the
    // window's picture, and the session's traffic so far.
    const auto entries = read_zip(bundle);
    ASSERT_TRUE(entries.has_value());
    ASSERT_GE(entries->size(), 3u);
    EXPECT_EQ((*entries)[0].name, QStringLiteral("meta.json"));
    // Rebuilds the facts from the announcement; if "meta.json" had been gathered separately with
    // other values, the comparison would fail. The time and the user name are filled in from
    // elsewhere.
    BugReportMeta meta;
    meta.client_version = QString::fromStdString(begin.client_version);
    meta.description = QString::fromStdString(begin.description);
    meta.engine_version = QString::fromStdString(begin.engine_version);
    meta.locale = QString::fromStdString(begin.locale);
    meta.os_model = QString::fromStdString(begin.os_model);
    meta.platform = QString::fromStdString(begin.platform);
    meta.screen = QString::fromStdString(begin.screen);
    const QByteArray json = (*entries)[0].data;
    // The searched text is 14 characters long, so ts points at the first digit of the time. The
    // value has 19 characters, as in "2024-03-05T13:02:07".
    const qsizetype ts = json.indexOf("\"timestamp\": \"") + 14;
    meta.timestamp = QString::fromLatin1(json.mid(ts, 19));
    meta.username = QStringLiteral("alice");
    EXPECT_EQ(json, bug_meta_json(meta));
    EXPECT_EQ((*entries)[1].name, QStringLiteral("screenshot.png"));
    EXPECT_EQ((*entries)[2].name, QStringLiteral("game_net.log"));
    // The login happened before the upload began, so its line shows that the log reaches back to
    // the start of the session.
    EXPECT_TRUE((*entries)[2].data.contains("NET \xe2\x86\x92 AUTHENTICATE"));
}

TEST_F(BugUpload, OutcomeCodes) {
    struct Case {
        const char* what;
        QByteArray first;  // the answer to the announcement
        QByteArray last;   // the answer to the end marker
        bool ok;
        const char* code;
        bool chunks_sent;
    };
    // Chunks follow only a "BEGIN_OK"; any other first code, even an empty one, is the outcome
    // itself. At the end "OK" counts only with the announced id: 7 answered by 8 gives
    // "REPORT_MISMATCH". A refusal keeps its own code, though its id is 0.
    const Case cases[] = {
        {"accepted", ack(7, "BEGIN_OK"), ack(7, "OK"), true, "OK", true},
        {"rate limited", ack(0, "RATE_LIMITED"), {}, false, "RATE_LIMITED", false},
        {"refused with an empty code", ack(7, ""), {}, false, "", false},
        {"too large at the end", ack(7, "BEGIN_OK"), ack(7, "TOO_LARGE"), false, "TOO_LARGE", true},
        {"empty final code", ack(7, "BEGIN_OK"), ack(7, ""), false, "", true},
        {"final answer about another report", ack(7, "BEGIN_OK"), ack(8, "OK"), false, "REPORT_MISMATCH", true},
        {"final refusal without report id", ack(7, "BEGIN_OK"), ack(0, "TOO_LARGE"), false, "TOO_LARGE", true},
        {"report id 0", ack(0, "BEGIN_OK"), ack(0, "OK"), true, "OK", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        connect_session();
        script.on_begin = [&](ServerConnection& conn) { conn.send_frame(Net::MSG_BUG_REPORT_ACK, c.first); };
        script.on_end = [&](ServerConnection& conn) { conn.send_frame(Net::MSG_BUG_REPORT_ACK, c.last); };
        const BugReportOutcome out = upload();
        EXPECT_EQ(out.ok, c.ok);
        EXPECT_EQ(out.code, QString::fromLatin1(c.code));
        EXPECT_FALSE(tmp_exists());
        // Let anything still in flight arrive before counting.
        loop.run_until([] { return false; }, 100, STEP);
        EXPECT_EQ(frames_of(Net::MSG_BUG_REPORT_CHUNK).empty(), !c.chunks_sent);
        // The end marker goes out once after accepted chunks and not at all after a refusal.
        EXPECT_EQ(frames_of(Net::MSG_BUG_REPORT_END).size(), c.chunks_sent ? 1u : 0u);
        // With report id 0 the end marker has nothing but default values, so its payload is empty.
        // The frame must be sent all the same.
        if (c.chunks_sent && c.first == ack(0, "BEGIN_OK")) {
            EXPECT_TRUE(frames_of(Net::MSG_BUG_REPORT_END)[0].payload.isEmpty());
        }
        // The next round then opens a new connection, and frames_of sees that round's frames
        // alone.
        session.close();
    }
}

TEST_F(BugUpload, NotConnectedReturnsAtOnce) {
    // The loop is not stepped in this test, so the result has to be there when run_task returns:
    // the check for a connection comes before the first wait.
    auto r = run_task(session.submit_bug_report(QStringLiteral("x")));
    // No frame is waited for and nothing is built.
    ASSERT_TRUE(r->has_value());
    EXPECT_FALSE(r->value().ok);
    EXPECT_EQ(r->value().code, QStringLiteral("NOT_CONNECTED"));
    EXPECT_FALSE(tmp_exists());
}

TEST_F(BugUpload, ClosedWhileTheBundleIsBuilt) {
    connect_session();
    auto r = run_task(session.submit_bug_report(QStringLiteral("x")));
    // The loop has not been stepped since the start. When the upload goes on, it has to find the
    // session closed before it announces anything.
    session.close();
    ASSERT_TRUE(loop.run_until([&] { return r->has_value(); }, 1000, STEP));
    EXPECT_EQ(r->value().code, QStringLiteral("NOT_CONNECTED"));
    EXPECT_TRUE(frames_of(Net::MSG_BUG_REPORT_BEGIN).empty());
    EXPECT_FALSE(tmp_exists());
}

TEST_F(BugUpload, BundleThatCannotBeWritten) {
    connect_session();
    // A directory that is not empty blocks the archive's path, so the bundle comes back empty.
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QString::fromLatin1(bug_report::TMP_NAME)) + QStringLiteral("/x")));
    const BugReportOutcome out = upload();
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.code, QStringLiteral("BUNDLE_FAILED"));
    // Gives a frame sent by mistake time to arrive; without this the check below could pass too
    // early.
    loop.run_until([] { return false; }, 100, STEP);
    EXPECT_TRUE(frames_of(Net::MSG_BUG_REPORT_BEGIN).empty());
}

// Without an answer the upload would wait for ever; the end of the session ends the wait.
TEST_F(BugUpload, SessionEndsWhileWaiting) {
    struct Case {
        const char* what;
        bool answer_begin;                        // the loss comes while waiting for the final answer
        std::function<void(BugUpload&)> end_it;   // how the session ends
    };
    // Covers both waits and both sides: the server aborts or closes, the client closes or logs
    // out. Each way has to wake the waiting upload with the same code.
    const Case cases[] = {
        {"server drops the connection after the announcement", false,
         [](BugUpload& t) { t.server.last()->abort(); }},
        {"server closes the connection after the end marker", true, [](BugUpload& t) { t.server.last()->close(); }},
        {"local close while waiting for the first answer", false, [](BugUpload& t) { t.session.close(); }},
        {"logout while waiting for the final answer", true, [](BugUpload& t) { t.session.logout(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = start_unanswered(c.answer_begin);
        // The frame's arrival shows that the upload has come to the wait in question; ending the
        // session earlier would test another path.
        ASSERT_TRUE(until_received(c.answer_begin ? Net::MSG_BUG_REPORT_END : Net::MSG_BUG_REPORT_BEGIN));
        loop.run_until([] { return false; }, 50, STEP);
        EXPECT_FALSE(r->has_value());
        c.end_it(*this);
        // The 10 seconds lie below the time limit for an acknowledgement, so it must be the end of
        // the session that ends the wait.
        ASSERT_TRUE(loop.run_until([&] { return r->has_value(); }, 10000, STEP)) << "the wait did not end";
        EXPECT_FALSE(r->value().ok);
        EXPECT_EQ(r->value().code, QStringLiteral("NOT_CONNECTED"));
        EXPECT_FALSE(tmp_exists());
        session.close();
    }
}

TEST_F(BugUpload, SessionDestroyedWhileWaiting) {
    // A session of the test's own, because the fixture's one lives until the teardown.
    auto owned = std::make_unique<Session>(loop, net, e2e);
    owned->net_log().set_echo(false);
    auto c = run_task(owned->connect_to_server(QStringLiteral("tok")));
    ASSERT_TRUE(loop.run_until([&] { return c->has_value(); }, 60000, STEP));
    ASSERT_TRUE(c->value());
    auto r = run_task(owned->submit_bug_report(QStringLiteral("x")));
    ASSERT_TRUE(until_received(Net::MSG_BUG_REPORT_BEGIN));
    // The loop is not stepped after this, so the destructor itself has to end the wait. The holder
    // r lives outside the session and can still be read.
    owned.reset();
    ASSERT_TRUE(r->has_value());
    EXPECT_EQ(r->value().code, QStringLiteral("NOT_CONNECTED"));
}

// The report carries the traffic's names and sizes and the runtime log, never the token.
TEST_F(BugUpload, NoSecretInTheReport) {
    // Installed before the connection is made, so that whatever the login logs is part of what
    // gets searched.
    ASSERT_FALSE(install_runtime_log(dir.path()).isEmpty());
    const QByteArray token = "tok-7f3a9c1e55d04b2e";
    auto c = run_task(session.connect_to_server(QString::fromLatin1(token)));
    ASSERT_TRUE(loop.run_until([&] { return c->has_value(); }, 60000, STEP));
    ASSERT_TRUE(c->value());
    script.on_begin = [](ServerConnection& conn) { conn.send_frame(Net::MSG_BUG_REPORT_ACK, ack(1, "BEGIN_OK")); };
    script.on_end = [](ServerConnection& conn) { conn.send_frame(Net::MSG_BUG_REPORT_ACK, ack(1, "OK")); };
    ASSERT_TRUE(upload().ok);
    QByteArray bundle;
    for (const ReceivedFrame& f : frames_of(Net::MSG_BUG_REPORT_CHUNK)) {
        com::BugReportChunk chunk;
        chunk.ParseFromBytes(f.payload);
        bundle += chunk.data;
    }
    const auto entries = read_zip(bundle);
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 4u);
    EXPECT_EQ(entries->back().name, QString::fromLatin1(RUNTIME_LOG_FILE));
    // Searches the unpacked entries, since compression could hide the token in the archive's own
    // bytes.
    for (const ZipEntry& e : *entries)
        EXPECT_FALSE(e.data.contains(token)) << e.name.toStdString();
    session.logout();
    // Ending the log writes out the lines still held, so the search below covers the logout as
    // well.
    uninstall_runtime_log();
    QFile log(dir.filePath(QString::fromLatin1(RUNTIME_LOG_FILE)));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_FALSE(log.readAll().contains(token));
}

// A server that never answers: each acknowledgement is waited for 30 s of the loop's clock,
// then the upload ends with a code of the client's own.
TEST_F(BugUpload, EachAcknowledgementHasATimeLimit) {
    struct Case {
        const char* what;
        bool answer_begin;
        quint8 last_sent; // the frame after which the server falls silent
    };
    const Case cases[] = {
        {"no answer to the announcement", false, Net::MSG_BUG_REPORT_BEGIN},
        {"no answer to the end marker", true, Net::MSG_BUG_REPORT_END},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = start_unanswered(c.answer_begin);
        ASSERT_TRUE(until_received(c.last_sent));
        const qint64 sent_at = loop.now_ms();
        // The wait began before the server saw the frame, so it ends by 30 s after that.
        loop.run_until([] { return false; }, Session::BUG_ACK_TIMEOUT_MS - 1000, STEP);
        // One second before the limit the upload must still be waiting; together with the check
        // below, this pins its end from both sides.
        EXPECT_FALSE(r->has_value()) << "ended before the limit";
        ASSERT_TRUE(loop.run_until([&] { return r->has_value(); }, 2000, STEP));
        // One STEP is allowed on top, because the clock is looked at once per step and the end may
        // be noticed that much late.
        EXPECT_LE(loop.now_ms() - sent_at, Session::BUG_ACK_TIMEOUT_MS + STEP);
        EXPECT_FALSE(r->value().ok);
        EXPECT_EQ(r->value().code, QString::fromLatin1(bug_report::ACK_TIMEOUT));
        // The chunks need no acknowledgement of their own: once "BEGIN_OK" has come they are all
        // sent, even if the server then falls silent.
        EXPECT_EQ(frames_of(Net::MSG_BUG_REPORT_CHUNK).empty(), !c.answer_begin);
        // The session stays usable, and a new upload may run.
        EXPECT_TRUE(session.is_session_open());
        EXPECT_FALSE(session.is_bug_upload_running());
        session.close();
    }
}

// Acknowledgements are told apart only by order, so a second upload is refused while one runs.
TEST_F(BugUpload, ASecondUploadIsRefusedWhileOneRuns) {
    connect_session();
    auto first = run_task(session.submit_bug_report(QStringLiteral("first"), screen));
    // The mark is set as soon as the upload starts, before anything is sent, so a second call
    // cannot slip in while the bundle is built.
    EXPECT_TRUE(session.is_bug_upload_running());
    auto second = run_task(session.submit_bug_report(QStringLiteral("second"), screen));
    ASSERT_TRUE(second->has_value()); // at once, nothing waited for
    EXPECT_FALSE(second->value().ok);
    EXPECT_EQ(second->value().code, QString::fromLatin1(bug_report::UPLOAD_RUNNING));
    ASSERT_TRUE(until_received(Net::MSG_BUG_REPORT_BEGIN));
    ServerConnection* conn = server.last();
    // The script is empty, so the test answers by hand. A refusal ends the first upload without
    // any chunks.
    conn->send_frame(Net::MSG_BUG_REPORT_ACK, ack(3, "RATE_LIMITED"));
    ASSERT_TRUE(loop.run_until([&] { return first->has_value(); }, 10000, STEP));
    EXPECT_EQ(first->value().code, QStringLiteral("RATE_LIMITED"));
    // One announcement, and below it proves to be the first one's: the refused upload sent nothing
    // that could take the other's acknowledgement.
    EXPECT_EQ(frames_of(Net::MSG_BUG_REPORT_BEGIN).size(), 1u);
    com::BugReportBegin begin;
    begin.ParseFromBytes(frames_of(Net::MSG_BUG_REPORT_BEGIN)[0].payload);
    EXPECT_EQ(begin.description, "first");
    EXPECT_FALSE(session.is_bug_upload_running());

    // Once it has ended, the next one runs.
    script.on_begin = [](ServerConnection& c) { c.send_frame(Net::MSG_BUG_REPORT_ACK, ack(4, "BEGIN_OK")); };
    script.on_end = [](ServerConnection& c) { c.send_frame(Net::MSG_BUG_REPORT_ACK, ack(4, "OK")); };
    // Runs on the same connection, so an upload that ended in a refusal must leave no answer or
    // mark behind that stops the next.
    EXPECT_TRUE(upload().ok);
}
