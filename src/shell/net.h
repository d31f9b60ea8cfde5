// The game server's endpoint, the message type codes, the frame writer, the one-shot
// request (one fresh TLS connection, one frame out, one frame back), the saved session
// token, and the opening of a connection and reading of a reply that the one-shot request
// and the session share.
#pragma once

#include "platform/frame_loop.h"
#include "platform/runtime_config.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QSslSocket>
#include <QString>

#include <qcoro/qcorotask.h>

#include <array>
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

    // Message type codes.
    static constexpr quint8 MSG_LOGIN = 1;
    static constexpr quint8 MSG_REGISTER = 2;
    static constexpr quint8 MSG_AUTHENTICATE = 3;
    static constexpr quint8 MSG_PING = 4;
    static constexpr quint8 MSG_PONG = 5;
    static constexpr quint8 MSG_JOIN_QUEUE = 6;
    static constexpr quint8 MSG_MATCH_FOUND = 7;
    static constexpr quint8 MSG_GAME_START = 8;
    static constexpr quint8 MSG_GAME_ACTION = 9;
    static constexpr quint8 MSG_GAME_UPDATE = 10;
    static constexpr quint8 MSG_OPPONENT_LEFT = 11;
    static constexpr quint8 MSG_GAME_OVER = 12;
    static constexpr quint8 MSG_LOGOUT = 13;
    static constexpr quint8 MSG_OPPONENT_DISCONNECTED = 14;
    static constexpr quint8 MSG_OPPONENT_RECONNECTED = 15;
    static constexpr quint8 MSG_GET_COLLECTION = 21;
    static constexpr quint8 MSG_COLLECTION = 22;
    static constexpr quint8 MSG_GET_DECKS = 23;
    static constexpr quint8 MSG_DECKS = 24;
    static constexpr quint8 MSG_DELETE_DECK = 26;
    static constexpr quint8 MSG_SAVE_DECK = 27;
    static constexpr quint8 MSG_SAVE_DECK_RESULT = 28;
    static constexpr quint8 MSG_SIDEBOARD_REQUEST = 32;
    static constexpr quint8 MSG_SIDEBOARD_CHOICE = 33;
    static constexpr quint8 MSG_SIDEBOARD_RESULT = 34;
    static constexpr quint8 MSG_QUEUE_REJECTED = 35;
    static constexpr quint8 MSG_GET_REPLAY = 36;
    static constexpr quint8 MSG_REPLAY_DATA = 37;
    static constexpr quint8 MSG_DEFENSE_QUERY = 38;
    static constexpr quint8 MSG_DEFENSE_CANDIDATES = 39;
    static constexpr quint8 MSG_CREATE_LOBBY = 40;
    static constexpr quint8 MSG_JOIN_LOBBY = 41;
    static constexpr quint8 MSG_LEAVE_LOBBY = 42;
    static constexpr quint8 MSG_START_LOBBY = 43;
    static constexpr quint8 MSG_LOBBY_UPDATE = 44;
    static constexpr quint8 MSG_LOBBY_ERROR = 45;
    static constexpr quint8 MSG_FIRST_PLAYER_REQUEST = 46;
    static constexpr quint8 MSG_FIRST_PLAYER_CHOICE = 47;
    static constexpr quint8 MSG_TOURNAMENT_UPDATE = 48;
    static constexpr quint8 MSG_HERO_CHOICE_REQUEST = 49;
    static constexpr quint8 MSG_HERO_CHOICE = 50;
    static constexpr quint8 MSG_SEND_FRIEND_REQUEST = 51;
    static constexpr quint8 MSG_RESPOND_FRIEND_REQUEST = 52;
    static constexpr quint8 MSG_GET_NOTIFICATIONS = 53;
    static constexpr quint8 MSG_NOTIFICATIONS = 54;
    static constexpr quint8 MSG_GET_FRIENDS = 55;
    static constexpr quint8 MSG_FRIENDS = 56;
    static constexpr quint8 MSG_MARK_NOTIFICATIONS_READ = 57;
    static constexpr quint8 MSG_SOCIAL_RESULT = 58;
    static constexpr quint8 MSG_PUBLISH_IDENTITY_KEY = 59;
    static constexpr quint8 MSG_GET_IDENTITY_KEY = 60;
    static constexpr quint8 MSG_IDENTITY_KEY = 61;
    static constexpr quint8 MSG_START_CONVERSATION = 62;
    static constexpr quint8 MSG_COMPLETE_CONVERSATION = 63;
    static constexpr quint8 MSG_GET_CONVERSATIONS = 64;
    static constexpr quint8 MSG_CONVERSATIONS = 65;
    static constexpr quint8 MSG_SEND_CHAT_MESSAGE = 66;
    static constexpr quint8 MSG_CHAT_MESSAGE = 67;
    static constexpr quint8 MSG_GET_MESSAGES = 68;
    static constexpr quint8 MSG_MESSAGES = 69;
    static constexpr quint8 MSG_GET_SALT = 70;
    static constexpr quint8 MSG_SALT = 71;
    static constexpr quint8 MSG_GET_IDENTITY_BACKUP = 72;
    static constexpr quint8 MSG_IDENTITY_BACKUP = 73;
    static constexpr quint8 MSG_CREATE_GROUP = 74;
    static constexpr quint8 MSG_GET_GROUPS = 75;
    static constexpr quint8 MSG_GROUPS = 76;
    static constexpr quint8 MSG_MODIFY_GROUP_MEMBER = 77;
    static constexpr quint8 MSG_PUBLISH_GROUP_EPHEMERAL = 78;
    static constexpr quint8 MSG_DELIVER_GROUP_KEY = 79;
    static constexpr quint8 MSG_GET_GROUP_KEY_SHARES = 80;
    static constexpr quint8 MSG_GROUP_KEY_SHARES = 81;
    static constexpr quint8 MSG_SEND_GROUP_MESSAGE = 82;
    static constexpr quint8 MSG_GROUP_MESSAGE = 83;
    static constexpr quint8 MSG_GET_GROUP_MESSAGES = 84;
    static constexpr quint8 MSG_GROUP_MESSAGES = 85;
    static constexpr quint8 MSG_SET_GROUP_MANAGER = 86;
    static constexpr quint8 MSG_RENAME_GROUP = 87;
    static constexpr quint8 MSG_SEND_GAME_INVITE = 88;
    static constexpr quint8 MSG_GAME_INVITE = 89;
    static constexpr quint8 MSG_INVITE_RESPONSE = 90;
    static constexpr quint8 MSG_DRAFT_UPDATE = 91;
    static constexpr quint8 MSG_DRAFT_PICK = 92;
    static constexpr quint8 MSG_OPEN_BOOSTERS = 93;
    static constexpr quint8 MSG_BOOSTERS_OPENED = 94;
    static constexpr quint8 MSG_DRAFT_REVIEW_READY = 95;
    static constexpr quint8 MSG_ADMIN_QUERY = 128;
    static constexpr quint8 MSG_ADMIN_RESULT = 129;
    static constexpr quint8 MSG_BUG_REPORT_BEGIN = 130;
    static constexpr quint8 MSG_BUG_REPORT_CHUNK = 131;
    static constexpr quint8 MSG_BUG_REPORT_END = 132;
    static constexpr quint8 MSG_BUG_REPORT_ACK = 133;
    static constexpr quint8 MSG_LIST_BUG_REPORTS = 134;
    static constexpr quint8 MSG_BUG_REPORTS = 135;
    static constexpr quint8 MSG_GET_BUG_REPORT = 136;
    static constexpr quint8 MSG_BUG_REPORT_DL_CHUNK = 137;
    static constexpr quint8 MSG_BUG_REPORT_DL_END = 138;
    static constexpr quint8 MSG_BUG_REPORT_SET_STATUS = 139;
    static constexpr quint8 MSG_BUG_REPORT_ADD_NOTE = 140;
    static constexpr quint8 MSG_BUG_REPORT_ACTION_RESULT = 141;
    static constexpr quint8 MSG_GET_BUG_REPORT_EVENTS = 142;
    static constexpr quint8 MSG_BUG_REPORT_EVENTS = 143;
    static constexpr quint8 MSG_STAFF_LOGIN = 144;
    static constexpr quint8 MSG_STAFF_AUTHENTICATE = 145;
    static constexpr quint8 MSG_GET_BUG_REPORT_SERVER_LOG = 146;
    static constexpr quint8 MSG_BUG_REPORT_SERVER_LOG_CHUNK = 147;
    static constexpr quint8 MSG_BUG_REPORT_SERVER_LOG_END = 148;

    struct CodeName {
        quint8 code;
        const char* name;
    };
    // Every assigned code with its constant's name, in code order.
    static constexpr std::array<CodeName, 107> MESSAGE_CODES{{
        {1, "MSG_LOGIN"},
        {2, "MSG_REGISTER"},
        {3, "MSG_AUTHENTICATE"},
        {4, "MSG_PING"},
        {5, "MSG_PONG"},
        {6, "MSG_JOIN_QUEUE"},
        {7, "MSG_MATCH_FOUND"},
        {8, "MSG_GAME_START"},
        {9, "MSG_GAME_ACTION"},
        {10, "MSG_GAME_UPDATE"},
        {11, "MSG_OPPONENT_LEFT"},
        {12, "MSG_GAME_OVER"},
        {13, "MSG_LOGOUT"},
        {14, "MSG_OPPONENT_DISCONNECTED"},
        {15, "MSG_OPPONENT_RECONNECTED"},
        {21, "MSG_GET_COLLECTION"},
        {22, "MSG_COLLECTION"},
        {23, "MSG_GET_DECKS"},
        {24, "MSG_DECKS"},
        {26, "MSG_DELETE_DECK"},
        {27, "MSG_SAVE_DECK"},
        {28, "MSG_SAVE_DECK_RESULT"},
        {32, "MSG_SIDEBOARD_REQUEST"},
        {33, "MSG_SIDEBOARD_CHOICE"},
        {34, "MSG_SIDEBOARD_RESULT"},
        {35, "MSG_QUEUE_REJECTED"},
        {36, "MSG_GET_REPLAY"},
        {37, "MSG_REPLAY_DATA"},
        {38, "MSG_DEFENSE_QUERY"},
        {39, "MSG_DEFENSE_CANDIDATES"},
        {40, "MSG_CREATE_LOBBY"},
        {41, "MSG_JOIN_LOBBY"},
        {42, "MSG_LEAVE_LOBBY"},
        {43, "MSG_START_LOBBY"},
        {44, "MSG_LOBBY_UPDATE"},
        {45, "MSG_LOBBY_ERROR"},
        {46, "MSG_FIRST_PLAYER_REQUEST"},
        {47, "MSG_FIRST_PLAYER_CHOICE"},
        {48, "MSG_TOURNAMENT_UPDATE"},
        {49, "MSG_HERO_CHOICE_REQUEST"},
        {50, "MSG_HERO_CHOICE"},
        {51, "MSG_SEND_FRIEND_REQUEST"},
        {52, "MSG_RESPOND_FRIEND_REQUEST"},
        {53, "MSG_GET_NOTIFICATIONS"},
        {54, "MSG_NOTIFICATIONS"},
        {55, "MSG_GET_FRIENDS"},
        {56, "MSG_FRIENDS"},
        {57, "MSG_MARK_NOTIFICATIONS_READ"},
        {58, "MSG_SOCIAL_RESULT"},
        {59, "MSG_PUBLISH_IDENTITY_KEY"},
        {60, "MSG_GET_IDENTITY_KEY"},
        {61, "MSG_IDENTITY_KEY"},
        {62, "MSG_START_CONVERSATION"},
        {63, "MSG_COMPLETE_CONVERSATION"},
        {64, "MSG_GET_CONVERSATIONS"},
        {65, "MSG_CONVERSATIONS"},
        {66, "MSG_SEND_CHAT_MESSAGE"},
        {67, "MSG_CHAT_MESSAGE"},
        {68, "MSG_GET_MESSAGES"},
        {69, "MSG_MESSAGES"},
        {70, "MSG_GET_SALT"},
        {71, "MSG_SALT"},
        {72, "MSG_GET_IDENTITY_BACKUP"},
        {73, "MSG_IDENTITY_BACKUP"},
        {74, "MSG_CREATE_GROUP"},
        {75, "MSG_GET_GROUPS"},
        {76, "MSG_GROUPS"},
        {77, "MSG_MODIFY_GROUP_MEMBER"},
        {78, "MSG_PUBLISH_GROUP_EPHEMERAL"},
        {79, "MSG_DELIVER_GROUP_KEY"},
        {80, "MSG_GET_GROUP_KEY_SHARES"},
        {81, "MSG_GROUP_KEY_SHARES"},
        {82, "MSG_SEND_GROUP_MESSAGE"},
        {83, "MSG_GROUP_MESSAGE"},
        {84, "MSG_GET_GROUP_MESSAGES"},
        {85, "MSG_GROUP_MESSAGES"},
        {86, "MSG_SET_GROUP_MANAGER"},
        {87, "MSG_RENAME_GROUP"},
        {88, "MSG_SEND_GAME_INVITE"},
        {89, "MSG_GAME_INVITE"},
        {90, "MSG_INVITE_RESPONSE"},
        {91, "MSG_DRAFT_UPDATE"},
        {92, "MSG_DRAFT_PICK"},
        {93, "MSG_OPEN_BOOSTERS"},
        {94, "MSG_BOOSTERS_OPENED"},
        {95, "MSG_DRAFT_REVIEW_READY"},
        {128, "MSG_ADMIN_QUERY"},
        {129, "MSG_ADMIN_RESULT"},
        {130, "MSG_BUG_REPORT_BEGIN"},
        {131, "MSG_BUG_REPORT_CHUNK"},
        {132, "MSG_BUG_REPORT_END"},
        {133, "MSG_BUG_REPORT_ACK"},
        {134, "MSG_LIST_BUG_REPORTS"},
        {135, "MSG_BUG_REPORTS"},
        {136, "MSG_GET_BUG_REPORT"},
        {137, "MSG_BUG_REPORT_DL_CHUNK"},
        {138, "MSG_BUG_REPORT_DL_END"},
        {139, "MSG_BUG_REPORT_SET_STATUS"},
        {140, "MSG_BUG_REPORT_ADD_NOTE"},
        {141, "MSG_BUG_REPORT_ACTION_RESULT"},
        {142, "MSG_GET_BUG_REPORT_EVENTS"},
        {143, "MSG_BUG_REPORT_EVENTS"},
        {144, "MSG_STAFF_LOGIN"},
        {145, "MSG_STAFF_AUTHENTICATE"},
        {146, "MSG_GET_BUG_REPORT_SERVER_LOG"},
        {147, "MSG_BUG_REPORT_SERVER_LOG_CHUNK"},
        {148, "MSG_BUG_REPORT_SERVER_LOG_END"},
    }};

    // The network log's name of a type code: the message name for the codes of sign-in,
    // keep-alive, the match and decks (1 to 27), "0x" and two hex digits for every other.
    static QString _msg_name(int type);

    // One frame: the length (payload size + 1) as four big-endian bytes, the type code, the
    // payload. Empty when the payload is too large for the length field.
    static QByteArray frame(quint8 type, QByteArrayView payload);
    // Writes the same bytes to `out` without copying the payload; the results of the
    // writes are not looked at.
    static void write_frame(QIODevice& out, quint8 type, QByteArrayView payload);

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
