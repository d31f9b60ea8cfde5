// The rules of the pre-game chain, without widgets: which of the server's requests (hero choice,
// first player, sideboard) still waits for the player's answer, for which match, and which
// screen the player belongs on after each event of the session.
//
// One chain at a time: the requests of the newest match. Within a chain the server asks in the
// order hero choice, first player, sideboard, so the furthest step asked is the one it is at;
// an answer ends the wait until the server asks again. The chain ends when its game starts (on
// this client or elsewhere), when its match ends before a game, when a request of another match
// replaces it, when its tournament is over, when the connection is lost and when the player
// signs out. The board keeps the
// player while a game or its result shows; every other screen gives way to a waiting request.
#pragma once

#include "ui/pregame_chain.h"

#include <QString>

#include <optional>

namespace kestrune {

class PregameRules {
public:
    // The screen that answers `step`.
    static QString screen_of(PregameStep step);

    // ---- Events; each answers the screen to change to, or "" for none ----

    // A request of `step` for `match_id` arrived while `showing` is the current screen. A
    // pre-game screen answers the request it opened with, so a newer request of the step it
    // shows (another match's, or its own asked again after an answer) opens it anew: the
    // answer is `showing` itself. The sideboard re-reads its own match's requests in place.
    QString request(PregameStep step, qint64 match_id, const QString& showing);
    // The player's answer to the request of `step` for `match_id` went out.
    void answered(PregameStep step, qint64 match_id);
    // A game of `match_id` started.
    QString game_started(qint64 match_id, const QString& showing);
    // A game over or an opponent leaving arrived while `showing` is the current screen (or the
    // one this frame changes to). Neither names its match: it is the live game's when a game is
    // live; otherwise it ends the waiting chain before its game only while one of the chain's
    // own screens shows. Anywhere else it is not the chain's: on the standings an opponent
    // leaves the tournament, and on the board a second end message belongs to the game just
    // shown. No screen changes: the pre-game screen that shows says so and offers its way out.
    void match_ended(const QString& showing);
    // The connection was lost: the chain ends, and nothing routes until the session is back.
    void connection_lost();
    void connected();
    void signed_out();
    // A draft update (unfinished or not).
    QString draft_updated(bool finished, const QString& showing) const;
    // A tournament update; a finished tournament has no match left to play, so what waited
    // for one of its rounds waits no longer.
    QString tournament_updated(bool finished, const QString& showing);
    // `showing` has just opened: it gives way to a waiting request.
    QString opened(const QString& showing) const;
    // Whether a change to `target` named earlier in this frame still holds at its end: a
    // pre-game screen only while its step waits.
    bool still_leads_to(const QString& target) const;
    // Whether `name` is one of the screens of the chain's steps.
    static bool is_pregame_screen(const QString& name);

    // ---- What the rules hold ----

    struct Waiting {
        PregameStep step;
        qint64 match_id;
    };
    // The request the server waits on, none when nothing waits.
    std::optional<Waiting> waiting() const;
    // True from a lost connection until the session is open again.
    bool is_lost() const { return lost_; }
    // The match whose game started and has not ended, none between games.
    std::optional<qint64> live_match() const { return live_match_; }

private:
    QString follow(const QString& showing) const;

    struct Chain {
        qint64 match_id = 0;
        PregameStep step = PregameStep::HERO_CHOICE;
        bool answered = false;
    };
    std::optional<Chain> chain_;
    std::optional<qint64> live_match_;
    bool lost_ = false;
};

} // namespace kestrune
