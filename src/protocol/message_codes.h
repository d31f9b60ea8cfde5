// The message type codes: the one table of every assigned code, its name, and whether the
// network log names it (the codes of sign-in, keep-alive, the match and decks) or shows it
// as "0x" and two hex digits. Everything else is expanded from this list.
#pragma once

#include <QString>
#include <QtGlobal>

#include <array>

// X(code, NAME, named_in_log) for every assigned code, in code order; the constant of each is
// MSG_ and its NAME.
#define KESTRUNE_MESSAGE_CODES(X) \
    X(1, LOGIN, 1) \
    X(2, REGISTER, 1) \
    X(3, AUTHENTICATE, 1) \
    X(4, PING, 1) \
    X(5, PONG, 1) \
    X(6, JOIN_QUEUE, 1) \
    X(7, MATCH_FOUND, 1) \
    X(8, GAME_START, 1) \
    X(9, GAME_ACTION, 1) \
    X(10, GAME_UPDATE, 1) \
    X(11, OPPONENT_LEFT, 1) \
    X(12, GAME_OVER, 1) \
    X(13, LOGOUT, 1) \
    X(14, OPPONENT_DISCONNECTED, 1) \
    X(15, OPPONENT_RECONNECTED, 1) \
    X(21, GET_COLLECTION, 1) \
    X(22, COLLECTION, 1) \
    X(23, GET_DECKS, 1) \
    X(24, DECKS, 1) \
    X(26, DELETE_DECK, 1) \
    X(27, SAVE_DECK, 1) \
    X(28, SAVE_DECK_RESULT, 0) \
    X(32, SIDEBOARD_REQUEST, 0) \
    X(33, SIDEBOARD_CHOICE, 0) \
    X(34, SIDEBOARD_RESULT, 0) \
    X(35, QUEUE_REJECTED, 0) \
    X(36, GET_REPLAY, 0) \
    X(37, REPLAY_DATA, 0) \
    X(38, DEFENSE_QUERY, 0) \
    X(39, DEFENSE_CANDIDATES, 0) \
    X(40, CREATE_LOBBY, 0) \
    X(41, JOIN_LOBBY, 0) \
    X(42, LEAVE_LOBBY, 0) \
    X(43, START_LOBBY, 0) \
    X(44, LOBBY_UPDATE, 0) \
    X(45, LOBBY_ERROR, 0) \
    X(46, FIRST_PLAYER_REQUEST, 0) \
    X(47, FIRST_PLAYER_CHOICE, 0) \
    X(48, TOURNAMENT_UPDATE, 0) \
    X(49, HERO_CHOICE_REQUEST, 0) \
    X(50, HERO_CHOICE, 0) \
    X(51, SEND_FRIEND_REQUEST, 0) \
    X(52, RESPOND_FRIEND_REQUEST, 0) \
    X(53, GET_NOTIFICATIONS, 0) \
    X(54, NOTIFICATIONS, 0) \
    X(55, GET_FRIENDS, 0) \
    X(56, FRIENDS, 0) \
    X(57, MARK_NOTIFICATIONS_READ, 0) \
    X(58, SOCIAL_RESULT, 0) \
    X(59, PUBLISH_IDENTITY_KEY, 0) \
    X(60, GET_IDENTITY_KEY, 0) \
    X(61, IDENTITY_KEY, 0) \
    X(62, START_CONVERSATION, 0) \
    X(63, COMPLETE_CONVERSATION, 0) \
    X(64, GET_CONVERSATIONS, 0) \
    X(65, CONVERSATIONS, 0) \
    X(66, SEND_CHAT_MESSAGE, 0) \
    X(67, CHAT_MESSAGE, 0) \
    X(68, GET_MESSAGES, 0) \
    X(69, MESSAGES, 0) \
    X(70, GET_SALT, 0) \
    X(71, SALT, 0) \
    X(72, GET_IDENTITY_BACKUP, 0) \
    X(73, IDENTITY_BACKUP, 0) \
    X(74, CREATE_GROUP, 0) \
    X(75, GET_GROUPS, 0) \
    X(76, GROUPS, 0) \
    X(77, MODIFY_GROUP_MEMBER, 0) \
    X(78, PUBLISH_GROUP_EPHEMERAL, 0) \
    X(79, DELIVER_GROUP_KEY, 0) \
    X(80, GET_GROUP_KEY_SHARES, 0) \
    X(81, GROUP_KEY_SHARES, 0) \
    X(82, SEND_GROUP_MESSAGE, 0) \
    X(83, GROUP_MESSAGE, 0) \
    X(84, GET_GROUP_MESSAGES, 0) \
    X(85, GROUP_MESSAGES, 0) \
    X(86, SET_GROUP_MANAGER, 0) \
    X(87, RENAME_GROUP, 0) \
    X(88, SEND_GAME_INVITE, 0) \
    X(89, GAME_INVITE, 0) \
    X(90, INVITE_RESPONSE, 0) \
    X(91, DRAFT_UPDATE, 0) \
    X(92, DRAFT_PICK, 0) \
    X(93, OPEN_BOOSTERS, 0) \
    X(94, BOOSTERS_OPENED, 0) \
    X(95, DRAFT_REVIEW_READY, 0) \
    X(128, ADMIN_QUERY, 0) \
    X(129, ADMIN_RESULT, 0) \
    X(130, BUG_REPORT_BEGIN, 0) \
    X(131, BUG_REPORT_CHUNK, 0) \
    X(132, BUG_REPORT_END, 0) \
    X(133, BUG_REPORT_ACK, 0) \
    X(134, LIST_BUG_REPORTS, 0) \
    X(135, BUG_REPORTS, 0) \
    X(136, GET_BUG_REPORT, 0) \
    X(137, BUG_REPORT_DL_CHUNK, 0) \
    X(138, BUG_REPORT_DL_END, 0) \
    X(139, BUG_REPORT_SET_STATUS, 0) \
    X(140, BUG_REPORT_ADD_NOTE, 0) \
    X(141, BUG_REPORT_ACTION_RESULT, 0) \
    X(142, GET_BUG_REPORT_EVENTS, 0) \
    X(143, BUG_REPORT_EVENTS, 0) \
    X(144, STAFF_LOGIN, 0) \
    X(145, STAFF_AUTHENTICATE, 0) \
    X(146, GET_BUG_REPORT_SERVER_LOG, 0) \
    X(147, BUG_REPORT_SERVER_LOG_CHUNK, 0) \
    X(148, BUG_REPORT_SERVER_LOG_END, 0)

namespace kestrune::codes {

struct MessageCode {
    quint8 code;
    const char* name;     // the constant's name, "MSG_LOGIN"
    const char* log_name; // the network log's name, "LOGIN"; null for the codes it shows in hex
};

#define KESTRUNE_MESSAGE_CODE_ROW(code, NAME, named) {code, "MSG_" #NAME, (named) ? #NAME : nullptr},
// Every assigned code, in code order.
inline constexpr std::array<MessageCode, 107> MESSAGE_CODES{{KESTRUNE_MESSAGE_CODES(KESTRUNE_MESSAGE_CODE_ROW)}};
#undef KESTRUNE_MESSAGE_CODE_ROW

// The entry of `code`, or null when the code is not assigned.
const MessageCode* find(int code);

// The network log's name of a type code: its name for the named codes, "0x" and two hex
// digits for every other (assigned or not).
QString log_name(int code);

} // namespace kestrune::codes
