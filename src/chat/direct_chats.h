// The state of the one-to-one chats behind the overlay's Chats tab, without widgets: the
// server's conversation list, which chat is open and which new conversation is awaited, the
// unseen counts, the open chat's messages (a model for a list view), and the check, 6.0 s on
// the loop's clock after a chat was started, that reports a server that never answered.
//
// It follows the session's signals (after the key exchange, which it is given, has taken its
// steps on each list) and emits `changed` whenever what the Chats tab shows may differ; the
// overlay redraws from the getters. A logout forgets the account's chats. Asking for the
// list (on connecting, when the panel opens) is the overlay's.
#pragma once

#include "platform/frame_loop.h"
#include "protocol/com.h"
#include "shell/session.h"
#include "chat/chat_message_model.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

namespace kestrune {
class E2E;
} // namespace kestrune

namespace kestrune::social {

class ConversationKeyExchange;
class IdentityKeys;

class DirectChats : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 START_CHECK_MS = 6000;
    // Conversations whose unseen messages are counted; messages for others are not.
    static constexpr int MAX_COUNTED_CONVERSATIONS = 1024;
    // Conversations started again in a run because their key was a group's.
    static constexpr int MAX_RESTARTS_PER_RUN = 8;

    static inline const QString SECURING_SUFFIX = QStringLiteral("  (securing…)");
    static inline const QString OTHER_DEVICE_SUFFIX = QStringLiteral("  (other device)");
    static inline const QString WRONG_PEER_SUFFIX = QStringLiteral("  (⚠ key mismatch)");
    static inline const QString NO_RESPONSE =
        QStringLiteral("No response from the chat service. The server may not be up to date yet.");
    static inline const QString NOT_CONNECTED = QStringLiteral("Not connected.");
    static inline const QString NO_PUBLISHED_KEY = QStringLiteral("(unavailable — peer has no published key yet)");
    static inline const QString IDENTITY_NOT_RESTORED =
        QStringLiteral("🔒 This device does not hold your identity key, so no encrypted chat can start here. Sign "
                       "in with your password to restore it from your backup.");
    static inline const QString IDENTITY_BEING_MADE =
        QStringLiteral("🔒 Making this device's identity key… encrypted chats can start in a moment.");
    static inline const QString IDENTITY_UNAVAILABLE =
        QStringLiteral("⚠ Your identity key cannot be read or stored on this device, so no encrypted chat can "
                       "start here.");
    // %1: the name the damaged file was kept under.
    static inline const QString NEW_IDENTITY =
        QStringLiteral("⚠ This device has a new identity: the identity key stored here could not be read (it was "
                       "kept as %1). Your contacts will see a new safety number.");
    static inline const QString OTHER_DEVICE_NOTICE =
        QStringLiteral("🔒 This conversation was secured on another device. Its key never leaves that device, so "
                       "these messages can't be read here — not even by the server.");
    // %1: the peer's name.
    static inline const QString WRONG_PEER_NOTICE =
        QStringLiteral("⚠ The key of this conversation was not made with %1. The server may have sent it to someone "
                       "else, so nothing is read or sent here. Start a new conversation to chat safely.");
    // %1: the peer's name.
    static inline const QString GROUP_KEY_REFUSED =
        QStringLiteral("⚠ The key offered for your conversation with %1 was a group's key, so the server could "
                       "read it as that group's. It was dropped and a new conversation was started.");
    // %1: the peer's name.
    static inline const QString SECURING_NOTICE =
        QStringLiteral("🔒 Securing the channel… waiting for %1 to complete the key exchange.");

    // How the chat view reads one conversation.
    enum class Stage {
        securing,     // not established: the securing notice (or the messages once the key is here)
        other_device, // established without the key here
        ready,        // the key is here
        wrong_peer,   // a key is here, made for another peer than the list names: never used
    };
    // What the open chat's view shows below the safety number.
    enum class Body { messages, other_device_notice, securing_notice, wrong_peer_notice };
    enum class SendResult { empty, sent, refused };

    DirectChats(FrameLoop& loop, Session& session, E2E& e2e, IdentityKeys& identities,
                ConversationKeyExchange& exchange, QObject* parent = nullptr);
    ~DirectChats() override;

    // ---- what the Chats tab shows ----
    const ConversationInfoList& conversations() const { return conversations_; }
    Stage stage_of(const com::ConversationInfo& conversation) const;
    // "", SECURING_SUFFIX, OTHER_DEVICE_SUFFIX or WRONG_PEER_SUFFIX after the peer's name in the list.
    QString suffix_of(const com::ConversationInfo& conversation) const;
    // The text of a conversation's row, ready for a button: "●  peer suffix   (n)" while it has
    // unseen messages (drawn in yellow), else "peer suffix"; the name bounded and isolated in
    // its own direction. A button shows it through button_text.
    QString row_text(const com::ConversationInfo& conversation) const;
    int unseen(qint64 conversation_id) const { return unseen_.value(conversation_id); }
    // The chats' part of the overlay's badge (saturating).
    int unseen_total() const;
    // The status line: "" or a text, shown as an error or a success.
    const QString& status() const { return status_; }
    bool status_is_error() const { return status_error_; }

    // ---- the open chat ----
    bool chat_open() const { return !open_peer_.isEmpty(); }
    qint64 open_conversation_id() const { return open_id_; } // -1: none, or awaited
    const QString& open_peer() const { return open_peer_; }
    const QString& awaited_peer() const { return awaited_peer_; }
    Body body() const;
    // The muted note in place of the messages: "" while they are shown, else the
    // other-device notice or the securing notice with the peer's name.
    QString notice() const;
    // "Session key: XXXX-XXXX  (changes on every “New key”)", or "" while the key is not here.
    QString session_key_line() const;
    // The open chat's messages; filled by the history that request_history asks for and by
    // each new message.
    ChatMessageModel& messages() { return messages_; }
    // "XXXX-XXXX" of the open conversation's key, or "" while it is not here.
    QString session_fingerprint() const;
    // Calls `show` with the safety number of `peer` once the identity key is known (at once
    // when it is cached), or NO_PUBLISHED_KEY when the number cannot be made from it.
    void safety_number(const QString& peer, std::function<void(const QString&)> show);
    // The new safety number of `peer` when its identity key changed during this run, else "".
    QString changed_safety_number(const QString& peer) const;
    // The warning line that chat shows when the peer's identity key changed during this run
    // (with the new safety number), else "".
    QString identity_warning(const QString& peer) const;
    // Why no chat can start on this device (no identity key here, or one still being made),
    // or that it has a new identity since its stored one was damaged; else "".
    QString identity_notice() const;

    // ---- what the player does ----
    // "Chat" on a friend, or the new-chat form with one friend: opens the first established
    // conversation with `peer`, else the first pending one, else starts one and awaits it.
    void open_chat_with(const QString& peer);
    // A press on a conversation row.
    void open_conversation(qint64 conversation_id, const QString& peer);
    // "New key" and "Start a new conversation": a fresh exchange with the open chat's peer;
    // the view stays on the current conversation until the next list opens the new one.
    bool new_key();
    // "←", and leaving the Chats tab: no chat open, none awaited.
    void close_chat();
    // "Trust the new key" under the open chat's identity warning: the peer's new key replaces
    // its pin, and the chat sends again. False when nothing changed.
    bool trust_new_key();
    // Each draw of the open chat: asks for its whole history when the key is here.
    bool request_history();
    // Send: the text trimmed; `empty` sends nothing, `refused` when nothing could be sent
    // (not connected, no key here, the peer's identity changed and is not trusted, sealing
    // failed): the field then keeps the text.
    SendResult send(const QString& text);

signals:
    // The list, the open chat or its state changed: redraw.
    void changed();
    void unseen_changed();
    void status_changed();
    // The identity key of `peer` changed during this run (a warning for that chat).
    void identity_changed(const QString& peer, const QString& safety_number);

private:
    void on_conversations(const ConversationInfoList& conversations);
    void on_messages(qint64 conversation_id, const ChatMessageInfoList& messages);
    void on_chat_message(const std::shared_ptr<com::ChatMessageInfo>& message);
    void on_social_result(bool ok, const QString& message);
    void forget_account();
    void open(qint64 conversation_id, const QString& peer);
    // The open conversation's key when it may be used for the open peer, else empty.
    QByteArray open_key() const;
    bool open_key_usable() const;
    void set_status(const QString& text, bool error);
    void start_check(const QString& peer);
    // A conversation's key was refused or dropped as a group's: warns, and starts again.
    void start_again(qint64 conversation_id, const QString& peer);
    void stop_check();

    FrameLoop& loop_;
    Session& session_;
    E2E& e2e_;
    IdentityKeys& identities_;
    ConversationInfoList conversations_;
    qint64 open_id_ = -1;
    QString open_peer_;
    QString awaited_peer_;
    QHash<qint64, int> unseen_;
    QString status_;
    bool status_error_ = false;
    ChatMessageModel messages_;
    // The start check: the peer, when it is due, and its frame callback (0 = none).
    QString check_peer_;
    qint64 check_due_ms_ = 0;
    int check_cb_ = 0;
    int restarts_ = 0;
    // What this device sealed and sent in this run, by conversation.
    SentTexts sealed_;
};

} // namespace kestrune::social
