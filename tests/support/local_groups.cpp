/*
 * Keeps chat groups in memory and relays their keys and messages as opaque bytes between the
 * sessions of their members. on_frame decodes a request and passes it to a handler, which checks
 * the sender's standing and drops a refused request without a reply. A change of members starts a
 * new epoch: members publish an ephemeral key for it, a holder of the group key wraps that key for
 * them, and deliver passes it on. Changes to a group go out as whole group lists, built for each
 * recipient. A scripted member takes part through the same publish and send_message handlers,
 * after a delay on the server's clock.
 */
#include "support/local_groups.h"

#include "shell/e2e.h"
#include "shell/net.h"
#include "support/local_chat.h"
#include "support/local_social.h"

#include <algorithm>

namespace kestrune::test {

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }
// Turns a name from the wire into the lower-case key used for accounts: " Dave " gives "dave". A
// blank name gives "", which create and modify refuse.
QString account_of(const std::string& name) { return text(name).trimmed().toLower(); }

// The longest text the scripted member echoes.
constexpr qsizetype BOT_ECHO_CHARS = 500;

} // namespace

// A group frame counts as handled even when its handler refused it, so it does not go on to later
// features or to the server's own handling.
bool LocalGroups::on_frame(ServerConnection& conn, const QString& account, const ReceivedFrame& frame) {
    // The first frame of a session comes right after its sign-in: the account came online.
    if (!seen_.contains(&conn)) {
        // Keyed by connection, not account, so a second session is noticed too. It changes
        // nobody's presence, though, so the push waits for a count of exactly one.
        seen_.insert(&conn);
        if (server_.sessions_of(account).size() == 1)
            push_presence(account);
    }
    switch (frame.type) {
    case Net::MSG_CREATE_GROUP: {
        com::CreateGroup msg;
        msg.ParseFromBytes(frame.payload);
        create(account, msg);
        return true;
    }
    case Net::MSG_GET_GROUPS:
        conn.send_frame(Net::MSG_GROUPS, list_for(account));
        return true;
    case Net::MSG_MODIFY_GROUP_MEMBER: {
        com::ModifyGroupMember msg;
        msg.ParseFromBytes(frame.payload);
        modify(account, msg);
        return true;
    }
    case Net::MSG_SET_GROUP_MANAGER: {
        com::SetGroupManager msg;
        msg.ParseFromBytes(frame.payload);
        set_manager(account, msg);
        return true;
    }
    case Net::MSG_RENAME_GROUP: {
        com::RenameGroup msg;
        msg.ParseFromBytes(frame.payload);
        rename(account, msg);
        return true;
    }
    case Net::MSG_PUBLISH_GROUP_EPHEMERAL: {
        com::PublishGroupEphemeral msg;
        msg.ParseFromBytes(frame.payload);
        publish(account, msg);
        return true;
    }
    case Net::MSG_GET_GROUP_KEY_SHARES: {
        com::GetGroupKeyShares msg;
        msg.ParseFromBytes(frame.payload);
        // The answer goes to all sessions of the account, not just the asking one. An unknown
        // group or an inactive member gets none.
        if (Group* g = find(qint64(msg.group_id)); g && active(*g, account))
            send_shares(account, *g, qint64(msg.epoch));
        return true;
    }
    case Net::MSG_DELIVER_GROUP_KEY: {
        com::DeliverGroupKey msg;
        msg.ParseFromBytes(frame.payload);
        deliver(account, msg);
        return true;
    }
    case Net::MSG_SEND_GROUP_MESSAGE: {
        com::SendGroupMessage msg;
        msg.ParseFromBytes(frame.payload);
        send_message(account, msg);
        return true;
    }
    case Net::MSG_GET_GROUP_MESSAGES: {
        com::GetGroupMessages msg;
        msg.ParseFromBytes(frame.payload);
        send_history(conn, account, qint64(msg.group_id));
        return true;
    }
    default:
        return false;
    }
}

// Delayed work keeps the group's id and comes back through here, so it must expect null as the
// frame handlers do.
LocalGroups::Group* LocalGroups::find(qint64 id) {
    for (Group& g : groups_)
        if (g.id == id)
            return &g;
    return nullptr;
}

// Also finds members who were removed, since their entry stays with active unset. Use active() or
// manager() to judge what an account may do.
LocalGroups::Member* LocalGroups::member_of(Group& g, const QString& account) {
    for (Member& m : g.members)
        if (m.account == account)
            return &m;
    return nullptr;
}

bool LocalGroups::active(Group& g, const QString& account) {
    const Member* m = member_of(g, account);
    return m && m->active;
}

bool LocalGroups::manager(Group& g, const QString& account) {
    const Member* m = member_of(g, account);
    return m && m->active && m->manager;
}

// Built from the group and the position in its member list: the second member of group 3 is 3002.
// This stays stable because removal never erases an entry, and ids of different groups cannot meet
// while a group has at most 1000 entries. 0 means not a member.
qint64 LocalGroups::member_id(const Group& g, const QString& account) const {
    for (size_t i = 0; i < g.members.size(); ++i)
        if (g.members[i].account == account)
            return g.id * 1000 + qint64(i) + 1;
    return 0;
}

void LocalGroups::create(const QString& account, const com::CreateGroup& msg) {
    Group g;
    g.id = next_group_++;
    g.name = text(msg.name).trimmed().left(64);
    g.creator = account;
    g.originator = account;
    // The creator goes in before the others, so naming oneself in the request is caught as a
    // duplicate below and the limit counts the creator too.
    g.members.push_back({account, true, true});
    for (const std::string& name : msg.members()) {
        const QString other = account_of(name);
        // A name that is blank, unknown, repeated or over the limit is skipped, and the group is
        // still made with the rest.
        if (other.isEmpty() || !server_.account(other) || member_of(g, other) || g.members.size() >= MAX_MEMBERS)
            continue;
        g.members.push_back({other, true, false});
    }
    groups_.push_back(std::move(g));
    push_lists(groups_.back());
}

// Managers add and remove members, but the creator can be neither. Requests that would change
// nothing return early, before the epoch is raised, so they don't force a new key.
void LocalGroups::modify(const QString& account, const com::ModifyGroupMember& msg) {
    Group* g = find(qint64(msg.group_id));
    const QString target = account_of(msg.member);
    if (!g || !manager(*g, account) || target.isEmpty() || target == g->creator)
        return;
    Member* m = member_of(*g, target);
    if (msg.add) {
        if (!server_.account(target) || (m && m->active))
            return;
        // A returning member gets the old entry back, and with it the same member id. The limit is
        // not checked here because removed entries already count towards the size.
        if (m)
            m->active = true;
        else if (g->members.size() < MAX_MEMBERS)
            g->members.push_back({target, true, false});
        else
            return;
    } else {
        if (!m || !m->active)
            return;
        m->active = false;
        // Cleared so that someone added again later comes back as an ordinary member.
        m->manager = false;
    }
    // A new epoch on every change of members, its key made by whoever changed them.
    ++g->epoch;
    // key_holders starts from this account, so the shares published for the new epoch reach it
    // first, before anyone has a wrapped key.
    g->originator = account;
    // A removed member is no longer active and would be passed over, so it is named separately to
    // receive a list without this group.
    push_lists(*g, msg.add ? QString() : target);
}

// Reserved for the creator, whose own mark cannot be changed. The members stay the same, so the
// epoch and its key do too.
void LocalGroups::set_manager(const QString& account, const com::SetGroupManager& msg) {
    Group* g = find(qint64(msg.group_id));
    if (!g || g->creator != account)
        return;
    Member* m = member_of(*g, account_of(msg.member));
    if (!m || !m->active || m->account == g->creator)
        return;
    m->manager = msg.can_manage;
    push_lists(*g);
}

void LocalGroups::rename(const QString& account, const com::RenameGroup& msg) {
    Group* g = find(qint64(msg.group_id));
    const QString name = text(msg.name).trimmed().left(64);
    if (!g || !manager(*g, account) || name.isEmpty())
        return;
    g->name = name;
    push_lists(*g);
}

// Takes a member's ephemeral key for the current epoch; one for an older epoch is dropped.
// Publishing again replaces the whole share, including any wrapped key, since that was made for
// the previous ephemeral. If carol started the epoch and dave publishes, carol is sent the shares,
// with dave's still lacking a key.
void LocalGroups::publish(const QString& account, const com::PublishGroupEphemeral& msg) {
    Group* g = find(qint64(msg.group_id));
    const qint64 epoch = qint64(msg.epoch);
    if (!g || !active(*g, account) || epoch != g->epoch || msg.ephemeral_pub.isEmpty())
        return;
    std::vector<Share>& shares = g->shares[epoch];
    auto it = std::find_if(shares.begin(), shares.end(), [&](const Share& s) { return s.account == account; });
    if (it == shares.end()) {
        shares.push_back({});
        // push_back may have moved the elements, so the iterator is taken anew.
        it = shares.end() - 1;
    }
    *it = Share{member_id(*g, account), account, msg.ephemeral_pub, msg.ephemeral_sig, {}, {}, {}};
    // Those holding the key serve the new share.
    for (const QString& holder : key_holders(*g, epoch))
        if (holder != account)
            send_shares(holder, *g, epoch);
}

// Stores a wrapped key in the share with the given member id and passes it to that member. An id
// with no share in the current epoch is ignored.
void LocalGroups::deliver(const QString& account, const com::DeliverGroupKey& msg) {
    Group* g = find(qint64(msg.group_id));
    const qint64 epoch = qint64(msg.epoch);
    if (!g || !active(*g, account) || epoch != g->epoch)
        return;
    for (Share& s : g->shares[epoch]) {
        if (s.member_id != qint64(msg.member_id))
            continue;
        s.wrapped_key = msg.wrapped_key;
        s.key_sig = msg.key_sig;
        // Kept with the key because the receiver needs to know whose signature to check, as
        // bot_take_key does.
        s.distributor = account;
        // The scripted member is played in this process, so it takes its key by a call instead of
        // a frame.
        if (s.account == bot_account())
            bot_take_key(g->id, epoch);
        else
            send_shares(s.account, *g, epoch);
        return;
    }
}

// Accepts the current epoch or an earlier one, so a message sent just before a change of members
// still arrives: at epoch 3, one from epoch 2 passes and one from epoch 4 is dropped.
void LocalGroups::send_message(const QString& account, const com::SendGroupMessage& msg) {
    Group* g = find(qint64(msg.group_id));
    if (!g || !active(*g, account) || qint64(msg.epoch) > g->epoch)
        return;
    Message m{next_message_++, g->id, qint64(msg.epoch), server_.display_name(account), msg.ciphertext};
    messages_.push_back(m);
    com::GroupMessageInfo info;
    info.id = m.id;
    info.group_id = m.group_id;
    info.epoch = quint32(m.epoch);
    info.sender = m.sender.toStdString();
    info.ciphertext = m.ciphertext;
    const QByteArray payload = info.SerializeToBytes();
    // The sender is included, and so learns the id its message was given.
    for (const Member& member : g->members)
        if (member.active)
            push_to(member.account, Net::MSG_GROUP_MESSAGE, payload);
    // The scripted member's own messages come through here as well; without the first test it
    // would answer itself forever. The values are captured by copy because the group may change
    // during the delay.
    if (account != bot_account() && active(*g, bot_account()))
        server_.later(LocalChat::BOT_DELAY_MS,
                      [this, id = g->id, epoch = m.epoch, c = m.ciphertext] { bot_answer(id, epoch, c); });
}

// Replies on the asking connection with the group's messages from all epochs, including those from
// before the member joined. A group without messages gets an empty list.
void LocalGroups::send_history(ServerConnection& conn, const QString& account, qint64 group_id) {
    Group* g = find(group_id);
    if (!g || !active(*g, account))
        return;
    com::GroupMessageList list;
    list.group_id = group_id;
    for (const Message& m : messages_) {
        if (m.group_id != group_id)
            continue;
        auto info = list.add_items();
        info->id = m.id;
        info->group_id = m.group_id;
        info->epoch = quint32(m.epoch);
        info->sender = m.sender.toStdString();
        info->ciphertext = m.ciphertext;
    }
    conn.send_frame(Net::MSG_GROUP_MESSAGES, list.SerializeToBytes());
}

// The message is built for one recipient, as `mine` depends on who reads it. An epoch without
// shares still sends an empty list, so a request from a member is answered.
void LocalGroups::send_shares(const QString& to, const Group& g, qint64 epoch) {
    com::GroupKeyShares msg;
    msg.group_id = g.id;
    msg.epoch = quint32(epoch);
    const auto it = g.shares.find(epoch);
    if (it != g.shares.end()) {
        for (const Share& s : it->second) {
            auto info = msg.add_shares();
            info->member_id = s.member_id;
            info->member = server_.display_name(s.account).toStdString();
            info->ephemeral_pub = s.ephemeral_pub;
            info->ephemeral_sig = s.ephemeral_sig;
            info->wrapped_key = s.wrapped_key;
            info->key_sig = s.key_sig;
            info->mine = s.account == to;
            info->distributor = s.distributor.isEmpty() ? std::string() : server_.display_name(s.distributor).toStdString();
        }
    }
    push_to(to, Net::MSG_GROUP_KEY_SHARES, msg.SerializeToBytes());
}

// The originator made the key and counts as a holder without a wrapped one; the others count once
// theirs was delivered. With carol as originator, dave's key delivered and rowan's not, the result
// is carol and dave. The originator is that of the current epoch, so ask for no other, as publish
// ensures.
std::vector<QString> LocalGroups::key_holders(const Group& g, qint64 epoch) const {
    std::vector<QString> out{g.originator};
    const auto it = g.shares.find(epoch);
    if (it != g.shares.end())
        for (const Share& s : it->second)
            if (!s.wrapped_key.isEmpty() && std::find(out.begin(), out.end(), s.account) == out.end())
                out.push_back(s.account);
    return out;
}

// Forgetting the connection lets a later one at the same address count as new. The check relies on
// the closed session being gone from sessions_of already, or the last one would still look online.
void LocalGroups::on_session_closed(ServerConnection& conn, const QString& account) {
    seen_.remove(&conn);
    if (server_.sessions_of(account).isEmpty())
        push_presence(account);
}

// The social feature decides when there is one, because its scripted friend can be online without
// a session.
bool LocalGroups::online(const QString& account) const {
    if (const LocalSocial* social = server_.feature<LocalSocial>())
        return social->online(account);
    return !server_.sessions_of(account).isEmpty();
}

// Sends a new list to each active member who shares a group with the account. One list covers all
// groups, so `told` keeps a person who shares two of them from getting it twice.
void LocalGroups::push_presence(const QString& account) {
    QSet<QString> told;
    for (const Group& g : groups_) {
        const bool shared = std::any_of(g.members.begin(), g.members.end(),
                                        [&](const Member& m) { return m.account == account && m.active; });
        if (!shared)
            continue;
        for (const Member& m : g.members)
            if (m.active && m.account != account && !told.contains(m.account)) {
                told.insert(m.account);
                push_to(m.account, Net::MSG_GROUPS, list_for(m.account));
            }
    }
}

// Holds the groups where the account is active. Their removed members are still listed, marked
// inactive, while a removed account no longer sees the group at all.
QByteArray LocalGroups::list_for(const QString& account) const {
    com::GroupList list;
    for (const Group& g : groups_) {
        const auto me = std::find_if(g.members.begin(), g.members.end(),
                                     [&](const Member& m) { return m.account == account && m.active; });
        if (me == g.members.end())
            continue;
        auto info = list.add_items();
        info->id = g.id;
        info->name = g.name.toStdString();
        info->creator = server_.display_name(g.creator).toStdString();
        info->epoch = quint32(g.epoch);
        for (const Member& m : g.members) {
            auto mi = info->add_members();
            mi->username = server_.display_name(m.account).toStdString();
            mi->active = m.active;
            mi->online = online(m.account);
            mi->can_manage = m.manager;
        }
        info->you_are_creator = g.creator == account;
        info->you_can_manage = me->manager;
        info->you_are_originator = g.originator == account;
    }
    return list.SerializeToBytes();
}

void LocalGroups::push_lists(const Group& g, const QString& also) {
    for (const Member& m : g.members)
        if (m.active)
            push_to(m.account, Net::MSG_GROUPS, list_for(m.account));
    if (!also.isEmpty())
        push_to(also, Net::MSG_GROUPS, list_for(also));
    // Scheduled on every push, even a rename; bot_publish sorts out the calls that have nothing to
    // do.
    if (std::any_of(g.members.begin(), g.members.end(),
                    [](const Member& m) { return m.active && m.account == bot_account(); }))
        server_.later(LocalChat::BOT_DELAY_MS, [this, id = g.id] { bot_publish(id); });
}

// ---- The scripted member ----

QString LocalGroups::bot_account() { return LocalChat::BOT_NAME.toLower(); }

// Reads the epoch when it runs, not when it was scheduled. After two quick changes that bring
// group 7 to epoch 3, the first call publishes for "7:3" and the second finds that mark and stops.
// Publishing twice would wipe a key delivered in between.
void LocalGroups::bot_publish(qint64 group_id) {
    Group* g = find(group_id);
    auto* chat = server_.feature<LocalChat>();
    if (!g || !chat || !active(*g, bot_account()))
        return;
    const QString k = QStringLiteral("%1:%2").arg(group_id).arg(g->epoch);
    E2E& keys = chat->bot();
    if (bot_published_.contains(k) || keys.has_group_key(group_id, g->epoch))
        return;
    bot_published_ << k;
    com::PublishGroupEphemeral msg;
    msg.group_id = group_id;
    msg.epoch = quint32(g->epoch);
    msg.ephemeral_pub = keys.new_ephemeral();
    msg.ephemeral_sig = keys.sign(msg.ephemeral_pub);
    publish(bot_account(), msg);
}

void LocalGroups::bot_take_key(qint64 group_id, qint64 epoch) {
    Group* g = find(group_id);
    auto* chat = server_.feature<LocalChat>();
    if (!g || !chat)
        return;
    E2E& keys = chat->bot();
    for (const Share& s : g->shares[epoch]) {
        if (s.account != bot_account() || s.wrapped_key.isEmpty())
            continue;
        // As every member does: the distributor's signature first, then the unwrap.
        if (!E2E::verify(s.wrapped_key, s.key_sig, chat->identity_key(s.distributor)))
            return;
        // The ephemeral published earlier selects what to unwrap with. On failure nothing is saved
        // and the ephemeral is kept; it is dropped only after the group key is stored.
        const QByteArray key = keys.unwrap_key(s.wrapped_key, s.ephemeral_pub);
        if (key.isEmpty())
            return;
        keys.save_group_key(group_id, epoch, key);
        keys.drop_ephemeral(s.ephemeral_pub);
        return;
    }
}

// Reads with the key of the message's epoch but answers under the current one, which may have
// moved on during the delay. For a message from epoch 2 in a group now at 3 it needs both keys,
// and stays silent if either is missing.
void LocalGroups::bot_answer(qint64 group_id, qint64 epoch, const QByteArray& ciphertext) {
    Group* g = find(group_id);
    auto* chat = server_.feature<LocalChat>();
    if (!g || !chat || !active(*g, bot_account()))
        return;
    E2E& keys = chat->bot();
    const QString read = E2E::decrypt_message(keys.load_group_key(group_id, epoch), ciphertext);
    const QByteArray key = keys.load_group_key(group_id, g->epoch);
    if (read.isEmpty() || key.isEmpty())
        return;
    com::SendGroupMessage msg;
    msg.group_id = group_id;
    msg.epoch = quint32(g->epoch);
    msg.ciphertext = E2E::encrypt_message(key, read.left(BOT_ECHO_CHARS));
    send_message(bot_account(), msg);
}

// Reaches every open session of the account. With none open the frame is dropped, not queued, so a
// client has to ask for its lists and history after signing in.
void LocalGroups::push_to(const QString& account, quint8 type, const QByteArray& payload) {
    for (ServerConnection* conn : server_.sessions_of(account))
        conn->send_frame(type, payload);
}

} // namespace kestrune::test
