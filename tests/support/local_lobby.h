// The local server's lobbies and tournaments: a lobby is created with a fresh code and joined
// by it, scripted players take the empty places one after another (and give a place up to a
// person who joins a full lobby), the host starts it, anyone leaves. A started tournament
// lobby plays three rounds against the scripted players, with the standings after each match
// and a final table; a started free-for-all plays one match.
//
// The matches themselves belong to the match feature: the lobby hands each one to the match
// hook, which reports the result when the match ends. Without a hook a match is only
// announced (MatchFound) and decided by script a moment later, so that a tournament runs to
// its end on this server alone. A draft lobby hands its players to the draft hook first.
#pragma once

#include "support/local_game_server.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>

namespace kestrune::test {

class LocalLobby final : public LocalFeature {
public:
    // The lobby's settings as created.
    struct Settings {
        qint64 size = 2;
        qint64 clock_minutes = 0;
        bool sealed = false;
        bool blitz = false;
        bool tournament = false;
        bool draft = false;
        QString card_set;
    };
    struct Player {
        QString account; // lower-case account name, or the scripted player's name
        QString name;    // as shown
        bool scripted = false;
        qint64 deck_id = 0;
    };
    // One match to play: two players in a tournament, every member in a free-for-all.
    struct MatchPlan {
        qint64 match_id = 0;
        QList<Player> players;
        Settings settings;
    };
    // The winner's account, "" for a draw.
    struct MatchResult {
        QString winner;
    };
    using Done = std::function<void(const MatchResult&)>;
    using MatchHook = std::function<void(const MatchPlan&, Done)>;
    // Runs the draft of a started draft lobby, then calls `done` (the tournament follows).
    using DraftHook = std::function<void(const QList<Player>&, const Settings&, std::function<void()> done)>;

    // A scripted player takes an empty place this long after the last change of the lobby.
    static constexpr qint64 BOT_JOIN_MS = 1500;
    // Without a match hook: how long a match "lasts", and the pause between rounds.
    static constexpr qint64 SCRIPTED_MATCH_MS = 3000;
    static constexpr qint64 ROUND_GAP_MS = 2000;
    static constexpr int TOTAL_ROUNDS = 3;
    static constexpr int CODE_LENGTH = 4;

    explicit LocalLobby(LocalGameServer& server);

    bool on_frame(ServerConnection& conn, const QString& account, const ReceivedFrame& frame) override;
    void on_session_closed(ServerConnection& conn, const QString& account) override;

    void set_match_hook(MatchHook hook) { match_hook_ = std::move(hook); }
    void set_draft_hook(DraftHook hook) { draft_hook_ = std::move(hook); }
    // Whether scripted players fill empty places (on by default).
    void set_scripted_players(bool on) { scripted_players_ = on; }

    // The codes of the open lobbies.
    QStringList codes() const;
    // The code of the lobby `account` is in, "" when none.
    QString code_of(const QString& account) const { return room_of_.value(account); }
    // The matches started so far, in order.
    const QList<MatchPlan>& matches() const { return matches_; }

private:
    struct Room {
        QString code;
        Settings settings;
        QList<Player> members; // the host first
        quint64 serial = 0;    // changes with every change, so a stale scripted join does nothing
    };
    struct Entrant {
        Player player;
        quint32 points = 0, wins = 0, losses = 0, draws = 0, byes = 0;
        bool dropped = false;
        QStringList faced;
    };
    struct Event {
        Settings settings;
        QList<Entrant> entrants;
        int round = 0;
        int pending = 0;
        bool finished = false;
        QSet<QString> playing; // accounts whose match of this round is not over

    };

    void on_create(const QString& account, const QByteArray& payload);
    void on_join(const QString& account, const QByteArray& payload);
    void on_start(const QString& account);
    void leave(const QString& account);

    QString fresh_code() const;
    Player person(const QString& account, qint64 deck_id) const;
    static QString hero_for(const Player& p, const Settings& s);
    void changed(Room& room);
    void schedule_scripted_join(const QString& code);
    void broadcast(const Room& room);
    void error(const QString& account, const QString& reason);
    void send(const QString& account, quint8 type, const QByteArray& payload);

    void begin_event(const Room& room);
    void start_round(int event_id);
    void play(int event_id, const QList<Player>& pair);
    void finish_match(int event_id, const QStringList& accounts, const MatchResult& result);
    void send_standings(int event_id, const QString& message);
    void send_standings(int event_id, const std::function<QString(const Entrant&)>& message_for);
    QList<const Entrant*> ranked(const Event& e) const;
    void announce(const MatchPlan& plan);

    std::map<QString, Room> rooms_;  // by code
    QHash<QString, QString> room_of_; // account -> code
    std::map<int, Event> events_;
    QHash<QString, int> event_of_; // account -> event
    int next_event_ = 1;
    qint64 next_match_id_ = 9001;
    quint64 next_serial_ = 1;
    bool scripted_players_ = true;
    MatchHook match_hook_;
    DraftHook draft_hook_;
    QList<MatchPlan> matches_;
};

} // namespace kestrune::test
