/*
 * Answers HTTPS requests on loopback with canned responses, so that an updater can be tried
 * against correct, broken, cut or stalled downloads. A connection is taken once its handshake is
 * done, its request head is gathered and recorded, and the response set for that path is written
 * in chunks as the socket drains. Bodies are either stored bytes or a stream computed from the
 * offset, which needs no large buffer. The helpers at the end build update manifests, put a
 * manifest and its package on the server together, and run the event loop and frames until a
 * condition holds. The server must be listening before URLs are made, since they carry its port.
 */
#include "support/https_test_server.h"

#include "platform/frame_loop.h"
#include "platform/runtime_config.h"
#include "support/test_pki.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslConfiguration>
#include <QTimer>

#include <openssl/evp.h>

#include <algorithm>
#include <array>

namespace kestrune::test {
namespace {

// Checked only while the blank line that ends the head is still missing; a connection that passes
// it is aborted without an answer.
constexpr qsizetype MAX_REQUEST_HEAD = 16 * 1024;
constexpr qint64 SEND_CHUNK = 64 * 1024;
// The server stops filling a socket beyond this (plain and encrypted bytes not yet on the
// wire), and goes on when it has drained.
constexpr qint64 SEND_WINDOW = 512 * 1024;

// 16 MiB of the stream come from one 64 KiB block, each copy mixed with its index.
constexpr qint64 BLOCK = 64 * 1024;

// Filled once, on first use, by a xorshift generator with a fixed seed, so that every run yields
// the same bytes and digests computed apart from the transfer agree with it. The seed must not be
// zero: the generator would then stay at zero.
const std::array<unsigned char, BLOCK>& block() {
    static const std::array<unsigned char, BLOCK> b = [] {
        std::array<unsigned char, BLOCK> out{};
        quint64 x = 0x9E3779B97F4A7C15ULL;
        for (auto& byte : out) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            byte = static_cast<unsigned char>(x >> 24);
        }
        return out;
    }();
    return b;
}

const char* reason(int status) {
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

} // namespace

// The state of one request and its answer. The socket's signal handlers hold this object's raw
// address, so it is kept by unique_ptr and does not move when the list grows. The QPointer turns
// null when Qt deletes the socket, hence the checks before use.
struct HttpsTestServer::Connection {
    QPointer<QSslSocket> socket;
    QByteArray head;
    bool answered = false;
    HttpResponse response;
    qint64 sent = 0;    // body bytes sent
    qint64 limit = 0;   // body bytes to send before stopping
    bool close_at_limit = false;
};

// url() says localhost whatever `cert_host` is, so the host given here decides whether the
// certificate matches the name the client connects to. VerifyNone: no certificate is asked of the
// client.
HttpsTestServer::HttpsTestServer(const QString& cert_host, QObject* parent) : QSslServer(parent) {
    const auto leaf = TestPki::instance().leaf_for(cert_host);
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setLocalCertificate(leaf.cert);
    conf.setPrivateKey(leaf.key);
    conf.setPeerVerifyMode(QSslSocket::VerifyNone);
    setSslConfiguration(conf);
    connect(this, &QTcpServer::pendingConnectionAvailable, this, &HttpsTestServer::take_pending);
}

HttpsTestServer::~HttpsTestServer() {
    for (auto& c : connections_)
        if (c->socket)
            c->socket->abort();
}

// Port 0 lets the system pick a free port, so servers of parallel test runs do not collide.
bool HttpsTestServer::start() { return listen(QHostAddress(QHostAddress::LocalHost), 0); }

QString HttpsTestServer::url(const QString& path) const {
    return QStringLiteral("https://localhost:%1%2").arg(port()).arg(path);
}

// Changes the process-wide configuration and does not put it back; a caller that needs the old
// values saves them first, as ClientFixture does.
void HttpsTestServer::point_client_here(const QString& manifest_path) const {
    RuntimeConfig& config = RuntimeConfig::instance();
    config.extra_ca_files = {TestPki::instance().ca_pem_path()};
    config.update_host = QStringLiteral("localhost");
    config.update_manifest = url(manifest_path);
}

// Replaces an earlier response for the path. A connection already answered keeps its own copy, so
// only later requests see the change. The path must equal the request target exactly, any query
// included.
void HttpsTestServer::set_response(const QByteArray& path, HttpResponse response) {
    responses_[path] = std::move(response);
}

int HttpsTestServer::requests_for(const QByteArray& path) const {
    return int(std::count_if(requests_.begin(), requests_.end(), [&](const auto& r) { return r.path == path; }));
}

void HttpsTestServer::incomingConnection(qintptr descriptor) { QSslServer::incomingConnection(descriptor); }

void HttpsTestServer::take_pending() {
    while (hasPendingConnections()) {
        auto* socket = qobject_cast<QSslSocket*>(nextPendingConnection());
        if (!socket)
            continue;
        auto c = std::make_unique<Connection>();
        c->socket = socket;
        Connection* raw = c.get();
        connections_.push_back(std::move(c));
        connect(socket, &QSslSocket::readyRead, this, [this, raw] { on_ready_read(raw); });
        connect(socket, &QSslSocket::bytesWritten, this, [this, raw] { pump(raw); });
        connect(socket, &QSslSocket::encryptedBytesWritten, this, [this, raw] { pump(raw); });
        // Bytes may have come before readyRead was connected, and no signal would repeat for them.
        if (socket->bytesAvailable() > 0)
            on_ready_read(raw);
    }
}

void HttpsTestServer::on_ready_read(Connection* c) {
    if (!c->socket)
        return;
    const QByteArray bytes = c->socket->readAll();
    // One answer per connection: later bytes are read and dropped.
    if (c->answered)
        return;
    c->head += bytes;
    const qsizetype end = c->head.indexOf("\r\n\r\n");
    if (end < 0) {
        if (c->head.size() > MAX_REQUEST_HEAD)
            c->socket->abort();
        return;
    }
    c->answered = true;
    const QList<QByteArray> lines = c->head.left(end).split('\n');
    HttpRequestRecord rec;
    // "GET /latest.json HTTP/1.1" gives the method "GET" and the path "/latest.json". value()
    // gives an empty string for a missing part, so a malformed line does not index out of range.
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    rec.method = first.value(0);
    rec.path = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.toLower().startsWith("host:"))
            rec.host = line.mid(5).trimmed();
    }
    requests_.push_back(rec);
    // Emitted after the request is recorded and before its response is looked up, so a directly
    // connected slot can count it and can still set the answer it will get.
    emit request_received(rec.path);
    respond(c, rec.path);
}

void HttpsTestServer::respond(Connection* c, const QByteArray& path) {
    auto it = responses_.find(path);
    if (it == responses_.end()) {
        c->response = HttpResponse{};
        c->response.status = 404;
        c->response.content_type = "text/plain";
        c->response.body = "not found\n";
    } else {
        c->response = it->second;
    }
    const HttpResponse& r = c->response;
    if (r.stall_before_headers)
        return;
    // The full size is announced even if the body will be cut. With 1000 bytes and cut_after 400,
    // the client is told 1000, gets 400 and sees the connection close; with stall_after 400 it
    // gets 400 and the connection stays open. Negative values turn these off, and a cut wins over
    // a stall.
    const qint64 size = r.body_size();
    QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + reason(r.status) + "\r\n";
    head += "Content-Type: " + r.content_type + "\r\n";
    if (r.content_length && r.status != 204)
        head += "Content-Length: " + QByteArray::number(size) + "\r\n";
    head += "Connection: close\r\n\r\n";
    c->socket->write(head);
    c->limit = r.status == 204 ? 0 : size;
    if (r.cut_after >= 0) {
        c->limit = std::min(c->limit, r.cut_after);
        c->close_at_limit = true;
    } else if (r.stall_after >= 0) {
        c->limit = std::min(c->limit, r.stall_after);
    } else {
        c->close_at_limit = true;
    }
    pump(c);
}

// Runs once from respond() and again whenever plain or encrypted bytes leave, which is what
// resumes a body paused at the window. The window is tested before a chunk is added, so the queue
// may pass it by up to one chunk.
void HttpsTestServer::pump(Connection* c) {
    if (!c->socket || !c->answered || c->response.stall_before_headers)
        return;
    while (c->sent < c->limit && c->socket->bytesToWrite() + c->socket->encryptedBytesToWrite() < SEND_WINDOW) {
        const qint64 n = std::min(SEND_CHUNK, c->limit - c->sent);
        const QByteArray chunk = c->response.generated_size >= 0 ? generated_bytes(c->sent, n)
                                                                 : c->response.body.mid(c->sent, n);
        c->socket->write(chunk);
        c->sent += n;
        // Counts bytes handed to the socket, not bytes the client has received.
        body_bytes_sent_ += n;
    }
    if (c->sent >= c->limit && c->close_at_limit) {
        // Cleared first, so that later written signals do not close again.
        c->close_at_limit = false;
        c->socket->disconnectFromHost(); // after what is queued has gone
    }
}

// Each byte depends only on its absolute offset, so any split into chunks gives the same stream.
// For offset 65000 and count 1000, the first pass copies 536 bytes of block 0 with mix 7, the
// second 464 bytes of block 1 with mix 138.
QByteArray HttpsTestServer::generated_bytes(qint64 offset, qint64 count) {
    QByteArray out(count, Qt::Uninitialized);
    const auto& b = block();
    for (qint64 i = 0; i < count;) {
        const qint64 pos = offset + i;
        const qint64 in_block = pos % BLOCK;
        const qint64 n = std::min(count - i, BLOCK - in_block);
        // The cast keeps the low 8 bits; as 131 is odd, 256 successive blocks get different values
        // before the stream repeats.
        const auto mix = static_cast<unsigned char>((pos / BLOCK) * 131 + 7);
        for (qint64 k = 0; k < n; ++k)
            out[i + k] = static_cast<char>(b[in_block + k] ^ mix);
        i += n;
    }
    return out;
}

QByteArray HttpsTestServer::sha256_hex(const QByteArray& data) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(data.constData(), size_t(data.size()), md, &len, EVP_sha256(), nullptr);
    return QByteArray(reinterpret_cast<const char*>(md), int(len)).toHex();
}

// Equals sha256_hex() of the whole stream, but holds only 4 MiB of it at a time.
QByteArray HttpsTestServer::generated_sha256_hex(qint64 size) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
    constexpr qint64 STEP = 4 << 20;
    for (qint64 off = 0; off < size; off += STEP) {
        const QByteArray part = generated_bytes(off, std::min(STEP, size - off));
        EVP_DigestUpdate(ctx, part.constData(), size_t(part.size()));
    }
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_DigestFinal_ex(ctx, md, &len);
    EVP_MD_CTX_free(ctx);
    return QByteArray(reinterpret_cast<const char*>(md), int(len)).toHex();
}

QByteArray manifest_body(ManifestKind kind, const ManifestFields& f) {
    switch (kind) {
    case ManifestKind::BrokenJson:
        return "{\"version\": \"9.9.9\", \"platforms\": {";
    case ManifestKind::NotObject:
        return "[{\"version\": \"9.9.9\", \"platforms\": {}}]";
    default:
        break;
    }
    QJsonObject entry;
    if (kind != ManifestKind::EntryWithoutUrl)
        entry.insert(QStringLiteral("url"), f.package_url);
    if (kind != ManifestKind::EntryWithoutSha) {
        const QByteArray sha = kind == ManifestKind::UpperCaseDigest ? f.sha256_hex.toUpper() : f.sha256_hex;
        entry.insert(QStringLiteral("sha256"), QString::fromLatin1(sha));
    }
    if (f.size > 0)
        entry.insert(QStringLiteral("size"), double(f.size));

    // A version one step above, equal to, or below the client's, by its last part.
    QStringList parts = f.client_version.split(QLatin1Char('.'));
    const int last = parts.last().toInt();
    QString version;
    // For a client at "1.4.2", Older gives "1.4.1" and the default "1.4.3". At "1.5.0" the
    // subtraction would give "1.5.-1", so "0.0.0" is used instead. The kinds with a defective
    // entry also take the default, so the version offered is a newer one.
    switch (kind) {
    case ManifestKind::Equal: version = f.client_version; break;
    case ManifestKind::Older:
        parts.last() = QString::number(last - 1);
        version = parts.join(QLatin1Char('.'));
        if (last == 0)
            version = QStringLiteral("0.0.0");
        break;
    default:
        parts.last() = QString::number(last + 1);
        version = parts.join(QLatin1Char('.'));
        break;
    }

    QJsonObject platforms;
    // The entry itself stays complete but is filed under a system other than the client's.
    const QString os = kind == ManifestKind::NoEntryForSystem
                           ? (f.os == QLatin1String("Windows") ? QStringLiteral("Linux") : QStringLiteral("Windows"))
                           : f.os;
    platforms.insert(os, entry);
    QJsonObject root;
    if (kind != ManifestKind::NoVersion)
        root.insert(QStringLiteral("version"), version);
    root.insert(QStringLiteral("platforms"), platforms);
    root.insert(QStringLiteral("notes"), QStringLiteral("ignored by the client"));
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// The digest is taken from the intact bytes, before the package is spoiled, so the manifest always
// describes the right package. The URL and digest in `fields` are overwritten; its size and
// version are used as given. The returned path suits requests_for().
QByteArray serve_update(HttpsTestServer& server, ManifestKind manifest, PackageKind package, const QByteArray& bytes,
                        ManifestFields fields, const QByteArray& name) {
    const QByteArray path = "/pkg/" + name;
    fields.package_url = server.url(QString::fromLatin1(path));
    fields.sha256_hex = HttpsTestServer::sha256_hex(bytes);
    HttpResponse m;
    m.content_type = "application/json";
    m.body = manifest_body(manifest, fields);
    server.set_response("/latest.json", m);

    HttpResponse p;
    p.body = bytes;
    switch (package) {
    case PackageKind::Right: break;
    case PackageKind::WrongDigest:
        // One flipped bit keeps the length and changes the digest; an empty package has no byte to
        // flip, so it gets one.
        if (!p.body.isEmpty())
            p.body[0] = char(p.body[0] ^ 0x01);
        else
            p.body = "x";
        break;
    case PackageKind::NotFound:
        p.status = 404;
        p.body = "no such package\n";
        break;
    case PackageKind::CutShort: p.cut_after = bytes.size() / 2; break;
    case PackageKind::Stall: p.stall_after = bytes.size() / 2; break;
    }
    server.set_response(path, p);
    return path;
}

// `guard_ms` is real time. The condition is tested before the limit, so one met during the last
// pass still counts as success.
bool pump_until(FrameLoop& loop, const std::function<bool()>& done, int guard_ms) {
    QElapsedTimer elapsed;
    elapsed.start();
    // Wakes the wait below now and then, so that frames keep running between events.
    QTimer wake;
    // Without it, WaitForMoreEvents could block for good when nothing else happens, and the limit
    // would never be tested.
    wake.start(2);
    while (!done()) {
        if (elapsed.elapsed() > guard_ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        loop.tick(0);
    }
    return true;
}

} // namespace kestrune::test
