// The game server's endpoint, the message type codes, the one-shot
// request (one fresh TLS connection, one frame out, one frame back), the saved session
// token, and the opening of a connection and reading of a reply that the one-shot request
// and the session share.
#pragma once

#include "platform/frame_loop.h"
#include "platform/runtime_config.h"
#include "protocol/message_codes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QSslSocket>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QIODevice;

namespace kestrune {

class FrameReader;

// The result of Net::request: ok with the reply's type code and body, or a failure code.
struct OneShotReply {
    bool ok = false;
    int type = 0;      // when ok: always the request's own code
    QByteArray body;   // when ok: the payload, without the type byte; may be empty
    QString error;     // when not ok: one of the NET_ failure codes
};

class Net : public QObject {
    Q_OBJECT
public:
    // The endpoint. Host and port are runtime settings (RuntimeConfig, built-in values
    // first), so they are read through functions; the certificate must carry the host name.
    static QString SERVER_HOST();
    static quint16 SERVER_PORT();
    static QString SERVER_CN();
    // Each phase of a connection (TCP connect, TLS handshake, reply length, reply rest).
    static constexpr qint64 TIMEOUT_MS = 5000;
    static constexpr char CLIENT_VERSION[] = "0.6.0";
    static constexpr char TOKEN_FILE[] = "session.token";
    // The session token file in the per-user data folder.
    static QString TOKEN_PATH();

    // Message type codes, from the one table of codes.
#define KESTRUNE_NET_MSG_CONSTANT(code, NAME, named) static constexpr quint8 MSG_##NAME = code;
    KESTRUNE_MESSAGE_CODES(KESTRUNE_NET_MSG_CONSTANT)
#undef KESTRUNE_NET_MSG_CONSTANT

    // The network log's name of a type code: the message name for the codes of sign-in,
    // keep-alive, the match and decks (1 to 27), "0x" and two hex digits for every other.
    static QString _msg_name(int type) { return codes::log_name(type); }

    explicit Net(FrameLoop& loop, QObject* parent = nullptr);

    // Sends one frame on a fresh TLS connection and reads one frame back, each phase within
    // TIMEOUT_MS on the loop's clock. Never throws; failures come back as codes.
    QCoro::Task<OneShotReply> request(quint8 msg_type, QByteArray payload);

    // The current session token; "" when there is none. Nothing loads it on its own.
    QString session_token;
    // Sets session_token and writes the token file (owner-only, atomically).
    void persist_token(const QString& token);
    // The token in the file without surrounding white space, or "". Leaves session_token.
    QString load_saved_token() const;
    // Clears session_token and deletes the token file.
    void forget_token();

private:
    FrameLoop& loop_;
};

// What a socket's signals reported, so that an event missed between two polls (a
// connection made and lost again, a handshake that finished just before the peer closed,
// an error followed by a reset state) is still seen.
struct SocketEvents {
    bool connected = false;
    bool encrypted = false;
    bool failed_before_encryption = false;
    QAbstractSocket::SocketError error = QAbstractSocket::UnknownSocketError; // the first one
};

// A client socket together with the record of its signals.
struct WatchedSocket {
    std::unique_ptr<QSslSocket> socket;
    std::shared_ptr<SocketEvents> events;
};

// A fresh socket whose signals fill its events. `read_buffer_size` bounds what the TLS
// layer may hold decrypted but not yet read.
WatchedSocket make_watched_socket(qint64 read_buffer_size);

// How opening the game server's connection ended. Every result but Open leaves the socket
// aborted.
enum class OpenResult {
    Open,             // TCP made and the TLS handshake done
    NoAddress,        // no endpoint configured, or its host name has no address
    TcpFailed,        // refused, reset or closed before the connection was made
    TcpTimeout,       // not made within Net::TIMEOUT_MS
    LostBeforeTls,    // made, then lost again before TLS could start
    TlsInitFailed,    // TLS cannot be started here
    HandshakeFailed,  // the handshake failed or the certificate was refused
    HandshakeTimeout, // no handshake within Net::TIMEOUT_MS
    CutShort,         // `cut_short` said to stop
};

// Opens TCP to Net::SERVER_HOST()/SERVER_PORT(), then TLS for SERVER_CN() against the
// system's authorities and the configured extra ones, each phase within Net::TIMEOUT_MS on
// the loop's clock. `cut_short` (when set) is asked after every frame waited; once it says
// true the attempt stops there. The socket must outlive the coroutine.
QCoro::Task<OpenResult> open_server_connection(FrameLoop& loop, WatchedSocket& ws,
                                               std::function<bool()> cut_short = {});

// How reading a reply's bytes ended.
enum class ReadResult {
    Done,     // the reader holds the bytes asked for
    Failed,   // the connection ended, or Net::TIMEOUT_MS passed first
    CutShort, // `cut_short` said to stop
};

// Waits until `reader` holds `total` bytes: they are looked at before the connection's
// state, so bytes that arrived before the peer closed are still taken. Reads no more than
// `total`, so nothing beyond the frame is buffered.
QCoro::Task<ReadResult> read_exactly(FrameLoop& loop, QSslSocket& sock, FrameReader& reader, qsizetype total,
                                     std::function<bool()> cut_short = {});

} // namespace kestrune
