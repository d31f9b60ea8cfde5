/*
 * Runs lobbies from creation to start and tournaments through their rounds, with every reply sent
 * as frames to the account's sessions. A request frame changes a room, and each change of a room
 * that lives on gives it a new serial, tells its people and may set a timer for a scripted player.
 * Starting takes the room out of the maps and turns it into one match or into an event. An event
 * goes round by round: entrants are ranked and paired, the matches are played by the hook or by
 * script, and the last result of a round ends the event or sets the timer for the next round.
 * Timers and match callbacks carry a code or an event id and look it up again, because the room or
 * event may be gone by then.
 */
#include "support/local_lobby.h"

#include "protocol/com.h"
#include "support/local_codes.h"

#include <QRandomGenerator>

#include <algorithm>

namespace kestrune::test {

namespace {

// Letters that cannot be mistaken for digits or for each other.
constexpr char CODE_LETTERS[] = "ABCDEFGHJKLMNPQRSTUVWXYZ";
// Seven names are enough for the largest lobby, since 8 places include at least one person. A name
// serves as both account and shown name, and the order here is the order of joining.
const QStringList SCRIPTED_NAMES{QStringLiteral("ada_bot"),  QStringLiteral("bram_bot"), QStringLiteral("cato_bot"),
                                 QStringLiteral("dara_bot"), QStringLiteral("eli_bot"),  QStringLiteral("fen_bot"),
                                 QStringLiteral("gus_bot")};
// A request must match one of these exactly; 10, for example, is refused.
const QList<qint64> CLOCKS{0, 15, 20, 25, 30, 35, 40, 45};

QString text(const std::string& s) { return QString::fromStdString(s); }

} // namespace

LocalLobby::LocalLobby(LocalGameServer& server) : LocalFeature(server) {}

// The codes come out in the map's key order, not in the order the lobbies were created.
QStringList LocalLobby::codes() const {
    QStringList out;
    for (const auto& [code, room] : rooms_)
        out << code;
    return out;
}

// True means the frame was one of the lobby's, even when the request was refused: the refusal goes
// out as a LOBBY_ERROR frame. The connection is not used, because replies go to all sessions of
// the account.
bool LocalLobby::on_frame(ServerConnection&, const QString& account, const ReceivedFrame& frame) {
    switch (frame.type) {
    case msg::CREATE_LOBBY:
        on_create(account, frame.payload);
        return true;
    case msg::JOIN_LOBBY:
        on_join(account, frame.payload);
        return true;
    case msg::LEAVE_LOBBY:
        leave(account);
        return true;
    case msg::START_LOBBY:
        on_start(account);
        return true;
    default:
        return false;
    }
}

// Leaving counts per account, not per connection. The closing connection must already be gone from
// sessions_of() here, or the account would still seem present and nothing would be cleaned up.
void LocalLobby::on_session_closed(ServerConnection&, const QString& account) {
    if (!server_.sessions_of(account).isEmpty())
        return; // another session of the account is still here
    leave(account);
    const auto it = event_of_.constFind(account);
    if (it == event_of_.constEnd())
        return;
    // The id is copied first because removing the entry below invalidates the iterator.
    const int id = *it;
    event_of_.remove(account);
    auto ev = events_.find(id);
    if (ev == events_.end())
        return;
    // The entrant is marked, not removed: it keeps its row in the standings, and finish_match()
    // still needs both players of a running match to score it.
    for (Entrant& e : ev->second.entrants)
        if (e.player.account == account)
            e.dropped = true;
    const bool anyone_left = std::any_of(ev->second.entrants.begin(), ev->second.entrants.end(),
                                         [](const Entrant& e) { return !e.player.scripted && !e.dropped; });
    if (!anyone_left) {
        // Timers and callbacks that still hold this id find no event and stop.
        events_.erase(ev);
        return;
    }
    // The people still in the tournament learn that someone has gone; those inside a match
    // hear of it from the match itself.
    for (const Entrant& e : ev->second.entrants)
        if (!e.player.scripted && !e.dropped && !ev->second.playing.contains(e.player.account))
            send(e.player.account, msg::OPPONENT_LEFT, QByteArray());
}

// ---- Lobbies ----

void LocalLobby::on_create(const QString& account, const QByteArray& payload) {
    com::CreateLobby req;
    req.ParseFromBytes(payload);
    Settings s;
    s.size = req.size;
    s.clock_minutes = req.clock_minutes;
    s.sealed = req.sealed;
    s.blitz = req.blitz;
    s.draft = req.draft;
    // A draft is played as a tournament, so a draft request for 8 players passes the size check
    // even without the tournament flag, while a plain lobby of 5 is refused.
    s.tournament = req.tournament || req.draft;
    s.card_set = text(req.card_set);
    const qint64 most = s.tournament ? 8 : 4;
    if (s.size < 2 || s.size > most)
        return error(account, QStringLiteral("A lobby holds 2 to %1 players.").arg(most));
    if (!CLOCKS.contains(s.clock_minutes))
        return error(account, QStringLiteral("That timer is not offered."));
    // Deck id 0 stands for no deck, which is accepted in sealed and draft lobbies alone.
    if (req.deck_id == 0 && !s.sealed && !s.draft)
        return error(account, QStringLiteral("Pick a deck for this format."));
    // In other formats the card set is stored unchecked, and broadcast() leaves it out.
    if ((s.sealed || s.draft) && !QStringList{"IAR", "WTR", "SEA"}.contains(s.card_set))
        return error(account, QStringLiteral("Unknown card set."));
    // This comes after all the checks, so a refused request leaves the account in its old lobby.
    // It must come before the insert into room_of_, because leave() takes that entry out.
    leave(account);
    Room room;
    room.code = fresh_code();
    room.settings = s;
    room.members << person(account, req.deck_id);
    room_of_.insert(account, room.code);
    // The local room is moved from here on, so changed() has to work on the stored one.
    Room& stored = rooms_.emplace(room.code, std::move(room)).first->second;
    changed(stored);
}

void LocalLobby::on_join(const QString& account, const QByteArray& payload) {
    com::JoinLobby req;
    req.ParseFromBytes(payload);
    // Codes are made of capital letters, so " abcd " typed by a player finds ABCD.
    const QString code = text(req.code).trimmed().toUpper();
    auto it = rooms_.find(code);
    if (it == rooms_.end())
        return error(account, QStringLiteral("No such lobby"));
    Room& room = it->second;
    if (!room.settings.sealed && !room.settings.draft && req.deck_id == 0)
        return error(account, QStringLiteral("Pick a deck for this format."));
    // This runs before the check for a full lobby, so a member can change decks in a full room
    // without being refused or pushing out a scripted player.
    for (Player& p : room.members) {
        if (p.account == account) { // a deck change inside the lobby
            p.deck_id = req.deck_id;
            return changed(room);
        }
    }
    // The search runs from the back, so the scripted player who joined last goes first.
    if (room.members.size() >= room.settings.size) {
        // A scripted player gives its place to a person.
        const auto bot = std::find_if(room.members.rbegin(), room.members.rend(),
                                      [](const Player& p) { return p.scripted; });
        if (bot == room.members.rend())
            return error(account, QStringLiteral("The lobby is full."));
        // A reverse iterator's base() is one place behind the element it stands for. With members
        // [mia, ada_bot], base() of the match is the end of the list, and stepping on once before
        // base() gives ada_bot itself.
        room.members.erase(std::next(bot).base());
    }
    // If the old lobby is erased here, `room` stays valid: erasing one element of a std::map does
    // not move the others.
    leave(account);
    // leave() may not touch this room: the account was not in it.
    room.members << person(account, req.deck_id);
    room_of_.insert(account, room.code);
    changed(room);
}

// Does nothing for an account in no lobby, so callers need not check first: take() then gives a
// default string, and no room has a code that is not CODE_LENGTH letters long.
void LocalLobby::leave(const QString& account) {
    const QString code = room_of_.take(account);
    auto it = rooms_.find(code);
    if (it == rooms_.end())
        return;
    Room& room = it->second;
    room.members.erase(std::remove_if(room.members.begin(), room.members.end(),
                                      [&](const Player& p) { return p.account == account; }),
                       room.members.end());
    // on_start() and broadcast() treat the first member as host, so a person must stand there. If
    // the host leaves [host, ada_bot, mia], the rotation turns [ada_bot, mia] into [mia, ada_bot]
    // and keeps the order of the rest.
    const auto human = std::find_if(room.members.begin(), room.members.end(),
                                    [](const Player& p) { return !p.scripted; });
    if (human == room.members.end()) {
        rooms_.erase(it); // nobody is left but scripted players
        return;
    }
    // The first person left is the host.
    std::rotate(room.members.begin(), human, human + 1);
    changed(room);
}

void LocalLobby::on_start(const QString& account) {
    const auto it = rooms_.find(room_of_.value(account));
    if (it == rooms_.end())
        return error(account, QStringLiteral("You are not in a lobby."));
    if (it->second.members.first().account != account)
        return error(account, QStringLiteral("Only the host can start the game."));
    // Scripted players count towards the size, so a lone host can start once they have filled the
    // places.
    if (it->second.members.size() < it->second.settings.size)
        return error(account, QStringLiteral("Waiting for players."));
    // The room leaves the maps before any hook runs. A scripted join still waiting on its timer
    // then finds no such code, and the members are free to enter another lobby.
    const Room room = std::move(it->second);
    rooms_.erase(it);
    for (const Player& p : room.members)
        room_of_.remove(p.account);
    if (room.settings.tournament) {
        begin_event(room);
        return;
    }
    MatchPlan plan;
    plan.match_id = next_match_id_++;
    plan.players = room.members;
    plan.settings = room.settings;
    matches_ << plan;
    // Nothing follows a free-for-all, so its result is dropped. Without a hook the match is
    // announced and no result is made up for it.
    if (match_hook_)
        match_hook_(plan, [](const MatchResult&) {});
    else
        announce(plan);
}

QString LocalLobby::fresh_code() const {
    // One is taken off for the string's closing zero byte: 25 bytes hold 24 letters, and
    // bounded(24) gives an index from 0 to 23.
    const int letters = int(sizeof(CODE_LETTERS)) - 1;
    for (;;) {
        QString code;
        for (int i = 0; i < CODE_LENGTH; ++i)
            code += QLatin1Char(CODE_LETTERS[QRandomGenerator::global()->bounded(letters)]);
        if (rooms_.find(code) == rooms_.end())
            return code;
    }
}

LocalLobby::Player LocalLobby::person(const QString& account, qint64 deck_id) const {
    return Player{account, server_.display_name(account), false, deck_id};
}

// The text shown in place of a hero depends on the deck id: 0 gives the format's wording, where
// draft goes before sealed, and an id without a name of its own, such as 3, gives "hero of deck
// 3".
QString LocalLobby::hero_for(const Player& p, const Settings& s) {
    switch (p.deck_id) {
    case 0:
        return s.draft ? QStringLiteral("drafting") : s.sealed ? QStringLiteral("sealed pool") : QStringLiteral("no deck");
    case 1:
        return QStringLiteral("Kael of the Ember Vanguard");
    case 2:
        return QStringLiteral("Maris of the Tidal Court");
    default:
        return QStringLiteral("hero of deck %1").arg(p.deck_id);
    }
}

// The serial must change before the scripted join is scheduled, because the timer remembers the
// serial it sees then. A change of members or decks that skipped this method would leave an older
// timer in force.
void LocalLobby::changed(Room& room) {
    room.serial = next_serial_++;
    broadcast(room);
    schedule_scripted_join(room.code);
}

// Each join schedules the next through changed(). In a lobby of 4 created at 0 ms, ada_bot joins
// at 1500; if a person joins at 2000, the join due at 3000 lapses and the next comes at 3500. The
// on/off switch is read when a join is scheduled, not when it runs.
void LocalLobby::schedule_scripted_join(const QString& code) {
    const auto it = rooms_.find(code);
    if (!scripted_players_ || it == rooms_.end() || it->second.members.size() >= it->second.settings.size)
        return;
    const quint64 serial = it->second.serial;
    server_.later(BOT_JOIN_MS, [this, code, serial] {
        auto it = rooms_.find(code);
        if (it == rooms_.end() || it->second.serial != serial)
            return; // the lobby changed or went; its newest change schedules the next join
        Room& room = it->second;
        if (room.members.size() >= room.settings.size)
            return;
        for (const QString& name : SCRIPTED_NAMES) {
            const bool taken = std::any_of(room.members.begin(), room.members.end(),
                                           [&](const Player& p) { return p.account == name; });
            if (!taken) {
                // A scripted player brings a deck in constructed formats.
                const qint64 deck = room.settings.sealed || room.settings.draft ? 0 : 1 + room.members.size() % 2;
                // The deck is worked out from the size before this append: with one member it is 1
                // + 1 % 2 = 2, with two it is 1 + 2 % 2 = 1, so the joiners alternate between the
                // two decks that have named heroes.
                room.members << Player{name, name, true, deck};
                break;
            }
        }
        changed(room);
    });
}

// Each person gets a message of their own, since the host marks depend on who reads it. The start
// button's condition, host and full, matches what on_start() demands.
void LocalLobby::broadcast(const Room& room) {
    const bool full = room.members.size() >= room.settings.size;
    for (const Player& to : room.members) {
        if (to.scripted)
            continue;
        com::LobbyUpdate u;
        u.code = room.code.toStdString();
        u.size = room.settings.size;
        for (qsizetype i = 0; i < room.members.size(); ++i) {
            auto m = u.add_members();
            m->username = room.members[i].name.toStdString();
            m->hero = hero_for(room.members[i], room.settings).toStdString();
            m->is_host = i == 0;
        }
        u.you_are_host = room.members.first().account == to.account;
        u.can_start = u.you_are_host && full;
        u.clock_minutes = room.settings.clock_minutes;
        u.sealed = room.settings.sealed;
        u.tournament = room.settings.tournament;
        u.draft = room.settings.draft;
        if (room.settings.sealed || room.settings.draft)
            u.card_set = room.settings.card_set.toStdString();
        send(to.account, msg::LOBBY_UPDATE, u.SerializeToBytes());
    }
}

void LocalLobby::error(const QString& account, const QString& reason) {
    com::LobbyError e;
    e.reason = reason.toStdString();
    send(account, msg::LOBBY_ERROR, e.SerializeToBytes());
}

// An account without a session gets nothing, and the frame is not kept for later.
void LocalLobby::send(const QString& account, quint8 type, const QByteArray& payload) {
    for (ServerConnection* conn : server_.sessions_of(account))
        conn->send_frame(type, payload);
}

// ---- Tournaments ----

void LocalLobby::begin_event(const Room& room) {
    const int id = next_event_++;
    Event ev;
    ev.settings = room.settings;
    for (const Player& p : room.members) {
        Entrant e;
        e.player = p;
        ev.entrants << e;
        // Scripted players are left out: they have no session to close, and the same name can play
        // in several events at once, which one entry per account could not hold.
        if (!p.scripted)
            event_of_.insert(p.account, id);
    }
    // The event must be stored before `go` runs, because the standings are looked up by id.
    events_.emplace(id, std::move(ev));
    // Captures the id by value, as a draft hook may call it long after this method has returned.
    auto go = [this, id] {
        send_standings(id, QStringLiteral("The tournament begins: %1 rounds.").arg(TOTAL_ROUNDS));
        server_.later(ROUND_GAP_MS, [this, id] { start_round(id); });
    };
    // A draft comes first: its updates lead the players to the draft screen, and the
    // standings only after it, else the first of them would take the players elsewhere.
    if (room.settings.draft && draft_hook_)
        draft_hook_(room.members, room.settings, go);
    else
        go();
}

// Orders by points, then wins, then name. A win and a bye both give 3 points, but the bye adds no
// win, so the winner ranks higher. The pointers lead into e.entrants and hold only while that list
// is not resized.
QList<const LocalLobby::Entrant*> LocalLobby::ranked(const Event& e) const {
    QList<const Entrant*> out;
    for (const Entrant& x : e.entrants)
        out << &x;
    std::stable_sort(out.begin(), out.end(), [](const Entrant* a, const Entrant* b) {
        if (a->points != b->points)
            return a->points > b->points;
        if (a->wins != b->wins)
            return a->wins > b->wins;
        return a->player.name.compare(b->player.name, Qt::CaseInsensitive) < 0;
    });
    return out;
}

void LocalLobby::start_round(int event_id) {
    auto it = events_.find(event_id);
    if (it == events_.end())
        return;
    Event& ev = it->second;
    ++ev.round;
    // Swiss pairing: with an odd number the lowest-ranked player who has had the fewest byes
    // sits out; the others meet players of equal standing, rematches avoided where possible.
    QList<const Entrant*> open;
    for (const Entrant* e : ranked(ev))
        if (!e->dropped)
            open << e;
    QString bye;
    // The strict comparison, going up from the bottom, keeps the lowest-ranked of those with equal
    // byes. With byes 0, 0, 1, 0, 1 from the top, the pick moves from the fifth to the fourth and
    // stays there.
    if (open.size() % 2 == 1) {
        qsizetype pick = open.size() - 1;
        for (qsizetype i = open.size() - 1; i >= 0; --i)
            if (open[i]->byes < open[pick]->byes)
                pick = i;
        bye = open.takeAt(pick)->player.account;
    }
    QList<QList<Player>> pairs;
    while (open.size() >= 2) {
        const Entrant* a = open.takeFirst();
        // Index 0 is the fallback when `a` has faced everyone left, which makes a rematch with the
        // best-ranked of them. If A has met B, then A, B, C, D pair as A-C and B-D.
        qsizetype pick = 0;
        for (qsizetype i = 0; i < open.size(); ++i)
            if (!a->faced.contains(open[i]->player.account)) {
                pick = i;
                break;
            }
        const Entrant* b = open.takeAt(pick);
        pairs << QList<Player>{a->player, b->player};
    }
    // Byes and opponents are entered at pairing time, so the standings sent below already show the
    // 3 points for the bye.
    for (Entrant& e : ev.entrants) {
        if (e.player.account == bye) {
            e.points += 3;
            ++e.byes;
        }
        for (const QList<Player>& pair : pairs)
            for (const Player& p : pair)
                if (p.account == e.player.account)
                    e.faced << (pair[0].account == p.account ? pair[1].account : pair[0].account);
    }
    // Set before any match is started, because finish_match() counts it down.
    ev.pending = int(pairs.size());
    const int round = ev.round;
    // Dropped entrants get no message, so a reader found in no pair is the one with the bye.
    send_standings(event_id, [&](const Entrant& to) {
        for (const QList<Player>& pair : pairs)
            for (int i = 0; i < 2; ++i)
                if (pair[i].account == to.player.account)
                    return QStringLiteral("Round %1: you play %2.").arg(round).arg(pair[1 - i].name);
        return QStringLiteral("Round %1: you have a bye.").arg(round);
    });
    for (const QList<Player>& pair : pairs)
        play(event_id, pair);
}

void LocalLobby::play(int event_id, const QList<Player>& pair) {
    const auto it = events_.find(event_id);
    MatchPlan plan;
    plan.match_id = next_match_id_++;
    plan.players = pair;
    plan.settings = it->second.settings;
    const QStringList accounts{pair[0].account, pair[1].account};
    // Entered before the match begins, since finish_match() takes both out again. While an account
    // is in this set, on_session_closed() does not send it OPPONENT_LEFT.
    it->second.playing << accounts[0] << accounts[1];
    auto done = [this, event_id, accounts](const MatchResult& r) { finish_match(event_id, accounts, r); };
    // A match between two scripted players is neither recorded nor given to the hook, but it uses
    // up a match id and counts as pending like the others.
    const bool people = !pair[0].scripted || !pair[1].scripted;
    if (people)
        matches_ << plan;
    if (people && match_hook_)
        return match_hook_(plan, done);
    if (people)
        announce(plan);
    // Decided by script: a draw now and then, else one of the two by the match's number.
    const MatchResult result{plan.match_id % 5 == 0 ? QString() : accounts[int(plan.match_id % 2)]};
    server_.later(people ? SCRIPTED_MATCH_MS : SCRIPTED_MATCH_MS / 2, [done, result] { done(result); });
}

// In a free-for-all the opponent field carries all the other names, joined by commas.
void LocalLobby::announce(const MatchPlan& plan) {
    for (const Player& to : plan.players) {
        if (to.scripted)
            continue;
        QStringList others;
        for (const Player& p : plan.players)
            if (p.account != to.account)
                others << p.name;
        com::MatchFound found;
        found.match_id = plan.match_id;
        found.opponent = others.join(QStringLiteral(", ")).toStdString();
        send(to.account, msg::MATCH_FOUND, found.SerializeToBytes());
    }
}

void LocalLobby::finish_match(int event_id, const QStringList& accounts, const MatchResult& result) {
    auto it = events_.find(event_id);
    if (it == events_.end())
        return;
    Event& ev = it->second;
    QList<Entrant*> two;
    for (Entrant& e : ev.entrants)
        if (accounts.contains(e.player.account))
            two << &e;
    if (two.size() != 2)
        return;
    // If both players left, or neither did, the reported result stands. The winner must be one of
    // the two accounts, or both would be given a loss.
    QString winner = result.winner;
    // A player who left loses what is left to play.
    if (two[0]->dropped != two[1]->dropped)
        winner = two[0]->dropped ? two[1]->player.account : two[0]->player.account;
    for (Entrant* e : two) {
        if (winner.isEmpty()) {
            ++e->draws;
            e->points += 1;
        } else if (e->player.account == winner) {
            ++e->wins;
            e->points += 3;
        } else {
            ++e->losses;
        }
    }
    for (const QString& a : accounts)
        ev.playing.remove(a);
    // Only the last match of the round goes past this point; the earlier ones just refresh the
    // standings.
    --ev.pending;
    if (ev.pending > 0) {
        send_standings(event_id, QStringLiteral("Waiting for the other matches of round %1…").arg(ev.round));
        return;
    }
    if (ev.round >= TOTAL_ROUNDS) {
        // Set before the standings are sent, as they carry this flag to the players.
        ev.finished = true;
        // These pointers lead into the event, so the winner's name is read before the event is
        // erased.
        const auto order = ranked(ev);
        send_standings(event_id, QStringLiteral("%1 wins the tournament.").arg(order.first()->player.name));
        for (const Entrant& e : ev.entrants)
            event_of_.remove(e.player.account);
        events_.erase(it);
        return;
    }
    send_standings(event_id, QStringLiteral("Round %1 is over; round %2 starts soon.").arg(ev.round).arg(ev.round + 1));
    server_.later(ROUND_GAP_MS, [this, event_id] { start_round(event_id); });
}

void LocalLobby::send_standings(int event_id, const QString& message) {
    // Capturing by reference is enough, because the function is called before send_standings()
    // returns.
    send_standings(event_id, [&message](const Entrant&) { return message; });
}

// Ranks are plain positions, so two entrants with equal points still get different numbers. Those
// who left stay in the table but are sent nothing.
void LocalLobby::send_standings(int event_id, const std::function<QString(const Entrant&)>& message_for) {
    const auto it = events_.find(event_id);
    if (it == events_.end())
        return;
    const Event& ev = it->second;
    const auto order = ranked(ev);
    for (const Entrant& to : ev.entrants) {
        if (to.player.scripted || to.dropped)
            continue;
        com::TournamentUpdate u;
        u.round = ev.round;
        u.total_rounds = TOTAL_ROUNDS;
        u.finished = ev.finished;
        for (qsizetype i = 0; i < order.size(); ++i) {
            auto row = u.add_standings();
            row->rank = i + 1;
            row->username = order[i]->player.name.toStdString();
            row->match_points = order[i]->points;
            row->wins = order[i]->wins;
            row->losses = order[i]->losses;
            row->draws = order[i]->draws;
            row->byes = order[i]->byes;
            row->is_you = order[i]->player.account == to.player.account;
        }
        const QString message = message_for(to);
        u.message = message.toStdString();
        send(to.player.account, msg::TOURNAMENT_UPDATE, u.SerializeToBytes());
    }
}

} // namespace kestrune::test
