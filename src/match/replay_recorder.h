// The replay files: one folder per account under "replays" in the data folder, each file a
// saved match ("KRP3": magic, header length, a JSON header, then the steps, each a view count
// and that many length-prefixed seat views; the older "KRP2" has two views per step and no
// count). The recorder writes what the server sent unchanged and reads it back for the
// viewer; it keeps no file open between calls and carries the path of the replay to watch
// from the list to the board.
#pragma once

#include "protocol/com.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

namespace kestrune {

// What load_file read: the header and the steps. The views are slices of one buffer that
// holds the file, so reading a long replay allocates little beyond its size; nothing here
// is decoded.
struct ReplayContents {
    struct Span {
        qsizetype offset = 0;
        qsizetype size = 0;
    };
    using Step = std::vector<Span>;

    // The header's keys; empty when it could not be read. "match_id" is held as an unsigned
    // 64-bit number (qulonglong) when the file wrote it as digits.
    QVariantMap header;
    std::vector<Step> steps;
    QByteArray data;

    qsizetype view_count(qsizetype step) const;
    // The bytes of one view (an encoded GameState); empty outside the steps and views.
    QByteArrayView view(qsizetype step, qsizetype seat) const;
    QByteArray view_bytes(qsizetype step, qsizetype seat) const { return view(step, seat).toByteArray(); }
};

class ReplayRecorder {
public:
    static constexpr char DIR_NAME[] = "replays";
    static constexpr char MAGIC[] = "KRP3";
    static constexpr char MAGIC_OLD[] = "KRP2";
    static constexpr char EXTENSION[] = ".krp";
    // The most bytes of steps a file may hold (the largest frame the session takes), and of
    // header; a larger file is refused before anything is allocated for it.
    static constexpr qint64 MAX_STEP_BYTES = qint64(64) << 20;
    static constexpr qint64 MAX_HEADER_BYTES = qint64(1) << 20;
    // The longest file or folder name most file systems take, in UTF-8 bytes.
    static constexpr qsizetype MAX_NAME_BYTES = 255;

    // `data_folder` is the per-user data folder; `account` gives the account name (the
    // session's user name).
    ReplayRecorder(const QString& data_folder, std::function<QString()> account);

    // "replays" in the data folder.
    QString DIR() const;
    // The account's folder: DIR, a slash and the account name made a plain folder name.
    QString account_dir() const;

    // The replay to be watched: set by the list, read and cleared by the board when it opens.
    QString viewing_path;

    // Writes `rd` as a replay file in the account folder and returns its path; "" when
    // nothing was written (no replay, not available, no steps, too large, or a failed write;
    // a failed write leaves no partial file).
    QString save_download(const std::shared_ptr<com::ReplayData>& rd) const;

    // Reads a replay file; never fails, it returns what it could read.
    static ReplayContents load_file(const QString& path);
    // The same over bytes already in memory (the fuzzer's way in).
    static ReplayContents load_bytes(QByteArray bytes);

    // ---- The naming rules, public for their tests ----

    // `name` as a plain file or folder name: blanks at both ends removed, : / \ ? * " | % < >
    // and control characters replaced by "_", and a name of dots only made underscores.
    static QString plain_name(const QString& name);
    // The longest start of `text` whose UTF-8 takes at most `max_bytes`, ending on a whole
    // character (no "…" is added: it makes file names that fit the file system).
    static QString utf8_prefix(const QString& text, qsizetype max_bytes);
    // The file name: "<stamp> <me> vs <opponent> #<match id>.krp", the names made plain and
    // cut so that the whole stays within MAX_NAME_BYTES.
    static QString file_name(const QString& stamp, const QString& me, const QString& opponent, quint64 match_id);
    // The header's JSON, keys sorted, no blanks, the match id as its decimal digits.
    static QByteArray header_json(const QString& date, quint64 match_id, const QString& me, qint64 me_seat,
                                  const QString& opponent, qint64 winner);
    // The own and opponent names read from the first step.
    static QString own_name(const com::ReplayData& rd);
    static QString opponent_name(const com::ReplayData& rd);

private:
    QString folder_;
    std::function<QString()> account_;
};

// Whether an encoded GameState holds `you`, read from its top-level keys without decoding
// it (the same answer as decoding it and looking).
bool game_state_has_you(QByteArrayView view);

} // namespace kestrune
