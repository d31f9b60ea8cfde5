/*
 * Saves a downloaded match to disk and reads such files back, leaving the encoded views as they
 * came. Saving takes the players' names from the first step, builds the header and the path,
 * checks both size limits, then streams the steps through a staging buffer and commits at the end.
 * Loading checks the same limits and records each view as an offset and a size into the one buffer
 * that ends up in ReplayContents. The two directions share the framing, so a change to one needs
 * the same change in the other: magic, header length, header, then counts and lengths as
 * little-endian 32-bit numbers.
 */
#include "match/replay_recorder.h"

#include "platform/private_files.h"
#include "platform/text.h"
#include "protocol/wire.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtEndian>

namespace kestrune {

namespace {

QString from_std(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// A text as a JSON string literal, quotes included.
QByteArray json_string(const QString& s) {
    // QJsonDocument takes only an array or an object at its top level, so the text travels in a
    // one-element array: ["ab"] loses its first and last byte and leaves "ab", escapes included.
    const QByteArray array = QJsonDocument(QJsonArray{QJsonValue(s)}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// An empty text gives false, which lets account_dir treat it as a case of its own.
bool only_dots(const QString& s) {
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c != QLatin1Char('.'))
            return false;
    return true;
}

// The `you` name of one view of the first step, when it has one.
bool name_in_view(const com::ReplayData& rd, qint64 seat, QString& out) {
    // The get_ accessors count from 1 and seats from 0, so seat 0 is read with get_views(1).
    const auto step = rd.get_steps(1);
    if (!step || seat < 0 || seat >= step->views_size())
        return false;
    const auto view = step->get_views(seat + 1);
    if (!view)
        return false;
    com::GameState gs;
    gs.ParseFromBytes(view->data);
    if (!gs.you)
        return false;
    out = from_std(gs.you->username);
    return true;
}

// The byte order is fixed whatever the machine: 258 is written as 02 01 00 00.
void put_le32(QByteArray& out, quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

quint32 get_le32(const char* p) { return qFromLittleEndian<quint32>(p); }

} // namespace

// An index outside the steps counts as a step without views, so view() rejects a bad step and a
// bad seat with one comparison.
qsizetype ReplayContents::view_count(qsizetype step) const {
    return step >= 0 && step < qsizetype(steps.size()) ? qsizetype(steps[size_t(step)].size()) : 0;
}

QByteArrayView ReplayContents::view(qsizetype step, qsizetype seat) const {
    if (seat < 0 || seat >= view_count(step))
        return {};
    const Span& s = steps[size_t(step)][size_t(seat)];
    // The slice borrows from `data`; it must not be used after that buffer is changed or
    // destroyed.
    return QByteArrayView(data.constData() + s.offset, s.size);
}

ReplayRecorder::ReplayRecorder(const QString& data_folder, std::function<QString()> account)
    : folder_(data_folder), account_(std::move(account)) {}

QString ReplayRecorder::DIR() const { return folder_ + QLatin1Char('/') + QLatin1String(DIR_NAME); }

QString ReplayRecorder::plain_name(const QString& name) {
    static const QString forbidden = QStringLiteral(":/\\?*\"|%<>");
    QString out = trim_blanks(name);
    for (QChar& c : out)
        if (forbidden.contains(c) || c.category() == QChar::Other_Control || c.unicode() == 0)
            c = QLatin1Char('_');
    // "." and ".." would name the folder itself and its parent; as "_" and "__" they are ordinary
    // names.
    if (only_dots(out))
        out.fill(QLatin1Char('_'));
    return out;
}

QString ReplayRecorder::utf8_prefix(const QString& text, qsizetype max_bytes) {
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        // A surrogate pair is measured and taken as one character of four bytes, so the cut never
        // falls between its halves. With "aé€" and a limit of 3, the first two take 1 + 2 bytes
        // and the third no longer fits, which leaves "aé".
        const char32_t cp = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()
                                ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                                : char32_t(text.at(i).unicode());
        const qsizetype units = cp > 0xFFFF ? 2 : 1;
        const qsizetype len = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
        if (bytes + len > max_bytes)
            break;
        bytes += len;
        i += units;
    }
    return text.left(i);
}

// Worked out anew at each call, so the folder follows the account callback when its answer
// changes.
QString ReplayRecorder::account_dir() const {
    QString name = utf8_prefix(plain_name(account_ ? account_() : QString()), MAX_NAME_BYTES);
    // Tested again after the cut: 255 dots and a letter pass plain_name unchanged, and the cut
    // then leaves dots only.
    if (only_dots(name))
        name.fill(QLatin1Char('_'));
    // An empty name would make the account's folder the same as DIR itself.
    if (name.isEmpty())
        name = QStringLiteral("unknown");
    return DIR() + QLatin1Char('/') + name;
}

QString ReplayRecorder::file_name(const QString& stamp, const QString& me, const QString& opponent,
                                  quint64 match_id) {
    const QString tail = QStringLiteral(" #%1").arg(match_id) + QLatin1String(EXTENSION);
    const QString head = stamp + QLatin1Char(' ');
    const QString vs = QStringLiteral(" vs ");
    // What is left for the two names. With a 19-character stamp and match 12345, the head takes 20
    // bytes, " vs " 4 and the tail 11, so 220 remain. The floor of 0 keeps a long stamp from
    // making the limits below negative.
    const qsizetype budget =
        std::max<qsizetype>(0, MAX_NAME_BYTES - head.toUtf8().size() - vs.size() - tail.toUtf8().size());
    QString a = plain_name(me);
    QString b = plain_name(opponent);
    const qsizetype la = a.toUtf8().size();
    const qsizetype lb = b.toUtf8().size();
    if (la + lb > budget) {
        // The shorter name stays whole when it fits in half; the longer one takes the rest.
        const qsizetype half = budget / 2;
        // With a budget of 220, names of 30 and 300 bytes become 30 and at most 190.
        if (la <= half)
            b = utf8_prefix(b, budget - la);
        else if (lb <= half)
            a = utf8_prefix(a, budget - lb);
        else {
            a = utf8_prefix(a, half);
            // Counts what the first name really took: in three-byte characters a half of 110 holds
            // only 108 bytes, and the second name may then use 112.
            b = utf8_prefix(b, budget - a.toUtf8().size());
        }
    }
    return head + a + vs + b + tail;
}

QByteArray ReplayRecorder::header_json(const QString& date, quint64 match_id, const QString& me, qint64 me_seat,
                                       const QString& opponent, qint64 winner) {
    QByteArray out;
    out += "{\"date\":" + json_string(date);
    // Plain digits keep a 64-bit id exact, and load_bytes finds the key again by this spelling
    // without blanks.
    out += ",\"match_id\":" + QByteArray::number(match_id);
    out += ",\"me\":" + json_string(me);
    out += ",\"me_seat\":" + QByteArray::number(me_seat);
    out += ",\"opponent\":" + json_string(opponent);
    // load_bytes tells the formats apart by the magic and doesn't consult this key.
    out += ",\"v\":3";
    out += ",\"winner\":" + QByteArray::number(winner) + "}";
    return out;
}

QString ReplayRecorder::own_name(const com::ReplayData& rd) {
    QString name;
    return name_in_view(rd, rd.my_seat, name) ? name : QStringLiteral("me");
}

QString ReplayRecorder::opponent_name(const com::ReplayData& rd) {
    const auto step = rd.get_steps(1);
    const qsizetype n = step ? step->views_size() : 0;
    if (n > 2)
        return QStringLiteral("%1 players").arg(n);
    QString name;
    // With two seats, 1 - my_seat is the other one. An own seat outside 0 and 1, or a single view,
    // ends at the general word below.
    if (n == 2 && (rd.my_seat == 0 || rd.my_seat == 1) && name_in_view(rd, 1 - rd.my_seat, name))
        return name;
    return QStringLiteral("opponents");
}

QString ReplayRecorder::save_download(const std::shared_ptr<com::ReplayData>& rd) const {
    if (!rd || !rd->available || rd->steps_size() == 0)
        return {};
    const QString me = own_name(*rd);
    const QString opponent = opponent_name(*rd);
    const QString date = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    // The stamp goes into the file name without passing through plain_name, so its colons are
    // replaced here; the header keeps them.
    const QString stamp = QString(date).replace(QLatin1Char(':'), QLatin1Char('-'));
    const QByteArray header =
        header_json(date, quint64(rd->match_id), me, rd->my_seat, opponent, rd->winner);

    // A replay the reader would refuse is not written.
    qint64 body_size = 0;
    // Adds up what the loop below writes: two views of 100 and 50 bytes make 4 + 104 + 54 = 162.
    for (const auto& step : rd->steps()) {
        body_size += 4;
        for (const auto& view : step->views())
            body_size += 4 + view->data.size();
    }
    const QString dir = account_dir();
    const QString path = dir + QLatin1Char('/') + file_name(stamp, me, opponent, quint64(rd->match_id));
    if (body_size > MAX_STEP_BYTES || header.size() > MAX_HEADER_BYTES) {
        qWarning().noquote() << "ReplayRecorder: cannot write " + path + " (too large)";
        return {};
    }

    // Owner-only like the rest of the data folder; folders of earlier runs are tightened.
    if (!make_private_dir(DIR()) || !make_private_dir(dir)) {
        qWarning().noquote() << "ReplayRecorder: cannot write " + path + " (no folder)";
        return {};
    }
    PrivateFileWriter file(path);
    // Holds the first failure: once false, no later write and no commit is tried.
    bool ok = file.ok();
    // Written through one staging buffer of about a megabyte; every write is checked, and the
    // file replaces an earlier one only when all of it was written (a full disk leaves none).
    QByteArray chunk(MAGIC, 4);
    put_le32(chunk, quint32(header.size()));
    chunk.append(header);
    // Writes the buffer when it holds more than `above` bytes: flush(0) empties it, flush(CHUNK)
    // waits for more than a megabyte.
    const auto flush = [&file, &chunk, &ok](qsizetype above) {
        if (ok && chunk.size() > above) {
            ok = file.write(chunk);
            chunk.clear();
        }
    };
    constexpr qsizetype CHUNK = qsizetype(1) << 20;
    for (const auto& step : rd->steps()) {
        put_le32(chunk, quint32(step->views_size()));
        for (const auto& view : step->views()) {
            put_le32(chunk, quint32(view->data.size()));
            if (view->data.size() >= CHUNK) {
                // The staged bytes go first, since they hold this view's length and what precedes
                // it; the large view is then written without a copy into the buffer.
                flush(0);
                ok = ok && file.write(view->data);
            } else {
                chunk.append(view->data);
            }
        }
        flush(CHUNK);
    }
    flush(0);
    ok = ok && file.commit();
    if (!ok) {
        qWarning().noquote() << "ReplayRecorder: cannot write " + path;
        return {};
    }
    return path;
}

ReplayContents ReplayRecorder::load_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const qint64 size = file.size();
    if (size < 0 || size > 8 + MAX_HEADER_BYTES + MAX_STEP_BYTES)
        return {};
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    qint64 got = 0;
    while (got < size) {
        const qint64 n = file.read(bytes.data() + got, size - got);
        if (n <= 0)
            break;
        got += n;
    }
    // A short read is a file cut where the reading stopped.
    bytes.truncate(qsizetype(got));
    return load_bytes(std::move(bytes));
}

ReplayContents ReplayRecorder::load_bytes(QByteArray bytes) {
    ReplayContents out;
    const qsizetype size = bytes.size();
    if (size < 4)
        return out;
    const bool v3 = bytes.startsWith(MAGIC);
    if (!v3 && !bytes.startsWith(MAGIC_OLD))
        return out;
    if (size < 8)
        return out;
    // Widened from unsigned 32 bits to signed 64, so a huge length stays positive and fails the
    // comparisons below.
    const qint64 header_len = get_le32(bytes.constData() + 4);
    if (header_len > size - 8)
        return out;
    if (header_len > MAX_HEADER_BYTES || size - 8 - header_len > MAX_STEP_BYTES)
        return out;
    const QByteArray raw_header = bytes.mid(8, qsizetype(header_len));
    const QJsonDocument doc = QJsonDocument::fromJson(raw_header);
    // A header that isn't a JSON object stays empty, and the steps are read all the same.
    if (doc.isObject()) {
        out.header = doc.object().toVariantMap();
        // Doubles lose a 64-bit id; the digits as written are the id.
        static const QRegularExpression id_digits(QStringLiteral("[{,]\"match_id\":([0-9]{1,20})[,}]"));
        // Quotes inside a JSON text are escaped with a backslash, so a player's name can't pass
        // for this key. Twenty digits can still exceed 64 bits; toULongLong then clears `ok` and
        // the value from the JSON parse stays.
        const auto m = id_digits.match(QString::fromUtf8(raw_header));
        bool ok = false;
        const qulonglong id = m.hasMatch() ? m.captured(1).toULongLong(&ok) : 0;
        if (ok)
            out.header.insert(QStringLiteral("match_id"), QVariant::fromValue(id));
    }
    qsizetype pos = 8 + qsizetype(header_len);
    const char* base = bytes.constData();
    while (pos < size) {
        qint64 count = 2;
        // Reads ahead while `pos` stays at the step's start; a step cut short is dropped and the
        // whole ones before it are kept.
        qsizetype p = pos;
        if (v3) {
            if (size - p < 4)
                break;
            count = get_le32(base + p);
            p += 4;
        }
        // Every view takes at least its 4-byte length.
        if (count > (size - p) / 4)
            break;
        ReplayContents::Step step;
        step.reserve(size_t(count));
        bool whole = true;
        for (qint64 i = 0; i < count; ++i) {
            if (size - p < 4) {
                whole = false;
                break;
            }
            const qint64 len = get_le32(base + p);
            p += 4;
            if (len > size - p) {
                whole = false;
                break;
            }
            // An offset, not a pointer, so it still holds after the buffer moves into `out.data`.
            step.push_back({p, qsizetype(len)});
            p += qsizetype(len);
        }
        if (!whole)
            break;
        out.steps.push_back(std::move(step));
        pos = p;
    }
    out.data = std::move(bytes);
    return out;
}

// Steps over whole fields by their wire type, so a field 7 inside another nested message isn't
// taken for `you`. Damaged bytes end the walk with the answer found so far.
bool game_state_has_you(QByteArrayView view) {
    using namespace protocol::wire;
    const auto* p = reinterpret_cast<const uint8_t*>(view.data());
    const auto* end = p + view.size();
    bool seen = false;
    // GameState's `you` is field 7, a nested message: key 58.
    constexpr uint64_t YOU_KEY = (7 << 3) | LENGTH_DELIMITED;
    while (p < end) {
        uint64_t key;
        if (!read_varint(p, end, key))
            break;
        if (key == YOU_KEY) {
            // The decoder makes `you` as soon as it meets the key, even when its body is cut.
            seen = true;
            size_t len;
            if (!read_length(p, end, len))
                break;
            p += len;
        } else if (!skip(p, end, uint32_t(key & 7))) {
            break;
        }
    }
    return seen;
}

} // namespace kestrune
