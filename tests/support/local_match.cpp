/*
 * Runs a scripted card match for a connection, advanced by the client's game actions and by
 * timers. A match is stored in matches_ under its connection, and its step field decides which
 * actions count and what the client is shown. The table state is changed first and then sent whole
 * by send_state, so the client gets a complete picture each time. The opponent's moves come from
 * delayed calls that look the match up again and check its step before acting. An ending goes
 * through finish, which records the replay, sends the last messages, drops the match and reports
 * the result.
 */
#include "support/local_match.h"

#include "support/local_lobby.h"

#include "support/local_pregame.h"

#include "protocol/com.h"
#include "protocol/message_codes.h"

#include <algorithm>

namespace kestrune::test {

namespace {

// Expands the shared code list into one MSG_ constant per entry, so the codes used here cannot
// drift from the protocol's. Entries that go unused here would raise warnings without
// maybe_unused.
#define KESTRUNE_CODE_CONSTANT(code, NAME, named) [[maybe_unused]] constexpr quint8 MSG_##NAME = code;
KESTRUNE_MESSAGE_CODES(KESTRUNE_CODE_CONSTANT)
#undef KESTRUNE_CODE_CONSTANT

struct Card {
    // Stays 0 in the CARDS table; make gives a copy its own number. Actions name cards by this id,
    // because a hand can hold two cards of the same name.
    qint64 id = 0;
    std::string name;
    std::string type;
    std::string subtype;
    int cost = 0;
    int pitch = 0;
    // -1 stands for no power, as on Tidal Ward. Code that turns power into damage has to clamp it
    // at 0, or such a card would heal its target.
    int power = -1;
    int defense = 0;
};

// One player's half of the table, used for the person and the scripted opponents alike. Only the
// person's hand holds real cards; an opponent's hand is just hand_count, and a deck is a number on
// both sides.
struct Side {
    int seat = 0;
    std::string name;
    int life = 20;
    Card hero;
    Card weapon;
    std::vector<Card> equipment;
    std::vector<Card> hand;
    std::vector<Card> pitch;
    std::vector<Card> graveyard;
    int deck = 30;
    int hand_count = 4;
    int arsenal_count = 1;
};

// Every card the match shows, by name; the board finds their faces by these names.
const Card CARDS[] = {
    {0, "Warden Ashe", "Hero", "", -1, 0, -1, -1},
    {0, "Ironbark Maul", "Weapon", "", -1, 0, 4, -1},
    {0, "Rook Plate", "Equipment", "Chest", -1, 0, -1, 2},
    {0, "Ember Strike", "Action", "", 1, 1, 5, 3},
    {0, "Tidal Ward", "Defense Reaction", "", 0, 3, -1, 4},
    {0, "Gilded Thought", "Action", "", 0, 2, 3, 2},
};

// A new instance of the card named `name` (a hero of that name when the table has none: the
// hero picked in the pre-game chain).
Card make(qint64& next, const std::string& name) {
    // The match is by exact name, and a copy is returned so that the table entry keeps its id of
    // 0.
    for (const Card& c : CARDS)
        if (c.name == name) {
            Card out = c;
            out.id = next++;
            return out;
        }
    // An unknown name becomes a hero with no cost, power or defense, so a misspelt action card
    // would turn up as a hero instead of failing.
    return Card{next++, name, "Hero", "", -1, 0, -1, -1};
}

// Copies one card into its wire form. The subtype is added only when there is one, so a card
// without it sends an empty list and not a list with an empty string.
void fill(com::CardInfo& info, const Card& c, bool playable) {
    info.instance_id = c.id;
    info.name = c.name;
    info.add_types(c.type);
    if (!c.subtype.empty())
        info.add_subtypes(c.subtype);
    info.cost = c.cost;
    info.pitch = c.pitch;
    info.power = c.power;
    info.defense = c.defense;
    info.ready = true;
    info.playable = playable;
}

// A template because the person and the opponents are sent as different view types that share
// these fields. The hand is left to send_state, since only the person's cards are revealed and an
// opponent shows a count.
template <typename View>
void fill_side(View& v, const Side& s) {
    v.seat = s.seat;
    v.username = s.name;
    v.life = s.life;
    v.hero = std::make_shared<com::CardInfo>();
    fill(*v.hero, s.hero, false);
    fill(*v.add_weapons(), s.weapon, false);
    for (const Card& e : s.equipment)
        fill(*v.add_equipment(), e, false);
    for (const Card& p : s.pitch)
        fill(*v.add_pitch(), p, false);
    for (const Card& g : s.graveyard)
        fill(*v.add_graveyard(), g, false);
    v.deck_count = s.deck;
    v.graveyard_count = qint64(s.graveyard.size());
}

// After the second turn the scripted opponent asks every kind of question once (PROMPTS), then
// asks for a rollback (ROLLBACK), and concedes on the answer.
enum class Step { YOUR_TURN, PAYING, OPPONENT_TURN, DEFENDING, DEFENDED, SECOND_TURN, PROMPTS, ROLLBACK, OVER };

// The questions of the prompt tour, in order.
constexpr const char* TOUR[] = {"may",          "mode",         "target",         "order_pitch", "put_on_deck",
                                "put_where",    "order_triggers", "order_to_bottom", "search",    "search_banish",
                                "search_multi", "reveal_ack",   "name_a_card"};
// Counted from the array, so a question added to TOUR lengthens the tour by itself. With the
// thirteen entries above, the thirteenth answer ends it.
constexpr int TOUR_SIZE = int(sizeof(TOUR) / sizeof(TOUR[0]));
// The name picker's list: long enough that the player has to search.
constexpr int TOUR_NAMES = 1200;

} // namespace

// Everything one match remembers between frames and timers. It is held by shared_ptr, so a delayed
// call or a running action can keep it alive after it has left matches_.
struct LocalMatch::Match {
    // Turns null when the connection object is destroyed, which lets a late timer or send notice
    // that the client has gone.
    QPointer<ServerConnection> conn;
    qint64 id = 0;
    // Source of card ids, counted per match from 1. With one opponent the player's hero is 1,
    // weapon 2, equipment 3 and hand 4 to 7, then the opponent's cards take 8 to 10.
    qint64 next_card = 1;
    Side you;
    std::vector<Side> opponents;
    struct Link {
        Card attack;
        bool by_opponent = false;
        std::vector<Card> defenders;
    };
    // Attacks in the order they were played. The player's own links pile up until the turn is
    // passed; an opponent's attack is the last link while it is being defended.
    std::vector<Link> chain;
    Step step = Step::YOUR_TURN;
    // The turn to return to once a payment is completed or given up, because cards can be played
    // in both YOUR_TURN and SECOND_TURN.
    Step before_payment = Step::YOUR_TURN;
    // The card being paid for stays in the hand during PAYING and is remembered here by id. Giving
    // up the payment therefore needs no card moved back.
    qint64 payment_card = 0;
    int payment_cost = 0;
    int payment_have = 0;
    bool draw_offer = false;
    bool you_won = false;
    int tour = 0;
    // The opponent takes the first turn; the player's first turn follows its first attack.
    bool opponent_first = false;
    // Read only when the opponent began. It separates the opponent's first attack, followed by the
    // player's first turn, from the second, followed by the draw offer.
    bool your_first_turn_done = false;
    // Told how the match ended (a lobby's match), once.
    std::function<void(bool you_won, bool draw)> on_over;
};

LocalMatch::~LocalMatch() = default;

std::vector<std::shared_ptr<com::CardInfo>> LocalMatch::cards() {
    std::vector<std::shared_ptr<com::CardInfo>> out;
    for (const Card& c : CARDS) {
        auto info = std::make_shared<com::CardInfo>();
        fill(*info, c, false);
        info->instance_id = 0;
        out.push_back(info);
    }
    return out;
}

// Gives true when the frame is dealt with here and false when other handling should go on. While
// the feature is disabled it claims nothing.
bool LocalMatch::on_frame(ServerConnection& conn, const QString& account, const ReceivedFrame& frame) {
    if (!enabled_)
        return false;
    switch (frame.type) {
    case MSG_JOIN_QUEUE:
        start_match(conn, account);
        return false; // the server still records the queued deck
    case MSG_GAME_ACTION: {
        const auto it = matches_.find(&conn);
        if (it == matches_.end())
            return false;
        // finish takes the match out of matches_ while on_action still works on a reference to it;
        // without this extra shared_ptr the object could be destroyed in the middle of the action.
        const auto m = it.value(); // keep it while the action may end the match
        on_action(*m, frame.payload);
        return true;
    }
    default:
        return false;
    }
}

void LocalMatch::on_session_closed(ServerConnection& conn, const QString&) {
    // Taking the match out also disarms its pending timers, which look it up again by connection
    // and then find nothing.
    const std::shared_ptr<Match> m = matches_.take(&conn);
    // A player who leaves a lobby's match loses it.
    if (m && m->on_over)
        std::exchange(m->on_over, {})(false, false);
}

void LocalMatch::serve_lobbies(LocalLobby& lobbies) {
    lobbies.set_match_hook([this](const LocalLobby::MatchPlan& plan, LocalLobby::Done done) {
        // Every person of the lobby plays the scripted match against the scripted side; the
        // first of them to finish decides the lobby's match.
        auto decided = std::make_shared<bool>(false);
        // Each person gets a separate Match with its own table and cards, though all share the
        // plan's match id. They are joined only by the decided flag, which is shared by the
        // callbacks.
        for (const LocalLobby::Player& p : plan.players) {
            if (p.scripted)
                continue;
            const QList<ServerConnection*> sessions = server_.sessions_of(p.account);
            if (sessions.isEmpty())
                continue;
            QString opponent = QStringLiteral("Scripted Rival");
            QString opponent_account;
            // The first player on the list with another account lends the name, and that account
            // is reported as the winner if this person loses. The lobby's other seats do not
            // appear.
            for (const LocalLobby::Player& q : plan.players)
                if (q.account != p.account) {
                    opponent = q.name;
                    opponent_account = q.account;
                    break;
                }
            const QString me = p.account;
            play(*sessions.front(), me, plan.match_id, opponent, [decided, done, me, opponent_account](bool won, bool draw) {
                // exchange sets the flag and returns its old value, so the first ending passes and
                // later ones stop here. A draw is reported with an empty winner.
                if (std::exchange(*decided, true))
                    return;
                done(LocalLobby::MatchResult{draw ? QString() : (won ? me : opponent_account)});
            });
        }
    });
}

void LocalMatch::start_match(ServerConnection& conn, const QString& account) {
    play(conn, account, next_match_id_++, {}, {});
}

void LocalMatch::play(ServerConnection& conn, const QString& account, qint64 match_id, const QString& opponent,
                      std::function<void(bool you_won, bool draw)> on_over) {
    auto m = std::make_shared<Match>();
    m->conn = &conn;
    m->id = match_id;
    m->on_over = std::move(on_over);
    // A reference, so each make below advances the match's own counter. The braced lists evaluate
    // left to right, which keeps the ids in reading order.
    qint64& n = m->next_card;
    m->you.seat = 0;
    m->you.name = server_.display_name(account).toStdString();
    m->you.hero = make(n, "Warden Ashe");
    m->you.weapon = make(n, "Ironbark Maul");
    m->you.equipment = {make(n, "Rook Plate")};
    m->you.hand = {make(n, "Ember Strike"), make(n, "Tidal Ward"), make(n, "Gilded Thought"), make(n, "Ember Strike")};
    static const char* const NAMES[] = {"Scripted Rival", "Second Bot", "Third Bot"};
    // opponents_ is either 1 or 3, which keeps i within the three names. Only the first opponent
    // takes the caller's name, and it is also the only one that attacks and takes damage.
    for (int i = 0; i < opponents_; ++i) {
        Side s;
        s.seat = i + 1;
        s.name = i == 0 && !opponent.isEmpty() ? opponent.toStdString() : NAMES[i];
        s.hero = make(n, "Warden Ashe");
        s.weapon = make(n, "Ironbark Maul");
        s.equipment = {make(n, "Rook Plate")};
        m->opponents.push_back(s);
    }
    // Stored before the wait so that a session closed meanwhile can find and end the match. A
    // match already stored for this connection is replaced.
    matches_.insert(&conn, m);
    QPointer<ServerConnection> guard(&conn);
    server_.later(STEP_MS, [this, guard, m, account] {
        // Comparing with m, and not just looking for some match, also catches a connection that
        // has been given a newer match during the wait.
        if (!guard || matches_.value(guard.data()) != m)
            return;
        com::MatchFound found;
        found.match_id = m->id;
        found.opponent = m->opponents.front().name;
        guard->send_frame(MSG_MATCH_FOUND, found.SerializeToBytes());
        LocalPregame* pregame = pregame_ ? server_.feature<LocalPregame>() : nullptr;
        // Held as a callable because it runs either at once or when the pre-game chain is
        // finished. The chain can take any time, so the connection and the match are checked again
        // inside.
        auto start = [this, guard, m, pregame] {
            if (!guard || matches_.value(guard.data()) != m)
                return;
            // The heroes of the pre-game chain are the ones on the table.
            if (pregame && !pregame->hero_of(m->id).isEmpty()) {
                // The chosen heroes draw fresh ids from next_card, so they do not clash with the
                // cards already dealt.
                m->you.hero = make(m->next_card, pregame->hero_of(m->id).toStdString());
                m->opponents.front().hero = make(m->next_card, pregame->opponent_hero_of(m->id).toStdString());
            }
            // The first turn goes to the seat chosen in the pre-game chain.
            m->opponent_first = pregame && !pregame->you_go_first(m->id);
            if (m->opponent_first) {
                m->step = Step::OPPONENT_TURN;
                send_state(*m, MSG_GAME_START);
                QPointer<ServerConnection> conn = m->conn;
                // The lambda carries a QPointer, so a connection destroyed during the delay
                // reaches opponent_attacks as null.
                server_.later(STEP_MS, [this, conn] { opponent_attacks(conn); });
                return;
            }
            send_state(*m, MSG_GAME_START);
        };
        if (pregame)
            pregame->run(*guard, account, m->id, start, QString::fromStdString(m->opponents.front().name));
        else
            start();
    });
}

namespace {

// Builds the question at position tour. The defaults allow zero or one pick; a branch changes them
// where the prompt needs other bounds. The hand and pitch ids are real cards on the table, so the
// client can highlight them.
void tour_choice(int tour, const std::vector<qint64>& hand, const std::vector<qint64>& pitch,
                 com::ChoiceInfo& c) {
    const std::string prompt = TOUR[std::clamp(tour, 0, TOUR_SIZE - 1)];
    c.chooser = 0;
    c.prompt = prompt;
    c.min = 0;
    c.max = 1;
    auto add = [&c](const std::vector<qint64>& ids) {
        for (qint64 id : ids)
            c.add_candidates(id);
    };
    // Offers choices that are not cards on the table. Candidate values count from 1 in step with
    // the newline-joined labels: for "mode", "Draw a card" is 1 and "Gain 1 life" is 2.
    auto labelled = [&c](std::initializer_list<const char*> names) {
        std::string labels;
        qint64 value = 1;
        for (const char* n : names) {
            labels += (labels.empty() ? "" : "\n") + std::string(n);
            c.add_candidates(value++);
        }
        c.labels = labels;
    };
    if (prompt == "may") {
        // With an empty hand the question still needs something to answer, so the bare value 1
        // stands in for a card.
        if (!hand.empty())
            c.add_candidates(hand.front());
        else
            c.add_candidates(1);
    } else if (prompt == "mode") {
        labelled({"Draw a card", "Gain 1 life", "Deal 1 damage & go again"});
        c.min = 1;
    } else if (prompt == "target") {
        add(hand);
        c.max = 2;
    } else if (prompt == "order_pitch") {
        add(pitch);
    } else if (prompt == "put_on_deck") {
        add(hand);
    } else if (prompt == "put_where") {
        // Names the card the question is about and adds no candidates; 0 is sent when the hand is
        // empty.
        c.context_card = hand.empty() ? 0 : quint64(hand.front());
    } else if (prompt == "order_triggers") {
        labelled({"Ember Strike", "Tidal Ward", "Gilded Thought"});
    } else if (prompt == "order_to_bottom") {
        labelled({"Ember Strike", "Tidal Ward"});
    } else if (prompt == "search" || prompt == "search_banish") {
        labelled({"Ember Strike", "Tidal Ward", "Gilded Thought"});
    } else if (prompt == "search_multi") {
        labelled({"Ember Strike", "Tidal Ward", "Gilded Thought"});
        c.min = 1;
        c.max = 2;
    } else if (prompt == "reveal_ack") {
        labelled({"Ember Strike"});
    } else if (prompt == "name_a_card") {
        std::string labels;
        // Yields distinct names that cycle through three prefixes: "Ember 1000", "Tidal 1001",
        // "Gilded 1002", up to "Gilded 2199". They travel as labels only, without candidates.
        for (int i = 0; i < TOUR_NAMES; ++i)
            labels += (i ? "\n" : "") + std::string(i % 3 == 0 ? "Ember " : i % 3 == 1 ? "Tidal " : "Gilded ") +
                      std::to_string(1000 + i);
        c.labels = labels;
    }
}

} // namespace

// Builds the whole state anew from the match, seen from the player at seat 0. A rule about what
// the client may do in a step therefore belongs here as well as in on_action, or the two will
// disagree.
void LocalMatch::send_state(Match& m, int type) {
    if (!m.conn)
        return;
    com::GameState gs;
    gs.match_id = m.id;
    const bool yours = m.step == Step::YOUR_TURN || m.step == Step::PAYING || m.step == Step::SECOND_TURN ||
                       m.step == Step::PROMPTS || m.step == Step::ROLLBACK;
    gs.turn_player = yours ? 0 : 1;
    gs.phase = 1;
    gs.your_turn = yours;
    // Defending is the one moment when the player must act during the opponent's turn, so
    // turn_player is 1 while priority is 0.
    gs.your_priority = yours || m.step == Step::DEFENDING;
    gs.priority = gs.your_priority ? 0 : 1;
    gs.you = std::make_shared<com::PlayerView>();
    fill_side(*gs.you, m.you);
    gs.you->resource = m.payment_have;
    // Narrower than yours: during a payment or a question it is still the player's turn, but no
    // card is marked as playable.
    const bool can_play = m.step == Step::YOUR_TURN || m.step == Step::SECOND_TURN;
    for (const Card& c : m.you.hand) {
        fill(*gs.you->add_hand(), c, can_play);
        if (can_play)
            gs.add_playable_cards(c.id);
    }
    for (const Side& s : m.opponents) {
        auto o = gs.add_opponents();
        fill_side(*o, s);
        o->hand_count = s.hand_count;
        o->arsenal_count = s.arsenal_count;
        o->clock_ms = 600000;
    }
    for (const auto& l : m.chain) {
        auto link = gs.add_chain();
        link->attacker = l.by_opponent ? 1 : 0;
        link->defender = l.by_opponent ? 0 : 1;
        link->attack = std::make_shared<com::CardInfo>();
        fill(*link->attack, l.attack, false);
        link->power = l.attack.power;
        int total = 0;
        for (const Card& d : l.defenders) {
            fill(*link->add_defenders(), d, false);
            total += d.defense;
        }
        // -1 tells "no defenders" apart from defenders whose defense adds up to 0. Tidal Ward and
        // Gilded Thought together give 4 + 2 = 6.
        link->defense_total = l.defenders.empty() ? -1 : total;
        link->go_again = !l.by_opponent;
    }
    gs.chain_open = !m.chain.empty();
    gs.awaiting_payment = m.step == Step::PAYING;
    // The card is named only during a payment, while cost and have are sent in other steps too;
    // awaiting_payment tells whether they matter.
    gs.payment_card = m.step == Step::PAYING ? m.payment_card : 0;
    gs.payment_cost = m.payment_cost;
    gs.payment_have = m.payment_have;
    gs.awaiting_defense = m.step == Step::DEFENDING;
    if (gs.awaiting_defense)
        for (const Card& c : m.you.hand)
            gs.add_defender_candidates(c.id);
    gs.opponent_proposed_draw = m.draw_offer;
    if (m.step == Step::PROMPTS) {
        std::vector<qint64> hand, pitch;
        for (const Card& c : m.you.hand)
            hand.push_back(c.id);
        for (const Card& c : m.you.pitch)
            pitch.push_back(c.id);
        gs.has_choice = true;
        gs.choice = std::make_shared<com::ChoiceInfo>();
        tour_choice(m.tour, hand, pitch, *gs.choice);
    }
    gs.opponent_requests_rollback = m.step == Step::ROLLBACK;
    gs.over = m.step == Step::OVER;
    gs.winner = m.step == Step::OVER ? (m.you_won ? 0 : 1) : -1;
    gs.clock_enabled = true;
    gs.clock_you_ms = 600000;
    gs.clock_opp_ms = 600000;
    gs.clock_running_seat = gs.priority;
    m.conn->send_frame(type, gs.SerializeToBytes());
}

void LocalMatch::on_action(Match& m, const QByteArray& payload) {
    com::GameAction a;
    // A payload that does not parse to its full length is dropped without a reply, and so is an
    // action on a finished match.
    if (a.ParseFromBytes(payload) != payload.size() || m.step == Step::OVER)
        return;
    // Searches the hand afresh on each call. Erasing from the vector invalidates iterators, so a
    // result must not be used after another card has left the hand.
    auto in_hand = [&m](qint64 id) {
        return std::find_if(m.you.hand.begin(), m.you.hand.end(), [id](const Card& c) { return c.id == id; });
    };
    // Any answer but accepting withdraws the opponent's draw offer.
    if (a.kind != com::GameAction::INTENTIONAL_DRAW)
        m.draw_offer = false;
    switch (a.kind) {
    case com::GameAction::PLAY_CARD: {
        const auto it = in_hand(a.card);
        if ((m.step != Step::YOUR_TURN && m.step != Step::SECOND_TURN) || it == m.you.hand.end())
            break;
        // A card with a cost only opens a payment here and reaches the chain from the PITCH case.
        // A free one such as Tidal Ward goes straight to the chain.
        if (it->cost > 0) {
            m.before_payment = m.step;
            m.step = Step::PAYING;
            m.payment_card = it->id;
            m.payment_cost = it->cost;
            m.payment_have = 0;
        } else {
            m.chain.push_back({*it, false, {}});
            m.you.hand.erase(it);
        }
        break;
    }
    case com::GameAction::PITCH: {
        const auto it = in_hand(a.card);
        // The card being paid for cannot be pitched for itself. If it could, it would leave the
        // hand before the payment is complete.
        if (m.step != Step::PAYING || it == m.you.hand.end() || it->id == m.payment_card)
            break;
        m.payment_have += it->pitch;
        m.you.pitch.push_back(*it);
        m.you.hand.erase(it);
        // Ember Strike costs 1, so pitching Tidal Ward for 3 pays it at once and leaves 2, which
        // send_state shows as the player's resource.
        if (m.payment_have >= m.payment_cost) {
            // Looked up again because the erase above may have moved the cards.
            const auto paid = in_hand(m.payment_card);
            if (paid != m.you.hand.end()) {
                m.chain.push_back({*paid, false, {}});
                m.you.hand.erase(paid);
            }
            m.payment_have -= m.payment_cost;
            m.step = m.before_payment;
            m.payment_card = 0;
        }
        break;
    }
    case com::GameAction::PASS_PRIORITY:
        if (m.step == Step::PAYING) {
            m.step = m.before_payment; // the payment is given up
            m.payment_card = 0;
            m.payment_have = 0;
        } else if (m.step == Step::YOUR_TURN) {
            for (const auto& l : m.chain) {
                // Attacks land unblocked on the first opponent. Ember Strike and Gilded Thought
                // deal 5 + 3, taking 20 life to 12; the clamp makes a card with power -1 deal
                // nothing.
                m.opponents.front().life -= std::max(0, l.attack.power);
                m.you.graveyard.push_back(l.attack);
            }
            m.chain.clear();
            m.step = Step::OPPONENT_TURN;
            QPointer<ServerConnection> conn = m.conn;
            server_.later(STEP_MS, [this, conn] { opponent_attacks(conn); });
        } else if (m.step == Step::DEFENDING) {
            // Leaving DEFENDING at once stops a second pass or a late defender declaration from
            // scheduling another resolution.
            m.step = Step::DEFENDED; // no defenders
            QPointer<ServerConnection> conn = m.conn;
            server_.later(STEP_MS, [this, conn] { resolve_attack(conn); });
        } else if (m.step == Step::SECOND_TURN) {
            // The scripted opponent asks its questions before it gives up.
            m.step = Step::PROMPTS;
            m.tour = 0;
        }
        break;
    case com::GameAction::MAKE_CHOICE:
        // The step is tested first, so stray answers outside the tour do not advance it. What was
        // answered is not looked at; an answer simply brings the next question.
        if (m.step == Step::PROMPTS && ++m.tour >= TOUR_SIZE)
            m.step = Step::ROLLBACK;
        break;
    case com::GameAction::ACCEPT_ROLLBACK:
    case com::GameAction::DECLINE_ROLLBACK:
        if (m.step == Step::ROLLBACK) {
            // The scripted opponent has seen enough: it concedes.
            finish(m, true, false);
            // Returns past the send below because finish has already sent the final state.
            return;
        }
        break;
    case com::GameAction::DECLARE_DEFENDERS:
        if (m.step != Step::DEFENDING || m.chain.empty())
            break;
        // The loop is bounded by both the announced count and the parsed vector. An id that is not
        // in the hand is skipped, and a repeated id counts once because its card has left the hand
        // by then.
        for (qsizetype i = 0; i < a._cards_size && i < qsizetype(a._cards.size()); ++i) {
            const qint64 id = a._cards[size_t(i)];
            const auto it = in_hand(id);
            if (it == m.you.hand.end())
                continue;
            m.chain.back().defenders.push_back(*it);
            m.you.hand.erase(it);
        }
        m.step = Step::DEFENDED;
        {
            QPointer<ServerConnection> conn = m.conn;
            server_.later(STEP_MS, [this, conn] { resolve_attack(conn); });
        }
        break;
    case com::GameAction::INTENTIONAL_DRAW:
        if (m.draw_offer) {
            finish(m, false, true);
            return;
        }
        break;
    case com::GameAction::CONCEDE:
        finish(m, false, false);
        return;
    default:
        break;
    }
    // Refused actions end up here too, so the client gets the current state back and can undo
    // whatever it had already shown.
    send_state(m, MSG_GAME_UPDATE);
}

// Runs from a timer. A null connection is never a key of matches_, and the step test turns away a
// call that comes too late, so both cases end quietly.
void LocalMatch::opponent_attacks(ServerConnection* conn) {
    const auto m = matches_.value(conn);
    if (!m || m->step != Step::OPPONENT_TURN)
        return;
    Card attack = make(m->next_card, "Ember Strike");
    m->chain.push_back({attack, true, {}});
    m->opponents.front().hand_count -= 1;
    m->step = Step::DEFENDING;
    send_state(*m, MSG_GAME_UPDATE);
}

void LocalMatch::resolve_attack(ServerConnection* conn) {
    const auto m = matches_.value(conn);
    if (!m || m->step != Step::DEFENDED || m->chain.empty())
        return;
    // A reference into the chain, so the link has to be used up before the clear below.
    const auto& link = m->chain.back();
    int defense = 0;
    for (const Card& d : link.defenders) {
        defense += d.defense;
        m->you.graveyard.push_back(d);
    }
    // Ember Strike's 5 against Tidal Ward's 4 costs 1 life. With Gilded Thought added, the defense
    // of 6 exceeds the power, and the clamp keeps life unchanged.
    m->you.life -= std::max(0, link.attack.power - defense);
    m->opponents.front().graveyard.push_back(link.attack);
    m->chain.clear();
    // The next turn: two cards drawn, and the opponent offers a draw; when the opponent began,
    // the player's first turn comes first.
    for (int i = 0; i < 2; ++i) {
        m->you.hand.push_back(make(m->next_card, i == 0 ? "Gilded Thought" : "Tidal Ward"));
        m->you.deck -= 1;
    }
    // When the opponent began, the first attack finds the flag false and leads to YOUR_TURN; the
    // second finds it true and falls through to the draw offer. When the player began, the flag is
    // not touched.
    if (m->opponent_first && !std::exchange(m->your_first_turn_done, true)) {
        m->step = Step::YOUR_TURN;
        send_state(*m, MSG_GAME_UPDATE);
        return;
    }
    m->draw_offer = true;
    m->step = Step::SECOND_TURN;
    send_state(*m, MSG_GAME_UPDATE);
}

// The single way out for a win, a loss, a draw or a concession. The replay is recorded and the
// last state sent before GameOver, and the callback runs last, when the match is no longer in
// matches_.
void LocalMatch::finish(Match& m, bool you_won, bool draw) {
    if (auto* pregame = server_.feature<LocalPregame>())
        pregame->record_replay(m.id, LocalPregame::scripted_replay(m.id, QString::fromStdString(m.you.name),
                                                                   QString::fromStdString(m.opponents.front().name), 6,
                                                                   draw ? -1 : (you_won ? 0 : 1), m.opponent_first ? 1 : 0));
    m.step = Step::OVER;
    m.you_won = you_won;
    m.draw_offer = false;
    send_state(m, MSG_GAME_UPDATE);
    if (m.conn) {
        com::GameOver over;
        over.you_won = you_won;
        over.draw = draw;
        m.conn->send_frame(MSG_GAME_OVER, over.SerializeToBytes());
    }
    const std::shared_ptr<Match> kept = matches_.take(m.conn.data()); // `m` lives on in it
    // Emptying on_over before calling it keeps the result from being reported twice.
    if (kept && kept->on_over)
        std::exchange(kept->on_over, {})(you_won, draw);
}

} // namespace kestrune::test
