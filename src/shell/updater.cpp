#include "shell/updater.h"

#include "platform/android_installer.h"
#include "platform/data_dir.h"
#include "platform/frame_loop.h"
#include "platform/runtime_config.h"
#include "platform/system_info.h"
#include "platform/text.h"
#include "shell/net.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSaveFile>
#include <QUrl>

#include <openssl/evp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace kestrune {
namespace {

// What the HTTP client may hold of a reply before we have read it: it stops reading from
// the socket beyond this, so memory stays flat whatever the package's size.
constexpr qint64 READ_BUFFER_BYTES = 1LL << 20;
constexpr qint64 READ_CHUNK_BYTES = 256LL << 10;
constexpr int MAX_PACKAGE_REDIRECTS = 5;

const char ANDROID_PACKAGE_NAME[] = "kestrune-update.apk";

// A https address with a host; everything else is refused before any request.
bool is_https(const QUrl& url) {
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

// One dotted part as a number: its digits in order, other characters skipped, a minus
// sign before the first non-zero digit making it negative. Saturates instead of wrapping.
qint64 version_part(QStringView part) {
    constexpr qint64 MAX = std::numeric_limits<qint64>::max();
    qint64 n = 0;
    bool negative = false;
    bool seen_nonzero = false;
    for (QChar c : part) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9') {
            const int d = u - u'0';
            if (d != 0)
                seen_nonzero = true;
            n = (n > (MAX - d) / 10) ? MAX : n * 10 + d;
        } else if (u == u'-' && !seen_nonzero) {
            negative = true;
        }
    }
    return negative ? -n : n;
}

// Gives the file at `path` the second name `second` (a hard link; a copy where the file
// system has no links). False when neither can be made.
bool keep_under_second_name(const QString& path, const QString& second) {
#ifdef Q_OS_UNIX
    if (::link(QFile::encodeName(path).constData(), QFile::encodeName(second).constData()) == 0)
        return true;
#endif
    return QFile::copy(path, second);
}

// Moves `from` to `to`, replacing what is there in one step, so that `to` never goes
// missing (QFile::rename refuses an existing target).
bool replace_by_rename(const QString& from, const QString& to) {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// "size" read as a whole number of bytes; anything unusable counts as no size.
qint64 json_size(const QJsonValue& v) {
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (!std::isfinite(d) || d <= 0)
            return 0;
        return d >= 9.0e18 ? std::numeric_limits<qint64>::max() : static_cast<qint64>(d);
    }
    if (v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        return ok && n > 0 ? n : 0;
    }
    return 0;
}

// "version" in its text form: a text as it is, a number as the shortest decimal text that
// reads back as the same number, without an exponent. So 0.6 is "0.6" (equal to "0.6.0"),
// never "0.59999999999999998", which would count as newer and install at every start.
QString json_version(const QJsonValue& v) {
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'f', QLocale::FloatingPointShortest);
    return {};
}

} // namespace

// SHA-256 over a stream of chunks, through OpenSSL (several times faster here than Qt's own).
class Sha256Stream {
public:
    Sha256Stream() : ctx_(EVP_MD_CTX_new()) { ok_ = ctx_ && EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr) == 1; }
    ~Sha256Stream() { EVP_MD_CTX_free(ctx_); }
    Sha256Stream(const Sha256Stream&) = delete;
    Sha256Stream& operator=(const Sha256Stream&) = delete;

    void add(const QByteArray& data) {
        ok_ = ok_ && EVP_DigestUpdate(ctx_, data.constData(), size_t(data.size())) == 1;
    }
    // Lower-case hex; empty when hashing failed, which then matches no expected digest.
    QString hex() {
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        if (!ok_ || EVP_DigestFinal_ex(ctx_, md, &len) != 1)
            return {};
        ok_ = false;
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(md), int(len)).toHex());
    }

private:
    EVP_MD_CTX* ctx_;
    bool ok_ = false;
};

Updater::Updater(FrameLoop& loop, Options options, QObject* parent)
    : QObject(parent), _loop(loop), _options(std::move(options)) {
    if (!_options.executable_path)
        _options.executable_path = [] { return executable_path(); };
    if (!_options.launch)
        _options.launch = [](const QString& program) { return QProcess::startDetached(program, {}); };
    if (!_options.quit)
        _options.quit = [] { QCoreApplication::quit(); };
    if (_options.os_name.isEmpty())
        _options.os_name = os_name();
    if (_options.client_version.isEmpty())
        _options.client_version = QString::fromLatin1(Net::CLIENT_VERSION);
    if (!_options.android_installer) {
        _own_installer = make_android_installer();
        _options.android_installer = _own_installer.get();
    }

    _frame_cb = _loop.add_frame_callback([this](qint64) { _on_frame(); });

    _cleanup_old();
    if (_options.check_at_startup) {
        QPointer<Updater> self(this);
        _loop.defer([self] {
            if (self)
                self->check_at_startup();
        });
    }
}

Updater::~Updater() {
    _loop.remove_frame_callback(_frame_cb);
    if (_reply) {
        _reply->disconnect(this);
        _reply->abort();
    }
    _drop_download_file();
}

QString Updater::DEFAULT_MANIFEST() { return RuntimeConfig::instance().update_manifest; }

// ---- the two ways in ------------------------------------------------------------------

void Updater::check_at_startup() {
    if (_state != State::IDLE)
        return;
    _startup_mode = true;
    _manifest_url = DEFAULT_MANIFEST();
    _ensure_http();
    _state = State::MANIFEST;
    if (!_start_get(_manifest_url, false)) {
        _show();
        _fail(tr_key("UPDATE_CHECK_FAILED"));
    }
}

bool Updater::start_update(const QString& manifest_url) {
    if (_state != State::IDLE)
        return false;
    QString url = manifest_url.trimmed();
    if (url.isEmpty()) {
        url = DEFAULT_MANIFEST();
    } else {
        // The server may name another manifest, but only on our own update host, over TLS.
        const QUrl u(url, QUrl::StrictMode);
        const QString allowed = RuntimeConfig::instance().update_host;
        if (!is_https(u) || allowed.isEmpty() || u.host().compare(allowed, Qt::CaseInsensitive) != 0) {
            qWarning("Updater: refused an update manifest that is not https on the update host");
            return false;
        }
    }
    _startup_mode = false;
    _manifest_url = url;
    _show();
    _request_manifest();
    return true;
}

void Updater::_request_manifest() {
    if (_state != State::IDLE)
        return;
    _ensure_http();
    _view.progress = 0;
    _view.retry_visible = false;
    _view.continue_visible = false;
    _state = State::MANIFEST;
    _set_status(tr_key("UPDATE_CHECKING"));
    if (!_start_get(_manifest_url, false))
        _fail(tr_key("UPDATE_ERROR"));
}

// ---- the HTTP client ------------------------------------------------------------------

void Updater::_ensure_http() {
    if (_http)
        return;
    // Qt's HTTP client moves the bytes on a thread of its own; its signals come back here.
    _http = new QNetworkAccessManager(this);
}

bool Updater::_start_get(const QString& url_text, bool into_file) {
    const QUrl url(url_text, QUrl::StrictMode);
    if (!is_https(url)) {
        qWarning("Updater: refused a request that is not https");
        return false;
    }
    _ensure_http();
    _body.clear();
    _over_limit = false;
    _write_failed = false;
    _received = 0;
    _hash = std::make_unique<Sha256Stream>();

    if (into_file) {
        _drop_download_file();
        // A package left by an earlier attempt is never mixed up with this one.
        QFile::remove(_download_path);
        _file = std::make_unique<QSaveFile>(_download_path);
        if (!_file->open(QIODevice::WriteOnly)) {
            qWarning("Updater: cannot write the download file");
            _file.reset();
            return false;
        }
    }

    QNetworkRequest req(url);
    req.setSslConfiguration(client_tls_configuration());
    req.setHeader(QNetworkRequest::UserAgentHeader,
                  QStringLiteral("kestrune/%1").arg(_options.client_version));
    // The bytes as published: the digest is over the file itself, and the size bounds hold
    // for what lands on disk, not for a compressed form.
    req.setRawHeader("Accept-Encoding", "identity");
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    req.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    if (into_file) {
        // The package may live elsewhere (its digest vouches for it), but never off TLS.
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        req.setMaximumRedirectsAllowed(MAX_PACKAGE_REDIRECTS);
    } else {
        // A redirect would lead the manifest off the update host: it counts as a failure.
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    }

    QNetworkReply* reply = _http->get(req);
    reply->setReadBufferSize(READ_BUFFER_BYTES);
    _reply = reply;
    _request_started_ms = _loop.now_ms();
    _last_data_ms = _request_started_ms;
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        if (reply != _reply)
            return;
        const qint64 limit = _state == State::DOWNLOAD ? MAX_PACKAGE_BYTES : MAX_MANIFEST_BYTES;
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > limit) {
            _over_limit = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (reply == _reply)
            _on_ready_read();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { _on_request_completed(reply); });
    return true;
}

void Updater::_on_ready_read() {
    QNetworkReply* reply = _reply;
    _last_data_ms = _loop.now_ms();
    if (!_consume(reply))
        reply->abort(); // finishes the reply at once, as a failed transfer
}

bool Updater::_consume(QNetworkReply* reply) {
    if (_state == State::DOWNLOAD && _file) {
        // Only a 200 reply's body goes into the file: an error page is no package.
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
            return false;
        while (reply->bytesAvailable() > 0) {
            const QByteArray chunk = reply->read(READ_CHUNK_BYTES);
            if (chunk.isEmpty())
                break;
            if (_received + chunk.size() > MAX_PACKAGE_BYTES) {
                _over_limit = true;
                return false;
            }
            if (_file->write(chunk) != chunk.size()) {
                _write_failed = true;
                return false;
            }
            _hash->add(chunk);
            _received += chunk.size();
        }
        return true;
    }
    const QByteArray chunk = reply->read(MAX_MANIFEST_BYTES + 1 - _body.size());
    _body += chunk;
    if (_body.size() > MAX_MANIFEST_BYTES || reply->bytesAvailable() > 0) {
        _over_limit = true;
        return false;
    }
    return true;
}

void Updater::_abort_request() {
    if (_reply)
        _reply->abort(); // finishes the reply at once: handled as a failed transfer
}

void Updater::_drop_download_file() {
    if (_file) {
        _file->cancelWriting();
        _file.reset();
    }
}

void Updater::_on_request_completed(QNetworkReply* reply) {
    reply->deleteLater();
    if (reply != _reply)
        return; // a reply we no longer wait for
    _reply = nullptr;

    // What is left of the body, read before the reply goes.
    if (reply->error() == QNetworkReply::NoError && !_over_limit && !_write_failed && _state != State::IDLE)
        _consume(reply);

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    bool ok = reply->error() == QNetworkReply::NoError && status == 200 && !_over_limit && !_write_failed;
    if (ok && _state == State::DOWNLOAD) {
        // A body that stopped short of its announced length is a failed transfer.
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() != _received)
            ok = false;
    }
    if (!ok)
        qWarning("Updater: transfer failed (network error %d, HTTP status %d)", int(reply->error()), status);

    switch (_state) {
    case State::IDLE:
        return;
    case State::MANIFEST:
        _on_manifest_reply(ok, _body);
        _body.clear();
        return;
    case State::DOWNLOAD:
        _on_package_reply(ok);
        return;
    }
}

void Updater::_on_frame() {
    if (_reply) {
        const qint64 now = _loop.now_ms();
        const bool late = _state == State::DOWNLOAD
                              ? (now - _last_data_ms >= PACKAGE_STALL_MS || now - _request_started_ms >= PACKAGE_TIMEOUT_MS)
                              : now - _request_started_ms >= MANIFEST_TIMEOUT_MS;
        if (late) {
            qWarning("Updater: the update server took too long");
            _abort_request();
        }
    }
    if (_state == State::DOWNLOAD && _expected_size > 0) {
        const double percent = double(_received) * 100.0 / double(_expected_size);
        _set_bar(int(std::clamp(percent, 0.0, 100.0)));
    }
}

// ---- the manifest and the package -----------------------------------------------------

void Updater::_check_failure() {
    if (_startup_mode) {
        _show();
        _fail(tr_key("UPDATE_CHECK_FAILED"));
    } else {
        _fail(tr_key("UPDATE_ERROR"));
    }
}

void Updater::_on_manifest_reply(bool ok, const QByteArray& body) {
    if (!ok) {
        _check_failure();
        return;
    }
    // Decoded as UTF-8 first, so malformed sequences become replacement characters.
    const QByteArray utf8 = QString::fromUtf8(body).toUtf8();
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(utf8, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject() || !doc.object().contains(QLatin1String("platforms"))) {
        _check_failure();
        return;
    }
    const QJsonObject manifest = doc.object();

    if (_startup_mode) {
        const QString version = json_version(manifest.value(QLatin1String("version")));
        if (version.isEmpty() || !_version_less(_options.client_version, version)) {
            _state = State::IDLE;
            _startup_mode = false;
            _hide();
            return;
        }
        _show();
        _set_status(tr_key("UPDATE_CHECKING"));
    }

    const QString key = _options.os_name;
    const QJsonValue platforms = manifest.value(QLatin1String("platforms"));
    if (!platforms.isObject() || !platforms.toObject().contains(key)) {
        _fail(tr_key("UPDATE_UNSUPPORTED", key));
        return;
    }
    // An entry that is not an object has no "url", and fails as such.
    const QJsonObject entry = platforms.toObject().value(key).toObject();
    _bin_url = entry.value(QLatin1String("url")).toString();
    _expected_sha = entry.value(QLatin1String("sha256")).toString().toLower();
    _expected_size = json_size(entry.value(QLatin1String("size")));
    if (_bin_url.isEmpty() || _expected_sha.isEmpty()) {
        _fail(tr_key("UPDATE_ERROR"));
        return;
    }

    _download_path = _download_target();
    if (_download_path.isEmpty()) {
        _fail(tr_key("UPDATE_ERROR"));
        return;
    }
    _set_status(tr_key("UPDATE_DOWNLOADING"));
    _state = State::DOWNLOAD;
    if (!_start_get(_bin_url, true))
        _fail(tr_key("UPDATE_ERROR"));
}

void Updater::_on_package_reply(bool ok) {
    if (!ok || !_file) {
        _drop_download_file();
        _fail(tr_key("UPDATE_ERROR"));
        return;
    }
    _set_status(tr_key("UPDATE_VERIFYING"));
    // The digest of exactly the bytes written to the file, taken as they arrived. An
    // unverified package never reaches its target name: the file is discarded.
    const QString digest = _hash ? _hash->hex() : QString();
    if (digest != _expected_sha) {
        _drop_download_file();
        _fail(tr_key("UPDATE_ERROR_SHA"));
        return;
    }
    const bool committed = _file->commit();
    _file.reset();
    if (!committed) {
        qWarning("Updater: cannot write the download file");
        _fail(tr_key("UPDATE_ERROR"));
        return;
    }
    _set_bar(100);
    _set_status(tr_key("UPDATE_INSTALLING"));
    _state = State::IDLE;
    _apply_update();
}

// The client fixes the name: nothing in the manifest decides where a file goes.
QString Updater::_download_target() const {
    if (_options.os_name == QLatin1String("Android")) {
        const QString dir = data_dir();
        return dir.isEmpty() ? QString() : QDir(dir).filePath(QString::fromLatin1(ANDROID_PACKAGE_NAME));
    }
    const QFileInfo exe(_options.executable_path());
    if (exe.fileName().isEmpty())
        return {};
    return exe.absoluteDir().filePath(QStringLiteral(".update-") + exe.fileName());
}

// ---- installing -----------------------------------------------------------------------

void Updater::_apply_update() {
    const QString& name = _options.os_name;
    if (is_unix_like(name))
        _apply_unix();
    else if (name == QLatin1String("Windows"))
        _apply_windows();
    else if (name == QLatin1String("Android"))
        _apply_android();
    else
        _fail(tr_key("UPDATE_UNSUPPORTED", name));
}

void Updater::_apply_unix() {
    const QString exe = _options.executable_path();
    const QString old = exe + QStringLiteral(".old");
    // The new program takes the old one's mode, plus execute for each class that may read
    // it (the owner always): chmod +x without widening who may run it. Set without a shell,
    // and only now that the digest has matched.
    constexpr QFile::Permissions mode_bits = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                             QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                             QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    const QFile::Permissions was = QFile::permissions(exe) & mode_bits;
    QFile::Permissions mode = was | QFile::ExeOwner;
    if (was & QFile::ReadGroup)
        mode |= QFile::ExeGroup;
    if (was & QFile::ReadOther)
        mode |= QFile::ExeOther;
    if (!QFileInfo(exe).isFile() || !QFile::setPermissions(_download_path, mode)) {
        _fail(tr_key("UPDATE_ERROR_REPLACE"));
        return;
    }
    // The old program is kept under ".old" by a second name for the same file, and the new
    // one takes the program's name by one rename over it: at every moment a whole program
    // stands under that name.
    QFile::remove(old);
    if (!keep_under_second_name(exe, old)) {
        _fail(tr_key("UPDATE_ERROR_REPLACE"));
        return;
    }
    if (!replace_by_rename(_download_path, exe)) {
        QFile::remove(old);
        _fail(tr_key("UPDATE_ERROR_REPLACE"));
        return;
    }
    if (!_options.launch(exe)) {
        qWarning("Updater: the new program could not be started; the old one is back");
        // The verified download stays for a retry; the old program returns by one rename.
        keep_under_second_name(exe, _download_path);
        replace_by_rename(old, exe);
        QFile::remove(old);
        _fail(tr_key("UPDATE_ERROR_REPLACE"));
        return;
    }
    // A Unix system lets the running image go at once.
    QFile::remove(old);
    _options.quit();
}

void Updater::_apply_windows() {
    const QString exe = _options.executable_path();
    const QString old = exe + QStringLiteral(".old");
    if (QFile::exists(old))
        QFile::remove(old);
    if (!QFile::rename(exe, old)) {
        _fail(tr_key("UPDATE_ERROR_REPLACE"));
        return;
    }
    if (!QFile::rename(_download_path, exe)) {
        QFile::rename(old, exe);
        _fail(tr_key("UPDATE_ERROR_REPLACE"));
        return;
    }
    if (!_options.launch(exe)) {
        qWarning("Updater: the new program could not be started; the old one is back");
        if (!QFile::rename(exe, _download_path))
            QFile::remove(exe);
        QFile::rename(old, exe);
        _fail(tr_key("UPDATE_ERROR_REPLACE"));
        return;
    }
    // Windows keeps the running image until the next start, which removes it.
    _options.quit();
}

void Updater::_apply_android() {
    const QString error = _android_install_intent(_download_path);
    if (error.isEmpty()) {
        _set_status(tr_key("UPDATE_ANDROID_LAUNCHED"));
    } else {
        _set_status(tr_key("UPDATE_ANDROID_MANUAL", QFileInfo(_download_path).absoluteFilePath()) +
                    QStringLiteral("\n[") + error + QStringLiteral("]"));
    }
    _view.retry_visible = true;
    _publish();
}

QString Updater::_android_install_intent(const QString& path) {
    if (_options.os_name != QLatin1String("Android"))
        return QStringLiteral("not android");
    AndroidInstaller* installer = _options.android_installer;
    if (!installer || !installer->available())
        return QStringLiteral("KestruneInstaller introuvable");
    return installer->install_apk(QFileInfo(path).absoluteFilePath());
}

void Updater::_cleanup_old() {
    const QString& name = _options.os_name;
    if (name != QLatin1String("Windows") && !is_unix_like(name))
        return;
    const QString exe = _options.executable_path();
    if (exe.isEmpty())
        return;
    const QString old = exe + QStringLiteral(".old");
    if (QFile::exists(old))
        QFile::remove(old);
}

// ---- the overlay ----------------------------------------------------------------------

void Updater::_publish() {
    if (_view.shown)
        emit view_changed(_view);
}

void Updater::_set_status(const QString& text) {
    _view.status = text;
    _publish();
}

void Updater::_set_bar(int percent) {
    _view.progress = percent;
    _publish();
}

void Updater::_fail(const QString& text) {
    _state = State::IDLE;
    _view.status = text;
    _view.progress = 0;
    _view.retry_visible = true;
    _view.continue_visible = _startup_mode;
    _publish();
}

void Updater::_show() {
    _ensure_http();
    if (_view.shown)
        return;
    _view.shown = true;
    _publish();
}

void Updater::_hide() {
    if (!_view.shown)
        return;
    _view.shown = false;
    emit view_changed(_view);
}

void Updater::retry() { _request_manifest(); }

void Updater::dismiss() {
    _state = State::IDLE;
    _startup_mode = false;
    _hide();
}

// ---- versions -------------------------------------------------------------------------

bool Updater::_version_less(const QString& a, const QString& b) {
    const QStringList pa = a.split(QLatin1Char('.'));
    const QStringList pb = b.split(QLatin1Char('.'));
    const qsizetype n = std::max(pa.size(), pb.size());
    for (qsizetype i = 0; i < n; ++i) {
        const qint64 na = i < pa.size() ? version_part(pa[i]) : 0;
        const qint64 nb = i < pb.size() ? version_part(pb[i]) : 0;
        if (na != nb)
            return na < nb;
    }
    return false;
}

} // namespace kestrune
