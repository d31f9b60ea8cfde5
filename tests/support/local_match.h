// The local server's match: a queued player is paired with a scripted opponent (or three) and
// plays a short scripted match. MatchFound, then a first GameState under MSG_GAME_START, then
// a new GameState for every GameAction: a played card goes to the chain (paid by pitching when
// it costs), a pass resolves the chain and gives the turn to the opponent, who attacks and
// awaits the player's defense; the next turn brings a draw offer; passing that turn makes the
// opponent concede, accepting the offer ends in a draw, conceding ends in defeat; GameOver
// closes every ending, and a short scripted replay of the match is handed to the pre-game
// feature, which answers the replay request.
//
// Off by default (the entry tests queue without a match); the local server program turns it on.
#pragma once

#include "support/local_game_server.h"

#include "protocol/com.h"

#include <QHash>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrune::test {

class LocalLobby;

class LocalMatch final : public LocalFeature {
public:
    static constexpr qint64 STEP_MS = 600; // the opponent's think time, and the pairing's

    explicit LocalMatch(LocalGameServer& server) : LocalFeature(server) {}
    ~LocalMatch() override;

    // Every card the match shows (the heroes of the pre-game chain aside).
    static std::vector<std::shared_ptr<com::CardInfo>> cards();

    void set_enabled(bool on) { enabled_ = on; }
    bool enabled() const { return enabled_; }
    // Leads the player through the pre-game chain (LocalPregame) before the game starts.
    void set_pregame(bool on) { pregame_ = on; }
    // 1 or 3 scripted opponents (the switch for a four-player table).
    void set_opponents(int n) { opponents_ = n == 3 ? 3 : 1; }

    // Plays the lobbies' matches: each person of a started lobby plays the scripted match
    // (after the pre-game chain when that is on); the first to finish decides the lobby's match.
    void serve_lobbies(LocalLobby& lobbies);

    bool on_frame(ServerConnection& conn, const QString& account, const ReceivedFrame& frame) override;
    void on_session_closed(ServerConnection& conn, const QString& account) override;

    struct Match;

private:
    void start_match(ServerConnection& conn, const QString& account);
    // One match for `account` on `conn` under `match_id`, its first opponent named `opponent`
    // (a scripted name when empty); `on_over` hears the end once.
    void play(ServerConnection& conn, const QString& account, qint64 match_id, const QString& opponent,
              std::function<void(bool you_won, bool draw)> on_over);
    void on_action(Match& m, const QByteArray& payload);
    void send_state(Match& m, int type);
    void opponent_attacks(ServerConnection* conn);
    void resolve_attack(ServerConnection* conn);
    void finish(Match& m, bool you_won, bool draw);

    bool enabled_ = false;
    bool pregame_ = false;
    int opponents_ = 1;
    qint64 next_match_id_ = 1000;
    QHash<ServerConnection*, std::shared_ptr<Match>> matches_;
};

} // namespace kestrune::test
