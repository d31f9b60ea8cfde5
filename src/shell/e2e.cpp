#include "shell/e2e.h"

#include "platform/awaitables.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <system_error>
#include <thread>

namespace kestrune {

namespace {

QByteArray label(const char* text) { return QByteArray(text); }

} // namespace

namespace detail {

// One piece of work on a thread of its own. The thread only reads the job's inputs and writes
// its result; the main thread reads `finished` and joins before touching the result. Each
// kind of job stops and joins in its own destructor, before its members go, so the thread
// never outlives what it works on.
struct WorkerJob {
    std::function<void()> before;
    std::function<void()> after;
    std::atomic<bool> cancel{false};
    std::atomic<bool> finished{false};
    std::thread thread;

    virtual ~WorkerJob() = default;
    virtual void work() = 0;

    void run() {
        if (before)
            before();
        work();
        if (after)
            after();
        finished.store(true, std::memory_order_release);
    }

    // False when no thread could be had.
    bool start() {
        try {
            thread = std::thread([this] { run(); });
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    }

    void stop() {
        cancel.store(true, std::memory_order_relaxed);
        if (thread.joinable())
            thread.join();
    }
};

// One password derivation. Whoever drops the last reference (the awaiting coroutine, or
// nobody if the loop stops) stops it.
struct DeriveJob final : WorkerJob {
    QByteArray password;
    QByteArray salt;
    DerivedSecrets result;

    void work() override {
        QByteArray master = crypto::pbkdf2_hmac_sha256(password, salt, E2E::KDF_ITERS, 32, &cancel);
        if (!master.isEmpty())
            result = E2E::secrets_from_master(master);
        crypto::wipe(master);
        crypto::wipe(password);
    }

    ~DeriveJob() override {
        stop();
        crypto::wipe(result.auth);
        crypto::wipe(result.kek);
    }
};

// The spare ephemeral pair, made ahead. Both PEM texts are made here too, so that handing
// the pair out costs the main thread only the file write. A pair belongs to no account until
// it is handed out: it is stored then, in the account chosen at that moment.
struct SpareKeyJob final : WorkerJob {
    QByteArray pub;
    QByteArray priv;

    void work() override {
        const crypto::PKey key = crypto::generate_rsa(E2E::RSA_BITS, &cancel);
        if (!key)
            return;
        pub = crypto::public_pem(key.get());
        priv = crypto::private_pem(key.get());
        if (pub.isEmpty() || priv.isEmpty()) {
            pub.clear();
            crypto::wipe(priv);
        }
    }

    ~SpareKeyJob() override {
        stop();
        crypto::wipe(priv);
    }
};

} // namespace detail

E2E::E2E(FrameLoop& loop, const QString& data_dir, QObject* parent)
    : QObject(parent), loop_(loop), store_(data_dir) {
    identity_cb_ = loop_.add_frame_callback([this](qint64) {
        poll_identity();
        write_pins(PINS_WRITTEN_PER_FRAME);
        write_floors(FLOORS_WRITTEN_PER_FRAME);
    });
}

E2E::~E2E() {
    loop_.remove_frame_callback(identity_cb_);
    flush_pins();
    write_floors(floor_order_.size());
    identity_job_.reset(); // stops a generation under way
    for (auto& weak : jobs_)
        if (auto job = weak.lock())
            job->stop();
    discard_spare(); // stops a generation under way within a few milliseconds
    crypto::wipe(_kek);
}

// ---- password derivation and random source ---------------------------------------------------

DerivedSecrets E2E::secrets_from_master(const QByteArray& master_key) {
    return {_hmac(master_key, label(AUTH_LABEL)), _hmac(master_key, label(KEY_WRAP_LABEL))};
}

DerivedSecrets E2E::derive_secrets(const QString& password, const QByteArray& salt, int iterations) {
    QByteArray pw = password.toUtf8();
    QByteArray master = crypto::pbkdf2_hmac_sha256(pw, salt, iterations, 32);
    DerivedSecrets out = secrets_from_master(master);
    crypto::wipe(master);
    crypto::wipe(pw);
    return out;
}

DerivedSecrets E2E::derive_secrets(const QString& password, const QByteArray& salt) {
    return derive_secrets(password, salt, KDF_ITERS);
}

QCoro::Task<DerivedSecrets> E2E::derive_secrets_async(QString password, QByteArray salt) {
    auto job = std::make_shared<detail::DeriveJob>();
    job->password = password.toUtf8();
    job->salt = salt;
    job->before = worker_before_;
    job->after = worker_after_;
    std::erase_if(jobs_, [](const std::weak_ptr<detail::DeriveJob>& w) { return w.expired(); });
    jobs_.push_back(job);
    if (!job->start())
        job->run(); // no thread to be had: the derivation still has to give its result

    // From here on `this` is not touched: the service may be destroyed while the thread
    // runs (it then stops the job), and the loop is what resumes us.
    FrameLoop& loop = loop_;
    while (!job->finished.load(std::memory_order_acquire))
        co_await next_frame(loop);
    job->stop(); // joins; the thread has already ended
    co_return std::move(job->result);
}

void E2E::set_kek(const QByteArray& kek) {
    crypto::wipe(_kek);
    _kek = kek;
}

bool E2E::has_kek() const { return _kek.size() == 32; }

QByteArray E2E::random_bytes(int n) { return crypto::random_bytes(n); }

// ---- sealed blobs and fingerprints ----------------------------------------------------------

QByteArray E2E::_seal_with_iv(const QByteArray& aes_key, const QByteArray& mac_key, const QByteArray& iv,
                              const QByteArray& data) {
    if (aes_key.size() != 32 || mac_key.isEmpty() || iv.size() != 16)
        return {};
    QByteArray padded = _pkcs7_pad(data);
    const QByteArray ct = crypto::aes256_cbc_encrypt(aes_key, iv, padded);
    crypto::wipe(padded);
    if (ct.isEmpty())
        return {};
    QByteArray blob = iv + ct;
    const QByteArray tag = _hmac(mac_key, blob);
    if (tag.size() != 32)
        return {};
    return blob + tag;
}

QByteArray E2E::_open_with(const QByteArray& aes_key, const QByteArray& mac_key, const QByteArray& blob) {
    if (aes_key.size() != 32 || mac_key.isEmpty())
        return {};
    const qsizetype n = blob.size();
    if (n < 64)
        return {};
    const qsizetype ct_len = n - 48;
    if (ct_len % 16 != 0)
        return {}; // no tag is computed over a blob that cannot be one
    const QByteArray tag = _hmac(mac_key, blob.first(n - 32));
    if (!_bytes_equal(tag, blob.last(32)))
        return {};
    QByteArray padded = crypto::aes256_cbc_decrypt(aes_key, blob.first(16), blob.sliced(16, ct_len));
    QByteArray data = _pkcs7_unpad(padded);
    crypto::wipe(padded);
    return data;
}

QByteArray E2E::encrypt_message(const QByteArray& session_key, const QString& text) {
    if (session_key.size() != SESSION_KEY_BYTES)
        return {};
    const QByteArray iv = random_bytes(16);
    QByteArray plain = text.toUtf8();
    QByteArray blob = _seal_with_iv(session_key.first(32), session_key.sliced(32), iv, plain);
    crypto::wipe(plain);
    return blob;
}

QString E2E::decrypt_message(const QByteArray& session_key, const QByteArray& blob) {
    if (session_key.size() != SESSION_KEY_BYTES)
        return {};
    QByteArray plain = _open_with(session_key.first(32), session_key.sliced(32), blob);
    if (plain.isEmpty())
        return {};
    QString text = QString::fromUtf8(plain);
    crypto::wipe(plain);
    return text;
}

QByteArray E2E::_seal(const QByteArray& key, const QByteArray& data) {
    QByteArray aes = _hmac(key, label(BACKUP_ENC_LABEL));
    QByteArray mac = _hmac(key, label(BACKUP_MAC_LABEL));
    QByteArray blob = _seal_with_iv(aes, mac, random_bytes(16), data);
    crypto::wipe(aes);
    crypto::wipe(mac);
    return blob;
}

QByteArray E2E::_open(const QByteArray& key, const QByteArray& blob) {
    QByteArray aes = _hmac(key, label(BACKUP_ENC_LABEL));
    QByteArray mac = _hmac(key, label(BACKUP_MAC_LABEL));
    QByteArray data = _open_with(aes, mac, blob);
    crypto::wipe(aes);
    crypto::wipe(mac);
    return data;
}

QByteArray E2E::canonical_public_key(const QByteArray& pub_pem) {
    const crypto::PKey key = crypto::read_public_pem(pub_pem);
    return key ? crypto::public_pem(key.get()) : QByteArray();
}

QString E2E::safety_number(const QByteArray& peer_pub) {
    // Over the key's canonical form: the same key in another PEM text gives the same number.
    const QByteArray peer = canonical_public_key(peer_pub);
    if (peer.isEmpty())
        return {};
    const QByteArray own = ensure_identity();
    if (own.isEmpty())
        return {};
    return _safety_number(own, peer);
}

QString E2E::_safety_number(const QByteArray& own_pub, const QByteArray& peer_pub) {
    // The order depends on the keys alone, so both players compute the same number.
    const bool own_first = _compare_bytes(own_pub, peer_pub) <= 0;
    const QByteArray h = _sha256(own_first ? own_pub + peer_pub : peer_pub + own_pub);
    if (h.size() != 32)
        return {};
    QString out;
    out.reserve(71);
    for (int i = 0; i < 12; ++i) {
        const int v = (static_cast<unsigned char>(h[2 * i]) << 8) | static_cast<unsigned char>(h[2 * i + 1]);
        if (i > 0)
            out += (i % 4 == 0) ? QLatin1Char('\n') : QLatin1Char(' ');
        out += QString::asprintf("%05d", v);
    }
    return out;
}

QString E2E::session_fingerprint(qint64 conversation_id) const {
    QByteArray key = load_conv_key(conversation_id);
    QString out = _fingerprint(key);
    crypto::wipe(key);
    return out;
}

QString E2E::_fingerprint(const QByteArray& session_key) {
    if (session_key.size() != SESSION_KEY_BYTES)
        return {};
    const QByteArray h = _sha256(label(FINGERPRINT_LABEL) + session_key);
    if (h.size() != 32)
        return {};
    const auto b = [&](int i) { return static_cast<unsigned char>(h[i]); };
    return QString::asprintf("%02X%02X-%02X%02X", b(0), b(1), b(2), b(3));
}

QByteArray E2E::_sha256(const QByteArray& data) { return crypto::sha256(data); }

QString E2E::_hash_hex(const QByteArray& data) { return QString::fromLatin1(_sha256(data).toHex()); }

QByteArray E2E::_hmac(const QByteArray& key, const QByteArray& data) { return crypto::hmac_sha256(key, data); }

QByteArray E2E::_pkcs7_pad(const QByteArray& data) {
    const int p = 16 - int(data.size() % 16);
    QByteArray out;
    out.reserve(data.size() + p);
    out.append(data);
    out.append(p, char(p));
    return out;
}

QByteArray E2E::_pkcs7_unpad(const QByteArray& data) {
    if (data.isEmpty())
        return data;
    const int p = static_cast<unsigned char>(data.back());
    if (p < 1 || p > 16 || p > data.size())
        return {};
    for (qsizetype i = data.size() - p; i < data.size(); ++i)
        if (static_cast<unsigned char>(data[i]) != p)
            return {};
    return data.first(data.size() - p);
}

bool E2E::_bytes_equal(const QByteArray& a, const QByteArray& b) { return crypto::constant_time_equal(a, b); }

int E2E::_compare_bytes(const QByteArray& a, const QByteArray& b) {
    const qsizetype n = std::min(a.size(), b.size());
    const int c = n > 0 ? std::memcmp(a.constData(), b.constData(), size_t(n)) : 0; // unsigned bytes
    if (c != 0)
        return c < 0 ? -1 : 1;
    const qsizetype d = a.size() - b.size();
    return d < INT_MIN ? INT_MIN : d > INT_MAX ? INT_MAX : int(d);
}

// ---- key store and identity -----------------------------------------------------------------

bool E2E::set_account(const QString& username) {
    flush_pins(); // the earlier account's, into its own folder
    write_floors(floor_order_.size());
    // A pair under way is the earlier account's: told to stop (without waiting for its
    // thread here) and dropped once it has ended.
    ++account_generation_;
    identity_after_discard_ = false;
    if (identity_job_)
        identity_job_->cancel.store(true, std::memory_order_relaxed);
    server_identity_ = ServerIdentity::unknown;
    damaged_kept_as_.clear();
    forget_identity_key();
    group_ephemerals_.clear();
    floors_.clear();
    floors_read_ = false;
    group_digests_.clear();
    conv_digests_.clear();
    key_digests_read_ = false;
    new_pins_ = 0;
    const bool ok = store_.set_account(username);
    // Signed in: a chat may start at any moment now.
    if (ok)
        prepare_spare_ephemeral();
    return ok;
}

const EVP_PKEY* E2E::identity_key() {
    if (!store_.usable())
        return nullptr;
    // Read and checked once per version of the file: the private key's consistency check
    // costs a large part of a frame, and every signature and every draw of the Chats tab asks.
    const QString stamp = identity_stamp();
    if (identity_priv_ && !stamp.isEmpty() && stamp == identity_priv_stamp_)
        return identity_priv_.get();
    identity_priv_.reset();
    identity_priv_stamp_.clear();
    KeyStore::ReadResult file = store_.read(KeyStore::IDENTITY_FILE);
    if (file.status == KeyStore::Status::unreadable)
        return nullptr; // present but unreadable for now: never replace it on a passing fault
    if (file.status == KeyStore::Status::ok) {
        crypto::PKey key = crypto::read_private_pem(file.data);
        crypto::wipe(file.data);
        if (key) {
            identity_priv_ = std::move(key);
            identity_priv_stamp_ = stamp;
            return identity_priv_.get();
        }
    }
    // Missing or damaged. A new identity is made only when nothing says the server holds
    // one that this authentication could not restore, and only once it is safely stored:
    // an identity that exists for one call only would sign what no one can check later.
    if (server_identity_ == ServerIdentity::not_restored)
        return nullptr;
    if (file.status != KeyStore::Status::missing) {
        keep_damaged_identity();
        if (store_.exists(KeyStore::IDENTITY_FILE))
            return nullptr; // could not be moved: its bytes are never written over
    }
    if (!fixed_identity_.isEmpty()) {
        QByteArray pem = fixed_identity_;
        if (!store_new_identity(pem))
            return nullptr;
        identity_priv_ = crypto::read_private_pem(fixed_identity_);
        identity_priv_stamp_ = identity_priv_ ? identity_stamp() : QString();
        return identity_priv_.get();
    }
    begin_identity();
    return nullptr;
}

void E2E::forget_identity_key() {
    own_pub_.clear();
    identity_priv_.reset();
    identity_priv_stamp_.clear();
}

void E2E::keep_damaged_identity() {
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int i = 0; i < 100; ++i) {
        const QString name =
            KeyStore::damaged_identity_file_name(i == 0 ? stamp : stamp + QStringLiteral("-%1").arg(i));
        if (store_.exists(name))
            continue;
        forget_identity_key();
        if (store_.move_aside(KeyStore::IDENTITY_FILE, name)) {
            damaged_kept_as_ = name;
            qWarning("key store: the identity file could not be read as a key; kept as %s, a new identity is made",
                     qUtf8Printable(name));
        }
        return;
    }
}

void E2E::begin_identity() {
    if (identity_job_) {
        // Under way, or done and waiting for its frame; an earlier account's is begun again
        // for this one once it has ended.
        if (identity_job_generation_ != account_generation_)
            identity_after_discard_ = true;
        return;
    }
    identity_job_generation_ = account_generation_;
    identity_job_ = std::make_unique<detail::SpareKeyJob>();
    identity_job_->before = identity_before_;
    identity_job_->after = identity_after_;
    if (!identity_job_->start())
        identity_job_.reset(); // no thread: no identity for now; the next use tries again
}

bool E2E::store_new_identity(QByteArray& priv) {
    forget_identity_key();
    const bool stored = !priv.isEmpty() && store_.write(KeyStore::IDENTITY_FILE, priv);
    crypto::wipe(priv);
    return stored;
}

void E2E::poll_identity() {
    if (!identity_job_ || !identity_job_->finished.load(std::memory_order_acquire))
        return;
    identity_job_->stop(); // joins: the thread has already ended
    QByteArray priv = std::move(identity_job_->priv);
    identity_job_.reset();
    if (identity_job_generation_ != account_generation_) {
        crypto::wipe(priv); // made for another account
        if (std::exchange(identity_after_discard_, false))
            begin_identity();
        return;
    }
    // A restore may have brought the identity meanwhile, or another account be chosen: the
    // new pair is stored only where an identity is still missing and may be made.
    const bool wanted = store_.usable() && server_identity_ != ServerIdentity::not_restored &&
                        store_.read(KeyStore::IDENTITY_FILE).status == KeyStore::Status::missing;
    if (!wanted) {
        crypto::wipe(priv);
        return;
    }
    if (store_new_identity(priv))
        emit identity_stored();
}

E2E::IdentityState E2E::identity_state() {
    if (identity_key())
        return IdentityState::ready;
    if (identity_job_)
        return IdentityState::being_made;
    if (server_identity_ == ServerIdentity::not_restored)
        return IdentityState::not_restored;
    return IdentityState::unavailable;
}

QByteArray E2E::make_identity_now() {
    QByteArray pub = ensure_identity();
    if (!pub.isEmpty() || !store_.usable() || store_.exists(KeyStore::IDENTITY_FILE))
        return pub;
    identity_job_.reset();
    const crypto::PKey key = crypto::generate_rsa(RSA_BITS);
    if (!key)
        return {};
    QByteArray priv = crypto::private_pem(key.get());
    return store_new_identity(priv) ? crypto::public_pem(key.get()) : QByteArray();
}

QString E2E::identity_stamp() const {
    if (store_.account_dir().isEmpty())
        return {};
    const QFileInfo info(store_.account_dir() + u'/' + KeyStore::IDENTITY_FILE);
    if (!info.isFile())
        return {};
    return QStringLiteral("%1:%2:%3")
        .arg(info.size())
        .arg(info.lastModified().toMSecsSinceEpoch())
        .arg(info.metadataChangeTime().toMSecsSinceEpoch());
}

QByteArray E2E::ensure_identity() {
    const QString stamp = identity_stamp();
    if (!own_pub_.isEmpty() && !stamp.isEmpty() && stamp == own_pub_stamp_)
        return own_pub_;
    own_pub_.clear();
    const EVP_PKEY* key = identity_key();
    if (!key)
        return {};
    own_pub_ = crypto::public_pem(key);
    own_pub_stamp_ = identity_stamp();
    return own_pub_;
}

QByteArray E2E::wrap_identity_backup() {
    if (!has_kek())
        return {};
    const EVP_PKEY* key = identity_key();
    if (!key)
        return {};
    QByteArray pem = crypto::private_pem(key);
    QByteArray blob = pem.isEmpty() ? QByteArray() : _seal(_kek, pem);
    crypto::wipe(pem);
    return blob;
}

bool E2E::restore_identity_backup(const QByteArray& blob) {
    const auto restore = [&] {
        forget_identity_key();
        if (!has_kek() || blob.isEmpty())
            return false;
        QByteArray pem = _open(_kek, blob);
        if (pem.isEmpty())
            return false;
        const crypto::PKey key = crypto::read_private_pem(pem);
        crypto::wipe(pem);
        if (!key)
            return false;
        // Stored in our own canonical form, whatever form the backup held.
        QByteArray canonical = crypto::private_pem(key.get());
        const bool stored = !canonical.isEmpty() && store_.write(KeyStore::IDENTITY_FILE, canonical);
        crypto::wipe(canonical);
        return stored;
    };
    const bool ok = restore();
    server_identity_ = ok ? ServerIdentity::restored : ServerIdentity::not_restored;
    return ok;
}

bool E2E::can_publish_identity() const { return server_identity_ != ServerIdentity::not_restored; }

QByteArray E2E::sign(const QByteArray& data) {
    const EVP_PKEY* key = identity_key();
    return key ? crypto::sign_sha256(key, data) : QByteArray();
}

bool E2E::verify(const QByteArray& data, const QByteArray& sig, const QByteArray& pub_pem) {
    if (pub_pem.isEmpty() || sig.isEmpty())
        return false;
    const crypto::PKey key = crypto::read_public_pem(pub_pem);
    return key && crypto::verify_sha256(key.get(), data, sig);
}

void E2E::set_spare_ephemeral_enabled(bool enabled) {
    spare_enabled_ = enabled;
    if (!enabled)
        discard_spare();
}

void E2E::prepare_spare_ephemeral() {
    if (!spare_enabled_)
        return;
    if (spare_ && !(spare_->finished.load(std::memory_order_acquire) && spare_->pub.isEmpty()))
        return; // ready, or under way
    spare_ = std::make_unique<detail::SpareKeyJob>();
    spare_->before = spare_before_;
    spare_->after = spare_after_;
    if (!spare_->start())
        spare_.reset(); // no thread: pairs are made on the spot
}

void E2E::discard_spare() { spare_.reset(); } // the job stops and joins its worker

bool E2E::spare_ephemeral_under_way() const {
    return spare_ && !spare_->finished.load(std::memory_order_acquire);
}

bool E2E::spare_ephemeral_ready() const {
    return spare_ && spare_->finished.load(std::memory_order_acquire) && !spare_->pub.isEmpty();
}

QByteArray E2E::new_ephemeral() {
    if (!store_.usable())
        return {}; // checked first: a key pair costs a noticeable part of a second
    QByteArray pub;
    QByteArray priv;
    if (!test_pairs_.empty()) {
        const crypto::PKey key = crypto::read_private_pem(test_pairs_.front());
        test_pairs_.pop_front();
        if (!key)
            return {};
        const QByteArray stored_pub = crypto::public_pem(key.get());
        QByteArray stored_priv = crypto::private_pem(key.get());
        const bool stored = !stored_pub.isEmpty() && store_.write(KeyStore::ephemeral_file_name(stored_pub), stored_priv);
        crypto::wipe(stored_priv);
        return stored ? stored_pub : QByteArray();
    }
    if (spare_ephemeral_ready()) {
        spare_->stop(); // joins: the thread has already ended
        pub = std::move(spare_->pub);
        priv = std::move(spare_->priv);
        spare_.reset();
    }
    prepare_spare_ephemeral(); // the refill, unless one is still under way
    if (pub.isEmpty()) {
        ++ephemerals_made_on_the_spot_;
        const crypto::PKey key = crypto::generate_rsa(RSA_BITS);
        if (!key)
            return {};
        pub = crypto::public_pem(key.get());
        priv = crypto::private_pem(key.get());
    }
    // A public key whose private half is not stored could never be unwrapped with.
    const bool stored = !pub.isEmpty() && !priv.isEmpty() && store_.write(KeyStore::ephemeral_file_name(pub), priv);
    crypto::wipe(priv);
    return stored ? pub : QByteArray();
}

bool E2E::drop_ephemeral(const QByteArray& pub_pem) {
    const QString name = KeyStore::ephemeral_file_name(pub_pem);
    const bool gone = store_.remove(name);
    if (gone) {
        store_.remove(KeyStore::peer_file_name(name));
        store_.remove(KeyStore::group_record_file_name(name));
    }
    return gone;
}

bool E2E::record_ephemeral_group(const QByteArray& pub_pem, qint64 group_id, qint64 epoch) {
    const QByteArray record = QByteArray::number(quint64(group_id)) + ':' + QByteArray::number(quint64(epoch));
    if (!store_.write(KeyStore::group_record_file_name(KeyStore::ephemeral_file_name(pub_pem)), record))
        return false;
    if (floors_read_ && epoch > floors_.value(group_id, -1))
        floors_.insert(group_id, epoch);
    const auto earlier = group_ephemerals_.constFind(group_id);
    if (earlier != group_ephemerals_.constEnd()) {
        if (earlier->first >= epoch)
            return true; // an older list's publication: the newer one stays the group's
        if (earlier->second != pub_pem)
            drop_ephemeral(earlier->second);
    }
    group_ephemerals_.insert(group_id, {epoch, pub_pem});
    return true;
}

std::optional<E2E::GroupEpoch> E2E::ephemeral_group(const QByteArray& pub_pem) const {
    return group_record(KeyStore::group_record_file_name(KeyStore::ephemeral_file_name(pub_pem)));
}

std::optional<E2E::GroupEpoch> E2E::group_record(const QString& file_name) const {
    const KeyStore::ReadResult r = store_.read(file_name);
    if (r.status == KeyStore::Status::missing)
        return std::nullopt;
    const QList<QByteArray> parts = r.data.split(':');
    bool ok_id = false;
    bool ok_epoch = false;
    if (r.status != KeyStore::Status::ok || parts.size() != 2)
        return GroupEpoch{-1, -1};
    const quint64 id = parts[0].toULongLong(&ok_id);
    const quint64 epoch = parts[1].toULongLong(&ok_epoch);
    if (!ok_id || !ok_epoch)
        return GroupEpoch{-1, -1};
    return GroupEpoch{qint64(id), qint64(epoch)};
}

bool E2E::record_ephemeral_peer(const QByteArray& pub_pem, const QString& peer) {
    return store_.save_peer(KeyStore::ephemeral_file_name(pub_pem), peer);
}

std::optional<QString> E2E::ephemeral_peer(const QByteArray& pub_pem) const {
    return store_.load_peer(KeyStore::ephemeral_file_name(pub_pem));
}

QByteArray E2E::generate_session_key() { return random_bytes(SESSION_KEY_BYTES); }

QByteArray E2E::wrap_key(const QByteArray& session_key, const QByteArray& ephemeral_pub_pem) {
    if (session_key.size() != SESSION_KEY_BYTES)
        return {};
    const crypto::PKey key = crypto::read_public_pem(ephemeral_pub_pem);
    return key ? crypto::rsa_encrypt_pkcs1(key.get(), session_key) : QByteArray();
}

QByteArray E2E::unwrap_key(const QByteArray& wrapped, const QByteArray& ephemeral_pub_pem) {
    KeyStore::ReadResult file = store_.read(KeyStore::ephemeral_file_name(ephemeral_pub_pem));
    if (file.status != KeyStore::Status::ok)
        return {};
    const crypto::PKey key = crypto::read_private_pem(file.data);
    crypto::wipe(file.data);
    if (!key)
        return {};
    QByteArray out = crypto::rsa_decrypt_pkcs1(key.get(), wrapped);
    if (out.size() != SESSION_KEY_BYTES) {
        crypto::wipe(out);
        return {};
    }
    return out;
}

void E2E::remember_conv_key(qint64 conv_id, const QByteArray& session_key) {
    read_key_digests();
    conv_digests_.insert(crypto::sha256(session_key), conv_id);
}

bool E2E::save_conv_key(qint64 conv_id, const QByteArray& session_key) {
    if (!store_.save_conv_key(conv_id, session_key))
        return false;
    remember_conv_key(conv_id, session_key);
    return true;
}

bool E2E::save_conv_key(qint64 conv_id, const QByteArray& session_key, const QString& peer) {
    // The record first: a key on disk without its peer would read as one stored before
    // peers were recorded, and be used for whoever a list names.
    if (!store_.save_peer(KeyStore::conv_file_name(conv_id), peer) || !store_.save_conv_key(conv_id, session_key))
        return false;
    remember_conv_key(conv_id, session_key);
    return true;
}

std::optional<QString> E2E::conv_key_peer(qint64 conv_id) const {
    return store_.load_peer(KeyStore::conv_file_name(conv_id));
}

bool E2E::conv_key_for_other(qint64 conv_id, const QString& peer) const {
    if (!has_conv_key(conv_id))
        return false;
    // Account names differ by more than case.
    const std::optional<QString> made_for = conv_key_peer(conv_id);
    return made_for && made_for->toCaseFolded() != peer.toCaseFolded();
}

QByteArray E2E::load_conv_key(qint64 conv_id) const { return store_.load_conv_key(conv_id); }

bool E2E::has_conv_key(qint64 conv_id) const { return store_.has_conv_key(conv_id); }

void E2E::read_key_digests() const {
    if (key_digests_read_ || !store_.usable())
        return;
    key_digests_read_ = true;
    for (const QString& name : store_.list(QStringLiteral("grp_*_e*.key"))) {
        QByteArray key = store_.read(name).data;
        if (!key.isEmpty())
            group_digests_.insert(crypto::sha256(key));
        crypto::wipe(key);
    }
    for (const QString& name : store_.list(QStringLiteral("conv_*.key"))) {
        bool ok = false;
        const quint64 id = QStringView(name).sliced(5, name.size() - 9).toULongLong(&ok);
        QByteArray key = store_.read(name).data;
        if (ok && !key.isEmpty())
            conv_digests_.insert(crypto::sha256(key), qint64(id));
        crypto::wipe(key);
    }
}

bool E2E::is_group_key(const QByteArray& key) const {
    read_key_digests();
    return !key.isEmpty() && group_digests_.contains(crypto::sha256(key));
}

bool E2E::save_group_key(qint64 group_id, qint64 epoch, const QByteArray& key) {
    if (!store_.save_group_key(group_id, epoch, key))
        return false;
    read_key_digests();
    const QByteArray digest = crypto::sha256(key);
    group_digests_.insert(digest);
    // A conversation whose key is this group's was handed a group delivery as its
    // completion: that key is dropped, and the conversation is to be started again.
    const auto conv = conv_digests_.constFind(digest);
    if (conv != conv_digests_.constEnd()) {
        const qint64 conv_id = *conv;
        const QString peer = conv_key_peer(conv_id).value_or(QString());
        conv_digests_.erase(conv);
        store_.remove(KeyStore::conv_file_name(conv_id));
        store_.remove(KeyStore::peer_file_name(KeyStore::conv_file_name(conv_id)));
        qWarning("key store: a conversation's key was a group's key — dropped");
        emit conversation_key_dropped(conv_id, peer);
    }
    if (floors_read_ && epoch > floors_.value(group_id, -1))
        floors_.insert(group_id, epoch);
    return true;
}

void E2E::read_floors() const {
    if (floors_read_ || !store_.usable())
        return;
    floors_read_ = true;
    const auto raise = [this](qint64 id, qint64 epoch) {
        if (epoch > floors_.value(id, -1))
            floors_.insert(id, epoch);
    };
    for (const QString& name : store_.list(QStringLiteral("grp_*_e*.key"))) {
        qint64 id = 0;
        qint64 epoch = 0;
        if (KeyStore::parse_group_file_name(name, id, epoch))
            raise(id, epoch);
    }
    // The epochs published for: a member waiting for a key knows its group is there at least.
    for (const QString& name : store_.list(QStringLiteral("eph_*.group"))) {
        const std::optional<GroupEpoch> g = group_record(name);
        if (g && g->group_id >= 0)
            raise(g->group_id, g->epoch);
    }
    // The highest epochs listed while keys of the group were here.
    for (const QString& name : store_.list(QStringLiteral("grp_*.floor"))) {
        bool ok_id = false;
        bool ok_epoch = false;
        const quint64 id = QStringView(name).sliced(4, name.size() - 10).toULongLong(&ok_id);
        const KeyStore::ReadResult r = store_.read(name);
        const quint64 epoch = r.data.trimmed().toULongLong(&ok_epoch);
        if (ok_id && ok_epoch && r.status == KeyStore::Status::ok)
            raise(qint64(id), qint64(epoch));
    }
}

qint64 E2E::group_epoch_floor(qint64 group_id) const {
    read_floors();
    return floors_.value(group_id, -1);
}

void E2E::raise_group_floor(qint64 group_id, qint64 epoch) {
    read_floors();
    const auto it = floors_.find(group_id);
    // Only for groups this account holds something of: a list of strangers' groups costs
    // a look-up each, never a file.
    if (it == floors_.end() || epoch <= *it)
        return;
    // Held in memory at once; on disk a few per frame, and every one left at a change of
    // account or at exit.
    *it = epoch;
    if (!floors_to_write_.contains(group_id))
        floor_order_.push_back(group_id);
    floors_to_write_.insert(group_id, epoch);
}

void E2E::write_floors(size_t at_most) {
    for (size_t written = 0; written < at_most && !floor_order_.empty(); ++written) {
        const qint64 id = floor_order_.front();
        floor_order_.pop_front();
        const qint64 epoch = floors_to_write_.take(id);
        if (!store_.write(KeyStore::group_floor_file_name(id), QByteArray::number(quint64(epoch))))
            qWarning("key store: the epoch floor of a group could not be kept");
    }
}

E2E::Pin E2E::check_identity_pin(const QString& player, const QByteArray& pub_pem, PinCare care) {
    if (player.isEmpty() || pub_pem.isEmpty() || !store_.usable())
        return Pin::not_kept;
    // Over the key's canonical form, so that only another key differs; a text that is no key
    // is never pinned.
    const QByteArray canonical = canonical_public_key(pub_pem);
    if (canonical.isEmpty())
        return Pin::not_kept;
    const QByteArray hash = crypto::sha256(canonical).toHex();
    const QString name = KeyStore::pin_file_name(player);
    const auto pending = pending_pins_.constFind(name);
    if (pending != pending_pins_.constEnd()) {
        const bool same = _bytes_equal(*pending, hash);
        if (care == PinCare::now)
            write_pin_now(name);
        return same ? Pin::same : Pin::differs;
    }
    const KeyStore::ReadResult r = store_.read(name);
    if (r.status == KeyStore::Status::ok)
        return _bytes_equal(r.data, hash) ? Pin::same : Pin::differs;
    if (r.status != KeyStore::Status::missing)
        return Pin::not_kept; // present but unreadable: never written over
    if (care == PinCare::now) {
        // A player shown to the player right now: on disk at once, whatever others cost.
        return store_.write(name, hash) ? Pin::first_sight : Pin::not_kept;
    }
    if (care == PinCare::dealt_with) {
        // Ahead of everything met for others, whatever they have cost.
        pending_pins_.insert(name, hash);
        pending_order_.push_front(name);
        return Pin::first_sight;
    }
    if (new_pins_ >= MAX_NEW_PINS_PER_RUN)
        return Pin::not_kept;
    ++new_pins_;
    pending_pins_.insert(name, hash);
    pending_order_.push_back(name);
    return Pin::first_sight;
}

void E2E::write_pin_now(const QString& name) {
    const auto it = pending_pins_.find(name);
    if (it == pending_pins_.end())
        return;
    if (!store_.exists(name))
        store_.write(name, *it);
    pending_pins_.erase(it);
    pending_order_.erase(std::remove(pending_order_.begin(), pending_order_.end(), name), pending_order_.end());
}

bool E2E::trust_identity_pin(const QString& player, const QByteArray& pub_pem) {
    const QByteArray canonical = canonical_public_key(pub_pem);
    if (player.isEmpty() || canonical.isEmpty() || !store_.usable())
        return false;
    const QString name = KeyStore::pin_file_name(player);
    const QByteArray hash = crypto::sha256(canonical).toHex();
    if (!store_.write(name, hash))
        return false;
    if (pending_pins_.remove(name) > 0)
        pending_order_.erase(std::remove(pending_order_.begin(), pending_order_.end(), name), pending_order_.end());
    return true;
}

void E2E::write_pins(size_t at_most) {
    size_t written = 0;
    while (written < at_most && !pending_order_.empty()) {
        const QString name = pending_order_.front();
        pending_order_.pop_front();
        const QByteArray hash = pending_pins_.take(name);
        if (!store_.exists(name))
            store_.write(name, hash);
        ++written;
    }
}

void E2E::flush_pins() {
    write_pins(MAX_PINS_FLUSHED);
    if (pending_order_.empty())
        return;
    qWarning("key store: %lld identity pins not kept", static_cast<long long>(pending_order_.size()));
    pending_order_.clear();
    pending_pins_.clear();
}

QByteArray E2E::load_group_key(qint64 group_id, qint64 epoch) const { return store_.load_group_key(group_id, epoch); }

bool E2E::has_group_key(qint64 group_id, qint64 epoch) const { return store_.has_group_key(group_id, epoch); }

} // namespace kestrune
