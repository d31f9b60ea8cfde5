// The client's side of the exchange that gives every member of a group the 64-byte key of
// the group's current epoch, run on every group list and every list of key shares the server
// pushes, whether the group is shown or not:
//   originator of the epoch without its key: make the key and store it, then ask for shares;
//   any other member without it: publish one ephemeral key per group and epoch in this run,
//     and ask for the shares on every list until the key is here;
//   a member without the key handed shares: try its own delivered shares (the first
//     MAX_OWN_SHARES of the list) in order until one verifies against its distributor's
//     identity key and unwraps;
//   a key holder handed shares: wrap the key to every member still waiting whose ephemeral
//     key verifies against that member's identity key.
//
// Nothing from a share is trusted beyond what the latest group list says: shares count only
// for a group of that list at its current epoch, a key is delivered only to an active member,
// and a share is unwrapped only when its distributor is an active member or this account (whose
// identity key is the one held here, never one the server names). The epoch of a group never
// goes back, across restarts too: its floor is the highest epoch seen in this run or whose key
// is stored, and a list that shows a lower one is not acted on. A share is unwrapped only with
// an ephemeral key published for that group epoch (or one of an older client, recorded for
// nothing), never with one made for a conversation. Every signature is checked before anything
// is wrapped or unwrapped; a refused one is a warning in the developer log and nothing else.
//
// A server can list any number of groups, so a list buys little: at most
// MAX_ORIGINATED_PER_LIST new originator keys and MAX_PUBLISHED_PER_LIST ephemeral
// publications (and MAX_ORIGINATED_PER_RUN, MAX_PUBLISHED_PER_RUN in a run), the rest on later
// lists; a group ephemeral superseded by a newer epoch is dropped. The work itself runs from
// the frame loop within a budget per frame: publications wait for the spare pair that the key
// service makes ahead, and key files, requests, unwraps and deliveries run a few per frame, so that no
// list makes one long frame.
#pragma once

#include "platform/frame_loop.h"
#include "protocol/com.h"
#include "shell/session.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <deque>
#include <memory>
#include <vector>

namespace kestrune {
class E2E;
} // namespace kestrune

namespace kestrune::social {

class IdentityKeys;

class GroupKeyExchange : public QObject {
    Q_OBJECT
public:
    // Milliseconds of deliveries run in one frame before the rest wait for the next.
    static constexpr qint64 DELIVERY_BUDGET_MS = 12;
    // Deliveries and publications waiting at most; beyond, a flood of shares is dropped (the
    // next list of shares brings them again).
    static constexpr size_t MAX_QUEUED = 512;
    static constexpr int MAX_ORIGINATED_PER_LIST = 8;
    static constexpr int MAX_ORIGINATED_PER_RUN = 256;
    static constexpr int MAX_PUBLISHED_PER_LIST = 4;
    static constexpr int MAX_PUBLISHED_PER_RUN = 64;
    // Own shares of one list that are tried; the rest of a list that names more is dropped.
    static constexpr int MAX_OWN_SHARES = 16;
    // Identity keys of waiting members asked for per list of shares; the others are served
    // from a later list.
    static constexpr int MAX_LOOKUPS_PER_LIST = 64;
    // Groups whose highest epoch is held in memory, and group epochs and deliveries
    // remembered in a run.
    static constexpr int MAX_TRACKED = 8192;

    GroupKeyExchange(FrameLoop& loop, Session& session, E2E& e2e, IdentityKeys& identities,
                     QObject* parent = nullptr);
    ~GroupKeyExchange() override;

    // The handlers of the session's groups_received and group_key_shares_received.
    void on_groups(const GroupInfoList& groups);
    void on_key_shares(qint64 group_id, qint64 epoch, const GroupKeyShareInfoList& shares);

    // The group of that id in the latest list, or none.
    std::shared_ptr<com::GroupInfo> group(qint64 group_id) const { return latest_.value(group_id); }
    // The group's floor: the highest epoch seen for it in this run or whose key is stored
    // here (its current one), or -1 for neither.
    qint64 current_epoch(qint64 group_id) const;
    // The group's epoch in the latest list, or -1 when the list does not show it.
    qint64 listed_epoch(qint64 group_id) const;
    // Whether the key of the group's current epoch is here.
    bool has_current_key(qint64 group_id) const;
    // Publications and deliveries still waiting for a frame.
    size_t queued() const {
        return steps_.size() + publications_.size() + unwraps_.size() + deliveries_.size();
    }
    // Originator keys made and ephemeral publications sent in this run.
    int originated() const { return originated_; }
    int published() const { return published_count_; }

signals:
    // The key of this group epoch is now stored here.
    void key_stored(qint64 group_id, qint64 epoch);

private:
    struct Delivery {
        qint64 group_id = 0;
        qint64 epoch = 0;
        std::shared_ptr<com::GroupKeyShareInfo> share;
        QByteArray identity_key; // the member's
    };
    // An own share whose distributor's identity key is here, to be tried in a frame.
    struct Unwrap {
        qint64 group_id = 0;
        qint64 epoch = 0;
        std::shared_ptr<com::GroupKeyShareInfo> share;
        QByteArray identity_key; // the distributor's
    };
    struct Publication {
        qint64 group_id = 0;
        qint64 epoch = 0;
    };
    // A step of a list, taken in a later frame: make the originator's key, or ask for shares.
    struct Step {
        enum Kind { originate, ask } kind = ask;
        qint64 group_id = 0;
        qint64 epoch = 0;
    };

    // The list's step for one group; `originate` and `publish` count what this list may still buy.
    void advance_group_key(const com::GroupInfo& group, int& originate, int& publish);
    void run_step(const Step& step);
    // Whether a name of `before` is missing from `now`.
    static bool left_since(const QSet<QString>& before, const QSet<QString>& now);
    // Whether a share wrapped to `ephemeral_pub` may be unwrapped for this group epoch.
    bool ephemeral_for(const QByteArray& ephemeral_pub, qint64 group_id, qint64 epoch) const;
    // Whether shares for this group epoch are to be acted on: a listed group at its current epoch.
    bool current(qint64 group_id, qint64 epoch) const;
    // Whether the group's highest epoch is held (or there is room for it).
    bool tracked(qint64 group_id) const;
    bool active_member(qint64 group_id, const QString& name) const;
    // Stores the key that `unwrap`'s share gives, when it verifies and unwraps here.
    void try_unwrap(const Unwrap& unwrap);
    void finish_deliver(const Delivery& delivery);
    void on_frame();
    void forget();

    FrameLoop& loop_;
    Session& session_;
    E2E& e2e_;
    IdentityKeys& identities_;
    int frame_cb_ = 0;
    QHash<qint64, std::shared_ptr<com::GroupInfo>> latest_;
    // The latest list's active members of each group, by folded name.
    QHash<qint64, QSet<QString>> active_;
    QHash<qint64, qint64> highest_;
    // "group:epoch" published in this run.
    QSet<QString> published_;
    // "group:epoch:member id:SHA-256 of the ephemeral key" served in this run.
    QSet<QByteArray> served_;
    std::deque<Step> steps_;
    std::deque<Publication> publications_;
    int originated_ = 0;
    int published_count_ = 0;
    std::deque<Unwrap> unwraps_;
    std::deque<Delivery> deliveries_;
    // Deliveries to members whose keys changed, until the player trusts the new key.
    std::deque<Delivery> held_;
};

} // namespace kestrune::social
