#include "chat/conversation_key_exchange.h"

#include "shell/crypto.h"
#include "shell/e2e.h"
#include "chat/chat_text.h"
#include "chat/identity_keys.h"

#include <QPointer>

namespace kestrune::social {

namespace {

// Whether the initiator's identity key signed the ephemeral key; a refusal is logged.
bool ephemeral_signed_by(const QByteArray& identity_key, const com::ConversationInfo& c) {
    if (E2E::verify(c.ephemeral_pub, c.ephemeral_sig, identity_key))
        return true;
    qWarning("chat: invalid ephemeral signature from %s — refusing", qUtf8Printable(shown_name(c.peer)));
    return false;
}

// The digest of who answered which ephemeral key: the peer's name, a zero byte, the key.
QByteArray pair_of(const com::ConversationInfo& c) {
    QByteArray data = QByteArray::fromStdString(c.peer);
    data.append('\0');
    data.append(c.ephemeral_pub);
    return crypto::sha256(data);
}

QString peer_of(const com::ConversationInfo& c) { return QString::fromStdString(c.peer); }

} // namespace

ConversationKeyExchange::ConversationKeyExchange(Session& session, E2E& e2e, IdentityKeys& identities,
                                                 QObject* parent)
    : QObject(parent), session_(session), e2e_(e2e), identities_(identities) {
    connect(&session_, &Session::conversations_received, this, &ConversationKeyExchange::on_conversations);
    connect(&session_, &Session::connected, this, &ConversationKeyExchange::new_connection);
    connect(&session_, &Session::disconnected, this, &ConversationKeyExchange::new_connection);
    connect(&session_, &Session::logged_out, this, [this] {
        new_connection();
        answered_.clear(); // another account may sign in next
        answered_pairs_.clear();
        warned_.clear();
    });
}

void ConversationKeyExchange::new_connection() {
    completed_.clear();
    resent_.clear();
}

void ConversationKeyExchange::on_conversations(const ConversationInfoList& conversations) {
    completions_left_ = MAX_COMPLETIONS_PER_LIST;
    for (const auto& c : conversations)
        if (c)
            advance_handshake(c);
}

template <typename Finish>
void ConversationKeyExchange::with_peer_identity(const std::shared_ptr<com::ConversationInfo>& conversation,
                                                 Finish finish) {
    QPointer<ConversationKeyExchange> self(this);
    identities_.with_identity(QString::fromStdString(conversation->peer),
                              [self, conversation, finish](const QByteArray& identity_key) {
                                  if (self)
                                      (self.data()->*finish)(identity_key, *conversation);
                              });
}

void ConversationKeyExchange::advance_handshake(const std::shared_ptr<com::ConversationInfo>& c) {
    const bool key_here = e2e_.has_conv_key(c->id);
    if (key_here && key_for_other_peer(*c))
        return;
    if (c->established) {
        if (c->initiated_by_me && !key_here)
            with_peer_identity(c, &ConversationKeyExchange::finish_as_initiator);
        return;
    }
    if (c->initiated_by_me)
        return; // waiting for the peer
    if (!key_here) {
        if (begin_completion(*c))
            with_peer_identity(c, &ConversationKeyExchange::finish_as_peer);
    } else if (!completed_.contains(c->id) && !resent_.contains(c->id) && answered_here(*c)) {
        resent_.insert(c->id); // decided once, whatever the answer
        with_peer_identity(c, &ConversationKeyExchange::resend_completion);
    }
}

bool ConversationKeyExchange::answered_here(const com::ConversationInfo& c) const {
    const auto it = answered_.constFind(c.id);
    return it != answered_.constEnd() && it->peer == c.peer && it->ephemeral_pub == c.ephemeral_pub;
}

bool ConversationKeyExchange::key_for_other_peer(const com::ConversationInfo& c) {
    if (!e2e_.conv_key_for_other(c.id, peer_of(c)))
        return false;
    if (!warned_.contains(c.id) && warned_.size() < MAX_WARNED) {
        warned_.insert(c.id);
        qWarning("chat: the key of conversation %llu was made for another peer than %s — not using it",
                 static_cast<unsigned long long>(c.id), qUtf8Printable(shown_name(c.peer)));
    }
    return true;
}

bool ConversationKeyExchange::begin_completion(const com::ConversationInfo& c) {
    if (completions_left_ <= 0)
        return false; // the next list
    if (answered_pairs_.contains(pair_of(c)) || answered_pairs_.size() >= MAX_ANSWERED_PAIRS)
        return false;
    --completions_left_;
    return true;
}

bool ConversationKeyExchange::peer_untrusted(const com::ConversationInfo& c) const {
    if (!identities_.untrusted(peer_of(c)))
        return false;
    qWarning("chat: the identity key of %s changed — waiting for the player to trust it",
             qUtf8Printable(shown_name(c.peer)));
    return true;
}

void ConversationKeyExchange::finish_as_peer(const QByteArray& identity_key, const com::ConversationInfo& c) {
    const QByteArray pair = pair_of(c);
    if (e2e_.has_conv_key(c.id) || answered_pairs_.contains(pair))
        return; // an earlier step has completed it, or that ephemeral key was answered already
    // Nothing is wrapped for a changed identity until the player trusts it; the next list
    // tries again.
    if (peer_untrusted(c))
        return;
    if (!ephemeral_signed_by(identity_key, c))
        return;
    session_.complete_conversation(c.id, c.ephemeral_pub, peer_of(c));
    if (e2e_.has_conv_key(c.id)) {
        completed_.insert(c.id);
        answered_pairs_.insert(pair);
        answered_.insert(c.id, {c.peer, c.ephemeral_pub});
        emit key_stored(c.id);
    }
}

void ConversationKeyExchange::resend_completion(const QByteArray& identity_key, const com::ConversationInfo& c) {
    if (peer_untrusted(c) || !ephemeral_signed_by(identity_key, c))
        return;
    session_.resend_completion(c.id, c.ephemeral_pub);
}

void ConversationKeyExchange::finish_as_initiator(const QByteArray& identity_key, const com::ConversationInfo& c) {
    if (peer_untrusted(c))
        return;
    if (!E2E::verify(c.wrapped_key, c.key_sig, identity_key)) {
        qWarning("chat: invalid key signature from %s — refusing", qUtf8Printable(shown_name(c.peer)));
        return;
    }
    // An ephemeral key made for one peer is finished by no other, whoever the list names.
    const std::optional<QString> made_for = e2e_.ephemeral_peer(c.ephemeral_pub);
    if (made_for && *made_for != peer_of(c)) {
        qWarning("chat: %s answered a key exchange that was started with someone else — refusing",
                 qUtf8Printable(shown_name(c.peer)));
        return;
    }
    // Nor one published for a group: a member's delivery of the group key is no completion.
    if (e2e_.ephemeral_group(c.ephemeral_pub)) {
        qWarning("chat: a group's ephemeral key was offered as %s's completion — refusing",
                 qUtf8Printable(shown_name(c.peer)));
        return;
    }
    // Empty when the exchange was started on another device, or once an earlier step has
    // stored the key and dropped the ephemeral key: nothing to say either way.
    QByteArray key = e2e_.unwrap_key(c.wrapped_key, c.ephemeral_pub);
    if (key.isEmpty())
        return;
    // A group's key handed over as this conversation's: signatures bind no purpose, so a
    // member's delivery can pass for a completion. Never used; the chat starts again.
    if (e2e_.is_group_key(key)) {
        crypto::wipe(key);
        e2e_.drop_ephemeral(c.ephemeral_pub);
        qWarning("chat: %s's completion carried a group's key — refusing", qUtf8Printable(shown_name(c.peer)));
        emit key_refused(c.id, peer_of(c));
        return;
    }
    const bool stored = e2e_.save_conv_key(c.id, key, peer_of(c));
    crypto::wipe(key);
    if (!stored)
        return; // the ephemeral key stays, so the next list can try again
    e2e_.drop_ephemeral(c.ephemeral_pub);
    emit key_stored(c.id);
}

} // namespace kestrune::social
