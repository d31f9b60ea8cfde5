// The requests of the session: one sender per kind of request, each writing one frame.
#include "shell/session.h"

#include "shell/e2e.h"
#include "shell/net.h"

namespace kestrune {

bool Session::join_queue(qint64 deck_id) {
    (void)deck_id;
    return false;
}

bool Session::create_lobby(qint64 size, qint64 deck_id, qint64 clock_minutes, bool sealed, bool tournament, bool draft, const QString& card_set, bool blitz) {
    (void)size;
    (void)deck_id;
    (void)clock_minutes;
    (void)sealed;
    (void)tournament;
    (void)draft;
    (void)card_set;
    (void)blitz;
    return false;
}

bool Session::join_lobby(const QString& code, qint64 deck_id) {
    (void)code;
    (void)deck_id;
    return false;
}

bool Session::leave_lobby() {
    return false;
}

bool Session::start_lobby() {
    return false;
}

bool Session::send_hero_choice(qint64 match_id, const QString& hero_ref) {
    (void)match_id;
    (void)hero_ref;
    return false;
}

bool Session::send_first_player_choice(qint64 match_id, qint64 seat) {
    (void)match_id;
    (void)seat;
    return false;
}

bool Session::send_sideboard_choice(qint64 match_id, const QStringList& arena_refs, const std::vector<DeckCardEntry>& deck_cards, const QString& hero_ref, const QString& dash_start_item) {
    (void)match_id;
    (void)arena_refs;
    (void)deck_cards;
    (void)hero_ref;
    (void)dash_start_item;
    return false;
}

bool Session::send_draft_pick(qint64 index) {
    (void)index;
    return false;
}

bool Session::send_draft_review_ready() {
    return false;
}

bool Session::get_collection() {
    return false;
}

bool Session::get_decks() {
    return false;
}

bool Session::save_deck(qint64 deck_id, const QString& name, const QString& hero, const std::vector<DeckCardEntry>& cards, bool blitz) {
    (void)deck_id;
    (void)name;
    (void)hero;
    (void)cards;
    (void)blitz;
    return false;
}

bool Session::delete_deck(qint64 deck_id) {
    (void)deck_id;
    return false;
}

bool Session::request_replay() {
    return false;
}

bool Session::query_defense(const IdList& selected) {
    (void)selected;
    return false;
}

bool Session::pass_priority() {
    return false;
}

bool Session::pitch(qint64 card_id) {
    (void)card_id;
    return false;
}

bool Session::play_card(qint64 card_id) {
    (void)card_id;
    return false;
}

bool Session::activate_weapon(qint64 weapon_id) {
    (void)weapon_id;
    return false;
}

bool Session::activate_ability(qint64 source_id, qint64 ability_index) {
    (void)source_id;
    (void)ability_index;
    return false;
}

bool Session::declare_defenders(const IdList& cards) {
    (void)cards;
    return false;
}

bool Session::make_choice(const IdList& cards) {
    (void)cards;
    return false;
}

bool Session::concede() {
    return false;
}

bool Session::intentional_draw() {
    return false;
}

bool Session::request_rollback() {
    return false;
}

bool Session::accept_rollback() {
    return false;
}

bool Session::decline_rollback() {
    return false;
}

bool Session::send_friend_request(const QString& username) {
    (void)username;
    return false;
}

bool Session::respond_friend_request(qint64 notification_id, bool accept) {
    (void)notification_id;
    (void)accept;
    return false;
}

bool Session::get_notifications() {
    return false;
}

bool Session::get_friends() {
    return false;
}

bool Session::mark_notifications_read() {
    return false;
}

bool Session::send_game_invite(const QString& username) {
    (void)username;
    return false;
}

bool Session::respond_game_invite(const QString& from_username, bool accept) {
    (void)from_username;
    (void)accept;
    return false;
}

bool Session::publish_identity_key() {
    return false;
}

bool Session::get_identity_key(const QString& username) {
    (void)username;
    return false;
}

bool Session::start_conversation(const QString& peer) {
    (void)peer;
    return false;
}

bool Session::complete_conversation(qint64 conversation_id, const QByteArray& ephemeral_pub) {
    (void)conversation_id;
    (void)ephemeral_pub;
    return false;
}

bool Session::get_conversations() {
    return false;
}

bool Session::get_messages(qint64 conversation_id, qint64 after_id) {
    (void)conversation_id;
    (void)after_id;
    return false;
}

bool Session::send_chat_message(qint64 conversation_id, const QString& text) {
    (void)conversation_id;
    (void)text;
    return false;
}

bool Session::create_group(const QString& group_name, const QStringList& members) {
    (void)group_name;
    (void)members;
    return false;
}

bool Session::request_groups() {
    return false;
}

bool Session::modify_group_member(qint64 group_id, const QString& member, bool add) {
    (void)group_id;
    (void)member;
    (void)add;
    return false;
}

bool Session::set_group_manager(qint64 group_id, const QString& member, bool can_manage) {
    (void)group_id;
    (void)member;
    (void)can_manage;
    return false;
}

bool Session::rename_group(qint64 group_id, const QString& group_name) {
    (void)group_id;
    (void)group_name;
    return false;
}

bool Session::publish_group_ephemeral(qint64 group_id, qint64 epoch) {
    (void)group_id;
    (void)epoch;
    return false;
}

bool Session::deliver_group_key(qint64 group_id, qint64 epoch, qint64 member_id, const QByteArray& ephemeral_pub) {
    (void)group_id;
    (void)epoch;
    (void)member_id;
    (void)ephemeral_pub;
    return false;
}

bool Session::get_group_key_shares(qint64 group_id, qint64 epoch) {
    (void)group_id;
    (void)epoch;
    return false;
}

bool Session::get_group_messages(qint64 group_id, qint64 after_id) {
    (void)group_id;
    (void)after_id;
    return false;
}

bool Session::send_group_message(qint64 group_id, qint64 epoch, const QString& text) {
    (void)group_id;
    (void)epoch;
    (void)text;
    return false;
}

bool Session::send_open_boosters(const QString& card_set, qint64 count) {
    (void)card_set;
    (void)count;
    return false;
}

bool Session::_send_action(qint64 kind, qint64 card, qint64 ability_index, const IdList& cards) {
    (void)kind;
    (void)card;
    (void)ability_index;
    (void)cards;
    return false;
}

} // namespace kestrune
