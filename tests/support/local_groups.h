// The local server's group chats: it keeps each group (its name, creator, managers, members
// and current key epoch, a new epoch on each change of members, made by the member who made
// the change), relays the members' ephemeral keys and the key shares wrapped to them, and the
// sealed group messages. Like the one-to-one relay it only ever holds public keys,
// signatures, wrapped keys and sealed texts.
//
// The chat's scripted peer (LocalChat::BOT_NAME, with its keys) is also a scripted group
// member: in every group it belongs to it publishes an ephemeral key for each epoch, takes the
// key once a member has wrapped it to it (after checking the wrapping's signature), and
// answers each message it can read with an echo under the current key.
#pragma once

#include "support/local_game_server.h"

#include "protocol/com.h"

#include <QByteArray>
#include <QStringList>
#include <QString>

#include <map>
#include <QSet>

#include <vector>

namespace kestrune::test {

class LocalGroups final : public LocalFeature {
public:
    // The most members one group may have, and groups one account may create.
    static constexpr int MAX_MEMBERS = 64;

    struct Member {
        QString account; // lower-case
        bool active = true;
        bool manager = false;
    };
    struct Share {
        qint64 member_id = 0;
        QString account;
        QByteArray ephemeral_pub;
        QByteArray ephemeral_sig;
        QByteArray wrapped_key;
        QByteArray key_sig;
        QString distributor; // lower-case account
    };
    struct Group {
        qint64 id = 0;
        QString name;
        QString creator;
        qint64 epoch = 0;
        QString originator;
        std::vector<Member> members;
        std::map<qint64, std::vector<Share>> shares; // by epoch
    };
    struct Message {
        qint64 id = 0;
        qint64 group_id = 0;
        qint64 epoch = 0;
        QString sender;
        QByteArray ciphertext;
    };

    explicit LocalGroups(LocalGameServer& server) : LocalFeature(server) {}

    bool on_frame(ServerConnection& conn, const QString& account, const ReceivedFrame& frame) override;
    void on_session_closed(ServerConnection& conn, const QString& account) override;

    const std::vector<Group>& groups() const { return groups_; }
    const std::vector<Message>& messages() const { return messages_; }

private:
    Group* find(qint64 id);
    Member* member_of(Group& g, const QString& account);
    bool active(Group& g, const QString& account);
    bool manager(Group& g, const QString& account);
    qint64 member_id(const Group& g, const QString& account) const;
    void create(const QString& account, const com::CreateGroup& msg);
    void modify(const QString& account, const com::ModifyGroupMember& msg);
    void set_manager(const QString& account, const com::SetGroupManager& msg);
    void rename(const QString& account, const com::RenameGroup& msg);
    void publish(const QString& account, const com::PublishGroupEphemeral& msg);
    void deliver(const QString& account, const com::DeliverGroupKey& msg);
    void send_message(const QString& account, const com::SendGroupMessage& msg);
    void send_history(ServerConnection& conn, const QString& account, qint64 group_id);
    void send_shares(const QString& to, const Group& g, qint64 epoch);
    // The members holding the key of the group's epoch: its originator and those delivered to.
    std::vector<QString> key_holders(const Group& g, qint64 epoch) const;
    QByteArray list_for(const QString& account) const;
    void push_lists(const Group& g, const QString& also = {});
    void push_to(const QString& account, quint8 type, const QByteArray& payload);
    // Online as the friends lists say; and the lists again to everyone who shares a group with
    // `account`, whose online mark changed.
    bool online(const QString& account) const;
    void push_presence(const QString& account);
    // The scripted member.
    static QString bot_account();
    void bot_publish(qint64 group_id);
    void bot_take_key(qint64 group_id, qint64 epoch);
    void bot_answer(qint64 group_id, qint64 epoch, const QByteArray& ciphertext);

    std::vector<Group> groups_;
    std::vector<Message> messages_;
    qint64 next_group_ = 1;
    qint64 next_message_ = 1;
    QStringList bot_published_; // "group:epoch"
    QSet<ServerConnection*> seen_; // the sessions whose first frame came
};

} // namespace kestrune::test
