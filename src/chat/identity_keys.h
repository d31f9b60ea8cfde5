// Other players' identity public keys, looked up through the session and kept for the
// chats' key exchanges and safety numbers: a step that needs a player's key runs at once when
// the key is known, or when the server's answer brings it.
//
// The keys are kept while the connection lasts and dropped, with every step still waiting, on
// `disconnected`: after a new sign-in each key is asked for again, so a player who has a new
// identity is seen with it. The first key met for each player is remembered by the key store
// for the account, and a key that differs from it (or from the one met earlier in this run)
// is reported, with the new safety number, for the chats to warn about, across restarts.
// The player's own key is never asked of the server: the key service holds it. Answers for
// names nobody asked about are ignored. A logout forgets what is held in memory.
#pragma once

#include "shell/e2e.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <vector>

namespace kestrune {
class Session;
} // namespace kestrune

namespace kestrune::social {

class IdentityKeys : public QObject {
    Q_OBJECT
public:
    using Step = std::function<void(const QByteArray& identity_key)>;
    // Steps waiting for one name beyond this are dropped (no request is sent for them): a
    // server that floods lists cannot make the queue grow without bound.
    static constexpr int MAX_WAITING_PER_NAME = 32;
    // Names whose last key and changed number are kept in a run.
    static constexpr int MAX_REMEMBERED = 4096;

    IdentityKeys(Session& session, E2E& e2e, QObject* parent = nullptr);

    // Account names differ by more than case: "Alice" and "alice" are one player.
    static QString folded(const QString& name) { return name.toCaseFolded(); }
    static bool same_player(const QString& a, const QString& b) { return folded(a) == folded(b); }

    // Runs `step` with the identity key of `name`: at once when it is known, else once the
    // answer to a new request arrives. The step is dropped when the server knows no key for
    // the name, when nothing could be sent, and on `disconnected`.
    // `care` says how much a first sighting of the key is worth keeping (see E2E::PinCare): a
    // player shown now is pinned at once, whatever lookups for others have cost.
    void with_identity(const QString& name, Step step, E2E::PinCare care = E2E::PinCare::ordinary);
    // The key known for `name`, or empty.
    QByteArray cached(const QString& name) const { return cache_.value(folded(name)); }
    // The new safety number of `name` when its key differs from the one first met, else "".
    QString changed_safety_number(const QString& name) const { return changed_.value(folded(name)); }
    // Whether `name`'s key differs from its pin and the player has not accepted it: nothing is
    // wrapped to it, and no conversation with it sends.
    bool untrusted(const QString& name) const { return changed_.contains(folded(name)); }
    // "Trust the new key": the key now held for `name` replaces its pin. False when nothing
    // changed or the pin could not be written.
    bool trust(const QString& name);

    // The handler of the session's identity_key_received.
    void on_identity_key(const QString& username, const QByteArray& public_key, bool found);

signals:
    // `name`'s identity key is not the one met earlier in this run.
    void identity_changed(const QString& name, const QString& safety_number);
    // The player accepted `name`'s new key.
    void identity_trusted(const QString& name);

private:
    void on_disconnected();

    Session& session_;
    E2E& e2e_;
    // All by the folded name.
    QHash<QString, QByteArray> cache_;
    QHash<QString, std::vector<Step>> waiting_;
    // Requests sent and not yet answered, per name.
    QHash<QString, int> asked_;
    // Names asked about for a player shown to the player, with how much their pin matters.
    QHash<QString, E2E::PinCare> shown_;
    // The key last met for each name in this run, kept across connections.
    QHash<QString, QByteArray> seen_;
    QHash<QString, QString> changed_;
};

} // namespace kestrune::social
