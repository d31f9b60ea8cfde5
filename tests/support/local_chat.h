// The local server's encrypted chat: it keeps each account's published identity key and its
// sealed backup, relays the one-to-one conversations' key exchange and their sealed messages
// between the accounts' sessions, and pushes the conversation list to both players whenever a
// conversation starts or is completed. It only ever holds public keys, signatures, wrapped
// keys and sealed texts: it can read none of the messages.
//
// It also has a scripted peer, BOT_NAME, with keys of its own (a real E2E over its own
// temporary folder): it completes every conversation started with it, after checking the
// initiator's signature against the published identity key, and answers each message with
// an echo, so that a single client can try the chat.
#pragma once

#include "support/local_game_server.h"

#include "protocol/com.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
#include <vector>

namespace kestrune {
class E2E;
class FrameLoop;
} // namespace kestrune

class QTemporaryDir;

namespace kestrune::test {

class LocalChat final : public LocalFeature {
public:
    // The same name as the social area's scripted friend, so that the friend one can press
    // "Chat" on is the peer that answers.
    static inline const QString BOT_NAME = QStringLiteral("Rowan");
    // Milliseconds the scripted peer takes to answer.
    static constexpr qint64 BOT_DELAY_MS = 200;

    struct Conversation {
        qint64 id = 0;
        QString initiator; // lower-case account names
        QString responder;
        bool established = false;
        QByteArray ephemeral_pub;
        QByteArray ephemeral_sig;
        QByteArray wrapped_key;
        QByteArray key_sig;
    };
    struct Message {
        qint64 id = 0;
        qint64 conversation_id = 0;
        QString sender; // the account name as registered
        QByteArray ciphertext;
    };

    explicit LocalChat(LocalGameServer& server);
    ~LocalChat() override;

    bool on_frame(ServerConnection& conn, const QString& account, const ReceivedFrame& frame) override;

    // What the server holds.
    const std::vector<Conversation>& conversations() const { return conversations_; }
    const std::vector<Message>& messages() const { return messages_; }
    QByteArray identity_key(const QString& account) const { return identities_.value(account.toLower()); }
    // The identity key the server gives out for `account`, as a lying server would set it.
    void set_identity_key(const QString& account, const QByteArray& public_pem) {
        identities_.insert(account.toLower(), public_pem);
    }

    // Gives the scripted peer a fixed identity (a private key PEM) before its first use, so
    // that tests need not wait for a key generation.
    void use_bot_identity(const QByteArray& private_pem);
    // The scripted peer's own keys.
    E2E& bot();
    // Texts the scripted peer has read, in order.
    const QStringList& bot_read() const { return bot_read_; }

private:
    void publish_identity(const QString& account, const QByteArray& payload);
    void send_identity_backup(ServerConnection& conn, const QString& account);
    void send_identity_key(ServerConnection& conn, const QByteArray& payload);
    void start_conversation(ServerConnection& conn, const QString& account, const QByteArray& payload);
    void complete_conversation(const QString& account, const com::CompleteConversation& msg);
    void send_message(const QString& sender, qint64 conversation_id, const QByteArray& ciphertext);
    void send_history(ServerConnection& conn, const QString& account, const QByteArray& payload);

    Conversation* find(qint64 id);
    bool member(const Conversation& c, const QString& account) const;
    QByteArray list_for(const QString& account) const;
    void push_lists(const Conversation& c);
    void push_to(const QString& account, quint8 type, const QByteArray& payload);
    void social_result(ServerConnection& conn, bool ok, const QString& message);

    // The scripted peer.
    QString bot_account() const { return BOT_NAME.toLower(); }
    QString display_name(const QString& account) const;
    void make_bot();
    void bot_complete(qint64 conversation_id);
    void bot_answer(qint64 conversation_id, const QByteArray& ciphertext);

    QHash<QString, QByteArray> identities_; // lower-case account -> identity public key PEM
    QHash<QString, QByteArray> backups_;
    std::vector<Conversation> conversations_;
    std::vector<Message> messages_;
    qint64 next_conversation_ = 1;
    qint64 next_message_ = 1;

    std::unique_ptr<QTemporaryDir> bot_dir_;
    std::unique_ptr<FrameLoop> bot_loop_;
    std::unique_ptr<E2E> bot_;
    QStringList bot_read_;
};

} // namespace kestrune::test
