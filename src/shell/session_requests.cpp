// The requests of the session: one sender per kind of request, each writing one frame.
//
// Every sender starts with the same check: while the session is not connected it does
// nothing at all (no key is made, nothing is stored, logged or written) and returns false.
// Otherwise it builds its message, writes it with _write_frame and returns whether the whole
// frame was written. No sender waits for, or pairs itself with, the server's answer.
#include "shell/session.h"

#include "shell/crypto.h"
#include "shell/e2e.h"
#include "shell/net.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

namespace kestrune {
namespace {

std::string text(const QString& s) { return s.toStdString(); }

// Numbers the screens pass for 32-bit fields (quantities, counts, epochs, seats) are held
// as 64-bit integers. The encoder would write any 64-bit value, so one out of the field's
// range is brought to its nearest bound here: a negative quantity becomes 0 instead of a
// number of four billion copies once the server reads it as 32 bits.
qint64 u32(qint64 v) { return std::clamp<qint64>(v, 0, std::numeric_limits<std::uint32_t>::max()); }
qint64 i32(qint64 v) {
    return std::clamp<qint64>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
}

void fill_deck_card(com::DeckCard& dc, const DeckCardEntry& e, bool with_inventory) {
    dc.ref = text(e.ref);
    dc.quantity = u32(e.quantity);
    dc.inventory_quantity = with_inventory ? u32(e.inventory_quantity) : 0;
}

// Bytes with our identity's signature over them; both empty when either could not be made.
struct Signed {
    QByteArray bytes;
    QByteArray sig;
};

// A fresh ephemeral key, signed. Its private half is stored before anything leaves, so that
// the peer's answer can always be unwrapped; one that cannot be signed is dropped again,
// since the peer must refuse it unsigned and it would never be used.
Signed signed_ephemeral(E2E& e2e) {
    const QByteArray pub = e2e.new_ephemeral();
    if (pub.isEmpty())
        return {};
    QByteArray sig = e2e.sign(pub);
    if (sig.isEmpty()) {
        e2e.drop_ephemeral(pub);
        return {};
    }
    return {pub, std::move(sig)};
}

// `key` wrapped for the holder of `ephemeral_pub`, signed. Refused for a key that is not
// 64 bytes and for a peer key that is not an RSA public key of a safe size.
Signed wrapped_signed(E2E& e2e, const QByteArray& key, const QByteArray& ephemeral_pub) {
    QByteArray wrapped = E2E::wrap_key(key, ephemeral_pub);
    if (wrapped.isEmpty())
        return {};
    QByteArray sig = e2e.sign(wrapped);
    if (sig.isEmpty())
        return {};
    return {std::move(wrapped), std::move(sig)};
}

com::CompleteConversation completion(qint64 conversation_id, const Signed& wrapped) {
    com::CompleteConversation msg;
    msg.conversation_id = conversation_id;
    msg.wrapped_key = wrapped.bytes;
    msg.key_sig = wrapped.sig;
    return msg;
}

// `plain_text` encrypted under `key`, which is wiped afterwards; empty when there is no key
// or it is not a 64-byte key.
QByteArray sealed(QByteArray key, const QString& plain_text) {
    if (key.isEmpty())
        return {};
    QByteArray blob = E2E::encrypt_message(key, plain_text);
    crypto::wipe(key);
    return blob;
}

} // namespace

// ---- Matchmaking and lobbies ----

bool Session::join_queue(qint64 deck_id) {
    if (!_is_connected())
        return false;
    com::JoinQueue msg;
    msg.deck_id = deck_id;
    return _write_frame(Net::MSG_JOIN_QUEUE, msg);
}

bool Session::create_lobby(qint64 size, qint64 deck_id, qint64 clock_minutes, bool sealed, bool tournament, bool draft,
                           const QString& card_set, bool blitz) {
    if (!_is_connected())
        return false;
    com::CreateLobby msg;
    msg.size = u32(size);
    msg.deck_id = deck_id;
    msg.clock_minutes = u32(clock_minutes);
    msg.sealed = sealed;
    msg.tournament = tournament;
    msg.draft = draft;
    msg.card_set = text(card_set);
    msg.blitz = blitz;
    return _write_frame(Net::MSG_CREATE_LOBBY, msg);
}

bool Session::join_lobby(const QString& code, qint64 deck_id) {
    if (!_is_connected())
        return false;
    com::JoinLobby msg;
    msg.code = text(code);
    msg.deck_id = deck_id;
    return _write_frame(Net::MSG_JOIN_LOBBY, msg);
}

bool Session::leave_lobby() { return _send_empty(Net::MSG_LEAVE_LOBBY); }

bool Session::start_lobby() { return _send_empty(Net::MSG_START_LOBBY); }

// ---- Pre-game choices and drafts ----

bool Session::send_hero_choice(qint64 match_id, const QString& hero_ref) {
    if (!_is_connected())
        return false;
    com::HeroChoice msg;
    msg.match_id = match_id;
    msg.hero_ref = text(hero_ref);
    return _write_frame(Net::MSG_HERO_CHOICE, msg);
}

bool Session::send_first_player_choice(qint64 match_id, qint64 seat) {
    if (!_is_connected())
        return false;
    com::FirstPlayerChoice msg;
    msg.match_id = match_id;
    msg.seat = i32(seat);
    return _write_frame(Net::MSG_FIRST_PLAYER_CHOICE, msg);
}

bool Session::send_sideboard_choice(qint64 match_id, const QStringList& arena_refs,
                                    const std::vector<DeckCardEntry>& deck_cards, const QString& hero_ref,
                                    const QString& dash_start_item) {
    if (!_is_connected())
        return false;
    com::SideboardChoice msg;
    msg.match_id = match_id;
    msg.hero_ref = text(hero_ref);
    msg.dash_start_item = text(dash_start_item);
    for (const QString& ref : arena_refs)
        msg.add_arena_refs(text(ref));
    // A sideboard choice names copies, never an inventory.
    for (const DeckCardEntry& e : deck_cards)
        fill_deck_card(*msg.add_deck_cards(), e, false);
    return _write_frame(Net::MSG_SIDEBOARD_CHOICE, msg);
}

bool Session::send_draft_pick(qint64 index) {
    if (!_is_connected())
        return false;
    com::DraftPick msg;
    msg.index = u32(index);
    return _write_frame(Net::MSG_DRAFT_PICK, msg);
}

bool Session::send_draft_review_ready() { return _send_empty(Net::MSG_DRAFT_REVIEW_READY); }

// ---- Collection, decks and replays ----

bool Session::get_collection() { return _send_empty(Net::MSG_GET_COLLECTION); }

bool Session::get_decks() { return _send_empty(Net::MSG_GET_DECKS); }

bool Session::save_deck(qint64 deck_id, const QString& name, const QString& hero,
                        const std::vector<DeckCardEntry>& cards, bool blitz) {
    if (!_is_connected())
        return false;
    com::SaveDeck msg;
    msg.deck_id = deck_id;
    msg.name = text(name);
    msg.hero = text(hero);
    for (const DeckCardEntry& e : cards)
        fill_deck_card(*msg.add_cards(), e, true);
    msg.blitz = blitz;
    return _write_frame(Net::MSG_SAVE_DECK, msg);
}

bool Session::delete_deck(qint64 deck_id) {
    if (!_is_connected())
        return false;
    com::DeleteDeck msg;
    msg.deck_id = deck_id;
    return _write_frame(Net::MSG_DELETE_DECK, msg);
}

bool Session::request_replay() {
    // Before the first game of this run there is no match to ask for.
    if (!_is_connected() || !last_match_id)
        return false;
    com::GetReplay msg;
    msg.match_id = *last_match_id;
    return _write_frame(Net::MSG_GET_REPLAY, msg);
}

bool Session::query_defense(const IdList& selected) {
    if (!_is_connected())
        return false;
    com::DefenseQuery msg;
    for (qint64 id : selected)
        msg.add_selected(id);
    return _write_frame(Net::MSG_DEFENSE_QUERY, msg);
}

// ---- The player's actions ----

bool Session::pass_priority() { return _send_action(com::GameAction::PASS_PRIORITY); }
bool Session::pitch(qint64 card_id) { return _send_action(com::GameAction::PITCH, card_id); }
bool Session::play_card(qint64 card_id) { return _send_action(com::GameAction::PLAY_CARD, card_id); }
bool Session::activate_weapon(qint64 weapon_id) { return _send_action(com::GameAction::ACTIVATE_WEAPON, weapon_id); }
bool Session::activate_ability(qint64 source_id, qint64 ability_index) {
    return _send_action(com::GameAction::ACTIVATE_ABILITY, source_id, ability_index);
}
bool Session::declare_defenders(const IdList& cards) {
    return _send_action(com::GameAction::DECLARE_DEFENDERS, 0, 0, cards);
}
bool Session::make_choice(const IdList& cards) { return _send_action(com::GameAction::MAKE_CHOICE, 0, 0, cards); }
bool Session::concede() { return _send_action(com::GameAction::CONCEDE); }
bool Session::intentional_draw() { return _send_action(com::GameAction::INTENTIONAL_DRAW); }
bool Session::request_rollback() { return _send_action(com::GameAction::REQUEST_ROLLBACK); }
bool Session::accept_rollback() { return _send_action(com::GameAction::ACCEPT_ROLLBACK); }
bool Session::decline_rollback() { return _send_action(com::GameAction::DECLINE_ROLLBACK); }

bool Session::_send_empty(int msg_type) {
    if (!_is_connected())
        return false;
    return _write_frame(msg_type, QByteArray());
}

bool Session::_send_action(qint64 kind, qint64 card, qint64 ability_index, const IdList& cards) {
    if (!_is_connected())
        return false;
    com::GameAction msg;
    msg.kind = kind;
    msg.card = card;
    msg.ability_index = i32(ability_index);
    for (qint64 c : cards)
        msg.add_cards(c);
    return _write_frame(Net::MSG_GAME_ACTION, msg);
}

// ---- Friends, notifications and invitations ----

bool Session::send_friend_request(const QString& username) {
    if (!_is_connected())
        return false;
    com::SendFriendRequest msg;
    msg.username = text(username);
    return _write_frame(Net::MSG_SEND_FRIEND_REQUEST, msg);
}

bool Session::respond_friend_request(qint64 notification_id, bool accept) {
    if (!_is_connected())
        return false;
    com::RespondFriendRequest msg;
    msg.notification_id = notification_id;
    msg.accept = accept;
    return _write_frame(Net::MSG_RESPOND_FRIEND_REQUEST, msg);
}

bool Session::get_notifications() { return _send_empty(Net::MSG_GET_NOTIFICATIONS); }

bool Session::get_friends() { return _send_empty(Net::MSG_GET_FRIENDS); }

bool Session::mark_notifications_read() { return _send_empty(Net::MSG_MARK_NOTIFICATIONS_READ); }

bool Session::send_game_invite(const QString& username) {
    if (!_is_connected())
        return false;
    com::GameInvite msg;
    msg.username = text(username);
    msg.deck_id = selected_deck_id;
    return _write_frame(Net::MSG_SEND_GAME_INVITE, msg);
}

bool Session::respond_game_invite(const QString& from_username, bool accept) {
    if (!_is_connected())
        return false;
    com::GameInviteResponse msg;
    msg.username = text(from_username);
    msg.accept = accept;
    msg.deck_id = selected_deck_id;
    return _write_frame(Net::MSG_INVITE_RESPONSE, msg);
}

// ---- Identity keys and conversations ----

bool Session::publish_identity_key() {
    if (!_is_connected())
        return false;
    // The server holds an identity that this device could not restore: publishing ours (or
    // a new one, with an empty backup after a resume) would replace it and its backup there.
    if (!_e2e.can_publish_identity())
        return false;
    com::PublishIdentityKey msg;
    msg.public_key = _e2e.ensure_identity();
    if (msg.public_key.isEmpty()) {
        // No identity that is stored here: nothing worth publishing yet.
        _identity_publish_waiting = _e2e.identity_state() == E2E::IdentityState::being_made;
        return false;
    }
    _identity_publish_waiting = false;
    msg.wrapped_private = _e2e.wrap_identity_backup();
    return _write_frame(Net::MSG_PUBLISH_IDENTITY_KEY, msg);
}

bool Session::get_identity_key(const QString& username) {
    if (!_is_connected())
        return false;
    com::GetIdentityKey msg;
    msg.username = text(username);
    return _write_frame(Net::MSG_GET_IDENTITY_KEY, msg);
}

bool Session::start_conversation(const QString& peer) {
    if (!_is_connected())
        return false;
    const Signed eph = signed_ephemeral(_e2e);
    if (eph.bytes.isEmpty())
        return false;
    // Only the peer it was made for may finish the exchange with it, whatever a list says.
    if (!_e2e.record_ephemeral_peer(eph.bytes, peer)) {
        _e2e.drop_ephemeral(eph.bytes);
        return false;
    }
    com::StartConversation msg;
    msg.peer = text(peer);
    msg.ephemeral_pub = eph.bytes;
    msg.ephemeral_sig = eph.sig;
    return _write_frame(Net::MSG_START_CONVERSATION, msg);
}

bool Session::complete_conversation(qint64 conversation_id, const QByteArray& ephemeral_pub, const QString& peer) {
    if (!_is_connected())
        return false;
    QByteArray key = E2E::generate_session_key();
    const Signed wrapped = wrapped_signed(_e2e, key, ephemeral_pub);
    // The key is kept only once the message that carries it can be sent, and it must be
    // kept before that: a peer given a key that we do not hold could write to no one.
    const bool usable = !wrapped.bytes.isEmpty() && _e2e.save_conv_key(conversation_id, key, peer);
    crypto::wipe(key);
    if (!usable)
        return false;
    return _write_frame(Net::MSG_COMPLETE_CONVERSATION, completion(conversation_id, wrapped));
}

bool Session::resend_completion(qint64 conversation_id, const QByteArray& ephemeral_pub) {
    if (!_is_connected())
        return false;
    QByteArray key = _e2e.load_conv_key(conversation_id);
    const Signed wrapped = wrapped_signed(_e2e, key, ephemeral_pub);
    crypto::wipe(key);
    if (wrapped.bytes.isEmpty())
        return false;
    return _write_frame(Net::MSG_COMPLETE_CONVERSATION, completion(conversation_id, wrapped));
}

bool Session::get_conversations() { return _send_empty(Net::MSG_GET_CONVERSATIONS); }

bool Session::get_messages(qint64 conversation_id, qint64 after_id) {
    if (!_is_connected())
        return false;
    com::GetMessages msg;
    msg.conversation_id = conversation_id;
    msg.after_id = after_id;
    return _write_frame(Net::MSG_GET_MESSAGES, msg);
}

bool Session::send_chat_message(qint64 conversation_id, const QString& plain_text, QByteArray* sealed_out) {
    if (!_is_connected())
        return false;
    const QByteArray blob = sealed(_e2e.load_conv_key(conversation_id), plain_text);
    if (blob.isEmpty())
        return false;
    com::SendChatMessage msg;
    msg.conversation_id = conversation_id;
    msg.ciphertext = blob;
    if (!_write_frame(Net::MSG_SEND_CHAT_MESSAGE, msg))
        return false;
    if (sealed_out)
        *sealed_out = blob;
    return true;
}

// ---- Groups ----

bool Session::create_group(const QString& group_name, const QStringList& members) {
    if (!_is_connected())
        return false;
    com::CreateGroup msg;
    msg.name = text(group_name);
    for (const QString& m : members)
        msg.add_members(text(m));
    return _write_frame(Net::MSG_CREATE_GROUP, msg);
}

bool Session::request_groups() { return _send_empty(Net::MSG_GET_GROUPS); }

bool Session::modify_group_member(qint64 group_id, const QString& member, bool add) {
    if (!_is_connected())
        return false;
    com::ModifyGroupMember msg;
    msg.group_id = group_id;
    msg.member = text(member);
    msg.add = add;
    return _write_frame(Net::MSG_MODIFY_GROUP_MEMBER, msg);
}

bool Session::set_group_manager(qint64 group_id, const QString& member, bool can_manage) {
    if (!_is_connected())
        return false;
    com::SetGroupManager msg;
    msg.group_id = group_id;
    msg.member = text(member);
    msg.can_manage = can_manage;
    return _write_frame(Net::MSG_SET_GROUP_MANAGER, msg);
}

bool Session::rename_group(qint64 group_id, const QString& group_name) {
    if (!_is_connected())
        return false;
    com::RenameGroup msg;
    msg.group_id = group_id;
    msg.name = text(group_name);
    return _write_frame(Net::MSG_RENAME_GROUP, msg);
}

bool Session::publish_group_ephemeral(qint64 group_id, qint64 epoch) {
    if (!_is_connected())
        return false;
    const Signed eph = signed_ephemeral(_e2e);
    if (eph.bytes.isEmpty())
        return false;
    // Only a delivery for this group epoch may be unwrapped with it, never a conversation's.
    if (!_e2e.record_ephemeral_group(eph.bytes, group_id, epoch)) {
        _e2e.drop_ephemeral(eph.bytes);
        return false;
    }
    com::PublishGroupEphemeral msg;
    msg.group_id = group_id;
    msg.epoch = u32(epoch);
    msg.ephemeral_pub = eph.bytes;
    msg.ephemeral_sig = eph.sig;
    return _write_frame(Net::MSG_PUBLISH_GROUP_EPHEMERAL, msg);
}

bool Session::deliver_group_key(qint64 group_id, qint64 epoch, qint64 member_id, const QByteArray& ephemeral_pub) {
    if (!_is_connected())
        return false;
    QByteArray key = _e2e.load_group_key(group_id, epoch);
    if (key.isEmpty())
        return false;
    const Signed wrapped = wrapped_signed(_e2e, key, ephemeral_pub);
    crypto::wipe(key);
    if (wrapped.bytes.isEmpty())
        return false;
    com::DeliverGroupKey msg;
    msg.group_id = group_id;
    msg.epoch = u32(epoch);
    msg.member_id = member_id;
    msg.wrapped_key = wrapped.bytes;
    msg.key_sig = wrapped.sig;
    return _write_frame(Net::MSG_DELIVER_GROUP_KEY, msg);
}

bool Session::get_group_key_shares(qint64 group_id, qint64 epoch) {
    if (!_is_connected())
        return false;
    com::GetGroupKeyShares msg;
    msg.group_id = group_id;
    msg.epoch = u32(epoch);
    return _write_frame(Net::MSG_GET_GROUP_KEY_SHARES, msg);
}

bool Session::get_group_messages(qint64 group_id, qint64 after_id) {
    if (!_is_connected())
        return false;
    com::GetGroupMessages msg;
    msg.group_id = group_id;
    msg.after_id = after_id;
    return _write_frame(Net::MSG_GET_GROUP_MESSAGES, msg);
}

bool Session::send_group_message(qint64 group_id, qint64 epoch, const QString& plain_text, QByteArray* sealed_out) {
    if (!_is_connected())
        return false;
    const QByteArray blob = sealed(_e2e.load_group_key(group_id, epoch), plain_text);
    if (blob.isEmpty())
        return false;
    com::SendGroupMessage msg;
    msg.group_id = group_id;
    msg.epoch = u32(epoch);
    msg.ciphertext = blob;
    if (!_write_frame(Net::MSG_SEND_GROUP_MESSAGE, msg))
        return false;
    if (sealed_out)
        *sealed_out = blob;
    return true;
}

// ---- Boosters ----

bool Session::send_open_boosters(const QString& card_set, qint64 count) {
    if (!_is_connected())
        return false;
    com::OpenBoosters msg;
    msg.card_set = text(card_set);
    msg.count = u32(count);
    return _write_frame(Net::MSG_OPEN_BOOSTERS, msg);
}

} // namespace kestrune
