// Peers' identity keys for the encrypted chat: the keys known so far, and the steps that wait
// for a key that was asked for. No widget; the overlay owns one.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <vector>

namespace kestrune::social {

class IdentityLookups {
public:
    using Step = std::function<void(const QByteArray& identity_key)>;
    // Asks the server for a player's identity key; false when nothing could be sent.
    using Request = std::function<bool(const QString& username)>;

    explicit IdentityLookups(Request request) : request_(std::move(request)) {}

    // Runs `step` with the player's key: at once when it is known, else when it arrives.
    // Each call that has to wait sends one request, even while another is on its way.
    void with_identity(const QString& username, Step step);
    // The server's answer: runs the steps waiting for `username` in order when `found`, and
    // drops them otherwise.
    void on_identity_key(const QString& username, const QByteArray& public_key, bool found);

    // The connection was lost: its answers will never come, so nothing waits for them
    // (each redraw of an open chat would queue one more step).
    void drop_pending() { waiters_.clear(); }
    // Another account: nothing of this one is kept.
    void forget() {
        waiters_.clear();
        cache_.clear();
    }

    qsizetype pending_count() const;
    bool knows(const QString& username) const { return cache_.contains(username); }

private:
    Request request_;
    QHash<QString, QByteArray> cache_;
    QHash<QString, std::vector<Step>> waiters_;
};

} // namespace kestrune::social
