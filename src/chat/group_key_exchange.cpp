#include "chat/group_key_exchange.h"

#include "shell/crypto.h"
#include "shell/e2e.h"
#include "chat/chat_text.h"
#include "chat/identity_keys.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QPointer>

#include <algorithm>

namespace kestrune::social {

namespace {

QString epoch_key(qint64 group_id, qint64 epoch) { return QStringLiteral("%1:%2").arg(group_id).arg(epoch); }

QByteArray served_key(qint64 group_id, qint64 epoch, const com::GroupKeyShareInfo& share) {
    return epoch_key(group_id, epoch).toUtf8() + ':' + QByteArray::number(share.member_id) + ':' +
           QCryptographicHash::hash(share.ephemeral_pub, QCryptographicHash::Sha256);
}

QString text(const std::string& s) { return QString::fromStdString(s); }

} // namespace

GroupKeyExchange::GroupKeyExchange(FrameLoop& loop, Session& session, E2E& e2e, IdentityKeys& identities,
                                   QObject* parent)
    : QObject(parent), loop_(loop), session_(session), e2e_(e2e), identities_(identities) {
    connect(&session_, &Session::groups_received, this, &GroupKeyExchange::on_groups);
    connect(&session_, &Session::group_key_shares_received, this, &GroupKeyExchange::on_key_shares);
    connect(&session_, &Session::logged_out, this, &GroupKeyExchange::forget);
    connect(&identities_, &IdentityKeys::identity_trusted, this, [this](const QString& name) {
        // Held back for that member: delivered now, if the group still wants it.
        for (auto it = held_.begin(); it != held_.end();) {
            if (IdentityKeys::same_player(text(it->share->member), name)) {
                if (deliveries_.size() < MAX_QUEUED)
                    deliveries_.push_back(*it);
                it = held_.erase(it);
            } else {
                ++it;
            }
        }
    });
    frame_cb_ = loop_.add_frame_callback([this](qint64) { on_frame(); });
}

GroupKeyExchange::~GroupKeyExchange() { loop_.remove_frame_callback(frame_cb_); }

qint64 GroupKeyExchange::current_epoch(qint64 group_id) const {
    return std::max(highest_.value(group_id, -1), e2e_.group_epoch_floor(group_id));
}

bool GroupKeyExchange::has_current_key(qint64 group_id) const {
    const qint64 epoch = current_epoch(group_id);
    return epoch >= 0 && e2e_.has_group_key(group_id, epoch);
}

void GroupKeyExchange::on_groups(const GroupInfoList& groups) {
    const QHash<qint64, std::shared_ptr<com::GroupInfo>> earlier = std::move(latest_);
    const QHash<qint64, QSet<QString>> earlier_active = std::move(active_);
    latest_.clear();
    active_.clear();
    for (const auto& g : groups) {
        if (!g)
            continue;
        const qint64 id = qint64(g->id);
        latest_.insert(id, g);
        // The active members by folded name, once per list: a list of shares is then checked
        // in time linear in its length, however many members the group has.
        QSet<QString>& active = active_[id];
        for (const auto& m : g->members())
            if (m && m->active)
                active.insert(IdentityKeys::folded(text(m->username)));
        const qint64 epoch = qint64(g->epoch);
        if (epoch > highest_.value(id, -1) && tracked(id))
            highest_.insert(id, epoch);
    }
    // The steps of an earlier list that have not run yet are this list's to take now.
    steps_.clear();
    int originate = MAX_ORIGINATED_PER_LIST;
    int publish = MAX_PUBLISHED_PER_LIST;
    for (const auto& g : groups)
        if (g)
            advance_group_key(*g, originate, publish);
    // Kept on disk for every group with something of it here, tracked or not: after a
    // restart, the epoch a list showed is still the least the group may be used at. A
    // member who was active at this epoch in the list before and is no longer holds its
    // key: the group waits for the next epoch's key.
    for (const auto& g : groups) {
        if (!g)
            continue;
        const qint64 id = qint64(g->id);
        const qint64 epoch = qint64(g->epoch);
        e2e_.raise_group_floor(id, epoch);
        const auto before = earlier.value(id);
        if (before && qint64(before->epoch) == epoch && left_since(earlier_active.value(id), active_.value(id))) {
            qWarning("group: a member left without a new epoch — nothing is sent until the next epoch's key");
            e2e_.raise_group_floor(id, epoch + 1);
        }
    }
}

bool GroupKeyExchange::left_since(const QSet<QString>& before, const QSet<QString>& now) {
    for (const QString& name : before)
        if (!now.contains(name))
            return true;
    return false;
}

qint64 GroupKeyExchange::listed_epoch(qint64 group_id) const {
    const auto g = latest_.value(group_id);
    return g ? qint64(g->epoch) : -1;
}

bool GroupKeyExchange::tracked(qint64 group_id) const {
    return highest_.size() < MAX_TRACKED || highest_.contains(group_id);
}

bool GroupKeyExchange::current(qint64 group_id, qint64 epoch) const {
    // A group whose highest epoch is not held has no floor of this run: nothing of it is
    // taken, since a later list could lower its epoch unseen.
    if (!tracked(group_id))
        return false;
    const auto g = latest_.value(group_id);
    return g && qint64(g->epoch) == epoch && epoch == current_epoch(group_id);
}

bool GroupKeyExchange::active_member(qint64 group_id, const QString& name) const {
    const auto it = active_.constFind(group_id);
    return it != active_.constEnd() && !name.isEmpty() && it->contains(IdentityKeys::folded(name));
}

void GroupKeyExchange::advance_group_key(const com::GroupInfo& g, int& originate, int& publish) {
    const qint64 id = qint64(g.id);
    const qint64 epoch = qint64(g.epoch);
    // A list behind the floor: neither a key nor an ephemeral key for the old epoch.
    if (!tracked(id) || epoch < current_epoch(id) || steps_.size() >= MAX_QUEUED)
        return;
    // What this list can no longer buy is not looked at: a list of thousands of groups costs
    // a look-up each, never a file each.
    if (g.you_are_originator) {
        if (originate <= 0 || originated_ >= MAX_ORIGINATED_PER_RUN)
            return; // a later list, or the next run
        if (e2e_.has_group_key(id, epoch))
            return;
        // A key made far ahead would become the group's floor for good: a group with keys
        // here moves on one epoch at a time.
        const qint64 floor = e2e_.group_epoch_floor(id);
        if (floor >= 0 && epoch > floor + 1) {
            qWarning("group: asked to make the key of an epoch far ahead of the group's — refusing");
            return;
        }
        --originate;
        steps_.push_back({Step::originate, id, epoch});
        return;
    }
    const QString k = epoch_key(id, epoch);
    if (published_.contains(k)) {
        if (!e2e_.has_group_key(id, epoch))
            steps_.push_back({Step::ask, id, epoch});
        return;
    }
    if (publish <= 0 || published_count_ >= MAX_PUBLISHED_PER_RUN || published_.size() >= MAX_TRACKED ||
        publications_.size() >= MAX_QUEUED)
        return;
    if (e2e_.has_group_key(id, epoch))
        return;
    --publish;
    // Published once per run (the shares are asked for right after), when a spare pair is ready.
    published_.insert(k);
    publications_.push_back({id, epoch});
}

void GroupKeyExchange::run_step(const Step& step) {
    // A list since may have brought a newer epoch, or the key.
    if (!current(step.group_id, step.epoch) || e2e_.has_group_key(step.group_id, step.epoch))
        return;
    if (step.kind == Step::originate) {
        if (originated_ >= MAX_ORIGINATED_PER_RUN)
            return;
        ++originated_;
        QByteArray key = E2E::generate_session_key();
        const bool stored = e2e_.save_group_key(step.group_id, step.epoch, key);
        crypto::wipe(key);
        if (stored)
            emit key_stored(step.group_id, step.epoch);
    }
    session_.get_group_key_shares(step.group_id, step.epoch);
}

bool GroupKeyExchange::ephemeral_for(const QByteArray& ephemeral_pub, qint64 group_id, qint64 epoch) const {
    if (e2e_.ephemeral_peer(ephemeral_pub))
        return false; // made for a conversation
    const std::optional<E2E::GroupEpoch> made_for = e2e_.ephemeral_group(ephemeral_pub);
    return !made_for || *made_for == E2E::GroupEpoch{group_id, epoch};
}

void GroupKeyExchange::on_key_shares(qint64 group_id, qint64 epoch, const GroupKeyShareInfoList& shares) {
    if (!current(group_id, epoch))
        return;
    QPointer<GroupKeyExchange> self(this);
    if (!e2e_.has_group_key(group_id, epoch)) {
        int own = 0;
        for (const auto& s : shares) {
            if (!s || !s->mine || s->wrapped_key.isEmpty() || s->distributor.empty())
                continue;
            const QString distributor = text(s->distributor);
            // A wrapping by someone outside the group is not taken.
            if (!IdentityKeys::same_player(distributor, session_.username) && !active_member(group_id, distributor))
                continue;
            // A list of thousands of copies of one share buys no more tries than a few.
            if (own++ == MAX_OWN_SHARES)
                break;
            identities_.with_identity(distributor, [self, group_id, epoch, s](const QByteArray& identity_key) {
                if (self && self->unwraps_.size() < MAX_QUEUED)
                    self->unwraps_.push_back({group_id, epoch, s, identity_key});
            });
        }
    }
    if (!e2e_.has_group_key(group_id, epoch))
        return;
    // Members whose identity keys are not here cost a request each: a list buys a few, the
    // rest wait for a later list.
    int lookups = MAX_LOOKUPS_PER_LIST;
    for (const auto& s : shares) {
        if (deliveries_.size() >= MAX_QUEUED || served_.size() >= MAX_TRACKED)
            break;
        if (!s || s->mine || !s->wrapped_key.isEmpty() || s->ephemeral_pub.isEmpty())
            continue;
        const QString member = text(s->member);
        if (!active_member(group_id, member))
            continue;
        if (identities_.cached(member).isEmpty() && !IdentityKeys::same_player(member, session_.username)) {
            if (lookups <= 0)
                continue;
            --lookups;
        }
        if (served_.contains(served_key(group_id, epoch, *s)))
            continue;
        identities_.with_identity(member, [self, group_id, epoch, s](const QByteArray& identity_key) {
            if (self && self->deliveries_.size() < MAX_QUEUED)
                self->deliveries_.push_back({group_id, epoch, s, identity_key});
        });
    }
}

void GroupKeyExchange::try_unwrap(const Unwrap& u) {
    const com::GroupKeyShareInfo& share = *u.share;
    // An earlier share for this epoch may have given the key by now, or a list since moved on.
    if (e2e_.has_group_key(u.group_id, u.epoch) || !current(u.group_id, u.epoch))
        return;
    if (!E2E::verify(share.wrapped_key, share.key_sig, u.identity_key)) {
        qWarning("group: invalid key signature — refusing");
        return;
    }
    if (!ephemeral_for(share.ephemeral_pub, u.group_id, u.epoch)) {
        qWarning("group: a key wrapped to an ephemeral key made for something else — refusing");
        return;
    }
    // Empty when this device does not hold that ephemeral key (another device, an earlier
    // run): the next share may be wrapped to one it does hold.
    QByteArray key = e2e_.unwrap_key(share.wrapped_key, share.ephemeral_pub);
    if (key.isEmpty())
        return;
    const bool stored = e2e_.save_group_key(u.group_id, u.epoch, key);
    crypto::wipe(key);
    if (!stored)
        return;
    e2e_.drop_ephemeral(share.ephemeral_pub);
    emit key_stored(u.group_id, u.epoch);
    // Now a key holder: serve those still waiting.
    session_.get_group_key_shares(u.group_id, u.epoch);
}

void GroupKeyExchange::finish_deliver(const Delivery& d) {
    const com::GroupKeyShareInfo& s = *d.share;
    // The group may have changed while the member's identity key was on its way.
    if (!current(d.group_id, d.epoch) || !active_member(d.group_id, text(s.member)))
        return;
    const QByteArray k = served_key(d.group_id, d.epoch, s);
    if (served_.contains(k))
        return;
    if (!E2E::verify(s.ephemeral_pub, s.ephemeral_sig, d.identity_key)) {
        qWarning("group: invalid member ephemeral signature — refusing");
        return;
    }
    // A member whose identity key is not the one first met gets nothing until the player
    // trusts the new key: the server may be answering for them.
    if (identities_.untrusted(text(s.member))) {
        if (held_.size() < MAX_QUEUED)
            held_.push_back(d);
        return;
    }
    if (session_.deliver_group_key(d.group_id, d.epoch, qint64(s.member_id), s.ephemeral_pub))
        served_.insert(k);
}

void GroupKeyExchange::on_frame() {
    // One publication per frame, with the spare pair once it is ready (on the spot only when
    // none is being made).
    if (!publications_.empty() && (e2e_.spare_ephemeral_ready() || !e2e_.spare_ephemeral_under_way())) {
        const Publication p = publications_.front();
        publications_.pop_front();
        // A list since may have brought a newer epoch or the key.
        if (current(p.group_id, p.epoch) && !e2e_.has_group_key(p.group_id, p.epoch) &&
            published_count_ < MAX_PUBLISHED_PER_RUN) {
            ++published_count_;
            if (session_.publish_group_ephemeral(p.group_id, p.epoch))
                session_.get_group_key_shares(p.group_id, p.epoch);
            else
                published_.remove(epoch_key(p.group_id, p.epoch)); // nothing went out: the next list tries again
        }
    }
    if (steps_.empty() && unwraps_.empty() && deliveries_.empty())
        return;
    QElapsedTimer spent;
    spent.start();
    while (!steps_.empty() && spent.elapsed() < DELIVERY_BUDGET_MS) {
        const Step step = steps_.front();
        steps_.pop_front();
        run_step(step);
    }
    while (!unwraps_.empty() && spent.elapsed() < DELIVERY_BUDGET_MS) {
        const Unwrap u = std::move(unwraps_.front());
        unwraps_.pop_front();
        try_unwrap(u);
    }
    while (!deliveries_.empty() && spent.elapsed() < DELIVERY_BUDGET_MS) {
        const Delivery d = std::move(deliveries_.front());
        deliveries_.pop_front();
        finish_deliver(d);
    }
}

void GroupKeyExchange::forget() {
    latest_.clear();
    active_.clear();
    highest_.clear();
    published_.clear();
    served_.clear();
    steps_.clear();
    publications_.clear();
    unwraps_.clear();
    originated_ = 0;
    published_count_ = 0;
    deliveries_.clear();
    held_.clear();
}

} // namespace kestrune::social
