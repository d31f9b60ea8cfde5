// The session's bug-report upload: the bundle, the announcement, the chunks and the end
// marker, and the server's two acknowledgements.
#include "shell/session.h"

#include "shell/bug_report.h"
#include "shell/net.h"

#include <QPointer>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

namespace kestrune {
namespace {

// co_await NextAck(loop, session, open): the next bug_report_ack, or nothing once `open`
// says that the connection of the upload has ended (lost, closed, logged out, or replaced
// by a new one) or the session is gone. The server sets no time limit for its answer, but
// a wait must not outlive the connection that the answer would come over.
class NextAck {
public:
    NextAck(FrameLoop& loop, Session& session, std::function<bool()> open)
        : loop_(loop), session_(&session), open_(std::move(open)), st_(std::make_shared<St>()) {}

    bool await_ready() const { return session_.isNull() || !open_(); }

    void await_suspend(std::coroutine_handle<> h) {
        auto st = st_;
        st->handle = h;
        st->loop = &loop_;
        Session* s = session_.data();
        st->conns[0] = QObject::connect(s, &Session::bug_report_ack, s, [st](const BugReportAckInfo& info) {
            if (!st->done) {
                st->ack = info;
                st->finish();
            }
        }, Qt::DirectConnection);
        st->conns[1] = QObject::connect(s, &Session::disconnected, s, [st] { st->finish(); }, Qt::DirectConnection);
        st->conns[2] = QObject::connect(s, &QObject::destroyed, [st] { st->finish(); });
        // close() and logout() end the connection without a signal; the state tells.
        QPointer<Session> guard = session_;
        st->frame_cb = loop_.add_frame_callback([st, guard, open = open_](qint64) {
            if (guard.isNull() || !open())
                st->finish();
        });
    }

    std::optional<BugReportAckInfo> await_resume() { return std::move(st_->ack); }

private:
    struct St {
        std::coroutine_handle<> handle;
        std::optional<BugReportAckInfo> ack;
        QMetaObject::Connection conns[3];
        FrameLoop* loop = nullptr;
        int frame_cb = 0;
        bool done = false;

        void finish() {
            if (done)
                return;
            done = true;
            for (auto& c : conns)
                QObject::disconnect(c);
            if (frame_cb)
                loop->remove_frame_callback(frame_cb);
            auto h = handle;
            handle = {};
            if (h)
                h.resume();
        }
    };

    FrameLoop& loop_;
    QPointer<Session> session_;
    std::function<bool()> open_;
    std::shared_ptr<St> st_;
};

BugReportOutcome fail(const char* code) { return {false, QString::fromLatin1(code)}; }

} // namespace

QCoro::Task<BugReportOutcome> Session::submit_bug_report(QString description) {
    if (!_is_connected())
        co_return fail(bug_report::NOT_CONNECTED);

    QPointer<Session> self(this);
    FrameLoop& loop = _loop;
    // The connection that the upload started on; a close, loss or new attempt changes the
    // generation, and acknowledgements of a later connection are not this upload's.
    const quint64 generation = _generation;
    const std::function<bool()> still_open = [self, generation] {
        return self && self->_is_connected() && self->_generation == generation;
    };
    // One set of facts for "meta.json" and the announcement.
    const BugReportMeta meta = BugReportMeta::gather(description, username);
    // Named locals rather than temporaries inside the co_await expressions: some compilers
    // mishandle the lifetime of temporaries that hold references across a suspension.
    std::function<QStringList()> net_log_lines = [self] { return self ? self->_net_log.lines() : QStringList(); };
    QCoro::Task<QByteArray> build = _build_bug_bundle(loop, bug_report_window(), net_log_lines, meta);
    const QByteArray bundle = co_await build;
    if (!self)
        co_return fail(bug_report::NOT_CONNECTED);
    if (bundle.isEmpty())
        co_return fail(bug_report::BUNDLE_FAILED);
    if (!still_open())
        co_return fail(bug_report::NOT_CONNECTED);

    const qint64 total_bytes = bundle.size();
    const qint64 total_chunks = (total_bytes + BUG_CHUNK - 1) / BUG_CHUNK;
    com::BugReportBegin begin;
    begin.description = meta.description.toStdString();
    begin.client_version = meta.client_version.toStdString();
    begin.platform = meta.platform.toStdString();
    begin.os_model = meta.os_model.toStdString();
    begin.locale = meta.locale.toStdString();
    begin.screen = meta.screen.toStdString();
    begin.engine_version = meta.engine_version.toStdString();
    begin.total_bytes = total_bytes;
    begin.total_chunks = total_chunks;
    begin.bundle_sha256 = _sha256_hex(bundle).toStdString();
    if (!_write_frame(Net::MSG_BUG_REPORT_BEGIN, begin))
        co_return fail(bug_report::NOT_CONNECTED);

    NextAck first_wait(loop, *this, still_open);
    const std::optional<BugReportAckInfo> first = co_await first_wait;
    if (!first || !still_open())
        co_return fail(bug_report::NOT_CONNECTED);
    if (first->code != QLatin1String("BEGIN_OK"))
        co_return BugReportOutcome{false, first->code};
    const qint64 report_id = first->report_id;

    // Back to back, from within the handling of the acknowledgement: the connection's
    // buffer takes them all.
    for (const com::BugReportChunk& chunk : bug_report_chunks(bundle, report_id, BUG_CHUNK)) {
        if (!_write_frame(Net::MSG_BUG_REPORT_CHUNK, chunk))
            co_return fail(bug_report::NOT_CONNECTED);
    }
    com::BugReportEnd end;
    end.report_id = report_id;
    if (!_write_frame(Net::MSG_BUG_REPORT_END, end))
        co_return fail(bug_report::NOT_CONNECTED);

    NextAck last_wait(loop, *this, still_open);
    const std::optional<BugReportAckInfo> last = co_await last_wait;
    if (!last || !still_open())
        co_return fail(bug_report::NOT_CONNECTED);
    // The answer must be about the report that the server opened for this upload.
    if (last->report_id != report_id)
        co_return fail(bug_report::REPORT_MISMATCH);
    co_return BugReportOutcome{last->code == QLatin1String("OK"), last->code};
}

} // namespace kestrune
