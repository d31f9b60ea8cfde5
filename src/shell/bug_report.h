// Bug reports: the bundle (a ZIP of facts about the client, a screenshot, the network log
// and the tail of the runtime log) and its upload over the session in chunks.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>


namespace protocol {
class BugReportChunk;
}

namespace kestrune {

class FrameLoop;

namespace bug_report {

// The most bytes taken from the end of the runtime log.
inline constexpr qint64 BUG_LOG_TAIL = 2 * 1024 * 1024;
// The archive is written here in the per-user data folder, read back and deleted.
inline constexpr char TMP_NAME[] = "bugbundle_tmp.zip";

// Outcome codes made by the client itself; the others are the server's acknowledgement codes.
inline constexpr char NOT_CONNECTED[] = "NOT_CONNECTED";
inline constexpr char BUNDLE_FAILED[] = "BUNDLE_FAILED";
// The final acknowledgement named another report than the one the server opened.
inline constexpr char REPORT_MISMATCH[] = "REPORT_MISMATCH";
// Another upload was still under way: nothing was built or sent.
inline constexpr char UPLOAD_RUNNING[] = "UPLOAD_RUNNING";
// An acknowledgement did not come within the time limit.
inline constexpr char ACK_TIMEOUT[] = "ACK_TIMEOUT";

} // namespace bug_report

// The nine facts of "meta.json"; the first seven also go into the announcement.
struct BugReportMeta {
    QString client_version;
    QString description;
    QString engine_version;
    QString locale;
    QString os_model;
    QString platform;
    QString screen;
    QString timestamp; // UTC, YYYY-MM-DDTHH:MM:SS
    QString username;

    // The facts of this client and system now, for `description` and `username`.
    static BugReportMeta gather(const QString& description, const QString& username);
};

// "meta.json": one JSON object, two spaces of indent, one key per line in alphabetical
// order, ": " after each key, every value a JSON string, no line feed after the brace.
QByteArray bug_meta_json(const BugReportMeta& meta);

// The lower-case hexadecimal SHA-256 of `data`.
QString _sha256_hex(QByteArrayView data);

// The parts of one bundle, gathered.
struct BugBundleParts {
    QByteArray meta_json;
    QByteArray screenshot_png;   // left out when empty
    QStringList net_log;         // "game_net.log", left out when empty
    QString runtime_log_path;    // its tail goes in under the file's own name when it exists
};

// Writes the archive to the temporary file, reads it back and deletes it. Every entry's
// writing, the closing and the read-back are checked; any failure gives an empty array.
// The temporary file is gone afterwards whatever happened.
QByteArray write_bug_bundle(const BugBundleParts& parts);

// Writes the archive of `parts` to `path`, owner-only from its creation whatever the umask;
// false when an entry, the closing or the file fails (what was written then stays).
bool write_bug_archive(const BugBundleParts& parts, const QString& path);

// The chunks of `bundle` for the report `report_id`: `chunk_size` bytes each in `seq`
// order from 0, the last one holding the rest; none for an empty bundle.
std::vector<protocol::BugReportChunk> bug_report_chunks(const QByteArray& bundle, qint64 report_id,
                                                        qsizetype chunk_size);

// Takes the screenshot of a report: the PNG of what the player sees now, or an empty array
// when no picture can be taken. The screens supply it; the services know no window.
using ScreenCapture = std::function<QByteArray()>;

// Waits for one drawn frame, then gathers and writes the bundle with `meta` as its
// "meta.json" (empty on failure). `capture` (may be empty: no screenshot) is called after the
// frame, so an overlay that the caller hid in this frame is not in the picture; so are the
// network log's lines asked for, when `net_log_lines` is set.
QCoro::Task<QByteArray> _build_bug_bundle(FrameLoop& loop, ScreenCapture capture,
                                          std::function<QStringList()> net_log_lines, BugReportMeta meta);

} // namespace kestrune
