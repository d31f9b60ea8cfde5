/*
 * Answers the social frames of signed-in accounts from tables held in memory. Each frame enters
 * through on_frame, which first announces a new session to the account's friends and then hands
 * the payload to the handler for its type; a handler changes the tables, pushes fresh lists to the
 * sessions concerned and replies to the sender. The tables are keyed by lower-case account names,
 * so names typed by players are lowered before a lookup and turned back with display_name for
 * showing. The scripted friend's moves run later through server_.later and use the same tables and
 * helpers as those of real players.
 */
#include "support/local_social.h"

#include "protocol/com.h"
#include "protocol/message_codes.h"

#include <QCryptographicHash>

namespace kestrune::test {
namespace {

namespace msg {
// Turns each entry of the shared code list into a quint8 constant, so the switch in on_frame can
// use the names as case labels. The third argument is ignored, and maybe_unused is there because
// only some of the codes appear here.
#define KESTRUNE_LOCAL_CODE(code, NAME, named) [[maybe_unused]] constexpr quint8 NAME = code;
KESTRUNE_MESSAGE_CODES(KESTRUNE_LOCAL_CODE)
#undef KESTRUNE_LOCAL_CODE
} // namespace msg

QString text(const std::string& s) { return QString::fromStdString(s); }

// notifications_of returns a reference, so an account without notes needs an empty list that
// outlives the call.
const QList<LocalSocial::Notification> kNoNotifications;

} // namespace

LocalSocial::LocalSocial(LocalGameServer& server) : LocalFeature(server) {}

void LocalSocial::set_scripted_friend(bool on) {
    // Turning the friend off only clears this flag: its account, friendships and notes stay, and
    // turning it on again finds the account and issues no second token.
    bot_ = on;
    if (on && !server_.account(QLatin1String(BOT_NAME)))
        server_.issue_token(QLatin1String(BOT_NAME)); // the name is taken: nobody can register it
}

// A QSet has no stable order, so the names are sorted to give the same list on each call. An
// unknown account gives an empty list.
QList<QString> LocalSocial::friends_of(const QString& account) const {
    QList<QString> out = friends_.value(account).values();
    std::sort(out.begin(), out.end());
    return out;
}

// The lookup adds no entry for an unknown account. The reference is into notes_, so finish with it
// before calling notify, which may add to the list or grow the table.
const QList<LocalSocial::Notification>& LocalSocial::notifications_of(const QString& account) const {
    const auto it = notes_.constFind(account);
    return it == notes_.constEnd() ? kNoNotifications : *it;
}

// The scripted friend has no connection of its own, so the flag stands in for a session.
bool LocalSocial::online(const QString& account) const {
    if (bot_ && account == bot_account())
        return true;
    return !server_.sessions_of(account).isEmpty();
}

// Reaches every session of the account, not just the one that asked. With no session the loop does
// nothing and the message is not kept for later.
void LocalSocial::send_to(const QString& account, quint8 type, const QByteArray& payload) {
    for (ServerConnection* c : server_.sessions_of(account))
        c->send_frame(type, payload);
}

void LocalSocial::send_social_result(ServerConnection& conn, bool ok, const QString& message) {
    com::SocialResult r;
    r.ok = ok;
    r.message = message.toStdString();
    conn.send_frame(msg::SOCIAL_RESULT, r.SerializeToBytes());
}

// Sends the whole list each time, not just what changed, so it must be called after the change to
// notes_. With three notes of which one is read, the items go out as third, second, first and
// unread is 2.
void LocalSocial::push_notifications(const QString& account) {
    com::NotificationList list;
    qint64 unread = 0;
    // Newest first, as a player reads them.
    const QList<Notification>& notes = notifications_of(account);
    for (auto it = notes.crbegin(); it != notes.crend(); ++it) {
        auto item = list.add_items();
        item->id = it->id;
        item->kind = it->kind.toStdString();
        item->actor = server_.display_name(it->actor).toStdString();
        item->body = it->body.toStdString();
        item->read = it->read;
        item->resolved = it->resolved;
        unread += it->read ? 0 : 1;
    }
    list.unread = unread;
    send_to(account, msg::NOTIFICATIONS, list.SerializeToBytes());
}

// The online marks are worked out at the moment of sending. When a friend comes or goes the list
// has to be pushed again, which on_frame and on_session_closed do.
void LocalSocial::push_friends(const QString& account) {
    com::FriendList list;
    for (const QString& f : friends_of(account)) {
        auto info = list.add_friends();
        info->username = server_.display_name(f).toStdString();
        info->online = online(f);
    }
    send_to(account, msg::FRIENDS, list.SerializeToBytes());
}

void LocalSocial::notify(const QString& account, const QString& kind, const QString& actor, const QString& body) {
    // The id counter is shared by all accounts, so an id belongs to one note only. The two false
    // values are read and resolved.
    notes_[account].append(Notification{next_notification_++, kind, actor, body, false, false});
    push_notifications(account);
}

// Friendship is stored in both directions, since the lookups read only one side. The sets make a
// repeated call harmless to the data, though both lists are pushed again.
void LocalSocial::befriend(const QString& a, const QString& b) {
    friends_[a].insert(b);
    friends_[b].insert(a);
    push_friends(a);
    push_friends(b);
}

// Expects `from` in lower case already, as it is compared directly with the lowered `to` and
// stored as the actor. The checks run from unknown name to open requests in either direction, so
// two accounts have at most one request open between them. A declined request is resolved and does
// not block a new one.
QString LocalSocial::request_friendship(const QString& from, const QString& to) {
    const LocalGameServer::Account* target = server_.account(to);
    if (!target)
        return QStringLiteral("No player is called %1.").arg(to);
    const QString key = to.toLower();
    if (key == from)
        return QStringLiteral("You cannot add yourself.");
    if (friends_.value(from).contains(key))
        return QStringLiteral("%1 is already your friend.").arg(target->username);
    for (const Notification& n : notifications_of(key))
        if (n.kind == QLatin1String("friend_request") && n.actor == from && !n.resolved)
            return QStringLiteral("You already asked %1.").arg(target->username);
    for (const Notification& n : notifications_of(from))
        if (n.kind == QLatin1String("friend_request") && n.actor == key && !n.resolved)
            return QStringLiteral("%1 already asked you: see Alerts.").arg(target->username);
    // The request exists only as this notification: its id is what the answer refers to, and its
    // resolved flag tells whether it is still open.
    notify(key, QStringLiteral("friend_request"), from,
           QStringLiteral("%1 wants to be your friend.").arg(server_.display_name(from)));
    return {};
}

// Returns true when the frame type belongs to this area, even if the request in it was refused,
// and false for types it does not know.
bool LocalSocial::on_frame(ServerConnection& conn, const QString& account, const ReceivedFrame& frame) {
    if (!seen_.contains(&conn)) {
        // The first frame of a session comes right after its sign-in.
        seen_.insert(&conn);
        // Only the account's first session changes its online mark. A second one, with size() at
        // 2, leaves the friends' lists as they are.
        if (server_.sessions_of(account).size() == 1)
            for (const QString& f : friends_of(account))
                push_friends(f);
        on_first_session(account);
    }
    switch (frame.type) {
    case msg::SEND_FRIEND_REQUEST:
        on_friend_request(conn, account, frame.payload);
        return true;
    case msg::RESPOND_FRIEND_REQUEST:
        on_respond(conn, account, frame.payload);
        return true;
    case msg::GET_NOTIFICATIONS:
        push_notifications(account);
        return true;
    case msg::MARK_NOTIFICATIONS_READ:
        // Reading a note does not resolve it, so a friend request can still be answered
        // afterwards.
        for (Notification& n : notes_[account])
            n.read = true;
        push_notifications(account);
        return true;
    case msg::GET_FRIENDS:
        push_friends(account);
        return true;
    case msg::SEND_GAME_INVITE:
        on_invite(conn, account, frame.payload);
        return true;
    case msg::INVITE_RESPONSE:
        on_invite_response(conn, account, frame.payload);
        return true;
    case msg::BUG_REPORT_BEGIN:
        on_bug_begin(conn, account, frame.payload);
        return true;
    case msg::BUG_REPORT_CHUNK:
        on_bug_chunk(account, frame.payload);
        return true;
    case msg::BUG_REPORT_END:
        on_bug_end(conn, account, frame.payload);
        return true;
    default:
        return false;
    }
}

void LocalSocial::on_session_closed(ServerConnection& conn, const QString& account) {
    // Forgets the pointer, so that a later connection placed at the same address counts as new and
    // gets its first-frame handling.
    seen_.remove(&conn);
    if (server_.sessions_of(account).isEmpty())
        for (const QString& f : friends_of(account))
            push_friends(f); // the offline mark
}

// Called for each new session, but greeted_ lets an account through once. While the scripted
// friend is off the account is not marked, so it can still be greeted in a later session.
void LocalSocial::on_first_session(const QString& account) {
    const QString bot = bot_account();
    if (!bot_ || account == bot || greeted_.contains(account))
        return;
    greeted_.insert(account);
    // The returned error is dropped on purpose of the flow: if the two are already friends or a
    // request is open by then, no new request is made.
    server_.later(BOT_DELAY_MS, [this, account, bot] { request_friendship(bot, account); });
}

void LocalSocial::on_friend_request(ServerConnection& conn, const QString& account, const QByteArray& payload) {
    com::SendFriendRequest req;
    req.ParseFromBytes(payload);
    const QString to = text(req.username).trimmed();
    const QString error = request_friendship(account, to);
    if (!error.isEmpty()) {
        send_social_result(conn, false, error);
        return;
    }
    // Reached only when the request was made, so the lowered name is a known account and
    // display_name can give its own spelling.
    send_social_result(conn, true, QStringLiteral("Friend request sent to %1.").arg(server_.display_name(to.toLower())));
    const QString bot = bot_account();
    if (bot_ && to.toLower() == bot) {
        server_.later(BOT_DELAY_MS, [this, account, bot] {
            // Closes the request in the scripted friend's own notes before the friendship is made.
            // Left open, it would make a later request between the two look already asked.
            for (Notification& n : notes_[bot])
                if (n.kind == QLatin1String("friend_request") && n.actor == account && !n.resolved)
                    n.resolved = n.read = true;
            befriend(account, bot);
            notify(account, QStringLiteral("friend_accepted"), bot,
                   QStringLiteral("%1 accepted your friend request.").arg(QLatin1String(BOT_NAME)));
            bot_invites(account);
        });
    }
}

void LocalSocial::on_respond(ServerConnection& conn, const QString& account, const QByteArray& payload) {
    com::RespondFriendRequest req;
    req.ParseFromBytes(payload);
    // Looks for an open friend request with this id among the account's own notes, so an id from
    // another account's list, a note of another kind or a request already answered ends in the
    // refusal at the bottom.
    for (Notification& n : notes_[account]) {
        if (n.id != req.notification_id || n.kind != QLatin1String("friend_request") || n.resolved)
            continue;
        n.resolved = true;
        n.read = true;
        // Copied out of the note because notify below can add to notes_ and move its lists. After
        // that neither n nor the loop may be used, which is why both branches return.
        const QString from = n.actor;
        const QString name = server_.display_name(from);
        push_notifications(account);
        if (!req.accept) {
            send_social_result(conn, true, QStringLiteral("Friend request from %1 declined.").arg(name));
            return;
        }
        befriend(account, from);
        notify(from, QStringLiteral("friend_accepted"), account,
               QStringLiteral("%1 accepted your friend request.").arg(server_.display_name(account)));
        send_social_result(conn, true, QStringLiteral("You are now friends with %1.").arg(name));
        // A new friendship with the scripted friend leads to a game invitation, just as when the
        // player was the one who asked.
        if (bot_ && from == bot_account())
            bot_invites(account);
        return;
    }
    send_social_result(conn, false, QStringLiteral("That request is no longer open."));
}

// Waits two moves, 3000 ms. After a request sent to the scripted friend at 0 ms, the acceptance
// comes at 1500 ms and the invitation at 4500 ms.
void LocalSocial::bot_invites(const QString& account) {
    server_.later(2 * BOT_DELAY_MS, [this, account] {
        const QString bot = bot_account();
        // Checked when the delay ends, not when it starts, because the player may have signed out
        // in between. The invitation is then dropped.
        if (!friends_.value(account).contains(bot) || !online(account))
            return;
        // Stored in lower case while the frame carries BOT_NAME as written; on_invite_response
        // lowers the name it gets back, so the two match.
        pending_invites_[account].insert(bot);
        invites_ << bot + u'>' + account;
        com::GameInvite invite;
        invite.username = BOT_NAME;
        send_to(account, msg::GAME_INVITE, invite.SerializeToBytes());
    });
}

void LocalSocial::on_invite(ServerConnection& conn, const QString& account, const QByteArray& payload) {
    com::GameInvite req;
    req.ParseFromBytes(payload);
    const QString to = text(req.username).toLower();
    // Also covers unknown and empty names, since neither can be in the friend set.
    if (!friends_.value(account).contains(to)) {
        send_social_result(conn, false, QStringLiteral("You can only invite your friends."));
        return;
    }
    const QString name = server_.display_name(to);
    if (!online(to)) {
        send_social_result(conn, false, QStringLiteral("%1 is not online.").arg(name));
        return;
    }
    // Recorded before the two ways part, so invitations to the scripted friend are listed too.
    invites_ << account + u'>' + to;
    send_social_result(conn, true, QStringLiteral("Invitation sent to %1.").arg(name));
    // The scripted friend sends no response frame, so its acceptance goes straight to match_found
    // and no pending entry is made.
    if (bot_ && to == bot_account()) {
        server_.later(BOT_DELAY_MS, [this, account, to] { match_found(account, to); });
        return;
    }
    // Must be in place before the invitee can answer. Being a set, it holds one entry for an
    // inviter who asks twice, and one answer settles both.
    pending_invites_[to].insert(account);
    com::GameInvite relayed;
    relayed.username = server_.display_name(account).toStdString();
    relayed.deck_id = req.deck_id;
    send_to(to, msg::GAME_INVITE, relayed.SerializeToBytes());
}

void LocalSocial::on_invite_response(ServerConnection& conn, const QString& account, const QByteArray& payload) {
    com::GameInviteResponse resp;
    resp.ParseFromBytes(payload);
    const QString inviter = text(resp.username).toLower();
    // remove both checks and uses up the invitation: a second answer, or one to an invitation that
    // was never made, finds nothing and is refused.
    if (!pending_invites_[account].remove(inviter)) {
        send_social_result(conn, false, QStringLiteral("That invitation is no longer open."));
        return;
    }
    const QString name = server_.display_name(account);
    com::SocialResult told;
    told.ok = true;
    told.message = (resp.accept ? QStringLiteral("%1 accepted your invitation.") : QStringLiteral("%1 declined your invitation."))
                       .arg(name)
                       .toStdString();
    // The inviter hears the answer before any match message. ok is true for a refusal as well,
    // since it tells that the answer arrived, not what it was.
    send_to(inviter, msg::SOCIAL_RESULT, told.SerializeToBytes());
    if (resp.accept)
        match_found(inviter, account);
}

// This server plays no match: both players are told that they were paired, as the queue would.
void LocalSocial::match_found(const QString& a, const QString& b) {
    const qint64 id = next_match_++;
    // Runs once for each side with the names swapped, so both get the same match id and each sees
    // the other as opponent.
    for (const auto& [me, other] : {std::pair{a, b}, std::pair{b, a}}) {
        com::MatchFound found;
        found.match_id = id;
        found.opponent = server_.display_name(other).toStdString();
        send_to(me, msg::MATCH_FOUND, found.SerializeToBytes());
    }
}

// ---- Bug reports ----

void LocalSocial::on_bug_begin(ServerConnection& conn, const QString& account, const QByteArray& payload) {
    com::BugReportBegin begin;
    begin.ParseFromBytes(payload);
    com::BugReportAck ack;
    // Tested before the refusal code, so with both set the announcement gets no answer.
    if (bug_silent_)
        return;
    if (!bug_refusal_.isEmpty()) {
        ack.code = bug_refusal_.toStdString();
    } else if (begin.total_bytes <= 0 || begin.total_bytes > MAX_REPORT_BYTES) {
        // A total of 0 or less gets the same code as one that is too big. Exactly 33554432 bytes
        // is still taken.
        ack.code = "TOO_LARGE";
    } else {
        const qint64 id = next_report_++;
        BugReport r;
        r.account = account;
        r.description = text(begin.description);
        r.total_bytes = begin.total_bytes;
        r.total_chunks = begin.total_chunks;
        r.sha256 = text(begin.bundle_sha256);
        // The position is the list's size before the append, so these two lines must keep their
        // order: the first report has id 1 and position 0. Reports are not removed, so stored
        // positions stay right.
        report_index_.insert(id, int(reports_.size()));
        reports_.append(r);
        ack.report_id = id;
        ack.code = "BEGIN_OK";
    }
    conn.send_frame(msg::BUG_REPORT_ACK, ack.SerializeToBytes());
}

// Nothing is sent back for a chunk, dropped or not; the sender learns the outcome from the answer
// to the end frame.
void LocalSocial::on_bug_chunk(const QString& account, const QByteArray& payload) {
    com::BugReportChunk chunk;
    chunk.ParseFromBytes(payload);
    const auto it = report_index_.constFind(chunk.report_id);
    if (it == report_index_.constEnd())
        return;
    BugReport& r = reports_[*it];
    // Chunks of another account's report, or beyond the announced size, are dropped.
    if (r.account != account || r.complete || r.bundle.size() + chunk.data.size() > r.total_bytes)
        return;
    // Chunks are joined in order of arrival. With 10 bytes announced and 8 held, a chunk of 3 is
    // dropped whole, while one of 2 fits.
    r.bundle += chunk.data;
}

void LocalSocial::on_bug_end(ServerConnection& conn, const QString& account, const QByteArray& payload) {
    com::BugReportEnd end;
    end.ParseFromBytes(payload);
    com::BugReportAck ack;
    ack.report_id = end.report_id;
    const auto it = report_index_.constFind(end.report_id);
    // Another account's report gets the same answer as an id that does not exist.
    if (it == report_index_.constEnd() || reports_[*it].account != account) {
        ack.code = "UNKNOWN_REPORT";
    } else {
        BugReport& r = reports_[*it];
        const QString sha = QString::fromLatin1(QCryptographicHash::hash(r.bundle, QCryptographicHash::Sha256).toHex());
        // Size and hash must both match, and the announced hash has to be lower-case hex as toHex
        // writes it. After INCOMPLETE the report still takes chunks, so the sender can add what is
        // lacking and send the end again.
        r.complete = r.bundle.size() == r.total_bytes && sha == r.sha256;
        ack.code = r.complete ? "OK" : "INCOMPLETE";
    }
    conn.send_frame(msg::BUG_REPORT_ACK, ack.SerializeToBytes());
}

} // namespace kestrune::test
