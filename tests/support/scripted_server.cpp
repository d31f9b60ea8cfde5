/*
 * Plays the server's side of a connection on the loopback address, over TLS or with the handshake
 * left hanging. Accepted sockets become ServerConnection objects, which cut the incoming bytes
 * into frames and pass each to the responder and then to frame_received. Outgoing bytes go at once
 * with send or in pieces through a queue, which an attached FrameLoop empties one piece per frame.
 * The plain sockets at the end give a port that refuses connections and one whose queue is full.
 */
#include "support/scripted_server.h"

#include "support/test_pki.h"

#include "platform/frame_loop.h"
#include "platform/runtime_config.h"

#include <QSslConfiguration>
#include <QSslKey>
#include <QTcpServer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace kestrune::test {

// ---- ServerConnection ----

ServerConnection::ServerConnection(ScriptedServer& server, QTcpSocket* socket, bool encrypted)
    : server_(server), socket_(socket), encrypted_(encrypted) {
    if (server_.loop_)
        accepted_at_ms_ = server_.loop_->now_ms();
    connect(socket, &QIODevice::readyRead, this, &ServerConnection::on_ready_read);
    connect(socket, &QAbstractSocket::disconnected, this, &ServerConnection::closed);
    // Such frames reach the responder and frame_received from inside the constructor, before the
    // server has stored this connection or emitted connection_ready.
    on_ready_read(); // bytes that came with the end of the handshake
}

bool ServerConnection::is_open() const {
    return socket_ && socket_->state() == QAbstractSocket::ConnectedState;
}

QByteArray ServerConnection::frame_bytes(quint8 type, const QByteArray& payload) {
    // The length counts the type byte as well as the payload and is written high byte first: a
    // payload of 3 bytes gives 00 00 00 04, then the type, then the payload.
    const quint32 len = static_cast<quint32>(payload.size()) + 1;
    QByteArray out;
    out.append(char((len >> 24) & 0xff)).append(char((len >> 16) & 0xff));
    out.append(char((len >> 8) & 0xff)).append(char(len & 0xff));
    out.append(char(type));
    return out + payload;
}

// Writes past the queue, so bytes sent here overtake pieces of send_split that are still waiting.
void ServerConnection::send(const QByteArray& bytes) {
    if (!socket_)
        return;
    socket_->write(bytes);
    // flush() is not virtual: through a QTcpSocket pointer it would skip the encryption.
    if (auto* ssl = qobject_cast<QSslSocket*>(socket_.data()))
        ssl->flush();
    else
        socket_->flush();
}

void ServerConnection::send_frame(quint8 type, const QByteArray& payload) { send(frame_bytes(type, payload)); }

// Cuts are offsets into `bytes`, in any order: 10 bytes with cuts 7 and 3 leave as pieces of 3, 4
// and 3. A repeated cut, or one past the end, gives an empty piece, which still uses up a frame of
// the loop.
void ServerConnection::send_split(const QByteArray& bytes, std::vector<qsizetype> cuts) {
    std::sort(cuts.begin(), cuts.end());
    qsizetype from = 0;
    for (qsizetype cut : cuts) {
        cut = std::clamp<qsizetype>(cut, from, bytes.size());
        queued_.push_back(bytes.mid(from, cut - from));
        from = cut;
    }
    queued_.push_back(bytes.mid(from));
    pump(); // the first piece at once
    // Without a loop nobody calls pump later, so the rest goes out now.
    if (!server_.loop_)
        while (!queued_.empty())
            pump();
}

// Sends at most one piece, then closes if that emptied the queue and close was asked for.
void ServerConnection::pump() {
    if (!queued_.empty()) {
        send(queued_.front());
        queued_.pop_front();
    }
    if (queued_.empty() && close_when_sent_ && socket_) {
        // Cleared so that the pump of the next frame does not disconnect again.
        close_when_sent_ = false;
        socket_->disconnectFromHost();
    }
}

// Lets queued pieces go first: with some waiting it only sets the flag, and the pump that sends
// the last one closes the socket.
void ServerConnection::close() {
    close_when_sent_ = true;
    if (queued_.empty())
        pump();
}

// Drops what is queued and cuts the connection without waiting for unsent data.
void ServerConnection::abort() {
    queued_.clear();
    if (socket_)
        socket_->abort();
}

void ServerConnection::on_ready_read() {
    if (!socket_)
        return;
    received_ += socket_->readAll();
    // The server's own cutting: independent of the client's frame reader.
    for (;;) {
        // received_ keeps all bytes that ever came; cut_ marks where the next frame begins.
        const qsizetype avail = received_.size() - cut_;
        if (avail < 4)
            break;
        const auto* p = reinterpret_cast<const unsigned char*>(received_.constData() + cut_);
        const quint64 len = (quint64(p[0]) << 24) | (quint64(p[1]) << 16) | (quint64(p[2]) << 8) | p[3];
        // A length of 0 has no room for a type byte, so only the 4 header bytes are skipped and no
        // frame is recorded.
        if (len == 0) {
            cut_ += 4;
            continue;
        }
        // The frame is not all here yet; cut_ stays at its header until more bytes arrive.
        if (quint64(avail - 4) < len)
            break;
        // With a length of 3, the type is the fifth byte, the payload is the 2 bytes after it, and
        // cut_ moves on by 7.
        frames_.push_back({p[4], received_.mid(cut_ + 5, qsizetype(len) - 1)});
        cut_ += 4 + qsizetype(len);
        const int index = static_cast<int>(frames_.size()) - 1;
        if (server_.responder_)
            server_.responder_(*this, frames_.back());
        emit server_.frame_received(this, index);
    }
}

// ---- ScriptedServer ----

ScriptedServer::ScriptedServer(QObject* parent) : QSslServer(parent) {
    setHandshakeTimeout(10 * 60 * 1000); // the tests' clock is a fake one
    connect(this, &QTcpServer::pendingConnectionAvailable, this, &ScriptedServer::take_pending);
}

ScriptedServer::~ScriptedServer() {
    // Done while connections_ still exists, because aborting an open socket emits signals that its
    // connection passes on.
    for (auto& c : connections_)
        if (c->socket_)
            c->socket_->abort();
}

// Replaces the server's TLS settings. Handshakes that start later use them; connections already
// made keep their certificate.
void ScriptedServer::configure(const QString& host) {
    const auto leaf = TestPki::instance().leaf_for(host);
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setLocalCertificate(leaf.cert);
    conf.setPrivateKey(leaf.key);
    conf.setPeerVerifyMode(QSslSocket::VerifyNone); // clients present no certificate
    setSslConfiguration(conf);
}

bool ScriptedServer::start(const QString& cert_host) {
    configure(cert_host);
    // Port 0 lets the system pick a free one, which serverPort() then tells.
    return listen(QHostAddress(QHostAddress::LocalHost), 0);
}

void ScriptedServer::present_certificate_for(const QString& host) { configure(host); }

void ScriptedServer::attach(FrameLoop& loop) {
    loop_ = &loop;
    // Each frame of the loop moves every connection on by one piece, which spreads a split send
    // over frames.
    connect(&loop, &FrameLoop::frame, this, [this](qint64) {
        for (auto& c : connections_)
            c->pump();
    });
}

// Call after start, since serverPort() is 0 until the server listens. The test authority is set as
// the client's only extra CA file, replacing earlier entries.
void ScriptedServer::point_client_here() const {
    auto& config = RuntimeConfig::instance();
    config.server_host = QStringLiteral("127.0.0.1");
    config.server_port = serverPort();
    config.extra_ca_files = QStringList{TestPki::instance().ca_pem_path()};
}

void ScriptedServer::incomingConnection(qintptr descriptor) {
    // Counts stalled connections too, before any handshake.
    ++tcp_accepted_;
    // Without this, a small write after the handshake waits in the kernel for the client's
    // delayed acknowledgement: real time, which the tests' fake clock never waits for.
    const int one = 1;
    ::setsockopt(static_cast<int>(descriptor), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (!stall_handshake_) {
        QSslServer::incomingConnection(descriptor);
        return;
    }
    // A plain socket takes the connection but never answers the client's TLS greeting, so the
    // handshake stays unfinished for as long as the socket is open.
    auto* sock = new QTcpSocket(this);
    sock->setSocketDescriptor(descriptor);
    connections_.push_back(std::make_unique<ServerConnection>(*this, sock, false));
    emit connection_ready(connections_.back().get());
}

void ScriptedServer::take_pending() {
    while (hasPendingConnections()) {
        auto* sock = qobject_cast<QSslSocket*>(nextPendingConnection());
        if (!sock)
            continue;
        connections_.push_back(std::make_unique<ServerConnection>(*this, sock, true));
        emit connection_ready(connections_.back().get());
    }
}

// ---- plain sockets ----

quint16 refused_port() {
    // Listening for a moment finds a port that was free; once closed, it refuses connections until
    // something else takes it.
    QTcpServer probe;
    probe.listen(QHostAddress(QHostAddress::LocalHost), 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// Listens but never accepts, so the connections made below stay in the queue. If a step fails the
// constructor returns before port_ is set.
FullBacklogListener::FullBacklogListener() {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listen_fd_ < 0)
        return;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_fd_, 0) != 0 ||
        ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return;
    // A backlog of 0 holds one established connection; the connections beyond it find the
    // queue full. Two more keep it full whatever the kernel rounds the backlog to.
    for (int i = 0; i < 3; ++i) {
        // Made non-blocking before connecting, as a connect that finds the queue full would
        // otherwise hold up the test.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0)
            continue;
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
        ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        // Kept open until the destructor, because closing them could make room in the queue.
        fillers_.push_back(fd);
    }
    port_ = ntohs(addr.sin_port);
}

FullBacklogListener::~FullBacklogListener() {
    for (int fd : fillers_)
        ::close(fd);
    if (listen_fd_ >= 0)
        ::close(listen_fd_);
}

} // namespace kestrune::test
