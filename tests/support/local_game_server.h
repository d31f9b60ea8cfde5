// A small game server for trying the client on one machine and for the sign-in tests: over
// the scripted TLS server, it keeps accounts in memory and answers the salt lookup,
// registration, login and token sign-in, the keep-alive, the deck list and the queue (it
// only accepts the queueing: no opponent is ever found). Other requests are left unanswered.
#pragma once

#include "support/scripted_server.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

namespace kestrune::test {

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
};

} // namespace kestrune::test
