// The client's side of the key exchange that gives a one-to-one conversation its 64-byte key,
// run for every conversation of every list the server pushes, whether the chat is shown or
// not:
//   responder (the peer started it, it is not established and no key is here): verify the
//     initiator's ephemeral key against the initiator's identity key, then complete it (a new
//     key, stored here, wrapped to the ephemeral key and signed);
//   initiator (established, no key here): verify the wrapped key's signature against the
//     responder's identity key, unwrap it with the ephemeral key kept here, store it and drop
//     the ephemeral key.
// Every signature is checked before anything is wrapped or unwrapped; a refused one is a
// warning in the developer log and nothing else, and the step is tried again on the next list.
//
// A completion that never reached the server (the connection was lost) would leave the
// initiator without the key this device holds: when a list shows a conversation that this
// device answered still not established, the stored key is wrapped again to the same
// ephemeral key and sent once more, at most once per conversation and connection, and not in
// the connection that sent the first completion. Only a completion this device made in this
// run is sent again, and only to the peer and the ephemeral key it was made for: the list is
// the server's word, and a key held here must never be wrapped for anyone else.
//
// Nor is the list believed about who a conversation is with: each ephemeral key and each
// conversation key has the peer it was made for recorded beside it. The initiator finishes
// only when the list names the peer the ephemeral key was made for, and a conversation whose
// key was made for someone other than the peer its list names takes no step at all (a
// warning in the developer log; the chat shows it and uses no key).
//
// Each completion costs an RSA signature and a key file, so a list cannot buy many: as
// responder, one completion per (peer, ephemeral key) in a run, and at most
// MAX_COMPLETIONS_PER_LIST begun per list (the rest on later lists).
#pragma once

#include "protocol/com.h"
#include "shell/session.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>

#include <memory>
#include <string>

namespace kestrune {
class E2E;
} // namespace kestrune

namespace kestrune::social {

class IdentityKeys;

class ConversationKeyExchange : public QObject {
    Q_OBJECT
public:
    static constexpr int MAX_COMPLETIONS_PER_LIST = 4;
    // (peer, ephemeral key) pairs remembered in a run; past it, no new completion until the
    // next sign-in.
    static constexpr int MAX_ANSWERED_PAIRS = 4096;
    // Conversations whose wrong peer is logged in a run.
    static constexpr int MAX_WARNED = 4096;

    ConversationKeyExchange(Session& session, E2E& e2e, IdentityKeys& identities, QObject* parent = nullptr);

    // The handler of the session's conversations_received: the step of each conversation.
    void on_conversations(const ConversationInfoList& conversations);
    void advance_handshake(const std::shared_ptr<com::ConversationInfo>& conversation);
    void finish_as_initiator(const QByteArray& identity_key, const com::ConversationInfo& conversation);
    void finish_as_peer(const QByteArray& identity_key, const com::ConversationInfo& conversation);

signals:
    // A key for this conversation is now stored here (either role): its chat can be read.
    void key_stored(qint64 conversation_id);
    // A completion of this conversation carried a key that is a group's here: refused.
    void key_refused(qint64 conversation_id, const QString& peer);

private:
    void resend_completion(const QByteArray& identity_key, const com::ConversationInfo& conversation);
    // Whether this device answered `conversation` in this run, for its peer and its ephemeral key.
    bool answered_here(const com::ConversationInfo& conversation) const;
    // Whether the key stored for `conversation` was made for another peer than its list names
    // (logged once per conversation).
    bool key_for_other_peer(const com::ConversationInfo& conversation);
    bool begin_completion(const com::ConversationInfo& conversation);
    // Whether the peer's identity key changed and the player has not trusted it (logged).
    bool peer_untrusted(const com::ConversationInfo& conversation) const;
    void new_connection();
    // Runs `finish` with the peer's identity key, now or when it arrives; nothing once this
    // object is gone.
    template <typename Finish>
    void with_peer_identity(const std::shared_ptr<com::ConversationInfo>& conversation, Finish finish);

    Session& session_;
    E2E& e2e_;
    IdentityKeys& identities_;
    // Conversations completed, and completions sent again, on this connection.
    QSet<qint64> completed_;
    QSet<qint64> resent_;
    // What each completion made in this run answered: the peer and its ephemeral key.
    struct Answer {
        std::string peer;
        QByteArray ephemeral_pub;
    };
    QHash<qint64, Answer> answered_;
    // Digests of the (peer, ephemeral key) pairs completed in this run.
    QSet<QByteArray> answered_pairs_;
    int completions_left_ = MAX_COMPLETIONS_PER_LIST;
    QSet<qint64> warned_;
};

} // namespace kestrune::social
