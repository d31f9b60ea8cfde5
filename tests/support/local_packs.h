// The local server's boosters and drafts. Boosters are opened from a small card pool of each
// set, one foil card in each. A draft seats the people it is given and scripted drafters
// round a table: every seat opens a booster, picks one card and passes the rest (left, then
// right, then left), with a countdown per pick and a review of the picks between boosters;
// a pick not made in time is made by the server. After the last booster each person builds
// a deck from the picks: hero choice, first player and the sideboard request over the drafted
// pool; then `done` runs (the lobby's tournament follows).
#pragma once

#include "support/local_game_server.h"

#include "protocol/com.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <vector>

namespace kestrune::test {

class LocalPacks final : public LocalFeature {
public:
    // The cards boosters of `card_set` are drawn from.
    static std::vector<std::shared_ptr<com::CardInfo>> pool(const QString& card_set);

    static constexpr int BOOSTER_CARDS = 15;
    static constexpr int MAX_BOOSTERS = 24;
    static constexpr int DRAFT_BOOSTERS = 3;
    static constexpr int DRAFT_PACK_CARDS = 8;
    static constexpr int DEFAULT_SEATS = 4;
    static constexpr int MAX_SEATS = 8;
    static constexpr qint64 PICK_SECONDS = 40;
    static constexpr qint64 REVIEW_SECONDS = 30;
    // A scripted drafter takes this long for a pick.
    static constexpr qint64 BOT_PICK_MS = 800;
    // The pause between the last pick and the deck building.
    static constexpr qint64 BUILD_DELAY_MS = 1500;
    static constexpr qint64 FIRST_MATCH_ID = 7001;

    explicit LocalPacks(LocalGameServer& server);

    // Starts a draft of `card_set` for `accounts` (lower-case names of people signed in), with
    // scripted drafters in the other seats up to `seats`; `done` runs once every person's
    // deck is built. Returns the draft's id, 0 when nothing started (no person, an unknown
    // set, or a person already drafting).
    int start_draft(const QStringList& accounts, const QString& card_set, int seats = DEFAULT_SEATS,
                    std::function<void()> done = {});

    // A booster of `cards` cards of `card_set`'s pool, one of them foil; the same seed gives
    // the same booster.
    static com::BoosterPack booster(const QString& card_set, int cards, quint32 seed);
    // Whether a finished draft builds each person's deck itself (on by default). Off where
    // the matches that follow run the pre-game chain of their own, so that the players are
    // not led through it twice.
    void set_deck_building(bool on) { deck_building_ = on; }
    // The cards `account` drafted last, in the order picked (for the chain that builds the deck).
    std::vector<std::shared_ptr<com::CardInfo>> drafted(const QString& account) const { return drafted_.value(account); }
    // Whether `account` is in a draft that has not ended.
    bool drafting(const QString& account) const { return draft_of_.contains(account); }

    bool on_frame(ServerConnection& conn, const QString& account, const ReceivedFrame& frame) override;
    void on_session_closed(ServerConnection& conn, const QString& account) override;

private:
    using Cards = std::vector<std::shared_ptr<com::CardInfo>>;
    struct Seat {
        QString account; // a person's lower-case name, or the scripted drafter's
        bool scripted = false;
        Cards picks;
        bool acted = false;
    };
    struct Run {
        QString card_set;
        std::vector<Seat> seats;
        std::vector<Cards> packs; // the pack each seat holds
        int booster = 1;
        int pick = 1;
        bool review = false;
        quint64 step = 0; // changes with every step, so a stale timer does nothing
        std::function<void()> done;
        int building = 0; // people still building their deck
    };
    enum class Build { HERO, FIRST_PLAYER, SIDEBOARD };
    struct Builder {
        int draft_id = 0;
        qint64 match_id = 0;
        Build stage = Build::HERO;
    };

    void open_boosters(ServerConnection& conn, const QByteArray& payload);
    void begin_booster(int id);
    void begin_step(int id);
    void pick(int id, size_t seat, qint64 index);
    void end_step(int id);
    void review_ready(int id, size_t seat);
    void finish(int id);
    void build_deck(ServerConnection& conn, const QString& account, const ReceivedFrame& frame);
    void built(int draft_id);
    com::DraftUpdate update_for(const Run& run, const Seat& seat, bool waiting) const;
    void send_update(const Run& run, const Seat& seat, bool waiting);
    std::optional<size_t> seat_of(const Run& run, const QString& account) const;

    std::map<int, Run> drafts_;
    QHash<QString, int> draft_of_; // account -> draft
    QHash<QString, Builder> builders_; // account -> deck building after the draft
    QHash<QString, Cards> drafted_;    // account -> the picks of its last draft
    bool deck_building_ = true;
    int next_draft_ = 1;
    qint64 next_match_id_ = FIRST_MATCH_ID;
    quint32 next_seed_ = 1;
};

} // namespace kestrune::test
