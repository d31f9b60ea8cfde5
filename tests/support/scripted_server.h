// A scripted game server for the client's networking tests: real TLS on 127.0.0.1 with a
// certificate from the per-process test CA. It records every byte each connection
// receives and cuts it into frames with its own code, and a test (or a responder run for
// every frame received) makes it answer, push frames, split bytes over several frames of
// the loop, stall or close.
#pragma once

#include <QByteArray>
#include <QPointer>
#include <QSslServer>
#include <QSslSocket>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace kestrune {
class FrameLoop;
}

namespace kestrune::test {

struct ReceivedFrame {
    quint8 type = 0;
    QByteArray payload;
};

class ScriptedServer;

// One accepted connection, after its TLS handshake (or, when the server stalls handshakes,
// a plain TCP connection that is never answered).
class ServerConnection : public QObject {
    Q_OBJECT
public:
    ServerConnection(ScriptedServer& server, QTcpSocket* socket, bool encrypted);

    // Every byte received on this connection, in order.
    const QByteArray& received() const { return received_; }
    // The whole frames cut from those bytes.
    const std::vector<ReceivedFrame>& frames() const { return frames_; }
    bool encrypted() const { return encrypted_; }
    bool is_open() const;
    // The fake-clock time at which the connection was accepted (when the server has a loop).
    qint64 accepted_at_ms() const { return accepted_at_ms_; }

    // Sends at once.
    void send(const QByteArray& bytes);
    void send_frame(quint8 type, const QByteArray& payload);
    // Sends `bytes` cut at the given offsets: the first piece at once, then one piece per
    // frame of the server's loop (all at once, flushed piece by piece, without a loop).
    void send_split(const QByteArray& bytes, std::vector<qsizetype> cuts);
    // Closes after everything queued has been sent (queued pieces included).
    void close();
    // Drops the connection at once.
    void abort();

    QTcpSocket* socket() const { return socket_; }

    // Frame bytes as the game server writes them.
    static QByteArray frame_bytes(quint8 type, const QByteArray& payload);

signals:
    // The peer closed the connection or it was lost (not after close() or abort()).
    void closed();

private:
    friend class ScriptedServer;
    void on_ready_read();
    void pump();

    ScriptedServer& server_;
    QPointer<QTcpSocket> socket_;
    bool encrypted_;
    qint64 accepted_at_ms_ = 0;
    QByteArray received_;
    qsizetype cut_ = 0;
    std::vector<ReceivedFrame> frames_;
    std::deque<QByteArray> queued_;
    bool close_when_sent_ = false;
};

class ScriptedServer : public QSslServer {
    Q_OBJECT
public:
    // Called for every whole frame that a connection receives; the default does nothing,
    // which leaves the client waiting.
    using Responder = std::function<void(ServerConnection&, const ReceivedFrame&)>;

    explicit ScriptedServer(QObject* parent = nullptr);
    ~ScriptedServer() override;

    // Listens on 127.0.0.1 on a free port, presenting a certificate for `cert_host`.
    bool start(const QString& cert_host = QStringLiteral("localhost"));
    quint16 port() const { return serverPort(); }

    // Certificate for another host name, from the next connection on.
    void present_certificate_for(const QString& host);
    // Accept TCP connections but never answer their TLS handshake.
    void set_stall_handshake(bool stall) { stall_handshake_ = stall; }
    void set_responder(Responder r) { responder_ = std::move(r); }
    // Sends split pieces one per frame of `loop`, and stamps connections with its clock.
    void attach(FrameLoop& loop);

    // Points the client (RuntimeConfig) at this server: host 127.0.0.1, its port, and the
    // test CA as an extra trusted authority.
    void point_client_here() const;

    int tcp_accepted() const { return tcp_accepted_; }
    const std::vector<std::unique_ptr<ServerConnection>>& connections() const { return connections_; }
    ServerConnection* last() const { return connections_.empty() ? nullptr : connections_.back().get(); }

signals:
    void connection_ready(kestrune::test::ServerConnection* conn);
    void frame_received(kestrune::test::ServerConnection* conn, int index);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    friend class ServerConnection;
    void take_pending();
    void configure(const QString& host);

    FrameLoop* loop_ = nullptr;
    Responder responder_;
    bool stall_handshake_ = false;
    int tcp_accepted_ = 0;
    std::vector<std::unique_ptr<ServerConnection>> connections_;
};

// A port on 127.0.0.1 where nothing listens: connecting is refused.
quint16 refused_port();

// A listening socket whose accept queue is full, so that a new TCP connection to it is
// never established: the kernel drops its handshake and the client keeps trying.
class FullBacklogListener {
public:
    FullBacklogListener();
    ~FullBacklogListener();
    FullBacklogListener(const FullBacklogListener&) = delete;
    FullBacklogListener& operator=(const FullBacklogListener&) = delete;
    quint16 port() const { return port_; }
    bool ok() const { return port_ != 0; }

private:
    int listen_fd_ = -1;
    std::vector<int> fillers_;
    quint16 port_ = 0;
};

} // namespace kestrune::test
