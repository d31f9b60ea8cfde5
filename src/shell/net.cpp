#include "shell/net.h"

#include "platform/awaitables.h"
#include "platform/data_dir.h"
#include "platform/text.h"
#include "protocol/frame_reader.h"
#include "protocol/frame_writer.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSaveFile>
#include <QSslSocket>

#include <memory>

namespace kestrune {
namespace {

// How much a one-shot connection may hold decrypted but not yet read: a server that sends
// more than it announced cannot make the client buffer it all.
constexpr qint64 SOCKET_READ_BUFFER = 1024 * 1024;
// A token is a short text; a larger file is not a token written by this client.
constexpr qint64 MAX_TOKEN_FILE_BYTES = 64 * 1024;

OneShotReply failure(const char* code) {
    OneShotReply r;
    r.error = QString::fromLatin1(code);
    return r;
}

} // namespace

WatchedSocket make_watched_socket(qint64 read_buffer_size) {
    WatchedSocket ws{std::make_unique<QSslSocket>(), std::make_shared<SocketEvents>()};
    QSslSocket* sock = ws.socket.get();
    auto events = ws.events;
    QObject::connect(sock, &QAbstractSocket::connected, sock, [events] { events->connected = true; });
    QObject::connect(sock, &QSslSocket::encrypted, sock, [events] { events->encrypted = true; });
    QObject::connect(sock, &QAbstractSocket::errorOccurred, sock, [events](QAbstractSocket::SocketError e) {
        if (events->error == QAbstractSocket::UnknownSocketError)
            events->error = e;
        if (!events->encrypted)
            events->failed_before_encryption = true;
    });
    QObject::connect(sock, &QSslSocket::sslErrors, sock,
                     [events](const QList<QSslError>&) { events->failed_before_encryption = true; });
    sock->setReadBufferSize(read_buffer_size);
    return ws;
}

QCoro::Task<OpenResult> open_server_connection(FrameLoop& loop, WatchedSocket& ws, std::function<bool()> cut_short) {
    QSslSocket& sock = *ws.socket;
    const SocketEvents& events = *ws.events;
    const QString host = Net::SERVER_HOST();
    const quint16 port = Net::SERVER_PORT();
    const QString cn = Net::SERVER_CN();
    if (host.isEmpty() || port == 0)
        co_return OpenResult::NoAddress;
    auto stop = [&sock](OpenResult r) {
        sock.abort();
        return r;
    };

    // TCP.
    sock.connectToHost(host, port);
    qint64 start = loop.now_ms();
    for (;;) {
        if (events.error == QAbstractSocket::HostNotFoundError)
            co_return stop(OpenResult::NoAddress); // no address to start a connection to
        if (events.connected) {
            if (sock.state() != QAbstractSocket::ConnectedState)
                co_return stop(OpenResult::LostBeforeTls);
            // Frames are small and each one matters at once: no waiting to coalesce them.
            sock.setSocketOption(QAbstractSocket::LowDelayOption, 1);
            break;
        }
        if (events.error != QAbstractSocket::UnknownSocketError || sock.state() == QAbstractSocket::UnconnectedState)
            co_return stop(OpenResult::TcpFailed);
        if (loop.now_ms() - start > Net::TIMEOUT_MS)
            co_return stop(OpenResult::TcpTimeout);
        co_await next_frame(loop);
        if (cut_short && cut_short())
            co_return stop(OpenResult::CutShort);
    }

    // TLS.
    if (!QSslSocket::supportsSsl())
        co_return stop(OpenResult::TlsInitFailed);
    sock.setSslConfiguration(client_tls_configuration());
    sock.setPeerVerifyName(cn);
    sock.startClientEncryption();
    if (sock.mode() != QSslSocket::SslClientMode)
        co_return stop(OpenResult::TlsInitFailed);

    // The handshake, within its own limit.
    start = loop.now_ms();
    for (;;) {
        if (events.encrypted)
            co_return OpenResult::Open;
        if (events.failed_before_encryption)
            co_return stop(OpenResult::HandshakeFailed);
        if (loop.now_ms() - start > Net::TIMEOUT_MS)
            co_return stop(OpenResult::HandshakeTimeout);
        co_await next_frame(loop);
        if (cut_short && cut_short())
            co_return stop(OpenResult::CutShort);
    }
}

QCoro::Task<ReadResult> read_exactly(FrameLoop& loop, QSslSocket& sock, FrameReader& reader, qsizetype total,
                                     std::function<bool()> cut_short) {
    const qint64 start = loop.now_ms();
    for (;;) {
        if (reader.available() < total)
            reader.read_from(sock, total - reader.available());
        if (reader.available() >= total)
            co_return ReadResult::Done;
        if (sock.state() != QAbstractSocket::ConnectedState || loop.now_ms() - start > Net::TIMEOUT_MS)
            co_return ReadResult::Failed;
        co_await next_frame(loop);
        if (cut_short && cut_short())
            co_return ReadResult::CutShort;
    }
}

QString Net::SERVER_HOST() { return RuntimeConfig::instance().server_host; }
quint16 Net::SERVER_PORT() { return RuntimeConfig::instance().server_port; }
QString Net::SERVER_CN() { return SERVER_HOST(); }

QString Net::TOKEN_PATH() {
    const QString dir = data_dir();
    return dir.isEmpty() ? QString() : dir + u'/' + QLatin1String(TOKEN_FILE);
}

Net::Net(FrameLoop& loop, QObject* parent) : QObject(parent), loop_(loop) {
    // Every text looked up by key is looked up in English.
    QLocale::setDefault(QLocale(QLocale::English));
}

QCoro::Task<OneShotReply> Net::request(quint8 msg_type, QByteArray payload) {
    // Only the loop is used once the coroutine has waited, and it outlives every request.
    FrameLoop& loop = loop_;
    WatchedSocket ws = make_watched_socket(SOCKET_READ_BUFFER);
    QSslSocket* sock = ws.socket.get();
    switch (co_await open_server_connection(loop, ws)) {
    case OpenResult::Open: break;
    case OpenResult::NoAddress: co_return failure("NET_CANNOT_CONNECT");
    case OpenResult::TcpFailed: co_return failure("NET_CONNECTION_FAILED");
    case OpenResult::TcpTimeout: co_return failure("NET_CONNECTION_TIMEOUT");
    case OpenResult::LostBeforeTls:
    case OpenResult::TlsInitFailed: co_return failure("NET_TLS_INIT_FAILED");
    case OpenResult::HandshakeFailed: co_return failure("NET_TLS_HANDSHAKE_FAILED");
    case OpenResult::HandshakeTimeout: co_return failure("NET_TLS_HANDSHAKE_TIMEOUT");
    case OpenResult::CutShort: co_return failure("NET_CONNECTION_FAILED"); // never: nothing cuts it short
    }

    // The request, written without waiting for it to be sent.
    write_frame(*sock, msg_type, payload);

    // The reply: the length, then the bytes it announces, each within its own limit.
    FrameReader reader;
    if (co_await read_exactly(loop, *sock, reader, FrameReader::HEADER_SIZE) != ReadResult::Done) {
        sock->abort();
        co_return failure("NET_RESPONSE_TIMEOUT");
    }
    const quint32 len = reader.front_length();
    if (len < 1 || len > FrameReader::MAX_FRAME_LENGTH) {
        sock->abort();
        co_return failure("NET_INVALID_RESPONSE");
    }
    const bool whole = co_await read_exactly(loop, *sock, reader, FrameReader::HEADER_SIZE + qsizetype(len)) ==
                       ReadResult::Done;
    sock->abort();
    FrameReader::Frame frame;
    if (!whole || reader.next(frame) != FrameReader::Result::Frame)
        co_return failure("NET_RESPONSE_TIMEOUT");

    // A reply to another request than this one is no answer.
    if (frame.type != msg_type) {
        qWarning("Unexpected response type: 0x%02x", static_cast<unsigned>(frame.type));
        co_return failure("NET_UNEXPECTED_RESPONSE");
    }
    OneShotReply reply;
    reply.ok = true;
    reply.type = frame.type;
    reply.body = QByteArray(frame.payload.data(), frame.payload.size());
    co_return reply;
}

void Net::persist_token(const QString& token) {
    session_token = token;
    const QString path = TOKEN_PATH();
    if (path.isEmpty())
        return;
    const auto owner_only = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // QSaveFile gives a new file default permissions but an existing one's to its
    // temporary file; so the file is first created owner-only when it is missing, and the
    // token never sits in a file that others could read, not even for a moment.
    bool created = false;
    if (!QFile::exists(path)) {
        QFile placeholder(path);
        created = placeholder.open(QIODevice::WriteOnly | QIODevice::NewOnly, owner_only);
    }
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) {
        ok = file.setPermissions(owner_only);
        const QByteArray bytes = token.toUtf8() + '\n';
        ok = ok && file.write(bytes) == bytes.size();
        ok = ok ? file.commit() : (file.cancelWriting(), false);
    }
    if (!ok && created)
        QFile::remove(path);
}

QString Net::load_saved_token() const {
    QFile file(TOKEN_PATH());
    if (TOKEN_PATH().isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.read(MAX_TOKEN_FILE_BYTES + 1);
    if (bytes.size() > MAX_TOKEN_FILE_BYTES)
        return {};
    return trim_blanks(QString::fromUtf8(bytes));
}

void Net::forget_token() {
    session_token.clear();
    const QString path = TOKEN_PATH();
    if (!path.isEmpty() && QFile::exists(path))
        QFile::remove(path);
}

} // namespace kestrune
