/*
 * Hands out identity keys from a cache, or parks the caller's step under the username until the
 * server's answer runs or drops it.
 */
#include "social/identity_lookups.h"

namespace kestrune::social {

void IdentityLookups::with_identity(const QString& username, Step step) {
    const auto known = cache_.constFind(username);
    if (known != cache_.constEnd()) {
        step(*known);
        return;
    }
    // Nothing is kept waiting for an answer that cannot come.
    if (request_ && request_(username))
        waiters_[username].push_back(std::move(step));
}

void IdentityLookups::on_identity_key(const QString& username, const QByteArray& public_key, bool found) {
    // Taken out before any step runs, so a step that calls `with_identity()` again cannot alter
    // the list being walked.
    std::vector<Step> steps = waiters_.take(username);
    if (!found)
        return;
    cache_.insert(username, public_key);
    for (const Step& step : steps)
        step(public_key);
}

qsizetype IdentityLookups::pending_count() const {
    qsizetype n = 0;
    for (const auto& steps : waiters_)
        n += qsizetype(steps.size());
    return n;
}

} // namespace kestrune::social
