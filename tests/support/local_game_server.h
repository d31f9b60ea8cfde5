// A small game server for trying the client on one machine and for the tests that drive the
// whole client: over the scripted TLS server, it keeps accounts in memory and answers the salt
// lookup, registration, login and token sign-in, the keep-alive, the deck list and the queue.
// Everything else is served by its features (the match, lobbies, friends, chat...), one class
// and file each, added in the constructor; a request no feature answers is left unanswered.
#pragma once

#include "support/scripted_server.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "platform/frame_loop.h"

namespace kestrune::test {

class LocalGameServer;

// One area of the local server. It sees every frame of a signed-in session before the server's
// own handling (sign-in frames excepted) and says whether it answered it.
class LocalFeature {
public:
    explicit LocalFeature(LocalGameServer& server) : server_(server) {}
    virtual ~LocalFeature() = default;
    LocalFeature(const LocalFeature&) = delete;
    LocalFeature& operator=(const LocalFeature&) = delete;

    // A frame from the session of `account` (the lower-case account name); true when handled.
    virtual bool on_frame(ServerConnection& conn, const QString& account, const ReceivedFrame& frame) = 0;
    // The session of `account` on `conn` ended (logout or a lost connection).
    virtual void on_session_closed(ServerConnection& conn, const QString& account) {
        (void)conn;
        (void)account;
    }

protected:
    LocalGameServer& server_;
};

class LocalGameServer : public QObject {
    Q_OBJECT
public:
    struct Account {
        QString username;
        QString email;
        QByteArray salt;
        QByteArray auth_secret;
    };
    struct DeckInfo {
        qint64 deck_id;
        QString name;
    };

    explicit LocalGameServer(QObject* parent = nullptr);
    ~LocalGameServer() override;

    bool start(const QString& cert_host = QStringLiteral("localhost"));
    ScriptedServer& scripted() { return server_; }
    quint16 port() const { return server_.port(); }

    // Accounts by user name (compared without regard to case).
    const Account* account(const QString& username) const;
    // The decks every account owns; the default is two starter decks.
    void set_decks(QList<DeckInfo> decks) { decks_ = std::move(decks); }
    // The codes that login and token sign-in answer with instead of judging; "" judges.
    void set_login_code(const QString& code) { login_code_ = code; }
    void set_auth_code(const QString& code) { auth_code_ = code; }
    // A session token for `username`, as a login would hand out; makes an account without a
    // password when there is none (it can resume, never sign in).
    QString issue_token(const QString& username);
    // Tokens handed out, with their account.
    const QHash<QString, QString>& tokens() const { return tokens_; }
    void revoke_tokens() { tokens_.clear(); }
    // The deck id of each JoinQueue received, in order.
    const QList<qint64>& queued_decks() const { return queued_decks_; }
    // Login attempts whose secret did not match the account's.
    int rejected_logins() const { return rejected_logins_; }

    // Adds an area of the server; features see frames in the order they were added.
    void add_feature(std::unique_ptr<LocalFeature> feature);
    // The first feature of type T, or null.
    template <typename T>
    T* feature() const {
        for (const auto& f : features_)
            if (auto* t = dynamic_cast<T*>(f.get()))
                return t;
        return nullptr;
    }
    // The open sessions of `account` (lower-case name), in no order.
    QList<ServerConnection*> sessions_of(const QString& account) const;
    // The account of a session, "" when `conn` has none.
    QString account_of(ServerConnection* conn) const { return sessions_.value(conn); }
    // The name as the account was registered, for a lower-case account name.
    QString display_name(const QString& account) const;
    // Runs `fn` after `ms` milliseconds: on the attached loop's clock when there is one (tests
    // step it), else on a timer. Nothing runs once the server is gone.
    void later(qint64 ms, std::function<void()> fn);
    // Steps later() on `loop`'s clock; the scripted server is attached to it too.
    void attach(FrameLoop& loop);

    static constexpr int USERNAME_MIN = 3;
    static constexpr int USERNAME_MAX = 32;
    static constexpr int AUTH_SECRET_BYTES = 32;
    static constexpr int SALT_BYTES = 16;

signals:
    void account_registered(const QString& username);

private:
    void on_frame(ServerConnection& conn, const ReceivedFrame& frame);
    QByteArray on_salt(const QByteArray& payload);
    QByteArray on_register(const QByteArray& payload);
    QByteArray on_login(const QByteArray& payload);
    void on_authenticate(ServerConnection& conn, const QByteArray& payload);
    QByteArray fake_salt(const QString& username) const;

    ScriptedServer server_;
    QByteArray pepper_;
    QHash<QString, Account> accounts_; // by lower-case name
    QHash<QString, QString> tokens_;   // token -> lower-case name
    QHash<ServerConnection*, QString> sessions_;
    QList<DeckInfo> decks_;
    QString login_code_;
    QString auth_code_;
    QList<qint64> queued_decks_;
    int rejected_logins_ = 0;
    std::vector<std::unique_ptr<LocalFeature>> features_;
    struct Timer {
        qint64 due_ms;
        std::function<void()> fn;
    };
    QPointer<FrameLoop> loop_;
    int frame_cb_ = 0;
    std::vector<Timer> timers_;
};

} // namespace kestrune::test
