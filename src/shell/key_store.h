// The on-device key store: one owner-only folder per account under "social" in the per-user
// data folder, holding the identity key, the ephemeral keys, and the keys of conversations
// and group epochs. It knows files and names only; the key and cipher service (E2E) gives
// the bytes their meaning.
//
// Beside the keys, every file owner-only and written atomically:
//   eph_<h>.peer, conv_<id>.peer  the player an ephemeral or conversation key was made for,
//                                 so that the server's list is never taken for who it is;
//   eph_<h>.group                 "<group id>:<epoch>" a group ephemeral was published for, so
//                                 that a group delivery never passes as a conversation's
//                                 completion, nor the reverse;
//   pin_<h>.id                    the SHA-256 (hex) of the identity key first met for a player
//                                 (<h> the SHA-256 of the name), so that a changed key is
//                                 warned of across restarts;
//   identity.key.damaged-<time>   an identity file that could not be read as a key, kept
//                                 rather than overwritten when a new identity is made.
// A group's epoch floor needs no file of its own: it is the highest grp_<id>_e<epoch>.key held.
#pragma once

#include "platform/private_files.h" // write_private_file, make_private_dir

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrune {

class KeyStore {
public:
    // The folder of the store inside the per-user data folder.
    static inline const QString ROOT = QStringLiteral("social");
    static inline const QString IDENTITY_FILE = QStringLiteral("identity.key");
    // No key file comes near this; anything larger is not one of ours and is never read whole.
    static constexpr qint64 MAX_FILE_BYTES = 64 * 1024;

    explicit KeyStore(QString data_dir);

    // The account folder's name: the account name in lower case, with every character that
    // a file name may not hold (path separators, : ? * " | % < > and control characters)
    // replaced by an underscore; a name made only of dots has its dots replaced too, and an
    // empty name becomes "_". It always names one folder directly inside the root, and
    // ordinary names (letters, digits, dots, hyphens, underscores) only change case.
    static QString folder_name(const QString& username);
    // "eph_" + the SHA-256 of the public key's PEM bytes in lower-case hex + ".key".
    static QString ephemeral_file_name(const QByteArray& pub_pem);
    // Ids and epochs are unsigned 64-bit on the wire: shown as such, never truncated.
    static QString conv_file_name(qint64 conv_id);
    static QString group_file_name(qint64 group_id, qint64 epoch);
    // The record of whom a key file was made for: its name with ".peer" for ".key".
    static QString peer_file_name(const QString& key_file_name);
    // The record of which group epoch an ephemeral key was published for: ".group" for ".key".
    static QString group_record_file_name(const QString& key_file_name);
    // "pin_" + the SHA-256 of the player's name in lower-case hex + ".id": the identity key
    // first met for that player.
    static QString pin_file_name(const QString& player);
    // Where a damaged identity file is kept, with the time it was found (UTC) in its name.
    static QString damaged_identity_file_name(const QString& stamp);
    // "grp_<id>.floor": the highest epoch ever listed for a group this account holds keys of.
    static QString group_floor_file_name(qint64 group_id);
    // The group id and epoch of a "grp_<id>_e<epoch>.key" name, or false for another name.
    static bool parse_group_file_name(const QString& file_name, qint64& group_id, qint64& epoch);

    // Chooses the account's folder, creating it and the root owner-only when missing.
    // False when the folder cannot be made; no folder is chosen then (the store refuses
    // every file until a later call succeeds).
    bool set_account(const QString& username);
    // The account name as last given, and its folder ("" until set_account succeeded).
    const QString& account() const { return account_; }
    const QString& account_dir() const { return account_dir_; }
    // Whether the chosen folder is still there to hold files.
    bool usable() const;
    QString root_dir() const;

    enum class Status {
        ok,
        missing,    // no such file (or no account chosen)
        unreadable, // present but cannot be opened or read
        oversize,   // larger than MAX_FILE_BYTES: not a key file
    };
    struct ReadResult {
        Status status = Status::missing;
        QByteArray data;
    };
    ReadResult read(const QString& file_name) const;
    // Atomic, owner-only; false when nothing was written.
    bool write(const QString& file_name, const QByteArray& data);
    bool exists(const QString& file_name) const;
    // True when the file is gone afterwards.
    bool remove(const QString& file_name);

    // Conversation and group-epoch keys: stored exactly as given.
    bool save_conv_key(qint64 conv_id, const QByteArray& key);
    QByteArray load_conv_key(qint64 conv_id) const;
    bool has_conv_key(qint64 conv_id) const;
    bool save_group_key(qint64 group_id, qint64 epoch, const QByteArray& key);
    QByteArray load_group_key(qint64 group_id, qint64 epoch) const;
    bool has_group_key(qint64 group_id, qint64 epoch) const;

    // The peer an ephemeral or conversation key was made for, kept beside it (the name's
    // UTF-8 bytes): the server's list is never taken for who a key belongs to. Keys stored
    // before peers were recorded have no record (nullopt); a record that cannot be read
    // names nobody (an empty name, which matches no peer).
    bool save_peer(const QString& key_file_name, const QString& peer);
    std::optional<QString> load_peer(const QString& key_file_name) const;

    // Moves a file aside within the folder, owner-only; false when it is still in place.
    bool move_aside(const QString& file_name, const QString& new_name);
    // Every file name of the folder that matches `pattern` (a wildcard).
    QStringList list(const QString& pattern) const;

private:
    QString path_of(const QString& file_name) const;

    QString data_dir_;
    QString account_;
    QString account_dir_;
};

} // namespace kestrune
