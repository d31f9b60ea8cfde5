// The local server's pre-game chain and replays: it leads a queued player through the hero
// choice (with a booster to open), the first-player choice and the sideboard (the first
// choice is refused, the second accepted), and answers GetReplay with every seat's snapshots
// of a match it knows (available false for any other).
//
// The match feature calls run() once it has paired the player, before it starts the game, and
// hands over the snapshots it sent with record_replay() (or lets the feature make a short
// scripted one with scripted_replay()).
#pragma once

#include "support/local_game_server.h"

#include "protocol/com.h"

#include <QHash>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>

namespace kestrune::test {

class LocalPregame : public LocalFeature {
public:
    static constexpr char REJECTION[] = "Your first choice is refused once, to show a rejection.";
    static constexpr qint64 MIN_DECK = 40;

    explicit LocalPregame(LocalGameServer& server);

    static constexpr char OPPONENT[] = "Rook (bot)";

    // Leads the session on `conn` through the pre-game chain of match `match_id` against
    // `opponent` (OPPONENT when empty); `then` runs when the sideboard choice is accepted (the
    // game may start then).
    void run(ServerConnection& conn, const QString& account, qint64 match_id, std::function<void()> then,
             const QString& opponent = {});
    // The name of the hero the player picked for match `match_id`, "" before the pick; and the
    // hero the opponent plays then (the other one offered).
    QString hero_of(qint64 match_id) const { return heroes_.value(match_id).first; }
    QString opponent_hero_of(qint64 match_id) const { return heroes_.value(match_id).second; }
    // Whether the player takes the first turn of match `match_id`, as chosen in the chain
    // (true before the choice).
    bool you_go_first(qint64 match_id) const { return !opponent_first_.contains(match_id); }
    // Every card the chain shows: the heroes, the booster and the sideboard pool.
    static std::vector<std::shared_ptr<com::CardInfo>> cards();

    // The replay of `match_id`, answered to every GetReplay for it.
    void record_replay(qint64 match_id, std::shared_ptr<com::ReplayData> replay);
    // A short scripted replay of `steps` steps between the two names (seat 0 and 1), the seats
    // taking turns from `first_seat`; every view names both seats.
    static std::shared_ptr<com::ReplayData> scripted_replay(qint64 match_id, const QString& seat0,
                                                            const QString& seat1, int steps = 6, qint64 winner = 0,
                                                            qint64 first_seat = 0);

    // The request builders (also for the screens' tests).
    static com::HeroChoiceRequest hero_request(qint64 match_id);
    static com::FirstPlayerRequest first_player_request(qint64 match_id, const QString& you, int timeout = 60,
                                                       const QString& opponent = QLatin1String(OPPONENT),
                                                       const QString& hero = {}, const QString& opponent_hero = {});
    static com::SideboardRequest sideboard_request(qint64 match_id, const QString& opponent, bool you_go_first,
                                                   const QString& hero = {}, const QString& opponent_hero = {});

    bool on_frame(ServerConnection& conn, const QString& account, const ReceivedFrame& frame) override;
    void on_session_closed(ServerConnection& conn, const QString& account) override;

private:
    enum class Stage { HERO, FIRST_PLAYER, SIDEBOARD, DONE };
    struct Chain {
        qint64 match_id = 0;
        QString account;
        Stage stage = Stage::HERO;
        int sideboard_choices = 0;
        QString opponent;
        std::function<void()> then;
    };
    void answer_replay(ServerConnection& conn, const ReceivedFrame& frame);

    QHash<ServerConnection*, Chain> chains_;
    QHash<qint64, std::shared_ptr<com::ReplayData>> replays_;
    QHash<qint64, std::pair<QString, QString>> heroes_; // match -> (the player's, the opponent's)
    QSet<qint64> opponent_first_;                       // matches the opponent begins
};

} // namespace kestrune::test
