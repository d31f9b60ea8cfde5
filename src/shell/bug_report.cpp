/*
 * Gathers the facts of a bug report, packs them with a screenshot and two logs into a ZIP held in
 * memory, and can cut such a ZIP into numbered messages. _build_bug_bundle collects the parts
 * after one drawn frame and hands them to write_bug_bundle, which has write_bug_archive fill a
 * temporary file in the data folder and then reads that file back. Failure travels upward as false
 * or as an empty array, without a reason attached. bug_report_chunks stands apart from this path
 * and works on the finished bytes.
 */
#include "shell/bug_report.h"

#include "platform/awaitables.h"
#include "platform/data_dir.h"
#include "platform/frame_loop.h"
#include "platform/private_files.h"
#include "platform/system_info.h"
#include "shell/net.h"
#include "shell/runtime_log.h"

#include "protocol/com.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <utility>

namespace kestrune {

BugReportMeta BugReportMeta::gather(const QString& description, const QString& username) {
    BugReportMeta m;
    m.client_version = QString::fromLatin1(Net::CLIENT_VERSION);
    m.description = description;
    // The namespace has to be spelled out: inside this member function the bare name means the
    // data member engine_version, not the free function. The same holds for os_model below.
    m.engine_version = kestrune::engine_version();
    m.locale = system_locale();
    m.os_model = kestrune::os_model();
    m.platform = os_name();
    m.screen = screen_size_text();
    // The text carries no zone mark, so it has to come from the UTC clock; a local time would look
    // exactly the same to a reader.
    m.timestamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    m.username = username;
    return m;
}

namespace {

// A JSON string (RFC 8259): the quotation mark, the backslash and the control characters
// U+0000 to U+001F escaped (the short forms where JSON has one), everything else as UTF-8.
void append_json_string(QByteArray& out, const QString& text) {
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text.toUtf8()) {
        // Plain char may be signed, and a UTF-8 byte such as 0xc3 would then be negative and pass
        // the test for control characters below. The unsigned copy keeps multi-byte characters
        // whole.
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (u < 0x20) {
                out += "\\u00";
                // High four bits first, then the low four: byte 0x1b gives the digits 1 and b
                // after the two fixed zeros.
                out += hex[u >> 4];
                out += hex[u & 0xf];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// Removes the temporary archive when the build ends, whichever way it ends.
class RemoveOnExit {
public:
    explicit RemoveOnExit(QString path) : path_(std::move(path)) {}
    ~RemoveOnExit() { QFile::remove(path_); }
    RemoveOnExit(const RemoveOnExit&) = delete;
    RemoveOnExit& operator=(const RemoveOnExit&) = delete;

private:
    QString path_;
};

// Adds one entry from `data`, which must stay alive until the archive is closed.
bool add_entry(zip_t* za, const QString& name, const QByteArray& data, bool store) {
    // The final 0 tells libzip not to free the buffer, which stays the property of the caller's
    // QByteArray. No copy is made either; the bytes are read when the archive is closed.
    zip_source_t* src = zip_source_buffer(za, data.constData(), static_cast<zip_uint64_t>(data.size()), 0);
    if (!src)
        return false;
    const zip_int64_t index = zip_file_add(za, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // zip_file_add takes ownership of the source only when it succeeds, so after a failure it
        // must be freed here, and after a success it must not be.
        zip_source_free(src);
        return false;
    }
    // PNG data is compressed already; the texts deflate well.
    return zip_set_file_compression(za, static_cast<zip_uint64_t>(index), store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) == 0;
}

} // namespace

QByteArray bug_meta_json(const BugReportMeta& meta) {
    // Alphabetical order of the keys.
    const std::pair<const char*, const QString*> fields[] = {
        {"client_version", &meta.client_version}, {"description", &meta.description},
        {"engine_version", &meta.engine_version}, {"locale", &meta.locale},
        {"os_model", &meta.os_model},             {"platform", &meta.platform},
        {"screen", &meta.screen},                 {"timestamp", &meta.timestamp},
        {"username", &meta.username},
    };
    QByteArray out = "{\n";
    bool first = true;
    for (const auto& [key, value] : fields) {
        // The separator goes in front of every entry but the first, which leaves no comma after
        // the last one, where JSON forbids it.
        if (!first)
            out += ",\n";
        first = false;
        out += "  \"";
        out += key;
        out += "\": ";
        append_json_string(out, *value);
    }
    out += "\n}";
    return out;
}

QString _sha256_hex(QByteArrayView data) {
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

bool write_bug_archive(const BugBundleParts& parts, const QString& path) {
    // Every buffer handed to libzip lives until the archive is closed, here.
    const QByteArray net_log = [&] {
        QByteArray text;
        for (const QString& line : parts.net_log) {
            text += line.toUtf8();
            text += '\n';
        }
        return text;
    }();
    QByteArray log_tail;
    QString log_name;
    // A path that is empty or names no file just leaves the log out, while a log that exists but
    // cannot be read fails the whole archive.
    if (!parts.runtime_log_path.isEmpty() && QFileInfo::exists(parts.runtime_log_path)) {
        bool ok = false;
        flush_runtime_log(); // the lines still buffered belong in the report
        log_tail = read_file_tail(parts.runtime_log_path, bug_report::BUG_LOG_TAIL, &ok);
        if (!ok)
            return false;
        // From here on a non-empty name means that there is a log to add. The tail itself cannot
        // serve as that sign, since an existing log may be empty and still gets its entry.
        log_name = QFileInfo(parts.runtime_log_path).fileName();
    }

    // Owner-only from the start: libzip writes the archive through a temporary file that
    // takes the mode of the file it replaces.
    if (!create_private_file(path))
        return false;
    int error = 0;
    // ZIP_TRUNCATE makes libzip start from an empty archive whatever the file holds, so nothing
    // from an earlier run can end up in this one.
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!za)
        return false;
    bool ok = add_entry(za, QStringLiteral("meta.json"), parts.meta_json, false);
    if (ok && !parts.screenshot_png.isEmpty())
        ok = add_entry(za, QStringLiteral("screenshot.png"), parts.screenshot_png, true);
    // The list is tested, not the joined text: a list holding one empty line still produces an
    // entry, with a single line feed in it.
    if (ok && !parts.net_log.isEmpty())
        ok = add_entry(za, QStringLiteral("game_net.log"), net_log, false);
    if (ok && !log_name.isEmpty())
        ok = add_entry(za, log_name, log_tail, false);
    if (!ok) {
        // Drops the handle and its pending entries without writing them. The file made by
        // create_private_file stays on disk for the caller to remove.
        zip_discard(za);
        return false;
    }
    // Compression and writing happen in this call, so errors such as a full disk show up here. A
    // failed zip_close leaves the handle open, which is why it still has to be discarded.
    if (zip_close(za) != 0) {
        zip_discard(za);
        return false;
    }
    return true;
}

QByteArray write_bug_bundle(const BugBundleParts& parts) {
    const QString base = data_dir();
    if (base.isEmpty())
        return {};
    const QString path = QDir(base).absoluteFilePath(QString::fromLatin1(bug_report::TMP_NAME));
    // Declared before the QFile below so that it is destroyed after it: the file is closed first
    // and removed second, which matters on Windows, where an open file usually cannot be deleted.
    RemoveOnExit cleanup(path);
    if (!write_bug_archive(parts, path))
        return {};

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const qint64 size = file.size();
    QByteArray bytes = file.readAll();
    // readAll reports no error of its own, so a read that broke off is recognised by comparing the
    // length with the size taken beforehand.
    if (bytes.isEmpty() || bytes.size() != size)
        return {};
    return bytes;
}

std::vector<protocol::BugReportChunk> bug_report_chunks(const QByteArray& bundle, qint64 report_id,
                                                        qsizetype chunk_size) {
    std::vector<protocol::BugReportChunk> chunks;
    if (chunk_size <= 0)
        return chunks;
    // Division rounded up: 10 bytes in chunks of 4 give (10 + 3) / 4 = 3 chunks, starting at 0, 4
    // and 8 and holding 4, 4 and 2 bytes.
    chunks.reserve(static_cast<size_t>((bundle.size() + chunk_size - 1) / chunk_size));
    for (qsizetype at = 0, seq = 0; at < bundle.size(); at += chunk_size, ++seq) {
        protocol::BugReportChunk& c = chunks.emplace_back();
        c.report_id = report_id;
        c.seq = seq;
        // mid stops at the end of the bundle, so the last chunk needs no length of its own.
        c.data = bundle.mid(at, chunk_size);
    }
    return chunks;
}

// The callbacks and `meta` are taken by value because they must survive the suspension inside the
// coroutine. `loop` is only referenced, so it has to outlive the wait.
QCoro::Task<QByteArray> _build_bug_bundle(FrameLoop& loop, ScreenCapture capture,
                                          std::function<QStringList()> net_log_lines, BugReportMeta meta) {
    BugBundleParts parts;
    parts.meta_json = bug_meta_json(meta);
    // What the player sees once the frame in which the caller hid its overlays is drawn.
    co_await next_frame(loop);
    if (capture)
        parts.screenshot_png = capture();
    if (net_log_lines)
        parts.net_log = net_log_lines();
    parts.runtime_log_path = runtime_log_path();
    co_return write_bug_bundle(parts);
}

} // namespace kestrune
