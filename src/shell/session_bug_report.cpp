// The session's bug-report upload: the bundle, the announcement, the chunks and the end
// marker, and the server's two acknowledgements.
#include "shell/session.h"

#include "platform/awaitables.h"
#include "shell/bug_report.h"
#include "shell/net.h"

#include <QPointer>

#include <functional>
#include <tuple>

namespace kestrune {
namespace {

BugReportOutcome fail(const char* code) { return {false, QString::fromLatin1(code)}; }

} // namespace

// Marks the session's upload as running for as long as the upload's coroutine lives.
class BugUploadGuard {
public:
    explicit BugUploadGuard(Session* s) : session_(s) { session_->_bug_upload_running = true; }
    ~BugUploadGuard() {
        if (session_)
            session_->_bug_upload_running = false;
    }
    BugUploadGuard(const BugUploadGuard&) = delete;
    BugUploadGuard& operator=(const BugUploadGuard&) = delete;

private:
    QPointer<Session> session_;
};

QCoro::Task<BugReportOutcome> Session::submit_bug_report(QString description, ScreenCapture capture) {
    if (!_is_connected())
        co_return fail(bug_report::NOT_CONNECTED);
    // Acknowledgements are told apart only by their order: two uploads at once would take
    // each other's.
    if (_bug_upload_running)
        co_return fail(bug_report::UPLOAD_RUNNING);
    const BugUploadGuard running(this);

    QPointer<Session> self(this);
    FrameLoop& loop = _loop;
    // The connection that the upload started on; a close, loss or new attempt changes the
    // generation, and acknowledgements of a later connection are not this upload's.
    const quint64 generation = _generation;
    const std::function<bool()> still_open = [self, generation] {
        return self && self->_is_connected() && self->_generation == generation;
    };
    // One set of facts for "meta.json" and the announcement.
    const BugReportMeta meta = BugReportMeta::gather(description, _username);
    // Named locals rather than temporaries inside the co_await expressions: some compilers
    // mishandle the lifetime of temporaries that hold references across a suspension.
    std::function<QStringList()> net_log_lines = [self] { return self ? self->_net_log.lines() : QStringList(); };
    QCoro::Task<QByteArray> build = _build_bug_bundle(loop, capture, net_log_lines, meta);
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

    // A wait must not outlive the connection that the answer would come over, nor keep the
    // player waiting for ever on a server that does not answer.
    auto first_wait = SignalOrTimeout<Session, const BugReportAckInfo&>(loop, this, &Session::bug_report_ack,
                                                                        BUG_ACK_TIMEOUT_MS, still_open);
    const auto first_ack = co_await first_wait;
    if (!still_open())
        co_return fail(bug_report::NOT_CONNECTED);
    if (!first_ack)
        co_return fail(bug_report::ACK_TIMEOUT);
    const BugReportAckInfo& first = std::get<0>(*first_ack);
    if (first.code != QLatin1String("BEGIN_OK"))
        co_return BugReportOutcome{false, first.code};
    const qint64 report_id = first.report_id;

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

    auto last_wait = SignalOrTimeout<Session, const BugReportAckInfo&>(loop, this, &Session::bug_report_ack,
                                                                       BUG_ACK_TIMEOUT_MS, still_open);
    const auto last_ack = co_await last_wait;
    if (!still_open())
        co_return fail(bug_report::NOT_CONNECTED);
    if (!last_ack)
        co_return fail(bug_report::ACK_TIMEOUT);
    const BugReportAckInfo& last = std::get<0>(*last_ack);
    // An answer that names a report must name the one the server opened for this upload. A
    // zero id is not on the wire at all, so an answer without one is taken by its order.
    if (last.report_id != 0 && last.report_id != report_id)
        co_return fail(bug_report::REPORT_MISMATCH);
    co_return BugReportOutcome{last.code == QLatin1String("OK"), last.code};
}

} // namespace kestrune
