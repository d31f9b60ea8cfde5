// The local server's deck building: a generated catalog of a few hundred cards (heroes young
// and adult with and without talents, weapons and equipment, legendary cards, every pitch,
// names shared by three colours, cards without a reference), each with a placeholder face of
// its own, answered to GetCollection; and each account's decks, starting with the two starter decks, answered to
// GetDecks, saved (a refused deck gets its reason), deleted, and pushed to every session of the
// account after each change.
#pragma once

#include "support/local_game_server.h"

#include "protocol/com.h"

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

namespace kestrune::test {

class LocalDecks : public LocalFeature {
public:
    static constexpr qint64 FIRST_DECK_ID = 100;
    static constexpr int MAX_DECKS = 50;

    explicit LocalDecks(LocalGameServer& server);

    // Off by default: the server's own fixed deck list answers then (the tests of other screens
    // set it); the local server program and the deck screen's tests turn this on.
    void set_enabled(bool on) { enabled_ = on; }
    bool enabled() const { return enabled_; }

    // The catalog served, the same on every call.
    static const std::vector<std::shared_ptr<com::CardInfo>>& catalog();
    // A catalog of the same kind with about 2 000 cards, for the benchmarks (never served; its
    // faces are not drawn).
    static const std::vector<std::shared_ptr<com::CardInfo>>& large_catalog();
    // The hero names of the two starter decks.
    static QString starter_hero(int i);

    // An account's decks (the starters until the account asks or saves).
    std::vector<com::Deck> decks_of(const QString& account);
    // Why a deck is refused, or "" when it is taken.
    QString judge(const com::SaveDeck& deck, const QString& account);

    bool on_frame(ServerConnection& conn, const QString& account, const ReceivedFrame& frame) override;

private:
    std::vector<com::Deck>& _decks(const QString& account);
    void _push(const QString& account);
    QByteArray _list_bytes(const QString& account);

    QHash<QString, std::vector<com::Deck>> decks_; // by lower-case account
    qint64 next_id_ = FIRST_DECK_ID;
    bool enabled_ = false;
};

} // namespace kestrune::test
