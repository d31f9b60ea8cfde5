// The one persistent, authenticated connection to the game server: connecting with a
// session token, the per-frame receive loop that cuts the server's bytes into frames and
// dispatches them, the latest server state kept for the screens, one signal per kind of
// event, the keep-alive ping, logout, close and loss, and one sender per kind of request.
//
// Messages travel as std::shared_ptr to the generated message objects (none = nullptr),
// lists as the whole repeated field (std::vector of shared_ptr), texts as QString, bytes
// as QByteArray and integers as qint64. Every signal is emitted after the state that
// belongs to it has been stored, and its handlers run inside the emitting call.
#pragma once

#include "platform/frame_loop.h"
#include "platform/rate_limiter.h"
#include "protocol/com.h"
#include "protocol/frame_reader.h"
#include "shell/bug_report.h"
#include "shell/net_log.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

class QSslSocket;

namespace kestrune {

class BugUploadGuard;
class E2E;
class Net;

// One card of a deck as the deck editor and the sideboard screen hand it over: the card
// reference, the number of copies and, for save_deck only, how many of those copies lie in
// the deck's inventory (0 when the editor gives none).
struct DeckCardEntry {
    QString ref;
    qint64 quantity = 0;
    qint64 inventory_quantity = 0;
};

// What a bug-report acknowledgement carries.
struct BugReportAckInfo {
    qint64 report_id = 0;
    QString code;
};

// The end of a bug-report upload: "NOT_CONNECTED" and "BUNDLE_FAILED" come from the client,
// every other code is the server's acknowledgement code as received (possibly empty).
struct BugReportOutcome {
    bool ok = false;
    QString code;
};

using CardInfoList = std::vector<std::shared_ptr<com::CardInfo>>;
using DeckList = std::vector<std::shared_ptr<com::Deck>>;
using BoosterPackList = std::vector<std::shared_ptr<com::BoosterPack>>;
using FriendInfoList = std::vector<std::shared_ptr<com::FriendInfo>>;
using ConversationInfoList = std::vector<std::shared_ptr<com::ConversationInfo>>;
using ChatMessageInfoList = std::vector<std::shared_ptr<com::ChatMessageInfo>>;
using GroupInfoList = std::vector<std::shared_ptr<com::GroupInfo>>;
using GroupKeyShareInfoList = std::vector<std::shared_ptr<com::GroupKeyShareInfo>>;
using GroupMessageInfoList = std::vector<std::shared_ptr<com::GroupMessageInfo>>;
using IdList = std::vector<qint64>;

class Session : public QObject {
    Q_OBJECT
public:
    enum class State { DISCONNECTED, CONNECTING, CONNECTED };

    // Seconds of connected time between two pings.
    static constexpr double PING_INTERVAL = 60.0;
    // Bytes of bundle per bug-report chunk.
    static constexpr qint64 BUG_CHUNK = 3072;
    // How long each bug-report acknowledgement is waited for, on the loop's clock.
    static constexpr qint64 BUG_ACK_TIMEOUT_MS = 30000;
    // The most bytes taken from the connection in one frame of the main loop, so that a
    // flood is spread over frames instead of being buffered whole.
    static constexpr qint64 MAX_READ_PER_FRAME = 16 * 1024 * 1024;

    // The loop, `net` and `e2e` must outlive the session.
    Session(FrameLoop& loop, Net& net, E2E& e2e, QObject* parent = nullptr);
    ~Session() override;

    // ---- Connection (opening, authentication, ending) ----

    // True exactly while the state is CONNECTED.
    bool is_session_open() const { return _state == State::CONNECTED; }
    State state() const { return _state; }

    // Opens and authenticates the session with a session token; each phase within
    // Net::TIMEOUT_MS on the loop's clock. True once connected. While connected it returns
    // true at once; while another attempt is under way, false at once.
    QCoro::Task<bool> connect_to_server(QString token);
    // Connects again with the token of the last sign-in, after the connection was lost; its
    // end comes back as `connected` or `connection_failed`.
    void reconnect();
    // One keep-alive; nothing while not connected. True when the frame was written.
    bool ping(qint64 nonce);
    // Sends MSG_LOGOUT with the saved token when connected, forgets the token, clears the
    // state of the account and closes, then emits logged_out.
    void logout();
    // Ends the connection locally (also an attempt under way). No signal.
    void close();

    // Writes the network log into "bug_reports/kestrune_<time>.log"; the file's path, or "".
    QString write_bug_report() const;
    // Uploads a bug report with `description` (a coroutine; the bug-report upload).
    // `capture` takes the screenshot after one drawn frame (none when empty). While one
    // upload runs, another ends at once with bug_report::UPLOAD_RUNNING; an acknowledgement
    // that does not come within BUG_ACK_TIMEOUT_MS ends it with bug_report::ACK_TIMEOUT.
    QCoro::Task<BugReportOutcome> submit_bug_report(QString description, ScreenCapture capture = {});
    bool is_bug_upload_running() const { return _bug_upload_running; }

    NetLog& net_log() { return _net_log; }
    const NetLog& net_log() const { return _net_log; }

    // ---- State kept for the screens ----

    // The account of the last successful authentication; kept after logout, close, loss.
    QString username;
    // The failure code of the last failed attempt; not cleared by a later success.
    QString last_fail_reason;

    std::shared_ptr<com::GameState> current_game;
    // The id of the match begun last in this run; none before the first one (0 is an id
    // like any other).
    std::optional<qint64> last_match_id;
    std::shared_ptr<com::FirstPlayerRequest> current_first_player;
    std::shared_ptr<com::SideboardRequest> current_sideboard;
    std::shared_ptr<com::HeroChoiceRequest> current_hero_choice;
    // Set back to none by the tournament screen when the player returns to the menu.
    std::shared_ptr<com::TournamentUpdate> current_tournament;
    std::shared_ptr<com::DraftUpdate> current_draft;
    // The lists of notifications and friends keep at most LIST_CAP entries, the first ones:
    // a longer list from the server is cut to that before anything of it is built, and the
    // number it had is kept beside (what the screens say is left out).
    static constexpr qsizetype LIST_CAP = 300;
    std::shared_ptr<com::NotificationList> current_notifications;
    qsizetype notifications_total = 0;
    qint64 unread_notifications = 0;
    FriendInfoList current_friends;
    qsizetype friends_total = 0;
    // The deck chosen in the main menu; 0 = none. The dispatch never touches it.
    qint64 selected_deck_id = 0;
    // The deck editor's deck while it is not saved (none once it is saved or cancelled), so
    // that it outlives the screen and a lost connection; forgotten with the account.
    std::shared_ptr<com::Deck> unsaved_deck;

    // ---- Match, deck and event requests ----
    // Every sender does nothing while the session is not connected; otherwise it writes one
    // frame at once and returns whether the whole frame was written.

    bool join_queue(qint64 deck_id = 0);
    bool create_lobby(qint64 size, qint64 deck_id = 0, qint64 clock_minutes = 30, bool sealed = false,
                      bool tournament = false, bool draft = false, const QString& card_set = QStringLiteral("IAR"),
                      bool blitz = false);
    bool join_lobby(const QString& code, qint64 deck_id = 0);
    bool leave_lobby();
    bool start_lobby();
    bool send_hero_choice(qint64 match_id, const QString& hero_ref);
    bool send_first_player_choice(qint64 match_id, qint64 seat);
    // Only the reference and the quantity of each entry are sent.
    bool send_sideboard_choice(qint64 match_id, const QStringList& arena_refs,
                               const std::vector<DeckCardEntry>& deck_cards, const QString& hero_ref = QString(),
                               const QString& dash_start_item = QString());
    bool send_draft_pick(qint64 index);
    bool send_draft_review_ready();
    bool get_collection();
    bool get_decks();
    bool save_deck(qint64 deck_id, const QString& name, const QString& hero, const std::vector<DeckCardEntry>& cards,
                   bool blitz = false);
    bool delete_deck(qint64 deck_id);
    // Asks for the replay of last_match_id; nothing before a match has begun.
    bool request_replay();
    bool query_defense(const IdList& selected);

    // The player's actions in a match, each one GameAction under MSG_GAME_ACTION.
    bool pass_priority();
    bool pitch(qint64 card_id);
    bool play_card(qint64 card_id);
    bool activate_weapon(qint64 weapon_id);
    bool activate_ability(qint64 source_id, qint64 ability_index);
    bool declare_defenders(const IdList& cards);
    bool make_choice(const IdList& cards);
    bool concede();
    bool intentional_draw();
    bool request_rollback();
    bool accept_rollback();
    bool decline_rollback();

    // ---- Social, encrypted-chat and booster requests ----

    bool send_friend_request(const QString& username);
    bool respond_friend_request(qint64 notification_id, bool accept);
    bool get_notifications();
    bool get_friends();
    bool mark_notifications_read();
    bool send_game_invite(const QString& username);
    bool respond_game_invite(const QString& from_username, bool accept);
    // The identity's public key (made when the account has none here) and its backup.
    bool publish_identity_key();
    bool get_identity_key(const QString& username);
    bool start_conversation(const QString& peer);
    // A new key for the conversation, stored with `peer` (the initiator it is for) recorded.
    bool complete_conversation(qint64 conversation_id, const QByteArray& ephemeral_pub, const QString& peer);
    // Sends the completion of a conversation that this device answered once more: the key
    // already stored for it, wrapped again to the same ephemeral key and signed. No new key
    // is made; nothing is sent without a stored 64-byte key or for a key that will not wrap.
    bool resend_completion(qint64 conversation_id, const QByteArray& ephemeral_pub);
    bool get_conversations();
    bool get_messages(qint64 conversation_id, qint64 after_id = 0);
    // `sealed`, when given, receives the sealed text that was sent.
    bool send_chat_message(qint64 conversation_id, const QString& text, QByteArray* sealed = nullptr);
    bool create_group(const QString& group_name, const QStringList& members);
    bool request_groups();
    bool modify_group_member(qint64 group_id, const QString& member, bool add);
    bool set_group_manager(qint64 group_id, const QString& member, bool can_manage);
    bool rename_group(qint64 group_id, const QString& group_name);
    bool publish_group_ephemeral(qint64 group_id, qint64 epoch);
    bool deliver_group_key(qint64 group_id, qint64 epoch, qint64 member_id, const QByteArray& ephemeral_pub);
    bool get_group_key_shares(qint64 group_id, qint64 epoch);
    bool get_group_messages(qint64 group_id, qint64 after_id = 0);
    bool send_group_message(qint64 group_id, qint64 epoch, const QString& text, QByteArray* sealed = nullptr);
    bool send_open_boosters(const QString& card_set, qint64 count);

    // ---- Internal, public for the receive loop's tests and the benchmark ----

    // The per-frame callback: the ping schedule, then reading and dispatching.
    void _process(qint64 delta_ms);
    // Handles one frame: its type code and its payload.
    void _dispatch(quint8 type, QByteArrayView payload);
    // Takes `bytes` as if one poll had read them from the connection, then cuts and
    // dispatches every whole frame, as the per-frame callback does (the benchmark's way in,
    // without TLS in the measurement).
    void _receive(QByteArrayView bytes);

signals:
    void connected();
    void connection_failed(const QString& reason);
    void disconnected();
    // logout() ended the session of the account (also when it was no longer connected): what
    // was shown for that account is to be forgotten.
    void logged_out();
    // The authentication reply demanded an update from `manifest_url` (may be empty); emitted
    // before the attempt fails with AUTH_FAILED, for the updater to take over.
    void update_required(const QString& manifest_url);

    void match_found(qint64 match_id, const QString& opponent);
    void game_started(const std::shared_ptr<com::GameState>& game_start);
    void game_updated(const std::shared_ptr<com::GameState>& game_update);
    void opponent_left();
    void opponent_disconnected();
    void opponent_reconnected();
    void game_over(bool you_won, bool draw);
    void replay_received(const std::shared_ptr<com::ReplayData>& rd);
    void defense_candidates(const kestrune::IdList& addable);
    void pong(qint64 nonce);
    void bug_report_ack(const kestrune::BugReportAckInfo& info);
    void collection_received(const kestrune::CardInfoList& cards);
    void decks_received(const kestrune::DeckList& decks);
    void save_deck_result(bool ok, const QString& error, qint64 deck_id);
    void hero_choice_requested();
    void first_player_requested();
    void sideboard_requested();
    void sideboard_result(bool ok, const QString& error);
    void queue_rejected(const QString& reason);
    void tournament_updated(const std::shared_ptr<com::TournamentUpdate>& update);
    void draft_updated(const std::shared_ptr<com::DraftUpdate>& update);
    void boosters_opened(const kestrune::BoosterPackList& packs);
    void notifications_received(const std::shared_ptr<com::NotificationList>& list);
    void friends_received(const kestrune::FriendInfoList& friends);
    void social_result(bool ok, const QString& message);
    void game_invite_received(const QString& from_username);
    void identity_key_received(const QString& username, const QByteArray& public_key, bool found);
    void conversations_received(const kestrune::ConversationInfoList& conversations);
    void chat_message_received(const std::shared_ptr<com::ChatMessageInfo>& message);
    void messages_received(qint64 conversation_id, const kestrune::ChatMessageInfoList& messages);
    void groups_received(const kestrune::GroupInfoList& groups);
    void group_key_shares_received(qint64 group_id, qint64 epoch, const kestrune::GroupKeyShareInfoList& shares);
    void group_message_received(const std::shared_ptr<com::GroupMessageInfo>& message);
    void group_messages_received(qint64 group_id, const kestrune::GroupMessageInfoList& messages);
    void lobby_updated(const std::shared_ptr<com::LobbyUpdate>& lobby);
    void lobby_error(const QString& reason);

private:
    friend class BugUploadGuard;
    // The frame writer of every sender: logs the frame, then writes it to the session's
    // TLS layer. False when nothing could be written (no connection, or a short write).
    bool _write_frame(int msg_type, const QByteArray& payload);
    bool _write_frame(int msg_type, const com::Message& msg);
    // Writes to `peer` (the attempt's own layer before the session holds it).
    bool _write_frame_to(QSslSocket* peer, int msg_type, const QByteArray& payload);
    // The rule of every sender: true when the session may write.
    bool _is_connected() const { return _state == State::CONNECTED && _tls != nullptr; }
    // Writes a request that has no body.
    bool _send_empty(int msg_type);
    // Builds one GameAction and writes it under MSG_GAME_ACTION.
    bool _send_action(qint64 kind, qint64 card = 0, qint64 ability_index = 0, const IdList& cards = {});

    bool _fail(const QString& code);
    void _on_lost();
    // Drops the connection and the receive buffer and sets DISCONNECTED.
    void _drop_connection(bool close_gracefully);
    void _clear_account_state();
    void _on_identity_backup(QByteArrayView payload);
    // Decodes the payload of the frame being dispatched into a new message; a payload that
    // does not decode whole is warned about and gives none, so that it is dropped.
    template <typename M>
    std::shared_ptr<M> decode(QByteArrayView payload);
    // decode of a list message whose repeated field `field` keeps only its first LIST_CAP
    // entries; `total` gets the number the server sent.
    template <typename M>
    std::shared_ptr<M> decode_capped(QByteArrayView payload, uint32_t field, qsizetype& total);
    // Warnings about the server's frames: one line per kind and type code per second, with
    // the count of those held back, so that a flood of bad frames writes almost nothing.
    enum Warning : quint32 { WARN_UNEXPECTED_TYPE = 0, WARN_SHORT_DECODE = 1 };
    void _warn(Warning kind, quint8 type);
    void _report_dropped_warnings();
    // Cuts and dispatches every whole frame in the buffer; stops when `gen` is no longer
    // the session's generation (a handler ended the session).
    void _cut_frames(quint64 gen);

    FrameLoop& _loop;
    Net& _net;
    E2E& _e2e;
    int _frame_cb = 0;

    State _state = State::DISCONNECTED;
    // The session's TLS layer over its TCP connection (one QSslSocket holds both); present
    // only while CONNECTED.
    std::unique_ptr<QSslSocket> _tls;
    // The receive buffer.
    FrameReader _recv;
    NetLog _net_log;
    double _ping_accum = 0.0;
    // Counts closes, logouts, losses and attempts: an attempt or a cutting loop that finds
    // it changed stops, so neither can act on a connection that has been ended under it.
    quint64 _generation = 0;
    // Whether the receive loop is cutting frames (a close inside a handler must not drop
    // the buffer under the frame being dispatched).
    bool _cutting = false;
    // publish_identity_key found the identity still being made: it is sent once stored.
    bool _identity_publish_waiting = false;
    bool _clear_recv_after_cut = false;
    // The type code of the frame being dispatched.
    quint8 _dispatching = 0;
    RateLimiter<quint32> _warnings;
    // A bug-report upload is under way (one at a time).
    bool _bug_upload_running = false;
};

} // namespace kestrune
