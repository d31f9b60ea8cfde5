#include "chat/identity_keys.h"

#include "shell/e2e.h"
#include "shell/session.h"

namespace kestrune::social {

IdentityKeys::IdentityKeys(Session& session, E2E& e2e, QObject* parent)
    : QObject(parent), session_(session), e2e_(e2e) {
    connect(&session_, &Session::identity_key_received, this, &IdentityKeys::on_identity_key);
    connect(&session_, &Session::disconnected, this, &IdentityKeys::on_disconnected);
    connect(&session_, &Session::logged_out, this, [this] {
        // Another account may sign in next: nothing met by this one is kept.
        on_disconnected();
        seen_.clear();
        changed_.clear();
    });
}

void IdentityKeys::with_identity(const QString& name, Step step, E2E::PinCare care) {
    // The player's own key is held here: the server is never asked for it, so it cannot
    // answer with one of its own. Account names differ by more than case.
    if (!session_.username.isEmpty() && same_player(name, session_.username)) {
        const QByteArray own = e2e_.ensure_identity();
        if (!own.isEmpty())
            step(own);
        return;
    }
    const QString key_name = folded(name);
    const auto hit = cache_.constFind(key_name);
    if (hit != cache_.constEnd()) {
        const QByteArray key = *hit; // the step may change the cache
        if (care != E2E::PinCare::ordinary)
            e2e_.check_identity_pin(name, key, care); // a pin still waiting goes to disk now
        step(key);
        return;
    }
    std::vector<Step>& queue = waiting_[key_name];
    if (queue.size() >= size_t(MAX_WAITING_PER_NAME))
        return;
    if (care != E2E::PinCare::ordinary)
        shown_[key_name] = std::max(shown_.value(key_name), care);
    // One request per call, even with one on its way: each answer serves all that wait.
    if (!session_.get_identity_key(name)) {
        if (queue.empty())
            waiting_.remove(key_name);
        return; // no answer can come
    }
    ++asked_[key_name];
    queue.push_back(std::move(step));
}

void IdentityKeys::on_identity_key(const QString& username, const QByteArray& public_key, bool found) {
    const QString name = folded(username);
    const auto asked = asked_.find(name);
    if (asked == asked_.end())
        return; // nobody asked: neither kept nor run
    if (--*asked <= 0)
        asked_.erase(asked);
    std::vector<Step> steps = waiting_.take(name);
    const E2E::PinCare care = shown_.take(name);
    if (!found)
        return;
    if (public_key.isEmpty()) {
        // Found, but empty: each step runs and finds nothing it can use (no number, no
        // signature that checks). Not kept, so a key published later is asked for again.
        for (Step& step : steps)
            step(public_key);
        return;
    }
    // Compared in its canonical form, so that another PEM text of the same key is the same
    // key. A text that is no key is neither pinned nor kept; the steps find nothing in it.
    const QByteArray canonical = E2E::canonical_public_key(public_key);
    if (canonical.isEmpty()) {
        for (Step& step : steps)
            step(public_key);
        return;
    }
    // Compared with the key this account met first, across restarts; within a run, also
    // with the one met last, for a key that changes twice.
    const auto seen = seen_.constFind(name);
    const bool differs = e2e_.check_identity_pin(username, canonical, care) == E2E::Pin::differs ||
                         (seen != seen_.constEnd() && *seen != canonical);
    if (differs) {
        const QString number = e2e_.safety_number(public_key);
        const bool news = changed_.value(name) != number;
        if (changed_.size() < MAX_REMEMBERED || changed_.contains(name))
            changed_.insert(name, number);
        if (news)
            emit identity_changed(username, number);
    }
    if (seen_.size() < MAX_REMEMBERED || seen_.contains(name))
        seen_.insert(name, canonical);
    cache_.insert(name, canonical);
    for (Step& step : steps)
        step(canonical);
}

bool IdentityKeys::trust(const QString& name) {
    const QString key_name = folded(name);
    const QByteArray key = cache_.value(key_name, seen_.value(key_name));
    if (!changed_.contains(key_name) || key.isEmpty() || !e2e_.trust_identity_pin(name, key))
        return false;
    changed_.remove(key_name);
    emit identity_trusted(name);
    return true;
}

void IdentityKeys::on_disconnected() {
    cache_.clear();
    shown_.clear();
    waiting_.clear();
    asked_.clear();
}

} // namespace kestrune::social
