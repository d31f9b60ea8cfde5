/*
 * Signs accounts in over a scripted connection server and hands their later frames to the features
 * added in the constructor. A client fetches its salt, registers or logs in on connections that
 * close after one answer, then presents its token on a connection that stays open as a session.
 * Tokens and sessions both lead to the lower-case account name, which is also the key of the
 * accounts. A session's frames go to the features in order, and what none of them takes falls to
 * the few answers built in here.
 */
#include "support/local_game_server.h"
#include "support/local_chat.h"
#include "support/local_groups.h"
#include "support/local_pregame.h"
#include "support/local_decks.h"

#include "support/local_lobby.h"
#include "support/local_packs.h"

#include "platform/frame_loop.h"
#include "support/local_match.h"
#include "protocol/com.h"
#include "support/local_social.h"

#include <QTimer>

#include <chrono>

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace kestrune::test {

namespace {

// The message type codes this server speaks.
constexpr quint8 LOGIN = 1;
constexpr quint8 REGISTER = 2;
constexpr quint8 AUTHENTICATE = 3;
constexpr quint8 PING = 4;
constexpr quint8 PONG = 5;
constexpr quint8 JOIN_QUEUE = 6;
constexpr quint8 LOGOUT = 13;
constexpr quint8 GET_DECKS = 23;
constexpr quint8 DECKS = 24;
constexpr quint8 GET_SALT = 70;

QByteArray random_bytes(int n) {
    QByteArray out(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        out[i] = char(QRandomGenerator::system()->bounded(256));
    return out;
}

// Looks at every byte even after a difference, so the time taken does not tell how much of a
// secret was right. Only a wrong length returns early.
bool same_secret(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

QString text(const std::string& s) { return QString::fromStdString(s); }

// Asks for exactly one @ with something on both sides and no space: "a@b" passes, "@b", "a@" and
// "a@b@c" do not.
bool plausible_email(const QString& email) {
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    return at > 0 && at == email.lastIndexOf(QLatin1Char('@')) && at < email.size() - 1 &&
           !email.contains(QLatin1Char(' '));
}

} // namespace

LocalGameServer::LocalGameServer(QObject* parent)
    : QObject(parent), pepper_(random_bytes(32)),
      decks_{{1, QStringLiteral("Starter: Ember Vanguard")}, {2, QStringLiteral("Starter: Tidal Court")}} {
    // The features below are asked in the order they are added, and the first to take a frame ends
    // the search. The draft hook looks two of them up, so it has to come after both.
    server_.set_responder([this](ServerConnection& conn, const ReceivedFrame& frame) { on_frame(conn, frame); });
    add_feature(std::make_unique<LocalSocial>(*this));
    add_feature(std::make_unique<LocalPregame>(*this));
    add_feature(std::make_unique<LocalLobby>(*this));
    add_feature(std::make_unique<LocalChat>(*this));
    add_feature(std::make_unique<LocalGroups>(*this));
    add_feature(std::make_unique<LocalMatch>(*this));
    add_feature(std::make_unique<LocalDecks>(*this));
    add_feature(std::make_unique<LocalPacks>(*this));
    // A started draft lobby drafts its people and scripted players before its tournament.
    feature<LocalLobby>()->set_draft_hook([packs = feature<LocalPacks>()](const QList<LocalLobby::Player>& players,
                                                                          const LocalLobby::Settings& settings,
                                                                          std::function<void()> done) {
        // Only real people are named, but the player count passed on includes the scripted ones.
        // If start_draft() returns 0, done is called here so that the lobby is not left waiting.
        QStringList people;
        for (const LocalLobby::Player& p : players)
            if (!p.scripted)
                people << p.account;
        if (packs->start_draft(people, settings.card_set, int(players.size()), done) == 0)
            done();
    });
}

LocalGameServer::~LocalGameServer() {
    // The callback holds a pointer to this object. The loop is used here, so it must still exist
    // when the server goes.
    if (loop_)
        loop_->remove_frame_callback(frame_cb_);
    // The connections close when the scripted server goes, after this object's members: their
    // signals must not reach it then.
    for (const auto& conn : server_.connections())
        conn->disconnect(this);
    // The features refer back to this server, so they go while its other members still exist.
    features_.clear();
}

bool LocalGameServer::start(const QString& cert_host) { return server_.start(cert_host); }

void LocalGameServer::add_feature(std::unique_ptr<LocalFeature> feature) { features_.push_back(std::move(feature)); }

// Expects the lower-case name, as the sessions hold it. A closed connection may still be in the
// table, hence the check.
QList<ServerConnection*> LocalGameServer::sessions_of(const QString& account) const {
    QList<ServerConnection*> out;
    for (auto it = sessions_.constBegin(); it != sessions_.constEnd(); ++it)
        if (it.value() == account && it.key()->is_open())
            out << it.key();
    return out;
}

QString LocalGameServer::display_name(const QString& account) const {
    const auto it = accounts_.constFind(account);
    return it == accounts_.constEnd() ? account : it->username;
}

void LocalGameServer::attach(FrameLoop& loop) {
    server_.attach(loop);
    if (loop_)
        loop_->remove_frame_callback(frame_cb_);
    loop_ = &loop;
    frame_cb_ = loop.add_frame_callback([this](qint64) {
        // Due callbacks may add new ones: run the due ones from a copy.
        const qint64 now = loop_->now_ms();
        // The due timers leave the list before any of them runs. They run in the order they were
        // added, not by due time, and one added meanwhile with no delay waits for the next frame.
        std::vector<Timer> due;
        for (auto it = timers_.begin(); it != timers_.end();) {
            if (it->due_ms <= now) {
                due.push_back(std::move(*it));
                it = timers_.erase(it);
            } else {
                ++it;
            }
        }
        for (Timer& t : due)
            t.fn();
    });
}

// With a loop attached the delay follows the loop's clock. Otherwise a Qt timer tied to this
// object is used, which is dropped if the server goes first; attaching a loop later does not move
// it over.
void LocalGameServer::later(qint64 ms, std::function<void()> fn) {
    if (loop_)
        timers_.push_back(Timer{loop_->now_ms() + ms, std::move(fn)});
    else
        QTimer::singleShot(std::chrono::milliseconds(ms), this, std::move(fn));
}

// The pointer leads into the hash, so use it before accounts are added.
const LocalGameServer::Account* LocalGameServer::account(const QString& username) const {
    const auto it = accounts_.constFind(username.toLower());
    return it == accounts_.constEnd() ? nullptr : &*it;
}

// Signs a name in without registration. An account made here has no secret, so on_login() refuses
// it, and its salt is the one the name got while unknown.
QString LocalGameServer::issue_token(const QString& username) {
    const QString key = username.toLower();
    if (!accounts_.contains(key))
        accounts_.insert(key, Account{username, {}, fake_salt(username), {}});
    const QString token = QString::fromLatin1(random_bytes(32).toHex());
    tokens_.insert(token, key);
    return token;
}

// Hashes the lower-case name, so "Ada" and "ada" get the same salt, just as they find the same
// account. The pepper is drawn anew for each server.
QByteArray LocalGameServer::fake_salt(const QString& username) const {
    // Unknown names get a stable salt of their own, so the lookup does not tell who exists.
    return QMessageAuthenticationCode::hash(username.toLower().toUtf8(), pepper_, QCryptographicHash::Sha256)
        .left(SALT_BYTES);
}

void LocalGameServer::on_frame(ServerConnection& conn, const ReceivedFrame& frame) {
    switch (frame.type) {
    case GET_SALT:
        conn.send_frame(GET_SALT, on_salt(frame.payload));
        conn.close();
        return;
    case REGISTER:
        conn.send_frame(REGISTER, on_register(frame.payload));
        conn.close();
        return;
    case LOGIN:
        conn.send_frame(LOGIN, on_login(frame.payload));
        conn.close();
        return;
    case AUTHENTICATE:
        on_authenticate(conn, frame.payload);
        return;
    default:
        break;
    }
    if (!sessions_.contains(&conn))
        return; // nothing but sign-in before a token was accepted
    const QString account = sessions_.value(&conn);
    // Logout is kept from the features so that none can take it and leave the session open. For
    // other types they come first: LocalDecks, once enabled, answers GET_DECKS before the fixed
    // list below.
    if (frame.type != LOGOUT)
        for (const auto& f : features_)
            if (f->on_frame(conn, account, frame))
                return;
    switch (frame.type) {
    case PING: {
        com::Ping ping;
        ping.ParseFromBytes(frame.payload);
        com::Pong pong;
        pong.nonce = ping.nonce;
        conn.send_frame(PONG, pong.SerializeToBytes());
        return;
    }
    case GET_DECKS: {
        com::DecksResponse reply;
        for (const DeckInfo& d : decks_) {
            auto deck = reply.add_decks();
            deck->deck_id = d.deck_id;
            deck->name = d.name.toStdString();
        }
        conn.send_frame(DECKS, reply.SerializeToBytes());
        return;
    }
    case JOIN_QUEUE: {
        com::JoinQueue join;
        join.ParseFromBytes(frame.payload);
        queued_decks_.append(join.deck_id);
        return; // searching: no opponent ever comes on this server
    }
    case LOGOUT: {
        com::AuthRequest req;
        req.ParseFromBytes(frame.payload);
        tokens_.remove(text(req.token));
        // Removed before the connection closes, so that the closed handler finds no account and
        // the features are not told twice.
        sessions_.remove(&conn);
        for (const auto& f : features_)
            f->on_session_closed(conn, account);
        conn.close();
        return;
    }
    default:
        return; // not served here
    }
}

QByteArray LocalGameServer::on_salt(const QByteArray& payload) {
    com::SaltRequest req;
    req.ParseFromBytes(payload);
    com::SaltResponse reply;
    const Account* a = account(text(req.identifier));
    reply.salt = a ? a->salt : fake_salt(text(req.identifier));
    return reply.SerializeToBytes();
}

QByteArray LocalGameServer::on_register(const QByteArray& payload) {
    com::RegisterRequest req;
    req.ParseFromBytes(payload);
    com::RegisterResponse reply;
    const QString name = text(req.username);
    const QString email = text(req.email);
    // Counts code points, so an emoji is one character where QString::size() would say two.
    const qsizetype length = name.toUcs4().size();
    auto refuse = [&](const char* code) {
        reply.success = false;
        reply.code = code;
        return reply.SerializeToBytes();
    };
    if (length < USERNAME_MIN || length > USERNAME_MAX)
        return refuse("USERNAME_LENGTH");
    if (!plausible_email(email))
        return refuse("EMAIL_INVALID");
    if (req.auth_secret.size() != AUTH_SECRET_BYTES || req.kdf_salt.size() != SALT_BYTES)
        return refuse("INTERNAL_ERROR");
    if (accounts_.contains(name.toLower()))
        return refuse("USERNAME_TAKEN");
    // Accounts are keyed by name, so finding an email takes a walk through all of them.
    for (const Account& a : std::as_const(accounts_))
        if (a.email.compare(email, Qt::CaseInsensitive) == 0)
            return refuse("EMAIL_TAKEN");
    accounts_.insert(name.toLower(), Account{name, email, req.kdf_salt, req.auth_secret});
    reply.success = true;
    reply.code = "OK";
    // Directly connected slots run before the client gets its reply. No token is issued here; the
    // client still has to log in.
    emit account_registered(name);
    return reply.SerializeToBytes();
}

QByteArray LocalGameServer::on_login(const QByteArray& payload) {
    com::LoginRequest req;
    req.ParseFromBytes(payload);
    com::LoginResponse reply;
    // A code set for the server answers every login, right or wrong, and leaves the count of
    // rejected ones alone.
    if (!login_code_.isEmpty()) {
        reply.code = login_code_.toStdString();
        return reply.SerializeToBytes();
    }
    const Account* a = account(text(req.username));
    // The check for an empty secret matters: two empty secrets compare equal, which would let
    // anyone into an account made by issue_token(). Unknown names and wrong secrets get the same
    // code, but only the latter are counted.
    if (!a || a->auth_secret.isEmpty() || !same_secret(a->auth_secret, req.auth_secret)) {
        if (a)
            ++rejected_logins_;
        reply.code = "INVALID_CREDENTIALS";
        return reply.SerializeToBytes();
    }
    const QString token = QString::fromLatin1(random_bytes(32).toHex());
    tokens_.insert(token, a->username.toLower());
    reply.success = true;
    reply.code = "OK";
    reply.token = token.toStdString();
    return reply.SerializeToBytes();
}

void LocalGameServer::on_authenticate(ServerConnection& conn, const QByteArray& payload) {
    com::AuthRequest req;
    req.ParseFromBytes(payload);
    com::AuthResponse reply;
    const auto it = tokens_.constFind(text(req.token));
    if (!auth_code_.isEmpty()) {
        reply.code = auth_code_.toStdString();
    } else if (it == tokens_.constEnd()) {
        reply.code = "INVALID_TOKEN";
    } else {
        reply.success = true;
        reply.code = "OK";
        reply.username = accounts_.value(*it).username.toStdString();
        // A connection may authenticate again, and connecting twice would run the closed handler
        // twice. The handler looks the account up when it runs, so it reports the latest one.
        if (!sessions_.contains(&conn)) {
            ServerConnection* c = &conn;
            connect(c, &ServerConnection::closed, this, [this, c] {
                const QString account = sessions_.take(c);
                if (!account.isEmpty())
                    for (const auto& f : features_)
                        f->on_session_closed(*c, account);
            });
        }
        sessions_.insert(&conn, *it);
    }
    // Sent before closing, so that a refused client still learns the reason.
    conn.send_frame(AUTHENTICATE, reply.SerializeToBytes());
    if (!reply.success)
        conn.close();
}

} // namespace kestrune::test
