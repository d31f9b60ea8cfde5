/*
 * Keeps what the tab shows about groups in step with the session's signals, and passes the
 * player's commands to the session. Lists, single messages and histories come in through the on_
 * handlers, which update the open group's epoch, title and messages or the unseen counts, then
 * emit a signal for the view to read the getters again. Nearly everything hangs on open_id_, where
 * -1 means no group is open, and open_epoch_, which is recomputed on opening and on each list that
 * still has the group. Sending and asking for history both wait for the key of exactly that epoch.
 */
#include "chat/group_chats.h"

#include "platform/text.h"
#include "shell/crypto.h"
#include "shell/e2e.h"
#include "chat/chat_text.h"
#include "chat/group_key_exchange.h"
#include "chat/identity_keys.h"

#include <QMap>
#include <QSet>

#include <algorithm>
#include <climits>

namespace kestrune::social {

// Qt calls slots in the order they were connected. The exchange arrives already constructed, with
// its own list handler connected in its constructor, so on_groups here reads the epochs it has
// just updated.
GroupChats::GroupChats(Session& session, E2E& e2e, GroupKeyExchange& exchange, IdentityKeys& identities,
                       QObject* parent)
    : QObject(parent), session_(session), e2e_(e2e), exchange_(exchange), identities_(identities) {
    // Connected after the exchange's own handler, so each list's steps have been taken.
    connect(&session_, &Session::groups_received, this, &GroupChats::on_groups);
    connect(&session_, &Session::group_message_received, this, &GroupChats::on_group_message);
    connect(&session_, &Session::group_messages_received, this, &GroupChats::on_group_messages);
    connect(&session_, &Session::logged_out, this, &GroupChats::forget_account);
    // A key can arrive with no new list. The redraw lets the view find has_key() true and ask for
    // the history.
    connect(&exchange_, &GroupKeyExchange::key_stored, this, [this](qint64 group_id, qint64) {
        if (group_id == open_id_)
            emit changed();
    });
    // The open group is looked up when the signal fires, not when it is connected. The first
    // matching member ends the loop, so one signal gives at most one redraw.
    const auto redraw_for = [this](const QString& name) {
        const auto g = open_group();
        if (!g)
            return;
        for (const auto& m : g->members())
            if (m && m->active && IdentityKeys::same_player(QString::fromStdString(m->username), name))
                return emit changed();
    };
    connect(&identities_, &IdentityKeys::identity_changed, this, redraw_for);
    connect(&identities_, &IdentityKeys::identity_trusted, this, redraw_for);
    // Reads open_id_ at the time of the call, so the same callback serves whichever group is open.
    messages_.set_sealed_here([this](const QByteArray& ciphertext) { return sealed_.contains(open_id_, ciphertext); });
}

QString GroupChats::shown_group_name(const com::GroupInfo& g) {
    return g.name.empty() ? UNNAMED : shown_name(g.name);
}

int GroupChats::active_members(const com::GroupInfo& g) {
    int n = 0;
    for (const auto& m : g.members())
        if (m && m->active && n < INT_MAX)
            ++n;
    return n;
}

// With 3 unseen messages and 5 active members, a group named Foo reads "●  Foo  (3)   ·  5
// members"; with none unseen, "Foo   ·  5 members".
QString GroupChats::row_text(const com::GroupInfo& g) const {
    // One replacement for all parts: a "%1" inside the name stays as it is.
    const QString name = g.name.empty() ? UNNAMED : isolated(shown_name(g.name));
    const int u = unseen(qint64(g.id));
    const QString n = QString::number(active_members(g));
    return u > 0 ? QStringLiteral("●  %1  (%2)   ·  %3 members").arg(name, QString::number(u), n)
                 : QStringLiteral("%1   ·  %2 members").arg(name, n);
}

// Summed in 64 bits because each count may reach INT_MAX: two such groups would already overflow
// an int.
int GroupChats::unseen_total() const {
    qint64 total = 0;
    for (int n : unseen_)
        total += n;
    return int(std::min<qint64>(total, INT_MAX));
}

std::shared_ptr<com::GroupInfo> GroupChats::open_group() const {
    return open_id_ >= 0 ? exchange_.group(open_id_) : nullptr;
}

// Both look-ups give -1 for a group they know nothing of, hence the 0. If the list shows epoch 7
// but the floor was raised to 8 because a member left, the result is 8, and sending waits for that
// key.
qint64 GroupChats::sending_epoch(qint64 group_id) const {
    return std::max<qint64>({exchange_.current_epoch(group_id), exchange_.listed_epoch(group_id), 0});
}

// With no group open removed() is false, so it is has_key() that stops the send.
bool GroupChats::may_send() const { return has_key() && !removed(); }

bool GroupChats::removed() const {
    if (open_id_ < 0)
        return false;
    // A group that has left the player's list is one the player was taken out of.
    const auto g = open_group();
    if (!g)
        return true;
    for (const auto& m : g->members())
        if (m && m->active && IdentityKeys::same_player(QString::fromStdString(m->username), session_.username()))
            return false;
    return true;
}

QStringList GroupChats::changed_members() const {
    QStringList out;
    const auto g = open_group();
    if (!g)
        return out;
    // Every member, however many: each is a look-up in memory. A player listed twice, in
    // whatever case, is one player; one whose change has no number to show is left out.
    QSet<QString> met;
    for (const auto& m : g->members()) {
        if (!m || !m->active)
            continue;
        const QString name = QString::fromStdString(m->username);
        if (!identities_.untrusted(name) || identities_.changed_safety_number(name).isEmpty())
            continue;
        const QString folded = IdentityKeys::folded(name);
        if (met.contains(folded))
            continue;
        met.insert(folded);
        out << name;
    }
    return out;
}

QString GroupChats::identity_warning(const QString& name) const {
    const QString number = identities_.changed_safety_number(name);
    return number.isEmpty() ? QString() : identity_changed_warning(name, number);
}

QStringList GroupChats::identity_warnings() const {
    QStringList out;
    for (const QString& name : changed_members())
        out << identity_warning(name);
    return out;
}

bool GroupChats::trust_new_key(const QString& name) {
    if (!identities_.trust(name))
        return false;
    emit changed();
    return true;
}

// Asks for the key of open_epoch_ alone: holding an older epoch's key does not count.
bool GroupChats::has_key() const { return open_id_ >= 0 && e2e_.has_group_key(open_id_, open_epoch_); }

// Opening the group that is already open keeps its messages but refreshes its epoch and title and
// clears its unseen count.
void GroupChats::open(qint64 group_id) {
    if (group_id != open_id_)
        messages_.clear();
    open_id_ = group_id;
    const auto g = exchange_.group(group_id);
    open_epoch_ = sending_epoch(group_id);
    title_ = g ? shown_group_name(*g) : UNNAMED;
    if (unseen_.remove(group_id) > 0)
        emit unseen_changed();
    // Each member's identity key, so that a changed one is seen (answers come later).
    if (g) {
        int checked = 0;
        for (const auto& m : g->members()) {
            if (!m || !m->active)
                continue;
            // Inactive members use up none of the allowance: 64 active ones are looked up and the
            // 65th ends the loop.
            if (checked++ == MAX_CHECKED_MEMBERS)
                break;
            identities_.with_identity(QString::fromStdString(m->username), [](const QByteArray&) {},
                                      E2E::PinCare::dealt_with);
        }
    }
    emit changed();
}

// sealed_ is kept, so that messages sent earlier in the run are still recognised when the group is
// opened again.
void GroupChats::close() {
    open_id_ = -1;
    open_epoch_ = 0;
    title_.clear();
    messages_.clear();
    emit changed();
}

bool GroupChats::request_history() {
    return has_key() && session_.get_group_messages(open_id_, 0);
}

// The text is not added to messages_ here; it shows once the server sends it back or a history
// contains it.
GroupChats::SendResult GroupChats::send(const QString& text) {
    const QString trimmed = trim_blanks(text);
    if (trimmed.isEmpty())
        return SendResult::empty;
    // Never under an epoch older than the highest seen, nor into a group the player has left.
    QByteArray sealed;
    if (!may_send() || !session_.send_group_message(open_id_, open_epoch_, trimmed, &sealed))
        return SendResult::refused;
    // Remembered, so that an echo under another member's name shows as the player's.
    sealed_.remember(open_id_, sealed);
    return SendResult::sent;
}

// The title changes as soon as the request is sent, without waiting for an answer. The next list
// that names the group overwrites it.
GroupChats::Command GroupChats::rename(const QString& name) {
    const QString trimmed = trim_blanks(name);
    if (open_id_ < 0 || trimmed.isEmpty() || trimmed == title_)
        return Command::nothing_to_send;
    if (!session_.rename_group(open_id_, trimmed))
        return Command::not_connected;
    title_ = shown_name(trimmed);
    return Command::sent;
}

GroupChats::Command GroupChats::add_member(const QString& name) {
    const QString trimmed = trim_blanks(name);
    if (open_id_ < 0 || trimmed.isEmpty())
        return Command::nothing_to_send;
    return session_.modify_group_member(open_id_, trimmed, true) ? Command::sent : Command::not_connected;
}

// False covers both no open group and a request that could not be sent. The name goes out as
// given, without trimming.
bool GroupChats::remove_member(const QString& name) {
    return open_id_ >= 0 && session_.modify_group_member(open_id_, name, false);
}

bool GroupChats::set_manager(const QString& name, bool can_manage) {
    return open_id_ >= 0 && session_.set_group_manager(open_id_, name, can_manage);
}

// If the open group is missing from the list, its title and epoch stay as they were and removed()
// becomes true. An empty name also leaves the title alone.
void GroupChats::on_groups(const GroupInfoList& groups) {
    groups_ = groups;
    if (open_id_ >= 0) {
        if (const auto g = exchange_.group(open_id_)) {
            open_epoch_ = sending_epoch(open_id_);
            if (!g->name.empty())
                title_ = shown_name(g->name);
        }
    }
    emit changed();
}

void GroupChats::on_group_message(const std::shared_ptr<com::GroupMessageInfo>& message) {
    if (!message)
        return;
    const qint64 id = qint64(message->group_id);
    if (open_id_ >= 0 && id == open_id_) {
        // The key is that of the message's own epoch, which may differ from open_epoch_.
        QByteArray key = e2e_.load_group_key(id, qint64(message->epoch));
        messages_.append_group(key, *message, session_.username());
        crypto::wipe(key);
        return;
    }
    // The player's own messages, such as those sent from another device, are not unseen.
    if (QString::fromStdString(message->sender) == session_.username())
        return;
    auto it = unseen_.find(id);
    if (it == unseen_.end()) {
        // The cap refuses only groups without a count yet; those already counted go on counting.
        if (unseen_.size() >= MAX_COUNTED_GROUPS)
            return;
        it = unseen_.insert(id, 0);
    }
    if (*it < INT_MAX)
        ++*it;
    emit unseen_changed();
}

void GroupChats::on_group_messages(qint64 group_id, const GroupMessageInfoList& messages) {
    // A history may arrive after the player has closed the group or opened another, and must not
    // replace what is shown now.
    if (open_id_ < 0 || group_id != open_id_)
        return;
    // One key load per epoch for the whole history.
    QMap<qint64, QByteArray> keys;
    messages_.replace_group(
        [&](qint64 epoch) {
            // An empty result is kept too, so an epoch whose key is not here is tried once. A
            // history spanning epochs 3 and 4 costs two loads, however many messages it has.
            auto it = keys.find(epoch);
            if (it == keys.end())
                it = keys.insert(epoch, e2e_.load_group_key(group_id, epoch));
            return *it;
        },
        messages, session_.username());
    for (QByteArray& k : keys)
        crypto::wipe(k);
}

// The counts are cleared before close() emits `changed`, so a redraw on that signal already finds
// no groups and nothing unseen.
void GroupChats::forget_account() {
    groups_.clear();
    sealed_.clear();
    unseen_.clear();
    close();
    emit unseen_changed();
}

} // namespace kestrune::social
