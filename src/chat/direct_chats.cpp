/*
 * Keeps the state behind the direct chats: the last list, the open chat with its rows, the unseen
 * counts and a status text. Session signals feed it, and a list can also open the chat with the
 * peer in awaited_peer_, which is set when a conversation is asked for and cleared once it is
 * found or given up. open_id_ is -1 while no conversation is open, even if open_peer_ already
 * names the one asked for. History, sending, decryption and the fingerprint depend on
 * open_key_usable(), which rejects a key made for another peer.
 */
#include "chat/direct_chats.h"

#include "platform/text.h"
#include "shell/crypto.h"
#include "shell/e2e.h"
#include "chat/chat_text.h"
#include "chat/conversation_key_exchange.h"
#include "chat/identity_keys.h"

#include <QPointer>

#include <algorithm>
#include <climits>

namespace kestrune::social {

namespace {

QString peer_of(const com::ConversationInfo& c) { return QString::fromStdString(c.peer); }

} // namespace

DirectChats::DirectChats(FrameLoop& loop, Session& session, E2E& e2e, IdentityKeys& identities,
                         ConversationKeyExchange& exchange, QObject* parent)
    : QObject(parent), loop_(loop), session_(session), e2e_(e2e), identities_(identities) {
    // Connected after the exchange's own handler, so each list's steps have been taken when
    // it is shown.
    connect(&session_, &Session::conversations_received, this, &DirectChats::on_conversations);
    connect(&session_, &Session::messages_received, this, &DirectChats::on_messages);
    connect(&session_, &Session::chat_message_received, this, &DirectChats::on_chat_message);
    connect(&session_, &Session::social_result, this, &DirectChats::on_social_result);
    connect(&session_, &Session::logged_out, this, &DirectChats::forget_account);
    // A key can be stored after the list was shown, when the peer's identity key arrives late, so
    // the view is told again.
    connect(&exchange, &ConversationKeyExchange::key_stored, this, [this](qint64) { emit changed(); });
    connect(&identities_, &IdentityKeys::identity_changed, this, &DirectChats::identity_changed);
    connect(&e2e_, &E2E::identity_stored, this, &DirectChats::changed);
    connect(&exchange, &ConversationKeyExchange::key_refused, this, &DirectChats::start_again);
    // Looks under the conversation open at the time of the call, not at connection time. This
    // holds because on_messages() and on_chat_message() only build rows for open_id_.
    messages_.set_sealed_here([this](const QByteArray& ciphertext) { return sealed_.contains(open_id_, ciphertext); });
    connect(&e2e_, &E2E::conversation_key_dropped, this, &DirectChats::start_again);
}

// The frame callback captures this object, so it has to leave the loop before the object goes.
DirectChats::~DirectChats() { stop_check(); }

// ---- what the Chats tab shows ----

DirectChats::Stage DirectChats::stage_of(const com::ConversationInfo& c) const {
    // Tested first because has_conv_key() is asked by id alone and would report a key made for
    // someone else as ready.
    if (e2e_.conv_key_for_other(c.id, peer_of(c)))
        return Stage::wrong_peer;
    if (e2e_.has_conv_key(c.id))
        return Stage::ready;
    return c.established ? Stage::other_device : Stage::securing;
}

QString DirectChats::suffix_of(const com::ConversationInfo& c) const {
    if (e2e_.conv_key_for_other(c.id, peer_of(c)))
        return WRONG_PEER_SUFFIX;
    // Here the list's word comes before the key, unlike in stage_of(): a conversation answered on
    // this device but not yet listed as established is at Stage::ready and still carries the
    // securing suffix.
    if (!c.established)
        return SECURING_SUFFIX;
    return e2e_.has_conv_key(c.id) ? QString() : OTHER_DEVICE_SUFFIX;
}

QString DirectChats::row_text(const com::ConversationInfo& c) const {
    const QString text = isolated(shown_name(c.peer)) + suffix_of(c);
    const int n = unseen(c.id);
    // Both values go in with one arg() call, so a "%2" inside a peer's name stays text and is not
    // filled with the count. With three unseen messages the row ends in "(3)".
    return n > 0 ? QStringLiteral("●  %1   (%2)").arg(text, QString::number(n)) : text;
}

int DirectChats::unseen_total() const {
    // Summed in 64 bits and clamped on return: two counts of INT_MAX give INT_MAX, not a negative
    // number.
    qint64 total = 0;
    for (int n : unseen_)
        total += n;
    return int(std::min<qint64>(total, INT_MAX));
}

bool DirectChats::open_key_usable() const {
    // The id test comes first, so -1 never reaches the key store. The last test compares the key's
    // recorded peer with open_peer_, which therefore has to be set together with open_id_.
    return open_id_ >= 0 && e2e_.has_conv_key(open_id_) && !e2e_.conv_key_for_other(open_id_, open_peer_);
}

// Empty when the key may not be used. Callers wipe what they get once the rows are made.
QByteArray DirectChats::open_key() const { return open_key_usable() ? e2e_.load_conv_key(open_id_) : QByteArray(); }

DirectChats::Body DirectChats::body() const {
    if (open_id_ >= 0 && e2e_.conv_key_for_other(open_id_, open_peer_))
        return Body::wrong_peer_notice;
    if (open_key_usable())
        return Body::messages;
    // Without a usable key the list decides: established means the key is on another device. A
    // conversation that is pending, not listed or not yet started (open_id_ is -1) falls through
    // to the securing notice.
    for (const auto& c : conversations_)
        if (c && c->id == open_id_ && open_id_ >= 0 && c->established)
            return Body::other_device_notice;
    return Body::securing_notice;
}

QString DirectChats::notice() const {
    switch (body()) {
    case Body::messages:
        return {};
    case Body::other_device_notice:
        return OTHER_DEVICE_NOTICE;
    case Body::wrong_peer_notice:
        return WRONG_PEER_NOTICE.arg(isolated(shown_name(open_peer_)));
    case Body::securing_notice:
        break;
    }
    return SECURING_NOTICE.arg(isolated(shown_name(open_peer_)));
}

QString DirectChats::session_key_line() const {
    const QString fingerprint = session_fingerprint();
    return fingerprint.isEmpty() ? QString()
                                 : QStringLiteral("Session key: %1  (changes on every “New key”)").arg(fingerprint);
}

QString DirectChats::session_fingerprint() const {
    return open_key_usable() ? e2e_.session_fingerprint(open_id_) : QString();
}

void DirectChats::safety_number(const QString& peer, std::function<void(const QString&)> show) {
    // The identity key may arrive after this object is gone; `show` is then not called at all.
    QPointer<DirectChats> self(this);
    // The peer is on screen: their key's first sighting is pinned at once.
    identities_.with_identity(
        peer,
        [self, show = std::move(show)](const QByteArray& identity_key) {
            if (!self)
                return;
            const QString number = self->e2e_.safety_number(identity_key);
            show(number.isEmpty() ? NO_PUBLISHED_KEY : number);
        },
        E2E::PinCare::now);
}

bool DirectChats::trust_new_key() {
    if (open_peer_.isEmpty() || !identities_.trust(open_peer_))
        return false;
    emit changed();
    return true;
}

QString DirectChats::changed_safety_number(const QString& peer) const {
    return identities_.changed_safety_number(peer);
}

QString DirectChats::identity_warning(const QString& peer) const {
    const QString number = changed_safety_number(peer);
    if (number.isEmpty())
        return {};
    return identity_changed_warning(peer, number);
}

QString DirectChats::identity_notice() const {
    switch (e2e_.identity_state()) {
    case E2E::IdentityState::ready:
        break;
    case E2E::IdentityState::being_made:
        return IDENTITY_BEING_MADE;
    case E2E::IdentityState::not_restored:
        return IDENTITY_NOT_RESTORED;
    case E2E::IdentityState::unavailable:
        // With nobody signed in there is no identity to miss, so nothing is shown.
        return session_.username().isEmpty() ? QString() : IDENTITY_UNAVAILABLE;
    }
    // Reached only in the ready state: the identity works, but the player still has to learn that
    // it replaced a damaged one, which was kept under this name.
    const QString& kept = e2e_.damaged_identity_kept_as();
    return kept.isEmpty() ? QString() : NEW_IDENTITY.arg(kept);
}

// ---- what the player does ----

void DirectChats::open(qint64 conversation_id, const QString& peer) {
    // Opening the same conversation again keeps its rows; another one's rows must go at once, or
    // they would stand under the new peer's name. Emitting changed() is left to the callers.
    const bool other = conversation_id != open_id_;
    open_id_ = conversation_id;
    open_peer_ = peer;
    if (other)
        messages_.clear();
    if (unseen_.remove(conversation_id) > 0)
        emit unseen_changed();
}

void DirectChats::open_chat_with(const QString& peer) {
    open_peer_ = peer;
    std::shared_ptr<com::ConversationInfo> established;
    std::shared_ptr<com::ConversationInfo> pending;
    for (const auto& c : conversations_) {
        if (!c || peer_of(*c) != peer)
            continue;
        // The first established conversation in list order wins, and a pending one is used only if
        // there is none. With a pending 5 listed before an established 9, 9 is opened.
        if (c->established && !established)
            established = c;
        if (!c->established && !pending)
            pending = c;
    }
    if (const auto& c = established ? established : pending) {
        open(c->id, peer);
    } else {
        open_id_ = -1;
        messages_.clear();
        // Set before the request, so the list that answers it finds the peer to open in
        // on_conversations().
        awaited_peer_ = peer;
        set_status({}, false);
        if (session_.start_conversation(peer)) {
            start_check(peer);
        } else {
            awaited_peer_.clear(); // nothing was asked for
            set_status(NOT_CONNECTED, true);
        }
    }
    emit changed();
}

void DirectChats::open_conversation(qint64 conversation_id, const QString& peer) {
    open(conversation_id, peer);
    emit changed();
}

bool DirectChats::new_key() {
    if (open_peer_.isEmpty())
        return false;
    // The present chat stays open meanwhile. The next list that names this peer opens the first
    // conversation with them in its order.
    awaited_peer_ = open_peer_;
    if (session_.start_conversation(open_peer_))
        return true;
    awaited_peer_.clear();
    set_status(NOT_CONNECTED, true);
    return false;
}

void DirectChats::close_chat() {
    open_id_ = -1;
    open_peer_.clear();
    // Otherwise a list arriving later would open a chat the player has closed.
    awaited_peer_.clear();
    messages_.clear();
    stop_check();
    emit changed();
}

bool DirectChats::request_history() {
    // False both when the key is not usable and when the session does not take the request.
    return open_key_usable() && session_.get_messages(open_id_, 0);
}

DirectChats::SendResult DirectChats::send(const QString& text) {
    const QString trimmed = trim_blanks(text);
    if (trimmed.isEmpty())
        return SendResult::empty;
    // Nothing goes to a peer whose identity key changed until the player trusts the new one.
    QByteArray sealed;
    // The order matters: the session is asked to send only after the key and the peer's identity
    // have passed, and `sealed` is used only if it accepted.
    if (!open_key_usable() || identities_.untrusted(open_peer_) ||
        !session_.send_chat_message(open_id_, trimmed, &sealed))
        return SendResult::refused;
    // Lets the model mark the echo of this text as the player's own, whatever sender the server
    // names.
    sealed_.remember(open_id_, sealed);
    return SendResult::sent;
}

// ---- the session's signals ----

void DirectChats::on_conversations(const ConversationInfoList& conversations) {
    conversations_ = conversations;
    if (!awaited_peer_.isEmpty()) {
        for (const auto& c : conversations_) {
            if (c && peer_of(*c) == awaited_peer_) {
                const QString peer = awaited_peer_;
                // Cleared before opening, so later lists do not pull the view back to this peer.
                awaited_peer_.clear();
                open(c->id, peer);
                stop_check();
                set_status({}, false);
                break;
            }
        }
    }
    emit changed();
}

void DirectChats::on_messages(qint64 conversation_id, const ChatMessageInfoList& messages) {
    // A history asked for before the player switched chats can arrive late; it must not replace
    // the rows of the chat now open.
    if (open_id_ < 0 || conversation_id != open_id_)
        return;
    QByteArray key = open_key(); // once for the whole list
    messages_.replace(key, messages, session_.username());
    crypto::wipe(key);
}

void DirectChats::on_chat_message(const std::shared_ptr<com::ChatMessageInfo>& message) {
    if (!message)
        return;
    // A message for the open chat becomes a row and is not counted as unseen.
    if (open_id_ >= 0 && message->conversation_id == open_id_) {
        QByteArray key = open_key();
        messages_.append(key, *message, session_.username());
        crypto::wipe(key);
        return;
    }
    if (IdentityKeys::same_player(QString::fromStdString(message->sender), session_.username()))
        return; // one's own messages are never news, whatever the case of the name
    auto it = unseen_.find(message->conversation_id);
    if (it == unseen_.end()) {
        // The bound stops only new entries: conversations already counted go on counting.
        if (unseen_.size() >= MAX_COUNTED_CONVERSATIONS)
            return;
        it = unseen_.insert(message->conversation_id, 0);
    }
    if (*it < INT_MAX)
        ++*it;
    emit unseen_changed();
}

void DirectChats::on_social_result(bool ok, const QString&) {
    if (!ok)
        awaited_peer_.clear(); // a refused start: a later list must not open it
}

void DirectChats::forget_account() {
    // The next account must not be shown what this one had.
    conversations_.clear();
    sealed_.clear();
    unseen_.clear();
    set_status({}, false);
    // Runs after the list and counts are emptied, because it emits changed() and whoever reads the
    // state then must find nothing of the old account.
    close_chat();
    emit unseen_changed();
}

void DirectChats::set_status(const QString& text, bool error) {
    // Setting the same text and error flag again emits nothing.
    if (text == status_ && error == status_error_)
        return;
    status_ = text;
    status_error_ = error;
    emit status_changed();
}

void DirectChats::start_again(qint64 conversation_id, const QString& peer) {
    // Shown even when the limit below stops a new start.
    set_status(GROUP_KEY_REFUSED.arg(isolated(shown_name(peer))), true);
    // Each start costs a key pair: a few per run, whatever a server replays.
    if (peer.isEmpty() || restarts_ >= MAX_RESTARTS_PER_RUN)
        return;
    ++restarts_;
    // The view moves to the new conversation once the list shows it.
    if (conversation_id == open_id_ || awaited_peer_.isEmpty())
        awaited_peer_ = peer;
    if (!session_.start_conversation(peer))
        awaited_peer_.clear();
    emit changed();
}

// ---- the start check ----

void DirectChats::start_check(const QString& peer) {
    check_peer_ = peer;
    check_due_ms_ = loop_.now_ms() + START_CHECK_MS;
    // One callback serves every check. A second start while one is running only moves the deadline
    // and the peer set above.
    if (check_cb_)
        return;
    check_cb_ = loop_.add_frame_callback([this](qint64) {
        if (loop_.now_ms() < check_due_ms_)
            return;
        // Copied first, because stop_check() empties check_peer_ and the comparison below still
        // needs the name.
        const QString peer = check_peer_;
        stop_check();
        // No complaint if the chat was opened, closed or refused meanwhile, or if another peer is
        // awaited by now.
        if (awaited_peer_ == peer && open_id_ < 0)
            set_status(NO_RESPONSE, true);
    });
}

void DirectChats::stop_check() {
    if (check_cb_)
        loop_.remove_frame_callback(check_cb_);
    // Zero means no callback is registered, so stopping twice does no harm and start_check() can
    // register again.
    check_cb_ = 0;
    check_peer_.clear();
}

} // namespace kestrune::social
