#include "shell/session.h"

#include "platform/awaitables.h"
#include "platform/runtime_config.h"
#include "shell/e2e.h"
#include "shell/net.h"
#include "protocol/frame_writer.h"

#include <QDebug>
#include <QSslSocket>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace kestrune {
namespace {

// How much the TLS layer may hold decrypted but not yet taken by the receive loop. The
// loop drains it every frame, so this only bounds what a flooding server can park there.
constexpr qint64 SOCKET_READ_BUFFER = 8 * 1024 * 1024;

QString text(const std::string& s) { return QString::fromStdString(s); }

// The line of a warning about a frame: its kind (above the low byte of the key) and the
// frame's type code (the low byte).
QByteArray warning_line(quint32 key) {
    char line[96];
    const unsigned type = key & 0xFF;
    if ((key >> 8) == 1)
        std::snprintf(line, sizeof line, "Session: message type=0x%02x did not decode in full", type);
    else
        std::snprintf(line, sizeof line, "Session: unexpected message type=0x%02x", type);
    return QByteArray(line);
}

void write_warning(quint32 key, qint64 dropped) {
    if (dropped > 0)
        qWarning("%s (%lld more dropped)", warning_line(key).constData(), static_cast<long long>(dropped));
    else
        qWarning("%s", warning_line(key).constData());
}

} // namespace

Session::Session(FrameLoop& loop, Net& net, E2E& e2e, QObject* parent)
    : QObject(parent), _loop(loop), _net(net), _e2e(e2e), _warnings([&loop] { return loop.now_ms(); }) {
    _frame_cb = _loop.add_frame_callback([this](qint64 delta_ms) { _process(delta_ms); });
    // A first sign-in's identity is made on the key service's worker: published once stored.
    connect(&_e2e, &E2E::identity_stored, this, [this] {
        if (std::exchange(_identity_publish_waiting, false))
            publish_identity_key();
    });
}

Session::~Session() {
    _loop.remove_frame_callback(_frame_cb);
    ++_generation;
    if (_tls)
        _tls->abort();
}

// ---- Connection ----

QCoro::Task<bool> Session::connect_to_server(QString token) {
    if (_state != State::DISCONNECTED) {
        if (_state == State::CONNECTED)
            co_return true;
        // Refused because another attempt is under way: the caller that reads the reason
        // must not find the code of some earlier attempt (an old "AUTH_FAILED" would make
        // the login screen forget a good token).
        _last_fail_reason = QStringLiteral("NET_CONNECTION_FAILED");
        co_return false;
    }

    // Everything below may resume after the session was closed (or a newer attempt began):
    // the attempt then gives up its own connection and touches nothing of the session.
    QPointer<Session> self(this);
    FrameLoop& loop = _loop;
    const quint64 gen = ++_generation;
    _state = State::CONNECTING;
    auto cut_short = [&self, gen]() { return !self || self->_generation != gen; };
    // The result of an attempt that was ended under it by close or logout: never CONNECTED.
    auto give_up = [&self]() {
        if (self && self->_state == State::DISCONNECTED)
            self->_last_fail_reason = QStringLiteral("NET_CONNECTION_FAILED");
        return false;
    };

    WatchedSocket ws = make_watched_socket(SOCKET_READ_BUFFER);
    QSslSocket* sock = ws.socket.get();
    switch (co_await open_server_connection(loop, ws, cut_short)) {
    case OpenResult::Open: break;
    case OpenResult::NoAddress: co_return _fail(QStringLiteral("NET_CANNOT_CONNECT"));
    case OpenResult::TcpFailed:
    case OpenResult::TcpTimeout:
    case OpenResult::LostBeforeTls: co_return _fail(QStringLiteral("NET_CONNECTION_FAILED"));
    case OpenResult::TlsInitFailed: co_return _fail(QStringLiteral("NET_TLS_INIT_FAILED"));
    case OpenResult::HandshakeFailed:
    case OpenResult::HandshakeTimeout: co_return _fail(QStringLiteral("NET_TLS_HANDSHAKE_FAILED"));
    case OpenResult::CutShort: co_return give_up();
    }

    // The authentication request, written on the attempt's own layer.
    {
        com::AuthRequest auth;
        auth.token = token.toStdString();
        auth.client_version = Net::CLIENT_VERSION;
        _write_frame_to(sock, Net::MSG_AUTHENTICATE, auth.SerializeToBytes());
    }

    // The reply: its length, then the rest, each within its own limit. No more than the
    // frame is taken, so what the server sends after it stays for the receive loop.
    FrameReader reply_reader;
    ReadResult got = co_await read_exactly(loop, *sock, reply_reader, FrameReader::HEADER_SIZE, cut_short);
    const quint32 len = got == ReadResult::Done ? reply_reader.front_length() : 0;
    // A length of 0 is no frame; one beyond the frame cap is never waited for.
    if (got == ReadResult::Done && (len < 1 || len > FrameReader::MAX_FRAME_LENGTH))
        got = ReadResult::Failed;
    if (got == ReadResult::Done)
        got = co_await read_exactly(loop, *sock, reply_reader, FrameReader::HEADER_SIZE + qsizetype(len), cut_short);
    if (got == ReadResult::CutShort) {
        sock->abort();
        co_return give_up();
    }
    FrameReader::Frame frame;
    if (got != ReadResult::Done || reply_reader.next(frame) != FrameReader::Result::Frame) {
        sock->abort();
        co_return _fail(QStringLiteral("NET_RESPONSE_TIMEOUT"));
    }

    // Whatever the first frame's type code, its payload is the answer.
    com::AuthResponse reply;
    reply.ParseFromBytes(frame.payload.data(), frame.payload.size());
    if (reply.code == "UPDATE_REQUIRED") {
        sock->abort();
        emit update_required(text(reply.update_manifest_url));
        co_return _fail(QStringLiteral("AUTH_FAILED"));
    }
    if (!reply.success) {
        sock->abort();
        co_return _fail(QStringLiteral("AUTH_FAILED"));
    }

    _tls = std::move(ws.socket);
    _recv.clear();
    _state = State::CONNECTED;
    _username = text(reply.username);
    // A publication that an earlier account was waiting for is not this one's.
    _identity_publish_waiting = false;
    _e2e.set_account(_username);
    _write_frame(Net::MSG_GET_IDENTITY_BACKUP, QByteArray());
    emit connected();
    co_return true;
}

bool Session::_fail(const QString& code) {
    _last_fail_reason = code;
    _state = State::DISCONNECTED;
    emit connection_failed(code);
    return false;
}

bool Session::ping(qint64 nonce) {
    if (!_is_connected())
        return false;
    com::Ping msg;
    msg.nonce = nonce;
    return _write_frame(Net::MSG_PING, msg);
}

void Session::logout() {
    if (_is_connected() && !_net.session_token.isEmpty()) {
        com::AuthRequest msg;
        msg.token = _net.session_token.toStdString();
        _write_frame(Net::MSG_LOGOUT, msg);
    }
    _net.forget_token();
    // The next account must not be shown what the server told this one.
    _clear_account_state();
    close();
    emit logged_out();
}

void Session::close() { _drop_connection(true); }

void Session::reconnect() {
    if (_state != State::DISCONNECTED)
        return;
    connect_to_server(_net.session_token);
}

void Session::_on_lost() {
    _drop_connection(false);
    emit disconnected();
}

void Session::_drop_connection(bool close_gracefully) {
    // Ends an attempt under way and any cutting of frames: both look at the generation.
    ++_generation;
    _state = State::DISCONNECTED;
    if (std::unique_ptr<QSslSocket> sock = std::move(_tls)) {
        sock->disconnect(this);
        if (close_gracefully) {
            // Lets what was written last (the logout) leave before the streams close; a
            // peer that does not take it within the limit is cut off.
            QSslSocket* s = sock.release();
            s->setParent(this);
            QObject::connect(s, &QAbstractSocket::disconnected, s, &QObject::deleteLater);
            s->disconnectFromHost();
            if (s->state() == QAbstractSocket::UnconnectedState) {
                s->deleteLater();
            } else {
                QTimer::singleShot(Net::TIMEOUT_MS, s, [s] {
                    s->abort();
                    s->deleteLater();
                });
            }
        } else {
            sock->abort();
        }
    }
    // A frame being dispatched points into the buffer: it is emptied once the cutting stops.
    if (_cutting)
        _clear_recv_after_cut = true;
    else
        _recv.clear();
}

void Session::_clear_account_state() {
    _current_game.reset();
    _current_first_player.reset();
    _current_sideboard.reset();
    _current_hero_choice.reset();
    _current_tournament.reset();
    _current_draft.reset();
    _current_notifications.reset();
    _unsaved_deck.reset();
    _notifications_total = 0;
    _current_friends.clear();
    _friends_total = 0;
    _unread_notifications = 0;
    _identity_publish_waiting = false;
}

QString Session::write_bug_report() const { return _net_log.write_bug_report(); }

// ---- Frame writer ----

bool Session::_write_frame(int msg_type, const QByteArray& payload) {
    return _write_frame_to(_tls.get(), msg_type, payload);
}

bool Session::_write_frame(int msg_type, const com::Message& msg) {
    return _write_frame_to(_tls.get(), msg_type, msg.SerializeToBytes());
}

bool Session::_write_frame_to(QSslSocket* peer, int msg_type, const QByteArray& payload) {
    if (!peer)
        return false;
    _net_log.log_sent(msg_type, payload);
    return write_frame(*peer, quint8(msg_type), payload);
}

// ---- Receive loop ----

void Session::_process(qint64 delta_ms) {
    _report_dropped_warnings();
    if (_state != State::CONNECTED || !_tls)
        return;
    _ping_accum += double(delta_ms) / 1000.0;
    if (_ping_accum >= PING_INTERVAL) {
        _ping_accum = 0.0;
        ping(_loop.now_ms());
    }

    const quint64 gen = _generation;
    // Bytes that arrived before the server closed are still taken and dispatched; only
    // then is the loss handled.
    const bool lost = _tls->state() != QAbstractSocket::ConnectedState;
    for (;;) {
        const qint64 avail = _tls->bytesAvailable();
        if (avail <= 0)
            break;
        if (_recv.read_from(*_tls, std::min(avail, MAX_READ_PER_FRAME)) <= 0)
            break;
        if (!lost)
            break; // the rest waits for the next frame
    }

    _cut_frames(gen);
    if (gen != _generation)
        return; // a handler ended the session
    if (lost || _recv.failed()) {
        // A frame longer than the cap is a protocol error: the connection is given up.
        _on_lost();
        return;
    }
    _recv.compact();
}

void Session::_receive(QByteArrayView bytes) {
    const quint64 gen = _generation;
    _recv.append(bytes);
    _cut_frames(gen);
    if (gen == _generation)
        _recv.compact();
}

void Session::_cut_frames(quint64 gen) {
    _cutting = true;
    FrameReader::Frame frame;
    for (;;) {
        const FrameReader::Result r = _recv.next(frame);
        if (r == FrameReader::Result::Empty)
            continue;
        if (r != FrameReader::Result::Frame)
            break;
        _dispatch(frame.type, frame.payload);
        if (gen != _generation)
            break;
    }
    _cutting = false;
    if (_clear_recv_after_cut) {
        _clear_recv_after_cut = false;
        _recv.clear();
    }
}

template <typename M>
std::shared_ptr<M> Session::decode(QByteArrayView payload) {
    auto msg = std::make_shared<M>();
    // A message cut short (damaged, or past the decoding bound) would show a part as if it
    // were all: a list missing its tail, a table without a seat. It is dropped instead.
    if (!msg->ParseWhole(payload.data(), payload.size())) {
        _warn(WARN_SHORT_DECODE, _dispatching);
        return nullptr;
    }
    return msg;
}

template <typename M>
std::shared_ptr<M> Session::decode_capped(QByteArrayView payload, uint32_t field, qsizetype& total) {
    QByteArray kept;
    qsizetype count = 0;
    if (!protocol::wire::keep_first_entries(payload.toByteArray(), field, LIST_CAP, kept, count)) {
        _warn(WARN_SHORT_DECODE, _dispatching);
        return nullptr;
    }
    auto msg = decode<M>(kept);
    if (msg)
        total = count;
    return msg;
}

void Session::_warn(Warning kind, quint8 type) {
    const quint32 key = (quint32(kind) << 8) | type;
    qint64 dropped = 0;
    if (_warnings.allow(key, dropped))
        write_warning(key, dropped);
}

void Session::_report_dropped_warnings() { _warnings.report_overdue(write_warning); }

void Session::_on_identity_backup(QByteArrayView payload) {
    const auto backup = decode<com::IdentityBackup>(payload);
    if (!backup)
        return;
    if (backup->found)
        _e2e.restore_identity_backup(backup->wrapped_private);
    publish_identity_key();
}

void Session::_dispatch(quint8 type, QByteArrayView payload) {
    // A GAME_START restarts the log before its own line.
    _net_log.log_received(type, payload.size());
    _dispatching = type;
    // Each area takes the messages that are its own.
    if (_on_connection_message(type, payload) || _on_match_message(type, payload) || _on_deck_message(type, payload) ||
        _on_event_message(type, payload) || _on_social_message(type, payload) || _on_chat_message(type, payload))
        return;
    _warn(WARN_UNEXPECTED_TYPE, type);
}

// The connection's own answers: pings, the identity backup, bug-report acknowledgements.
bool Session::_on_connection_message(quint8 type, QByteArrayView payload) {
    switch (type) {
    case Net::MSG_PONG: {
        const auto m = decode<com::Pong>(payload);
        if (!m)
            break;
        emit pong(m->nonce);
        break;
    }
    case Net::MSG_IDENTITY_BACKUP:
        _on_identity_backup(payload);
        break;
    case Net::MSG_BUG_REPORT_ACK: {
        const auto m = decode<com::BugReportAck>(payload);
        if (!m)
            break;
        emit bug_report_ack(BugReportAckInfo{m->report_id, text(m->code)});
        break;
    }
    default:
        return false;
    }
    return true;
}

// Matchmaking, the pre-game requests, the game and its replay.
bool Session::_on_match_message(quint8 type, QByteArrayView payload) {
    switch (type) {
    case Net::MSG_MATCH_FOUND: {
        const auto m = decode<com::MatchFound>(payload);
        if (!m)
            break;
        emit match_found(m->match_id, text(m->opponent));
        break;
    }
    case Net::MSG_QUEUE_REJECTED: {
        const auto m = decode<com::QueueRejected>(payload);
        if (!m)
            break;
        emit queue_rejected(text(m->reason));
        break;
    }
    case Net::MSG_HERO_CHOICE_REQUEST: {
        const auto m = decode<com::HeroChoiceRequest>(payload);
        if (!m)
            break;
        _current_hero_choice = m;
        emit hero_choice_requested();
        break;
    }
    case Net::MSG_FIRST_PLAYER_REQUEST: {
        const auto m = decode<com::FirstPlayerRequest>(payload);
        if (!m)
            break;
        _current_first_player = m;
        emit first_player_requested();
        break;
    }
    case Net::MSG_SIDEBOARD_REQUEST: {
        const auto m = decode<com::SideboardRequest>(payload);
        if (!m)
            break;
        _current_sideboard = m;
        emit sideboard_requested();
        break;
    }
    case Net::MSG_SIDEBOARD_RESULT: {
        const auto m = decode<com::SideboardResult>(payload);
        if (!m)
            break;
        emit sideboard_result(m->ok, text(m->error));
        break;
    }
    case Net::MSG_GAME_START: {
        const auto m = decode<com::GameState>(payload);
        if (!m)
            break;
        _current_game = m;
        _last_match_id = m->match_id;
        emit game_started(m);
        break;
    }
    case Net::MSG_GAME_UPDATE: {
        const auto m = decode<com::GameState>(payload);
        if (!m)
            break;
        _current_game = m;
        emit game_updated(m);
        break;
    }
    case Net::MSG_OPPONENT_LEFT:
        _current_game.reset();
        emit opponent_left();
        break;
    case Net::MSG_GAME_OVER: {
        const auto m = decode<com::GameOver>(payload);
        if (!m)
            break;
        _current_game.reset();
        emit game_over(m->you_won, m->draw);
        break;
    }
    case Net::MSG_OPPONENT_DISCONNECTED:
        emit opponent_disconnected();
        break;
    case Net::MSG_OPPONENT_RECONNECTED:
        emit opponent_reconnected();
        break;
    case Net::MSG_DEFENSE_CANDIDATES: {
        const auto m = decode<com::DefenseCandidates>(payload);
        if (!m)
            break;
        emit defense_candidates(m->addable());
        break;
    }
    case Net::MSG_REPLAY_DATA: {
        // One that cannot be read whole is no replay: the download ends as unavailable.
        const auto m = decode<com::ReplayData>(payload);
        emit replay_received(m ? m : std::make_shared<com::ReplayData>());
        break;
    }
    default:
        return false;
    }
    return true;
}

// The collection and the decks.
bool Session::_on_deck_message(quint8 type, QByteArrayView payload) {
    switch (type) {
    case Net::MSG_COLLECTION: {
        const auto m = decode<com::CatalogResponse>(payload);
        if (!m)
            break;
        emit collection_received(m->cards());
        break;
    }
    case Net::MSG_DECKS: {
        const auto m = decode<com::DecksResponse>(payload);
        if (!m)
            break;
        emit decks_received(m->decks());
        break;
    }
    case Net::MSG_SAVE_DECK_RESULT: {
        const auto m = decode<com::SaveDeckResult>(payload);
        if (!m)
            break;
        // A deck kept unsaved across a lost connection or a screen change is saved now, even
        // when no editor is open to hear it.
        if (m->ok)
            _unsaved_deck.reset();
        emit save_deck_result(m->ok, text(m->error), m->deck_id);
        break;
    }
    default:
        return false;
    }
    return true;
}

// Lobbies, tournaments, drafts and boosters.
bool Session::_on_event_message(quint8 type, QByteArrayView payload) {
    switch (type) {
    case Net::MSG_LOBBY_UPDATE: {
        const auto m = decode<com::LobbyUpdate>(payload);
        if (!m)
            break;
        emit lobby_updated(m);
        break;
    }
    case Net::MSG_LOBBY_ERROR: {
        const auto m = decode<com::LobbyError>(payload);
        if (!m)
            break;
        emit lobby_error(text(m->reason));
        break;
    }
    case Net::MSG_TOURNAMENT_UPDATE: {
        const auto m = decode<com::TournamentUpdate>(payload);
        if (!m)
            break;
        _current_tournament = m;
        emit tournament_updated(m);
        break;
    }
    case Net::MSG_DRAFT_UPDATE: {
        const auto m = decode<com::DraftUpdate>(payload);
        if (!m)
            break;
        _current_draft = m;
        emit draft_updated(m);
        break;
    }
    case Net::MSG_BOOSTERS_OPENED: {
        const auto m = decode<com::BoostersOpened>(payload);
        if (!m)
            break;
        emit boosters_opened(m->packs());
        break;
    }
    default:
        return false;
    }
    return true;
}

// Notifications, friends and game invitations.
bool Session::_on_social_message(quint8 type, QByteArrayView payload) {
    switch (type) {
    case Net::MSG_NOTIFICATIONS: {
        const auto m = decode_capped<com::NotificationList>(payload, 1, _notifications_total);
        if (!m)
            break;
        _current_notifications = m;
        _unread_notifications = m->unread;
        emit notifications_received(m);
        break;
    }
    case Net::MSG_FRIENDS: {
        const auto m = decode_capped<com::FriendList>(payload, 1, _friends_total);
        if (!m)
            break;
        _current_friends = m->friends();
        emit friends_received(_current_friends);
        break;
    }
    case Net::MSG_SOCIAL_RESULT: {
        const auto m = decode<com::SocialResult>(payload);
        if (!m)
            break;
        emit social_result(m->ok, text(m->message));
        break;
    }
    case Net::MSG_GAME_INVITE: {
        const auto m = decode<com::GameInvite>(payload);
        if (!m)
            break;
        emit game_invite_received(text(m->username));
        break;
    }
    default:
        return false;
    }
    return true;
}

// Identity keys, conversations and groups of the encrypted chats.
bool Session::_on_chat_message(quint8 type, QByteArrayView payload) {
    switch (type) {
    case Net::MSG_IDENTITY_KEY: {
        const auto m = decode<com::IdentityKey>(payload);
        if (!m)
            break;
        emit identity_key_received(text(m->username), m->public_key, m->found);
        break;
    }
    case Net::MSG_CONVERSATIONS: {
        const auto m = decode<com::ConversationList>(payload);
        if (!m)
            break;
        emit conversations_received(m->items());
        break;
    }
    case Net::MSG_CHAT_MESSAGE: {
        const auto m = decode<com::ChatMessageInfo>(payload);
        if (!m)
            break;
        emit chat_message_received(m);
        break;
    }
    case Net::MSG_MESSAGES: {
        const auto m = decode<com::MessageList>(payload);
        if (!m)
            break;
        emit messages_received(m->conversation_id, m->items());
        break;
    }
    case Net::MSG_GROUPS: {
        const auto m = decode<com::GroupList>(payload);
        if (!m)
            break;
        emit groups_received(m->items());
        break;
    }
    case Net::MSG_GROUP_KEY_SHARES: {
        const auto m = decode<com::GroupKeyShares>(payload);
        if (!m)
            break;
        emit group_key_shares_received(m->group_id, m->epoch, m->shares());
        break;
    }
    case Net::MSG_GROUP_MESSAGE: {
        const auto m = decode<com::GroupMessageInfo>(payload);
        if (!m)
            break;
        emit group_message_received(m);
        break;
    }
    case Net::MSG_GROUP_MESSAGES: {
        const auto m = decode<com::GroupMessageList>(payload);
        if (!m)
            break;
        emit group_messages_received(m->group_id, m->items());
        break;
    }
    default:
        return false;
    }
    return true;
}

} // namespace kestrune
