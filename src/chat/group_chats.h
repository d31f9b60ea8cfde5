// The state of the group chats behind the overlay's Chats tab, without widgets: the server's
// group list, which group is open, the unseen counts, the open group's messages (a model for a
// list view, each message opened with its own epoch's key) and the player's commands on it.
//
// It follows the session's signals (after the group key exchange, which it is given, has taken
// its steps on each list) and emits `changed` whenever what the tab shows may differ. The open
// group's epoch is the highest seen for it: a list that shows a lower one changes nothing, and
// until the key of that epoch is here the view waits and sends nothing. A logout forgets all.
#pragma once

#include "protocol/com.h"
#include "shell/session.h"
#include "chat/chat_message_model.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

namespace kestrune {
class E2E;
} // namespace kestrune

namespace kestrune::social {

class GroupKeyExchange;
class IdentityKeys;

class GroupChats : public QObject {
    Q_OBJECT
public:
    static constexpr int MAX_COUNTED_GROUPS = 1024;
    static inline const QString UNNAMED = QStringLiteral("Group");
    static inline const QString SECURING_NOTE =
        QStringLiteral("🔒 Securing the group… waiting for the current key to arrive.");
    static inline const QString REMOVED_NOTE =
        QStringLiteral("You are no longer a member of this group. Nothing you write here would be sent.");
    // Members whose identity keys are looked up when a group opens, to warn of a change (the
    // others are checked as the key exchange meets them).
    static constexpr int MAX_CHECKED_MEMBERS = 64;

    enum class SendResult { empty, sent, refused };

    GroupChats(Session& session, E2E& e2e, GroupKeyExchange& exchange, IdentityKeys& identities,
               QObject* parent = nullptr);

    // ---- the list ----
    const GroupInfoList& groups() const { return groups_; }
    // The name shown: the group's name bounded, or "Group" when it has none.
    static QString shown_group_name(const com::GroupInfo& group);
    static int active_members(const com::GroupInfo& group);
    // "●  name  (u)   ·  n members" while it has unseen messages (drawn in yellow), else
    // "name   ·  n members", the name isolated in its own direction (a button shows it through
    // button_text).
    QString row_text(const com::GroupInfo& group) const;
    int unseen(qint64 group_id) const { return unseen_.value(group_id); }
    int unseen_total() const;

    // ---- the open group ----
    bool group_open() const { return open_id_ >= 0; }
    qint64 open_group_id() const { return open_id_; }
    // The open group's epoch used for sending: the highest seen, held or listed.
    qint64 open_epoch() const { return open_epoch_; }
    const QString& title() const { return title_; }
    // The open group in the latest list, or none.
    std::shared_ptr<com::GroupInfo> open_group() const;
    // Whether the key of the open group's current epoch is here (its messages show).
    bool has_key() const;
    // The open group has left the latest list, or the player is not one of its active
    // members: the view says so, shows no message field, and nothing is sent.
    bool removed() const;
    // Whether a message may be sent now: the key of the open epoch is here and the player is
    // still a member.
    bool may_send() const;
    // The active members of the open group whose identity key is not the one first met and
    // not trusted by the player, each player once whatever the case of the name, in the
    // list's order; only those with a new safety number to show.
    QStringList changed_members() const;
    // The warning for one of them (with the new safety number), or "".
    QString identity_warning(const QString& name) const;
    // One warning for each of changed_members().
    QStringList identity_warnings() const;
    // "Trust the new key" beside a member's warning: the new key replaces the pin, and the
    // group key may be wrapped to that member again. False when nothing changed.
    bool trust_new_key(const QString& name);
    ChatMessageModel& messages() { return messages_; }

    // ---- what the player does ----
    void open(qint64 group_id);
    void close();
    // Each draw of the open group: asks for its history while the current key is here.
    bool request_history();
    SendResult send(const QString& text);
    // What became of a command that may have nothing to send.
    enum class Command { sent, nothing_to_send, not_connected };
    // Trimmed; nothing for an empty name or the current one.
    Command rename(const QString& name);
    // Trimmed; nothing for an empty name.
    Command add_member(const QString& name);
    // False when nothing could be sent.
    bool remove_member(const QString& name);
    bool set_manager(const QString& name, bool can_manage);

signals:
    void changed();
    void unseen_changed();

private:
    void on_groups(const GroupInfoList& groups);
    void on_group_message(const std::shared_ptr<com::GroupMessageInfo>& message);
    void on_group_messages(qint64 group_id, const GroupMessageInfoList& messages);
    void forget_account();
    // The epoch a message to the group goes under: the floor, or the latest list's when higher.
    qint64 sending_epoch(qint64 group_id) const;

    Session& session_;
    E2E& e2e_;
    GroupKeyExchange& exchange_;
    IdentityKeys& identities_;
    GroupInfoList groups_;
    qint64 open_id_ = -1;
    qint64 open_epoch_ = 0;
    QString title_;
    QHash<qint64, int> unseen_;
    ChatMessageModel messages_;
    // What this device sealed and sent in this run, by group.
    SentTexts sealed_;
};

} // namespace kestrune::social
