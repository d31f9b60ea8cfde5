// A stand-in update server: HTTPS over real TLS on 127.0.0.1, with a "localhost"
// certificate from the per-process test CA. It serves manifests and packages by path,
// logs every request, and can answer with any status, cut a body short, or stall. Large
// package bodies are generated as they are sent, so the server holds none of them whole.
#pragma once

#include <QByteArray>
#include <QPointer>
#include <QSslServer>
#include <QSslSocket>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace kestrune {
class FrameLoop;
}

namespace kestrune::test {

struct HttpRequestRecord {
    QByteArray method;
    QByteArray path;
    QByteArray host;
};

struct HttpResponse {
    int status = 200;
    QByteArray content_type = "application/octet-stream";
    QByteArray body;
    // >= 0: the body is that many bytes of the generated stream (see generated_bytes).
    qint64 generated_size = -1;
    // Whether the headers announce the body's length.
    bool content_length = true;
    // >= 0: the connection is closed once that many body bytes have been sent, while the
    // headers still announce the whole length.
    qint64 cut_after = -1;
    // >= 0: nothing more is sent once that many body bytes have gone; the connection stays
    // open. stall_before_headers: the request is never answered at all.
    qint64 stall_after = -1;
    bool stall_before_headers = false;

    qint64 body_size() const { return generated_size >= 0 ? generated_size : body.size(); }
};

class HttpsTestServer : public QSslServer {
    Q_OBJECT
public:
    // Presents a certificate for `cert_host` from the test CA.
    explicit HttpsTestServer(const QString& cert_host = QStringLiteral("localhost"), QObject* parent = nullptr);
    ~HttpsTestServer() override;

    // Listens on 127.0.0.1, on a free port.
    bool start();
    quint16 port() const { return serverPort(); }
    // "https://localhost:<port><path>"
    QString url(const QString& path) const;

    // Points the client at this server: the test CA trusted, "localhost" as the update
    // host, and `manifest_path` as the default manifest.
    void point_client_here(const QString& manifest_path = QStringLiteral("/latest.json")) const;

    // The answer for a path; paths without one get a 404.
    void set_response(const QByteArray& path, HttpResponse response);
    void clear_responses() { responses_.clear(); }

    const std::vector<HttpRequestRecord>& requests() const { return requests_; }
    int requests_for(const QByteArray& path) const;
    // Bytes of body sent on all connections (headers not counted).
    qint64 body_bytes_sent() const { return body_bytes_sent_; }

    // Byte `offset`.. of the generated package stream: the same bytes for the same offsets,
    // with no period shorter than 16 MiB.
    static QByteArray generated_bytes(qint64 offset, qint64 count);
    // SHA-256 (OpenSSL, computed independently of the client) in lower-case hex.
    static QByteArray sha256_hex(const QByteArray& data);
    static QByteArray generated_sha256_hex(qint64 size);

signals:
    void request_received(const QByteArray& path);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    struct Connection;
    void take_pending();
    void on_ready_read(Connection* c);
    void pump(Connection* c);
    void respond(Connection* c, const QByteArray& path);

    std::map<QByteArray, HttpResponse> responses_;
    std::vector<HttpRequestRecord> requests_;
    std::vector<std::unique_ptr<Connection>> connections_;
    qint64 body_bytes_sent_ = 0;
};

// Manifests as the update server publishes them, for one operating system's name.
enum class ManifestKind {
    Newer,            // version above the client's, a usable entry
    Equal,            // version equal to the client's
    Older,            // version below the client's
    NoVersion,        // no "version" key
    BrokenJson,       // not JSON at all
    NotObject,        // JSON whose top level is an array
    NoEntryForSystem, // "platforms" lists only another system
    EntryWithoutUrl,
    EntryWithoutSha,
    UpperCaseDigest,  // newer version, the digest in upper-case hex
};

struct ManifestFields {
    QString os = QStringLiteral("Linux");
    QString package_url;
    QByteArray sha256_hex;
    qint64 size = 0; // 0: no "size" key
    QString client_version = QStringLiteral("0.6.0");
};

QByteArray manifest_body(ManifestKind kind, const ManifestFields& f);

// Packages as the server hands them out.
enum class PackageKind {
    Right,       // the bytes whose digest the manifest gives
    WrongDigest, // other bytes of the same length
    NotFound,    // 404
    CutShort,    // the connection closes halfway through the announced length
    Stall,       // half the body, then nothing more
};

// Makes the server answer "/latest.json" with `manifest` and "/pkg/<name>" with `package`
// (a copy of `bytes`, altered as the kind says), the manifest naming that package's URL and
// the digest of `bytes`. Returns the package's path.
QByteArray serve_update(HttpsTestServer& server, ManifestKind manifest, PackageKind package, const QByteArray& bytes,
                        ManifestFields fields = {}, const QByteArray& name = "kestrune-package");

// Steps `loop` by frames of 0 ms, handling events as they come (network replies arrive
// from Qt's own transfer thread), until `done` holds. The fake clock does not move, so no
// time limit of the client can expire meanwhile. Returns false when `done` still does not
// hold after `guard_ms` of real time: a guard so that a fault ends the test instead of
// hanging it, not a measure of speed.
bool pump_until(FrameLoop& loop, const std::function<bool()>& done, int guard_ms = 30000);

} // namespace kestrune::test
