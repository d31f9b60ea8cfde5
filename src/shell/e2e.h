// The key and cipher service: the password derivation, the sealed-blob cipher, the safety
// number and session-key fingerprint, and the account's keys (identity, ephemerals,
// conversation and group-epoch keys) in the key store.
//
// Nothing here throws or logs, and no secret ever reaches a log: a failed operation returns
// an empty byte array, an empty text or false, and the caller decides what that means.
// Everything runs on the main thread except the password derivation, which runs on a worker
// thread of its own per call, polled once per frame; the spare ephemeral key pair, made ahead
// on a worker thread so that starting a chat never waits for an RSA key generation; and a new
// identity pair, made on a worker thread too and stored (then announced by identity_stored)
// in the frame that sees it done, so that a first sign-in never freezes the frames.
#pragma once

#include "platform/frame_loop.h"
#include "shell/crypto.h"
#include "shell/key_store.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kestrune {

// What the password derivation gives: the authentication secret, the only value derived
// from the password that leaves the device, and the key-encryption key, which never leaves
// it. 32 bytes each; both empty only when the service shut down during the derivation.
struct DerivedSecrets {
    QByteArray auth;
    QByteArray kek;

    bool empty() const { return auth.isEmpty() && kek.isEmpty(); }
};

namespace detail {
struct DeriveJob;
struct SpareKeyJob;
} // namespace detail

class E2E : public QObject {
    Q_OBJECT
public:
    static constexpr int KDF_ITERS = 600000;
    static constexpr int RSA_BITS = 3072;
    static constexpr int SESSION_KEY_BYTES = 64;

    // The five labels that separate the uses of derived keys. They may never change: every
    // account's authentication secret (registered once, sent at each sign-in) and every
    // identity backup stored on the server depend on the first four, and two peers see the
    // same session-key fingerprint only under the same fifth one.
    static constexpr char AUTH_LABEL[] = "kestrune.auth.v1";
    static constexpr char KEY_WRAP_LABEL[] = "kestrune.key-wrap.v1";
    static constexpr char BACKUP_ENC_LABEL[] = "kestrune.backup-enc.v1";
    static constexpr char BACKUP_MAC_LABEL[] = "kestrune.backup-mac.v1";
    static constexpr char FINGERPRINT_LABEL[] = "kestrune.session-fingerprint.v1";

    // `data_dir` is the per-user data folder; the key store lives in its "social" folder.
    E2E(FrameLoop& loop, const QString& data_dir, QObject* parent = nullptr);
    // Stops running derivations and joins their threads; their awaiting callers, if the
    // frame loop still runs, resume with an empty record.
    ~E2E() override;

    // ---- password derivation and random source ---------------------------------------------

    // PBKDF2-HMAC-SHA256 of the password's UTF-8 bytes (exactly as given, not normalised)
    // over `salt`, KDF_ITERS rounds, 32 bytes: the master key. "auth" and "kek" are the
    // HMAC-SHA256 of the two labels under it; the master key is dropped.
    static DerivedSecrets derive_secrets(const QString& password, const QByteArray& salt);
    // The core of the derivation, with the round count as a parameter.
    static DerivedSecrets derive_secrets(const QString& password, const QByteArray& salt, int iterations);
    static DerivedSecrets secrets_from_master(const QByteArray& master_key);

    // The same record, computed on a new worker thread. The coroutine checks once per frame
    // whether the thread has ended, and resumes its caller in the frame in which it saw the
    // end: `DerivedSecrets s = co_await e2e.derive_secrets_async(pw, salt);`. There is no
    // signal; the result reaches the caller only through this awaitable. Dropping the task
    // lets the derivation finish unobserved.
    QCoro::Task<DerivedSecrets> derive_secrets_async(QString password, QByteArray salt);

    // Keeps the key-encryption key in memory, replacing any earlier one; checks nothing.
    void set_kek(const QByteArray& kek);
    // True exactly when the held key is 32 bytes long.
    bool has_kek() const;

    static QByteArray random_bytes(int n);

    // ---- sealed blobs and fingerprints --------------------------------------------------

    // A sealed blob of the text's UTF-8 bytes under a 64-byte key (bytes 0-31 the AES-256
    // key, 32-63 the HMAC-SHA256 key), or empty when the key is not 64 bytes.
    static QByteArray encrypt_message(const QByteArray& session_key, const QString& text);
    // The text, or "" on any failure (which an empty text cannot be told apart from).
    static QString decrypt_message(const QByteArray& session_key, const QByteArray& blob);

    // A sealed blob under keys derived from `key` with the two backup labels.
    static QByteArray _seal(const QByteArray& key, const QByteArray& data);
    // The data of a blob that _seal made with the same key, or empty on any failure.
    static QByteArray _open(const QByteArray& key, const QByteArray& blob);
    // The blob layout itself: IV (16) | AES-256-CBC of the PKCS#7-padded data | HMAC-SHA256
    // over IV and ciphertext (32). Taking the IV from the caller is what lets a blob be
    // checked against other tools; everything else draws it fresh from the random source.
    static QByteArray _seal_with_iv(const QByteArray& aes_key, const QByteArray& mac_key, const QByteArray& iv,
                                    const QByteArray& data);
    static QByteArray _open_with(const QByteArray& aes_key, const QByteArray& mac_key, const QByteArray& blob);

    // Three lines of four five-digit groups from the SHA-256 of both identity public keys'
    // PEM bytes (the peer's in canonical form), smaller first; "" for an empty peer key, a peer key that is not an RSA
    // public key of at least 3072 bits, or when no own identity can be had.
    QString safety_number(const QByteArray& peer_pub);
    static QString _safety_number(const QByteArray& own_pub, const QByteArray& peer_pub);
    // "XXXX-XXXX" from the SHA-256 of the fingerprint label and the conversation's stored
    // key, or "" when no 64-byte key is stored.
    QString session_fingerprint(qint64 conversation_id) const;
    static QString _fingerprint(const QByteArray& session_key);

    static QByteArray _sha256(const QByteArray& data);
    static QString _hash_hex(const QByteArray& data);
    static QByteArray _hmac(const QByteArray& key, const QByteArray& data);
    static QByteArray _pkcs7_pad(const QByteArray& data);
    static QByteArray _pkcs7_unpad(const QByteArray& data);
    // Length check, then a comparison whose time does not depend on where bytes differ.
    static bool _bytes_equal(const QByteArray& a, const QByteArray& b);
    // Lexicographic by unsigned byte value; on a common prefix, the shorter first.
    static int _compare_bytes(const QByteArray& a, const QByteArray& b);

    // ---- key store and identity -----------------------------------------------------------

    // Chooses the account's key folder (created owner-only when missing) and starts a new
    // identity bootstrap. False when the folder cannot be made.
    bool set_account(const QString& username);
    const QString& account() const { return store_.account(); }

    // The identity public key as SubjectPublicKeyInfo PEM bytes. A missing or damaged
    // identity file is replaced by a new RSA-3072 identity, made on the worker: empty until
    // it is stored (identity_stored then fires). A damaged file is first kept aside under
    // damaged_identity_file_name, owner-only, and logged. Empty too when the new identity
    // cannot be written (no identity is ever used that is not stored), when the file is
    // present but cannot be read, or while the server holds an identity that this
    // authentication could not restore.
    QByteArray ensure_identity();

    enum class IdentityState {
        ready,        // stored here and readable
        being_made,   // none yet: a new pair is under way on the worker
        not_restored, // the server holds an identity this device does not have (a resume)
        unavailable,  // no folder, an unreadable file, or no thread and no pair
    };
    // Begins the new pair when one is needed, as ensure_identity does.
    IdentityState identity_state();
    // The same pair made on the calling thread, for tools that have no frames to keep (the
    // local server's scripted peers); the client never calls it.
    QByteArray make_identity_now();
    // The file a damaged identity was kept in during this run of this account, or "".
    const QString& damaged_identity_kept_as() const { return damaged_kept_as_; }
    // Tests only: an identity that a missing one is replaced with (stored as a made one
    // would be) instead of making a pair; empty for a pair made on the worker.
    void set_identity_for_new_accounts_for_tests(QByteArray private_pem) { fixed_identity_ = std::move(private_pem); }
    // The identity private key sealed under the key-encryption key, or empty without one.
    QByteArray wrap_identity_backup();
    // For a backup that the server found: opens it under the key-encryption key and stores
    // the identity from it. False, with "identity.key" unchanged, without a key-encryption
    // key, for a blob that does not open, content that is not an RSA private key, or when
    // the identity file cannot be written.
    bool restore_identity_backup(const QByteArray& blob);
    // Whether the identity may be published now. False after a restore of this
    // authentication failed: the server then holds an identity that this device does not
    // have, and publishing the local one (or a new one) would replace it there.
    bool can_publish_identity() const;

    // RSASSA-PKCS1-v1_5 SHA-256 signature under the identity key (384 bytes), or empty.
    QByteArray sign(const QByteArray& data);
    // False for an empty key or signature, a key that is not an RSA public key PEM of at
    // least 3072 bits, or a signature that does not check.
    static bool verify(const QByteArray& data, const QByteArray& sig, const QByteArray& pub_pem);

    // A new ephemeral RSA-3072 pair; its private half is stored under a name made from the
    // public PEM, which is returned. Empty when the private half cannot be stored. The pair
    // is the spare made ahead when one is ready (another is then begun), else one made on
    // the spot; either way it is used once only, and what is stored is the same.
    QByteArray new_ephemeral();
    // Begins the spare pair on the worker thread unless one is ready or under way;
    // set_account calls it. A pair made ahead belongs to no account until it is handed out.
    void prepare_spare_ephemeral();
    bool spare_ephemeral_ready() const;
    // A spare pair is being made and is not ready yet: a caller that can wait a frame or two
    // gets it instead of a pair made on the spot.
    bool spare_ephemeral_under_way() const;
    // On by default. Off, no pair is made ahead (one ready is discarded) and every pair is
    // made on the spot: for tests of what the requests themselves store.
    void set_spare_ephemeral_enabled(bool enabled);
    // Tests only: private keys (PKCS#1 or PKCS#8 PEM) that new_ephemeral hands out, in order,
    // before it makes or takes any pair.
    void set_ephemeral_pairs_for_tests(std::deque<QByteArray> private_pems) {
        test_pairs_ = std::move(private_pems);
    }
    // How many pairs new_ephemeral had to make on the calling thread.
    int ephemerals_made_on_the_spot() const { return ephemerals_made_on_the_spot_; }
    // Deletes that ephemeral's private half and its peer record; true when the key is gone.
    bool drop_ephemeral(const QByteArray& pub_pem);
    // The peer an ephemeral key was made for (see KeyStore::load_peer); recorded before the
    // key leaves the device.
    bool record_ephemeral_peer(const QByteArray& pub_pem, const QString& peer);
    std::optional<QString> ephemeral_peer(const QByteArray& pub_pem) const;
    // The group epoch an ephemeral key was published for, recorded before it leaves the
    // device. A group ephemeral of this run that a newer epoch of the same group supersedes
    // is dropped then: its epoch is never acted on again.
    struct GroupEpoch {
        qint64 group_id = 0;
        qint64 epoch = 0;
        bool operator==(const GroupEpoch&) const = default;
    };
    bool record_ephemeral_group(const QByteArray& pub_pem, qint64 group_id, qint64 epoch);
    // nullopt without a record; a record that cannot be read gives group and epoch -1.
    std::optional<GroupEpoch> ephemeral_group(const QByteArray& pub_pem) const;
    // 64 bytes from the secure random source.
    static QByteArray generate_session_key();
    // RSAES-PKCS1-v1_5 of a 64-byte key under an RSA public key of at least 3072 bits
    // (384 bytes for 3072), or empty.
    static QByteArray wrap_key(const QByteArray& session_key, const QByteArray& ephemeral_pub_pem);
    // The 64-byte key, or empty: no stored ephemeral for that public key, a failed
    // decryption, or a result that is not exactly 64 bytes.
    QByteArray unwrap_key(const QByteArray& wrapped, const QByteArray& ephemeral_pub_pem);

    // Stored exactly as given; false when nothing could be written.
    bool save_conv_key(qint64 conv_id, const QByteArray& session_key);
    // The same, with the peer it was made for recorded first; false when either could not
    // be written.
    bool save_conv_key(qint64 conv_id, const QByteArray& session_key, const QString& peer);
    QByteArray load_conv_key(qint64 conv_id) const;
    bool has_conv_key(qint64 conv_id) const;
    std::optional<QString> conv_key_peer(qint64 conv_id) const;
    // Whether a stored key of the conversation was made for someone other than `peer` (the
    // peer a list names): such a key is never used under that conversation. False without a
    // key, and for a key stored before peers were recorded.
    bool conv_key_for_other(qint64 conv_id, const QString& peer) const;
    // A group key stored that equals a conversation's key drops the conversation's key
    // (conversation_key_dropped): a delivery to an ephemeral key of a conversation made the
    // two the same, and the server could read one as the other.
    bool save_group_key(qint64 group_id, qint64 epoch, const QByteArray& key);
    // Whether `key` is a group key stored here (the keys' digests are read once per account).
    bool is_group_key(const QByteArray& key) const;
    QByteArray load_group_key(qint64 group_id, qint64 epoch) const;
    bool has_group_key(qint64 group_id, qint64 epoch) const;
    // The group's floor below which nothing of it is opened, sent or made, whatever a later
    // list says, across restarts: the highest epoch whose key is stored here, that an
    // ephemeral key was published for, or that a list showed while something of the group
    // was here; -1 for none. Read from the folder once per account, then kept up to date.
    qint64 group_epoch_floor(qint64 group_id) const;
    // A list shows the group at `epoch`: for a group with a floor here, a higher epoch becomes
    // its floor at once, and is kept on disk (owner-only, atomic) within a few frames, or at a
    // change of account or exit.
    void raise_group_floor(qint64 group_id, qint64 epoch);

    // What this account remembers of `player`'s identity key: the first one met is kept
    // (its SHA-256, owner-only, one file per player); a later one is compared with it. New
    // ones are written a few per frame (each is a synced file), held in memory until then.
    enum class Pin { first_sight, same, differs, not_kept };
    static constexpr int MAX_NEW_PINS_PER_RUN = 2048;
    static constexpr int PINS_WRITTEN_PER_FRAME = 4;
    // New pins still held at a change of account or at exit that are written then; the rest
    // are dropped with a warning (met again, they are first sightings again).
    static constexpr int MAX_PINS_FLUSHED = 64;
    // Raised group floors written to disk per frame (all that are left at exit).
    static constexpr size_t FLOORS_WRITTEN_PER_FRAME = 8;
    // How much a first sighting is worth keeping: `now` for the chat peer on screen, written
    // at once; `dealt_with` for a member of a group the player opened, outside the budget of
    // a run and written first (a few per frame, and first at exit); `ordinary` for the rest,
    // within the budget.
    enum class PinCare { ordinary, dealt_with, now };
    // Compared and kept over the key's canonical form; a text that is no key is never pinned.
    Pin check_identity_pin(const QString& player, const QByteArray& pub_pem, PinCare care = PinCare::ordinary);
    // The player accepted `pub_pem` as `player`'s key: it replaces the pin, on disk at once.
    bool trust_identity_pin(const QString& player, const QByteArray& pub_pem);
    // The key's canonical form (its DER as this program writes it in PEM), or empty when the
    // text is no RSA public key that is accepted.
    static QByteArray canonical_public_key(const QByteArray& pub_pem);

    const KeyStore& key_store() const { return store_; }

    // Tests only: run on each derivation's worker thread, `before` ahead of the derivation
    // (so that a test can hold the thread while it steps frames) and `after` once it is
    // done, just before the thread reports its end.
    void set_worker_hooks_for_tests(std::function<void()> before, std::function<void()> after) {
        worker_before_ = std::move(before);
        worker_after_ = std::move(after);
    }

    // Tests only: run on the spare pair's worker thread, as the derivation's hooks are.
    void set_spare_hooks_for_tests(std::function<void()> before, std::function<void()> after) {
        spare_before_ = std::move(before);
        spare_after_ = std::move(after);
    }

signals:
    // A new identity made on the worker is stored: it may be published now.
    void identity_stored();
    // The key of conversation `conversation_id` (made with `peer`) was dropped: it was a
    // group's key. The conversation is to be started again.
    void conversation_key_dropped(qint64 conversation_id, const QString& peer);

public:
    // Tests only: run on a new identity's worker thread, as the spare pair's hooks are.
    void set_identity_hooks_for_tests(std::function<void()> before, std::function<void()> after) {
        identity_before_ = std::move(before);
        identity_after_ = std::move(after);
    }

private:
    enum class ServerIdentity { unknown, restored, not_restored };

    // The identity's private key, read and checked once per version of the file (its size
    // and times), or null. Valid until the next call.
    const EVP_PKEY* identity_key();
    // Drops what is held of the identity file: after every write, move or change of account.
    void forget_identity_key();
    // Stops the spare's worker (within a few milliseconds) and drops its pair.
    void discard_spare();
    void begin_identity();
    // Each frame: stores a new identity pair that the worker has finished.
    void poll_identity();
    bool store_new_identity(QByteArray& priv);
    void keep_damaged_identity();

    FrameLoop& loop_;
    KeyStore store_;
    QByteArray _kek;
    ServerIdentity server_identity_ = ServerIdentity::unknown;
    std::vector<std::weak_ptr<detail::DeriveJob>> jobs_;
    std::function<void()> worker_before_;
    std::function<void()> worker_after_;
    std::unique_ptr<detail::SpareKeyJob> spare_;
    int ephemerals_made_on_the_spot_ = 0;
    std::unique_ptr<detail::SpareKeyJob> identity_job_;
    // Each set_account counts one up: a pair begun for an earlier account is stopped and
    // thrown away when it ends, never stored in this one's folder.
    quint64 account_generation_ = 0;
    quint64 identity_job_generation_ = 0;
    // This account wanted its own pair while an earlier account's was still ending.
    bool identity_after_discard_ = false;
    std::function<void()> identity_before_;
    std::function<void()> identity_after_;
    int identity_cb_ = 0;
    QByteArray fixed_identity_;
    QString damaged_kept_as_;
    // The identity's public key once read in this account, with the file's size and times
    // then: while they stand, a check against the own key (a list of shares names it many
    // times) costs a look at the file, never a read and a parse. Dropped with every write of
    // the identity file.
    QByteArray own_pub_;
    QString own_pub_stamp_;
    QString identity_stamp() const;
    crypto::PKey identity_priv_;
    QString identity_priv_stamp_;
    // Group ephemerals recorded in this run, by group: the newest epoch's.
    QHash<qint64, std::pair<qint64, QByteArray>> group_ephemerals_;
    // group id -> highest epoch stored, read from the folder on first use per account.
    mutable QHash<qint64, qint64> floors_;
    mutable bool floors_read_ = false;
    // SHA-256 of every group key, and of every conversation key with its conversation, here.
    mutable QSet<QByteArray> group_digests_;
    mutable QHash<QByteArray, qint64> conv_digests_;
    mutable bool key_digests_read_ = false;
    void read_key_digests() const;
    void remember_conv_key(qint64 conv_id, const QByteArray& session_key);
    void read_floors() const;
    // Raised floors not yet on disk, by group, in the order raised.
    QHash<qint64, qint64> floors_to_write_;
    std::deque<qint64> floor_order_;
    void write_floors(size_t at_most);
    std::optional<GroupEpoch> group_record(const QString& file_name) const;
    int new_pins_ = 0;
    // New pins not yet written, by file name, in the order met.
    QHash<QString, QByteArray> pending_pins_;
    std::deque<QString> pending_order_;
    void write_pins(size_t at_most);
    void write_pin_now(const QString& name);
    // What is left, bounded: for a change of account and exit.
    void flush_pins();
    bool spare_enabled_ = true;
    std::deque<QByteArray> test_pairs_;
    std::function<void()> spare_before_;
    std::function<void()> spare_after_;
};

} // namespace kestrune
