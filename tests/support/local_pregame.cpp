/*
 * Drives a per-connection state machine that sends a request, waits for the matching answer and
 * moves on one stage, and also serves stored replays. run() files a chain under the connection's
 * address and sends the first request; from then on on_frame() does the stepping, building each
 * request with the static builders from what earlier answers left behind. Hero and first-turn
 * choices are kept by match id outside the chain, so they can still be read once the chain is
 * erased. Replay requests bypass the chains and work on a connection that has none.
 */
#include "support/local_pregame.h"

namespace kestrune::test {

namespace {

constexpr quint8 SIDEBOARD_REQUEST = 32;
constexpr quint8 SIDEBOARD_CHOICE = 33;
constexpr quint8 SIDEBOARD_RESULT = 34;
constexpr quint8 GET_REPLAY = 36;
constexpr quint8 REPLAY_DATA = 37;
constexpr quint8 FIRST_PLAYER_REQUEST = 46;
constexpr quint8 FIRST_PLAYER_CHOICE = 47;
constexpr quint8 HERO_CHOICE_REQUEST = 49;
constexpr quint8 HERO_CHOICE = 50;

// The two heroes offered: reference, name, class.
struct Hero {
    const char* ref;
    const char* name;
    const char* klass;
};
// The order matters: entry 0 is the fallback for the player and entry 1 for the opponent.
// on_frame() loops over two entries and finds the other hero as 1 - mine, so a third entry would
// need changes there.
constexpr Hero HEROES[] = {{"HERO_EMBER", "Ember Vanguard", "Warrior"}, {"HERO_TIDE", "Tidal Court", "Wizard"}};

// Fills a card in place. An empty subtype adds no entry to the list, but the pointer itself is
// dereferenced and must not be null. Power and defense left out become -1, while cost and pitch
// become 0.
void add_card(com::CardInfo& c, const std::string& ref, const std::string& name, const char* type, const char* subtype,
              const char* klass = "Generic", qint64 cost = 0, qint64 pitch = 0, qint64 power = -1, qint64 defense = -1) {
    c.ref = ref;
    c.name = name;
    c.image_path = ref + ".png";
    c.klass = klass;
    c.cost = cost;
    c.pitch = pitch;
    c.power = power;
    c.defense = defense;
    c.add_types(type);
    if (*subtype)
        c.add_subtypes(subtype);
}

} // namespace

LocalPregame::LocalPregame(LocalGameServer& server) : LocalFeature(server) {}

com::HeroChoiceRequest LocalPregame::hero_request(qint64 match_id) {
    com::HeroChoiceRequest r;
    r.match_id = match_id;
    r.timeout_seconds = 90;
    // Reference, name and class go into three parallel lists, so each pass must add to all three
    // to keep the indexes aligned.
    for (const Hero& h : HEROES) {
        r.add_hero_options(h.ref);
        r.add_hero_option_names(h.name);
        r.add_hero_option_classes(h.klass);
    }
    // A booster to open first, its third card the foil.
    auto pack = r.add_packs();
    struct Card {
        const char* name;
        const char* type;
        const char* subtype;
        qint64 cost, pitch, power, defense;
    };
    const Card cards[] = {{"Spark Strike", "Action", "Attack", 1, 1, 4, 3},
                          {"Tide Ward", "Defense Reaction", "", 0, 3, -1, 4},
                          {"Ember Crown", "Equipment", "Head", -1, 0, -1, 1},
                          {"Quick Step", "Action", "Attack", 0, 2, 2, 2},
                          {"Stone Skin", "Instant", "", 1, 3, -1, -1}};
    // The bound must match the table above. References count from 1, so cards[0] becomes POOL1
    // with the image POOL1.png.
    for (int i = 0; i < 5; ++i)
        add_card(*pack->add_cards(), "POOL" + std::to_string(i + 1), cards[i].name, cards[i].type, cards[i].subtype,
                 "Generic", cards[i].cost, cards[i].pitch, cards[i].power, cards[i].defense);
    // The index counts from 0, so the foil is Ember Crown, POOL3.
    pack->foil_index = 2;
    return r;
}

com::FirstPlayerRequest LocalPregame::first_player_request(qint64 match_id, const QString& you, int timeout,
                                                           const QString& opponent, const QString& hero,
                                                           const QString& opponent_hero) {
    com::FirstPlayerRequest r;
    r.match_id = match_id;
    r.you_decide = true;
    r.decider = 0;
    r.decider_name = you.toStdString();
    r.your_seat = 0;
    r.timeout_seconds = timeout;
    // Seats are identified by the order they are added: the player must come first to match
    // your_seat and decider, both 0.
    auto me = r.add_seats();
    me->username = you.toStdString();
    me->hero = hero.isEmpty() ? HEROES[0].name : hero.toStdString();
    auto bot = r.add_seats();
    bot->username = opponent.toStdString();
    bot->hero = opponent_hero.isEmpty() ? HEROES[1].name : opponent_hero.toStdString();
    return r;
}

com::SideboardRequest LocalPregame::sideboard_request(qint64 match_id, const QString& opponent, bool you_go_first,
                                                     const QString& hero, const QString& opponent_hero) {
    com::SideboardRequest r;
    r.match_id = match_id;
    r.opponent = opponent.toStdString();
    r.opponent_hero = opponent_hero.isEmpty() ? HEROES[1].name : opponent_hero.toStdString();
    r.hero = hero.isEmpty() ? HEROES[0].name : hero.toStdString();
    r.timeout_seconds = 120;
    r.you_go_first = you_go_first;
    r.min_deck = MIN_DECK;
    // Derives the stats from the type. A weapon gets cost -1, power 3 and defense -1; equipment
    // gets cost -1, power -1 and defense 1; an action gets cost 1, power 2 + pitch and defense 3.
    // It also adds one quantity and one default count per card, which keeps those lists parallel
    // to the pool.
    auto add = [&r](const std::string& ref, const std::string& name, const char* type, const char* subtype,
                    qint64 quantity, qint64 default_count, qint64 pitch = 0) {
        const std::string t = type;
        const bool weapon = t == "Weapon", attack = t == "Action";
        add_card(*r.add_pool(), ref, name, type, subtype, "Generic", weapon || !attack ? -1 : 1, pitch,
                 weapon ? 3 : attack ? 2 + pitch : -1, t == "Equipment" ? 1 : attack ? 3 : -1);
        r.add_pool_quantities(quantity);
        r.add_pool_default_deck(default_count);
    };
    add("ARM01", "Ember Blade", "Weapon", "2H", 1, 1);
    add("ARM02", "Hand Axe", "Weapon", "1H", 2, 0);
    add("ARM03", "Buckler", "Equipment", "Off-Hand", 1, 0);
    add("ARM04", "Iron Helm", "Equipment", "Head", 1, 1);
    add("ARM05", "Scale Vest", "Equipment", "Chest", 1, 1);
    // Pitch cycles 1, 2, 3, so DECK1 has pitch 1 and power 3, and DECK3 has pitch 3 and power 5.
    // By default all 15 cards go in three times, 45 copies, which is above MIN_DECK without
    // counting the weapon and equipment.
    for (int i = 0; i < 15; ++i)
        add("DECK" + std::to_string(i + 1), "Tactic " + std::to_string(i + 1), "Action", "Attack", 3, 3, 1 + i % 3);
    r.add_foil_refs("DECK1");
    return r;
}

std::shared_ptr<com::ReplayData> LocalPregame::scripted_replay(qint64 match_id, const QString& seat0,
                                                                const QString& seat1, int steps, qint64 winner,
                                                                qint64 first_seat) {
    const std::string names[2] = {seat0.toStdString(), seat1.toStdString()};
    com::ReplayData rd;
    rd.match_id = match_id;
    rd.available = true;
    rd.my_seat = 0;
    rd.winner = winner;
    for (int s = 0; s < steps; ++s) {
        auto step = rd.add_steps();
        // With first_seat 1, step 0 belongs to seat 1, step 1 to seat 0, and so on.
        const qint64 turn = (first_seat + s) % 2;
        // One view per seat is added in seat order, so a view's position within the step is the
        // seat it is seen from.
        for (qint64 seat = 0; seat < 2; ++seat) {
            com::GameState gs;
            gs.match_id = match_id;
            gs.turn_player = turn;
            gs.priority = turn;
            gs.your_turn = turn == seat;
            gs.your_priority = turn == seat;
            gs.phase = 1;
            gs.you = std::make_shared<com::PlayerView>();
            gs.you->seat = seat;
            gs.you->username = names[seat];
            // Integer division makes the seats lose life on alternate steps: over steps 0 to 3
            // seat 0 has 20, 20, 19, 19 and seat 1 has 20, 19, 19, 18. The opponent's life below
            // uses the same formula with the other seat, so both views of a step agree.
            gs.you->life = 20 - (s + int(seat)) / 2;
            auto other = gs.add_opponents();
            other->seat = 1 - seat;
            other->username = names[1 - seat];
            other->life = 20 - (s + int(1 - seat)) / 2;
            step->add_views()->data = gs.SerializeToBytes();
        }
    }
    auto out = std::make_shared<com::ReplayData>();
    out->ParseFromBytes(rd.SerializeToBytes());
    return out;
}

// A second replay for the same match replaces the first. A null one is answered as unavailable,
// just like an unknown match.
void LocalPregame::record_replay(qint64 match_id, std::shared_ptr<com::ReplayData> replay) {
    replays_.insert(match_id, std::move(replay));
}

std::vector<std::shared_ptr<com::CardInfo>> LocalPregame::cards() {
    std::vector<std::shared_ptr<com::CardInfo>> out;
    for (const Hero& h : HEROES) {
        auto c = std::make_shared<com::CardInfo>();
        add_card(*c, h.ref, h.name, "Hero", "", h.klass);
        // add_card leaves the cost at 0 when none is given, so a hero's is set to -1 here.
        c->cost = -1;
        c->power = -1;
        c->defense = -1;
        out.push_back(c);
    }
    for (const auto& pack : hero_request(0).packs())
        for (const auto& c : pack->cards())
            out.push_back(c);
    for (const auto& c : sideboard_request(0, {}, true).pool())
        out.push_back(c);
    return out;
}

// Starting again on a connection that already has a chain replaces it, and the earlier callback is
// dropped without running.
void LocalPregame::run(ServerConnection& conn, const QString& account, qint64 match_id, std::function<void()> then,
                       const QString& opponent) {
    Chain chain;
    chain.match_id = match_id;
    chain.account = account;
    chain.opponent = opponent.isEmpty() ? QLatin1String(OPPONENT) : opponent;
    chain.then = std::move(then);
    chains_.insert(&conn, std::move(chain));
    conn.send_frame(HERO_CHOICE_REQUEST, hero_request(match_id).SerializeToBytes());
}

// Returns true when the frame is consumed. An answer that arrives at the wrong stage is consumed
// too but changes nothing, so a repeated hero choice cannot restart or skip a stage. Without a
// chain, everything except a replay request is left unhandled.
bool LocalPregame::on_frame(ServerConnection& conn, const QString& account, const ReceivedFrame& frame) {
    if (frame.type == GET_REPLAY) {
        answer_replay(conn, frame);
        return true;
    }
    auto it = chains_.find(&conn);
    if (it == chains_.end())
        return false;
    Chain& chain = *it;
    switch (frame.type) {
    case HERO_CHOICE: {
        if (chain.stage != Stage::HERO)
            return true;
        com::HeroChoice choice;
        choice.ParseFromBytes(frame.payload);
        // The hero picked is the one the rest of the chain and the match show; an unknown
        // reference keeps the first.
        int mine = 0;
        for (int i = 0; i < 2; ++i)
            if (choice.hero_ref == HEROES[i].ref)
                mine = i;
        // Must be stored before the next request is built, because hero_of() and
        // opponent_hero_of() read it from here. Choosing HERO_TIDE gives mine = 1, so the opponent
        // gets entry 0.
        heroes_.insert(chain.match_id, {QString::fromUtf8(HEROES[mine].name), QString::fromUtf8(HEROES[1 - mine].name)});
        chain.stage = Stage::FIRST_PLAYER;
        conn.send_frame(FIRST_PLAYER_REQUEST,
                        first_player_request(chain.match_id, server_.display_name(account), 60, chain.opponent,
                                             hero_of(chain.match_id), opponent_hero_of(chain.match_id))
                            .SerializeToBytes());
        return true;
    }
    case FIRST_PLAYER_CHOICE: {
        if (chain.stage != Stage::FIRST_PLAYER)
            return true;
        com::FirstPlayerChoice choice;
        choice.ParseFromBytes(frame.payload);
        // Seat 0 is the player's; the match that follows begins with the seat chosen.
        if (choice.seat == 0)
            opponent_first_.remove(chain.match_id);
        else
            opponent_first_.insert(chain.match_id);
        chain.stage = Stage::SIDEBOARD;
        conn.send_frame(SIDEBOARD_REQUEST,
                        sideboard_request(chain.match_id, chain.opponent, choice.seat == 0, hero_of(chain.match_id),
                                          opponent_hero_of(chain.match_id))
                            .SerializeToBytes());
        return true;
    }
    case SIDEBOARD_CHOICE: {
        if (chain.stage != Stage::SIDEBOARD)
            return true;
        com::SideboardResult result;
        // The counter is raised before the comparison: the first choice gives 1 and is refused,
        // the second gives 2 and passes. After a refusal the stage stays at SIDEBOARD, so the
        // player can simply send again.
        result.ok = ++chain.sideboard_choices > 1;
        if (!result.ok)
            result.error = REJECTION;
        conn.send_frame(SIDEBOARD_RESULT, result.SerializeToBytes());
        if (result.ok) {
            chain.stage = Stage::DONE;
            // The callback is moved out first because erase destroys the chain, and `chain` must
            // not be used after that. Running it last means the client has already been sent the
            // acceptance, and the callback may call run() on this connection without its new chain
            // being erased.
            auto then = std::move(chain.then);
            chains_.erase(it);
            if (then)
                then();
        }
        return true;
    }
    default:
        return false;
    }
}

void LocalPregame::answer_replay(ServerConnection& conn, const ReceivedFrame& frame) {
    com::GetReplay ask;
    ask.ParseFromBytes(frame.payload);
    // An unknown id yields a null pointer, which selects the unavailable answer below.
    const auto known = replays_.value(ask.match_id);
    com::ReplayData none;
    none.match_id = ask.match_id;
    none.available = false;
    conn.send_frame(REPLAY_DATA, known ? known->SerializeToBytes() : none.SerializeToBytes());
}

// Drops the chain without running its callback, so no match starts for a player who left. The key
// is a bare pointer, so a stale entry could otherwise be picked up by a later connection at the
// same address. Heroes, first-turn choices and replays are kept.
void LocalPregame::on_session_closed(ServerConnection& conn, const QString&) { chains_.remove(&conn); }

} // namespace kestrune::test
