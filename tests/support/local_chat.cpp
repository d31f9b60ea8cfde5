/*
 * Plays the server's side of encrypted chat, holding identity keys, conversations and messages in
 * memory and passing ciphertext on without reading it. A conversation starts with the initiator's
 * signed ephemeral key, is established once the responder returns a wrapped session key, and both
 * sides get a fresh list after each step. The scripted peer is the one party here that decrypts:
 * its delayed completion and echoes go through the same complete_conversation and send_message as
 * a player's.
 */
#include "support/local_chat.h"

#include "platform/frame_loop.h"
#include "shell/e2e.h"
#include "shell/key_store.h"
#include "shell/net.h"

#include <QFile>
#include <QTemporaryDir>

namespace kestrune::test {

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

// The longest text the scripted peer echoes.
constexpr qsizetype BOT_ECHO_CHARS = 500;

} // namespace

LocalChat::LocalChat(LocalGameServer& server) : LocalFeature(server) {}

QString LocalChat::display_name(const QString& account) const {
    return account == bot_account() ? BOT_NAME : server_.display_name(account);
}

// Defined here because destroying the scripted peer's owned objects needs the complete types that
// this file includes.
LocalChat::~LocalChat() = default;

// True means the frame type belongs to chat, even when the request itself was ignored; false is
// returned just for types not listed here.
bool LocalChat::on_frame(ServerConnection& conn, const QString& account, const ReceivedFrame& frame) {
    switch (frame.type) {
    case Net::MSG_GET_IDENTITY_BACKUP:
        send_identity_backup(conn, account);
        return true;
    case Net::MSG_PUBLISH_IDENTITY_KEY:
        publish_identity(account, frame.payload);
        return true;
    case Net::MSG_GET_IDENTITY_KEY:
        send_identity_key(conn, frame.payload);
        return true;
    case Net::MSG_START_CONVERSATION:
        start_conversation(conn, account, frame.payload);
        return true;
    case Net::MSG_COMPLETE_CONVERSATION: {
        com::CompleteConversation msg;
        msg.ParseFromBytes(frame.payload);
        complete_conversation(account, msg);
        return true;
    }
    case Net::MSG_GET_CONVERSATIONS:
        conn.send_frame(Net::MSG_CONVERSATIONS, list_for(account));
        return true;
    case Net::MSG_SEND_CHAT_MESSAGE: {
        com::SendChatMessage msg;
        msg.ParseFromBytes(frame.payload);
        send_message(account, msg.conversation_id, msg.ciphertext);
        return true;
    }
    case Net::MSG_GET_MESSAGES:
        send_history(conn, account, frame.payload);
        return true;
    default:
        return false;
    }
}

// ---- identity keys ----

void LocalChat::send_identity_backup(ServerConnection& conn, const QString& account) {
    com::IdentityBackup reply;
    const auto it = backups_.constFind(account);
    // An account without a backup still gets a reply, with `found` false.
    reply.found = it != backups_.constEnd();
    if (reply.found)
        reply.wrapped_private = *it;
    conn.send_frame(Net::MSG_IDENTITY_BACKUP, reply.SerializeToBytes());
}

void LocalChat::publish_identity(const QString& account, const QByteArray& payload) {
    com::PublishIdentityKey msg;
    msg.ParseFromBytes(payload);
    if (msg.public_key.isEmpty())
        return;
    // A later publication replaces the account's earlier public key; one with an empty key changes
    // nothing.
    identities_.insert(account, msg.public_key);
    if (!msg.wrapped_private.isEmpty()) // a publication without a backup keeps the one held
        backups_.insert(account, msg.wrapped_private);
}

void LocalChat::send_identity_key(ServerConnection& conn, const QByteArray& payload) {
    com::GetIdentityKey req;
    req.ParseFromBytes(payload);
    // Lookups use the lower-cased name, while the reply repeats the spelling of the request.
    const QString account = text(req.username).toLower();
    // This has to come before the lookup below, since bot() is what puts the scripted peer's
    // public key into `identities_`.
    if (account == bot_account())
        bot(); // made on first need
    com::IdentityKey reply;
    reply.username = req.username; // exactly as asked
    reply.public_key = identities_.value(account);
    reply.found = !reply.public_key.isEmpty();
    conn.send_frame(Net::MSG_IDENTITY_KEY, reply.SerializeToBytes());
}

// ---- conversations ----

LocalChat::Conversation* LocalChat::find(qint64 id) {
    // The result points at the stored conversation, so complete_conversation changes the list's
    // own entry through it; an unknown id gives null.
    for (Conversation& c : conversations_)
        if (c.id == id)
            return &c;
    return nullptr;
}

bool LocalChat::member(const Conversation& c, const QString& account) const {
    return c.initiator == account || c.responder == account;
}

// The same conversation reads differently from each side: if ann invited ben, ann's list names ben
// as the peer with `initiated_by_me` true, and ben's names ann with it false.
QByteArray LocalChat::list_for(const QString& account) const {
    com::ConversationList list;
    for (const Conversation& c : conversations_) {
        if (!member(c, account))
            continue;
        auto info = list.add_items();
        info->id = c.id;
        info->peer = display_name(c.initiator == account ? c.responder : c.initiator).toStdString();
        info->initiated_by_me = c.initiator == account;
        info->established = c.established;
        info->ephemeral_pub = c.ephemeral_pub;
        info->ephemeral_sig = c.ephemeral_sig;
        info->wrapped_key = c.wrapped_key;
        info->key_sig = c.key_sig;
    }
    return list.SerializeToBytes();
}

void LocalChat::push_to(const QString& account, quint8 type, const QByteArray& payload) {
    for (ServerConnection* conn : server_.sessions_of(account))
        conn->send_frame(type, payload);
}

// Each side gets its whole list again, built from its own point of view, so the change must
// already be stored when this runs.
void LocalChat::push_lists(const Conversation& c) {
    push_to(c.initiator, Net::MSG_CONVERSATIONS, list_for(c.initiator));
    if (c.responder != c.initiator)
        push_to(c.responder, Net::MSG_CONVERSATIONS, list_for(c.responder));
}

void LocalChat::social_result(ServerConnection& conn, bool ok, const QString& message) {
    com::SocialResult reply;
    reply.ok = ok;
    reply.message = message.toStdString();
    conn.send_frame(Net::MSG_SOCIAL_RESULT, reply.SerializeToBytes());
}

void LocalChat::start_conversation(ServerConnection& conn, const QString& account, const QByteArray& payload) {
    com::StartConversation msg;
    msg.ParseFromBytes(payload);
    const QString peer = text(msg.peer).toLower();
    const bool bot_peer = peer == bot_account();
    // The scripted peer is let through without an account on the server; anybody else must have
    // one, and nobody can invite themselves.
    if (peer == account || (!bot_peer && !server_.account(peer))) {
        social_result(conn, false, QStringLiteral("No such player."));
        return;
    }
    if (msg.ephemeral_pub.isEmpty() || msg.ephemeral_sig.isEmpty()) {
        social_result(conn, false, QStringLiteral("The conversation could not be started."));
        return;
    }
    Conversation c;
    c.id = next_conversation_++;
    c.initiator = account;
    c.responder = peer;
    c.ephemeral_pub = msg.ephemeral_pub;
    c.ephemeral_sig = msg.ephemeral_sig;
    conversations_.push_back(c);
    // The conversation is stored first because list_for reads `conversations_`, not the local
    // copy.
    push_lists(c);
    if (bot_peer) {
        // The delayed call carries just the id and looks the conversation up again, as the local
        // `c` is gone by then.
        const qint64 id = c.id;
        server_.later(BOT_DELAY_MS, [this, id] { bot_complete(id); });
    }
}

void LocalChat::complete_conversation(const QString& account, const com::CompleteConversation& msg) {
    Conversation* c = find(msg.conversation_id);
    // An unknown id or an empty wrapped key is dropped as well, without a reply.
    if (!c || c->responder != account || msg.wrapped_key.isEmpty())
        return; // only the invited player completes
    c->established = true;
    c->wrapped_key = msg.wrapped_key;
    c->key_sig = msg.key_sig;
    push_lists(*c);
}

// ---- messages ----

void LocalChat::send_message(const QString& sender, qint64 conversation_id, const QByteArray& ciphertext) {
    const Conversation* c = find(conversation_id);
    if (!c || !member(*c, sender) || ciphertext.isEmpty())
        return;
    // The sender's display name is fixed at this moment, so history shows the name the message was
    // sent under.
    Message m{next_message_++, conversation_id, display_name(sender), ciphertext};
    messages_.push_back(m);
    com::ChatMessageInfo info;
    info.id = m.id;
    info.conversation_id = m.conversation_id;
    info.sender = m.sender.toStdString();
    info.ciphertext = m.ciphertext;
    const QByteArray bytes = info.SerializeToBytes();
    // Both players, the sender included: the sender's own message is shown from this echo.
    push_to(c->initiator, Net::MSG_CHAT_MESSAGE, bytes);
    push_to(c->responder, Net::MSG_CHAT_MESSAGE, bytes);
    // Excluding the peer's own messages stops it from answering its echoes for ever. The
    // ciphertext is captured by value because the caller's buffer may not outlive the delay.
    if (sender != bot_account() && c->responder == bot_account()) {
        server_.later(BOT_DELAY_MS, [this, conversation_id, ciphertext] { bot_answer(conversation_id, ciphertext); });
    }
}

void LocalChat::send_history(ServerConnection& conn, const QString& account, const QByteArray& payload) {
    com::GetMessages req;
    req.ParseFromBytes(payload);
    const Conversation* c = find(req.conversation_id);
    // Someone outside the conversation gets silence, the same as for an id that does not exist.
    if (!c || !member(*c, account))
        return;
    com::MessageList list;
    // The id is set even when no message follows, so an empty history still says which
    // conversation it belongs to.
    list.conversation_id = req.conversation_id;
    // Messages are appended as they are sent, with rising ids, so the history comes out oldest
    // first.
    for (const Message& m : messages_) {
        if (m.conversation_id != req.conversation_id)
            continue;
        auto info = list.add_items();
        info->id = m.id;
        info->conversation_id = m.conversation_id;
        info->sender = m.sender.toStdString();
        info->ciphertext = m.ciphertext;
    }
    conn.send_frame(Net::MSG_MESSAGES, list.SerializeToBytes());
}

// ---- the scripted peer ----

void LocalChat::make_bot() {
    // The directory and the loop are made first because E2E is built from both; the account is set
    // before any key is asked for.
    bot_dir_ = std::make_unique<QTemporaryDir>();
    bot_loop_ = std::make_unique<FrameLoop>();
    bot_ = std::make_unique<E2E>(*bot_loop_, bot_dir_->path());
    bot_->set_account(bot_account());
}

// Builds the peer and publishes its identity on the first call; later calls return the same
// object, so its key stays the same.
E2E& LocalChat::bot() {
    if (!bot_) {
        make_bot();
        // Published as any client publishes its identity; a scripted peer has no frames to keep.
        identities_.insert(bot_account(), bot_->make_identity_now());
    }
    return *bot_;
}

// Works only before the first use of the scripted peer: once one exists, the call returns and the
// existing identity stays.
void LocalChat::use_bot_identity(const QByteArray& private_pem) {
    if (bot_)
        return;
    make_bot();
    QFile file(bot_->key_store().account_dir() + QLatin1Char('/') + KeyStore::IDENTITY_FILE);
    if (file.open(QIODevice::WriteOnly))
        file.write(private_pem);
    // Closing writes out the buffered PEM before ensure_identity is asked for the identity in that
    // directory.
    file.close();
    identities_.insert(bot_account(), bot_->ensure_identity());
}

void LocalChat::bot_complete(qint64 conversation_id) {
    Conversation* c = find(conversation_id);
    // Checked again because this runs after a delay, in which the conversation may already have
    // been completed.
    if (!c || c->established || c->responder != bot_account())
        return;
    E2E& keys = bot();
    // The peer checks the initiator's signature as every client does, before wrapping.
    if (!E2E::verify(c->ephemeral_pub, c->ephemeral_sig, identities_.value(c->initiator)))
        return;
    QByteArray key = E2E::generate_session_key();
    const QByteArray wrapped = E2E::wrap_key(key, c->ephemeral_pub);
    // The session key is saved before the completion goes out, since bot_answer loads it by
    // conversation id for the first message. If wrapping or saving fails, the conversation stays
    // unestablished.
    if (wrapped.isEmpty() || !keys.save_conv_key(conversation_id, key))
        return;
    com::CompleteConversation msg;
    msg.conversation_id = conversation_id;
    msg.wrapped_key = wrapped;
    // The signature covers the wrapped key as it is sent, not the bare session key.
    msg.key_sig = keys.sign(wrapped);
    complete_conversation(bot_account(), msg);
}

void LocalChat::bot_answer(qint64 conversation_id, const QByteArray& ciphertext) {
    E2E& keys = bot();
    const QByteArray key = keys.load_conv_key(conversation_id);
    const QString read = E2E::decrypt_message(key, ciphertext);
    if (read.isEmpty())
        return; // not for this peer's key: a conversation it did not complete here
    // The full text is recorded, while the echo is cut: of a 620-character message, `bot_read_`
    // keeps all 620 and the answer carries the first 500.
    bot_read_ << read;
    const QByteArray answer = E2E::encrypt_message(key, read.left(BOT_ECHO_CHARS));
    // The echo is stored and pushed like a player's message, encrypted with the same session key.
    send_message(bot_account(), conversation_id, answer);
}

} // namespace kestrune::test
