/*
 * Opens boosters and runs booster drafts with scripted drafters, followed by deck building from
 * the picks. A draft is a Run in drafts_ that moves in steps: begin_step shows each person a pack
 * and sets timers, picks mark seats as acted, and end_step passes the packs on, opens a review or
 * finishes. The step number grows at both ends of a step, which is how old timers recognise that
 * they are stale. After the last booster a run stays in drafts_ until its deck builders are done,
 * because their pools are read from its seats.
 */
#include "support/local_packs.h"

#include "support/local_pregame.h"

#include "support/local_codes.h"

#include <QRandomGenerator>

#include <algorithm>

namespace kestrune::test {

namespace {

// One row of the built-in card tables, made of literals only. card_of turns a row into a message
// and decides which zeros mean "none".
struct PoolCard {
    const char* ref;
    const char* name;
    const char* klass;
    const char* type;
    int pitch;
    int cost;
    int power;
    int defense;
};

// Twenty cards of each set, each with its placeholder face.
const std::vector<PoolCard>& pool_of(const QString& set) {
    // The tables are function statics, built on the first call and kept for the rest of the
    // program, so the returned reference stays valid.
    static const std::vector<PoolCard> iar{
        {"IAR-001", "Ember Strike", "Warrior", "Action", 1, 1, 4, 3},
        {"IAR-002", "Warden's Oath", "Warrior", "Action", 2, 2, 5, 3},
        {"IAR-003", "Shadow Oath", "Generic", "Action", 3, 0, 2, 3},
        {"IAR-004", "Usurper's Gambit", "Warrior", "Action", 1, 2, 6, 2},
        {"IAR-005", "Throne Guard", "Generic", "Defense Reaction", 2, 1, 0, 4},
        {"IAR-006", "Night Courier", "Generic", "Action", 3, 1, 3, 2},
        {"IAR-007", "Crown of Ash", "Generic", "Equipment", 0, 0, 0, 1},
        {"IAR-008", "Grim Tithe", "Wizard", "Action", 1, 1, 0, 3},
        {"IAR-009", "Quiet Knife", "Generic", "Attack Reaction", 2, 0, 2, 0},
        {"IAR-010", "Ruin's Echo", "Wizard", "Action", 3, 2, 0, 3},
        {"IAR-011", "Usurper's Crown", "Generic", "Equipment", 0, 0, 0, 2},
        {"IAR-012", "Ashen Banner", "Warrior", "Action", 2, 1, 4, 3},
        {"IAR-013", "Throne Room Duel", "Warrior", "Action", 1, 3, 7, 3},
        {"IAR-014", "Veiled Dagger", "Generic", "Weapon", 0, 1, 2, 0},
        {"IAR-015", "Court Intrigue", "Generic", "Instant", 3, 0, 0, 0},
        {"IAR-016", "Cinder Step", "Warrior", "Attack Reaction", 2, 1, 2, 0},
        {"IAR-017", "Shadow Lectern", "Wizard", "Action", 1, 2, 0, 3},
        {"IAR-018", "Last Vigil", "Generic", "Defense Reaction", 3, 0, 0, 3},
        {"IAR-019", "Gilded Sabaton", "Generic", "Equipment", 0, 0, 0, 1},
        {"IAR-020", "Regent's Wrath", "Wizard", "Action", 1, 2, 0, 3},
    };
    static const std::vector<PoolCard> wtr{
        {"WTR-001", "Ironbark Maul", "Guardian", "Weapon", 0, 2, 6, 0},
        {"WTR-002", "Rook Plate", "Generic", "Equipment", 0, 0, 0, 2},
        {"WTR-003", "Welcome Blow", "Generic", "Action", 1, 0, 3, 2},
        {"WTR-004", "Rathe Runner", "Ninja", "Action", 2, 0, 2, 3},
        {"WTR-005", "Sturdy Stance", "Guardian", "Defense Reaction", 3, 1, 0, 4},
        {"WTR-006", "First Light", "Generic", "Action", 1, 1, 4, 3},
        {"WTR-007", "Hammer Home", "Guardian", "Action", 2, 3, 7, 3},
        {"WTR-008", "Swift Palm", "Ninja", "Attack Reaction", 3, 0, 1, 0},
        {"WTR-009", "Field Rations", "Generic", "Instant", 1, 0, 0, 0},
        {"WTR-010", "Steel Nerve", "Generic", "Action", 2, 1, 0, 3},
        {"WTR-011", "Anvil Helm", "Guardian", "Equipment", 0, 0, 0, 2},
        {"WTR-012", "Harmony Kick", "Ninja", "Action", 1, 0, 3, 2},
        {"WTR-013", "Crane Stance", "Ninja", "Action", 3, 0, 1, 3},
        {"WTR-014", "Mountain Shoulder", "Guardian", "Action", 1, 2, 6, 3},
        {"WTR-015", "Fresh Tinder", "Generic", "Instant", 2, 0, 0, 0},
        {"WTR-016", "Open Road", "Generic", "Action", 3, 1, 3, 3},
        {"WTR-017", "Bracing Wall", "Guardian", "Defense Reaction", 1, 1, 0, 5},
        {"WTR-018", "Twin Rivers", "Ninja", "Attack Reaction", 2, 0, 2, 0},
        {"WTR-019", "Leather Bracers", "Generic", "Equipment", 0, 0, 0, 1},
        {"WTR-020", "Village Brawl", "Generic", "Action", 1, 1, 4, 2},
    };
    static const std::vector<PoolCard> sea{
        {"SEA-001", "Tidal Ward", "Wizard", "Instant", 3, 1, 0, 0},
        {"SEA-002", "Gilded Thought", "Wizard", "Action", 2, 1, 3, 3},
        {"SEA-003", "Brine Cutlass", "Pirate", "Weapon", 0, 1, 3, 0},
        {"SEA-004", "Boarding Party", "Pirate", "Action", 1, 2, 5, 3},
        {"SEA-005", "Salt Spray", "Generic", "Action", 3, 0, 2, 3},
        {"SEA-006", "Keelhaul", "Pirate", "Action", 1, 3, 7, 2},
        {"SEA-007", "Deckhand's Luck", "Generic", "Instant", 2, 0, 0, 0},
        {"SEA-008", "Storm Sail", "Generic", "Equipment", 0, 0, 0, 1},
        {"SEA-009", "Undertow", "Wizard", "Defense Reaction", 2, 1, 0, 4},
        {"SEA-010", "Gull's Cry", "Generic", "Action", 3, 0, 1, 3},
        {"SEA-011", "Powder Keg", "Pirate", "Action", 1, 1, 4, 3},
        {"SEA-012", "Bosun's Whistle", "Generic", "Instant", 3, 0, 0, 0},
        {"SEA-013", "Tide Caller", "Wizard", "Action", 2, 1, 0, 3},
        {"SEA-014", "Cutlass Flurry", "Pirate", "Attack Reaction", 1, 0, 3, 0},
        {"SEA-015", "Oilskin Coat", "Generic", "Equipment", 0, 0, 0, 2},
        {"SEA-016", "Reef Guard", "Generic", "Defense Reaction", 3, 0, 0, 4},
        {"SEA-017", "Sea Shanty", "Generic", "Action", 2, 0, 2, 3},
        {"SEA-018", "Flintlock", "Pirate", "Weapon", 0, 1, 2, 0},
        {"SEA-019", "Squall", "Wizard", "Action", 1, 2, 0, 3},
        {"SEA-020", "Harbour Lights", "Generic", "Action", 3, 1, 2, 3},
    };
    if (set == QLatin1String("WTR"))
        return wtr;
    if (set == QLatin1String("SEA"))
        return sea;
    // A code that is not recognised falls back to this set. open_boosters and start_draft
    // therefore check SET_CODES first; pool and booster take the code as it comes.
    return iar;
}

// The sets that may be opened or drafted. A code added here also needs its branch in pool_of, or
// its packs would be filled with IAR cards.
const QStringList SET_CODES{QStringLiteral("IAR"), QStringLiteral("WTR"), QStringLiteral("SEA")};
// Names for the scripted seats, handed out in order and reused from the start if there are more
// such seats than names.
const QStringList DRAFTER_NAMES{QStringLiteral("ada_bot"),  QStringLiteral("bram_bot"), QStringLiteral("cato_bot"),
                                QStringLiteral("dara_bot"), QStringLiteral("eli_bot"),  QStringLiteral("fen_bot"),
                                QStringLiteral("gus_bot"),  QStringLiteral("hal_bot")};

// Makes a new object on each call, so marking one copy as foil leaves the other copies of that
// card alone.
std::shared_ptr<com::CardInfo> card_of(const PoolCard& p) {
    auto c = std::make_shared<com::CardInfo>();
    c->ref = p.ref;
    c->name = p.name;
    c->klass = p.klass;
    c->add_types(p.type);
    c->pitch = p.pitch;
    c->cost = p.cost;
    // The table writes 0 for "none": only attacks and weapons have power, and weapons,
    // instants and attack reactions no defence.
    const std::string type = p.type;
    // Throne Guard, a defense reaction, gets power -1 and keeps its defense of 4, while the weapon
    // Veiled Dagger keeps power 2 and gets defense -1. An action written with power 0, such as
    // Grim Tithe, stays at 0.
    const bool attacks = type == "Action" || type == "Weapon" || type == "Attack Reaction";
    c->power = attacks ? p.power : -1;
    c->defense = type == "Weapon" || type == "Instant" || type == "Attack Reaction" ? -1 : p.defense;
    c->image_path = std::string(p.ref) + ".png";
    return c;
}

} // namespace

LocalPacks::LocalPacks(LocalGameServer& server) : LocalFeature(server) {}

std::vector<std::shared_ptr<com::CardInfo>> LocalPacks::pool(const QString& card_set) {
    std::vector<std::shared_ptr<com::CardInfo>> out;
    for (const PoolCard& p : pool_of(card_set))
        out.push_back(card_of(p));
    return out;
}

// The same set, count and seed give the same pack. Cards are drawn with replacement, so a pack can
// hold duplicates.
com::BoosterPack LocalPacks::booster(const QString& card_set, int cards, quint32 seed) {
    const auto& pool = pool_of(card_set);
    QRandomGenerator rng(seed);
    com::BoosterPack pack;
    // Drawn before the cards, so moving this line would change what a given seed yields. The index
    // counts from 0, and an empty pack has -1 because there is nothing to choose from.
    const int foil = cards > 0 ? int(rng.bounded(cards)) : -1;
    for (int i = 0; i < cards; ++i) {
        auto c = card_of(pool[rng.bounded(quint32(pool.size()))]);
        c->foil = i == foil;
        pack.add_cards(c);
    }
    pack.foil_index = foil;
    return pack;
}

// Draft and booster frames are claimed even when they lead to nothing. The three choice frames
// belong to the pre-game chain as well, so they are claimed only for an account that is building a
// deck from a draft.
bool LocalPacks::on_frame(ServerConnection& conn, const QString& account, const ReceivedFrame& frame) {
    switch (frame.type) {
    case msg::OPEN_BOOSTERS:
        open_boosters(conn, frame.payload);
        return true;
    case msg::DRAFT_PICK:
    case msg::DRAFT_REVIEW_READY: {
        const auto it = draft_of_.constFind(account);
        if (it == draft_of_.constEnd())
            return true;
        const int id = *it;
        // The account's entry in draft_of_ is removed in finish before the run can be erased, so
        // an id found there has a run and at() does not throw.
        const auto seat = seat_of(drafts_.at(id), account);
        if (!seat)
            return true;
        if (frame.type == msg::DRAFT_REVIEW_READY) {
            review_ready(id, *seat);
        } else {
            com::DraftPick p;
            p.ParseFromBytes(frame.payload);
            // The index goes on as the client sent it; pick does the range check.
            pick(id, *seat, p.index);
        }
        return true;
    }
    case msg::HERO_CHOICE:
    case msg::FIRST_PLAYER_CHOICE:
    case msg::SIDEBOARD_CHOICE:
        if (!builders_.contains(account))
            return false;
        build_deck(conn, account, frame);
        return true;
    default:
        return false;
    }
}

void LocalPacks::on_session_closed(ServerConnection&, const QString& account) {
    // Another open session of the same account keeps its deck building alive.
    if (!server_.sessions_of(account).isEmpty())
        return;
    // A person who left drafts on by script: the countdown makes the picks.
    const auto b = builders_.constFind(account);
    if (b != builders_.constEnd()) {
        // The id is copied out first because removing the builder ends the life of what b points
        // to. Reporting to built matters: the run would otherwise wait for this person forever.
        const int draft_id = b->draft_id;
        builders_.remove(account);
        built(draft_id);
    }
}

void LocalPacks::open_boosters(ServerConnection& conn, const QByteArray& payload) {
    com::OpenBoosters req;
    req.ParseFromBytes(payload);
    com::BoostersOpened reply;
    const QString set = QString::fromStdString(req.card_set);
    // An unknown set or count opens nothing, as a server without limited mode would.
    if (SET_CODES.contains(set) && req.count >= 1 && req.count <= MAX_BOOSTERS)
        for (qint64 i = 0; i < req.count; ++i)
            reply.add_packs(std::make_shared<com::BoosterPack>(booster(set, BOOSTER_CARDS, next_seed_++)));
    conn.send_frame(msg::BOOSTERS_OPENED, reply.SerializeToBytes());
}

// Returns the draft's id, or 0 when it is refused: no accounts, an unknown set, or someone who is
// still drafting or building. The checks all come before the first change, so a refusal leaves
// nothing behind.
int LocalPacks::start_draft(const QStringList& accounts, const QString& card_set, int seats,
                            std::function<void()> done) {
    if (accounts.isEmpty() || !SET_CODES.contains(card_set))
        return 0;
    for (const QString& a : accounts)
        if (draft_of_.contains(a) || builders_.contains(a))
            return 0;
    const int id = next_draft_++;
    Run run;
    run.card_set = card_set;
    run.done = std::move(done);
    for (const QString& a : accounts)
        run.seats.push_back(Seat{a, false, {}, false});
    // The table grows to fit the accounts and stops at MAX_SEATS. Two accounts with seats at 4 get
    // two scripted drafters. The clamp needs the number of accounts to be no larger than
    // MAX_SEATS.
    const int total = std::clamp(seats, int(accounts.size()), MAX_SEATS);
    for (int i = 0; int(run.seats.size()) < total; ++i)
        run.seats.push_back(Seat{DRAFTER_NAMES[i % DRAFTER_NAMES.size()], true, {}, false});
    // The run has to be stored before begin_booster, which looks it up by id.
    drafts_.emplace(id, std::move(run));
    for (const QString& a : accounts)
        draft_of_.insert(a, id);
    begin_booster(id);
    return id;
}

std::optional<size_t> LocalPacks::seat_of(const Run& run, const QString& account) const {
    // Scripted seats are passed over, so a person whose account equals a drafter's name is not
    // given that seat.
    for (size_t i = 0; i < run.seats.size(); ++i)
        if (!run.seats[i].scripted && run.seats[i].account == account)
            return i;
    return std::nullopt;
}

// Deals a new pack to each seat and restarts the pick count. The picks made so far stay with the
// seats, and the booster number was already raised by end_step.
void LocalPacks::begin_booster(int id) {
    Run& run = drafts_.at(id);
    run.review = false;
    run.pick = 1;
    run.packs.clear();
    for (size_t i = 0; i < run.seats.size(); ++i) {
        const com::BoosterPack pack = booster(run.card_set, DRAFT_PACK_CARDS, next_seed_++);
        // packs runs parallel to seats: packs[i] is what seat i holds now. Both vectors must keep
        // the same length and order.
        run.packs.push_back(pack.cards());
    }
    begin_step(id);
}

// Describes the table for one person: the pack in hand while picking, or that person's own picks
// during a review.
com::DraftUpdate LocalPacks::update_for(const Run& run, const Seat& seat, bool waiting) const {
    com::DraftUpdate u;
    u.booster = run.booster;
    u.total_boosters = DRAFT_BOOSTERS;
    u.pick_number = run.pick;
    u.seconds = run.review ? REVIEW_SECONDS : PICK_SECONDS;
    u.picked_count = qint64(seat.picks.size());
    u.waiting = waiting;
    u.review = run.review;
    if (run.review) {
        u.append_picked(seat.picks);
    } else {
        // The position is worked out from the seat's address, so seat must be an element of
        // run.seats itself. A copy would give a meaningless index.
        const size_t i = size_t(&seat - run.seats.data());
        u.append_pack(run.packs[i]);
    }
    return u;
}

void LocalPacks::send_update(const Run& run, const Seat& seat, bool waiting) {
    // Serialized once and sent to each session of the account, so several open windows show the
    // same thing.
    const QByteArray bytes = update_for(run, seat, waiting).SerializeToBytes();
    for (ServerConnection* conn : server_.sessions_of(seat.account))
        conn->send_frame(msg::DRAFT_UPDATE, bytes);
}

// Starts a pick or a review, depending on run.review. Timers capture the draft's id and the step
// number and no references, since the run may be gone when they fire.
void LocalPacks::begin_step(int id) {
    Run& run = drafts_.at(id);
    const quint64 step = ++run.step;
    for (size_t i = 0; i < run.seats.size(); ++i) {
        Seat& s = run.seats[i];
        s.acted = false;
        if (!s.scripted) {
            send_update(run, s, false);
            continue;
        }
        // The scripted drafters each take a moment, one after another.
        server_.later(BOT_PICK_MS * qint64(1 + i % 3), [this, id, i, step] {
            // The draft may have ended or moved on during the delay, so the run is searched for
            // again and its step compared. The delay is one, two or three times BOT_PICK_MS by
            // seat position: seats 0 and 3 wait equally long.
            const auto it = drafts_.find(id);
            if (it == drafts_.end() || it->second.step != step)
                return;
            if (it->second.review) {
                review_ready(id, i);
            } else {
                // Measured when the timer fires, because the pack gets smaller with each step.
                const qint64 size = qint64(it->second.packs[i].size());
                pick(id, i, size > 0 ? qint64(QRandomGenerator::global()->bounded(quint32(size))) : 0);
            }
        });
    }
    // When the time is up the server moves on: whoever has not picked gets the first card.
    const qint64 limit = (run.review ? REVIEW_SECONDS : PICK_SECONDS) * 1000;
    // Armed for each step, including those that end early. The captured step number makes it do
    // nothing in that case.
    server_.later(limit, [this, id, step] {
        const auto it = drafts_.find(id);
        if (it == drafts_.end() || it->second.step != step)
            return;
        for (size_t i = 0; i < it->second.seats.size(); ++i)
            if (!it->second.seats[i].acted) {
                if (it->second.review)
                    it->second.seats[i].acted = true;
                else
                    pick(id, i, 0);
            }
        const auto again = drafts_.find(id);
        if (again != drafts_.end() && again->second.step == step)
            end_step(id);
    });
}

// Called for people and scripted drafters alike, so the rules hold for both. A seat can act once
// per step, and that is what keeps the packs at equal size.
void LocalPacks::pick(int id, size_t seat, qint64 index) {
    Run& run = drafts_.at(id);
    Seat& s = run.seats[seat];
    Cards& pack = run.packs[seat];
    if (run.review || s.acted || index < 0 || index >= qint64(pack.size()))
        return; // a pick out of turn or of a card not in the pack is ignored
    // The card is stored before the erase, which shifts the later cards down by one.
    s.picks.push_back(pack[size_t(index)]);
    pack.erase(pack.begin() + index);
    // Set before the update and the check below, so the update reports the person as waiting and
    // the last seat to act sees the step as complete.
    s.acted = true;
    if (!s.scripted)
        send_update(run, s, true);
    if (std::all_of(run.seats.begin(), run.seats.end(), [](const Seat& x) { return x.acted; }))
        end_step(id);
}

// The review's counterpart of pick. A ready signal outside a review, or a second one, has no
// effect, and the review ends once each seat is ready.
void LocalPacks::review_ready(int id, size_t seat) {
    Run& run = drafts_.at(id);
    Seat& s = run.seats[seat];
    if (!run.review || s.acted)
        return;
    s.acted = true;
    if (!s.scripted)
        send_update(run, s, true);
    if (std::all_of(run.seats.begin(), run.seats.end(), [](const Seat& x) { return x.acted; }))
        end_step(id);
}

void LocalPacks::end_step(int id) {
    Run& run = drafts_.at(id);
    ++run.step; // the step's timers are stale from here on
    if (run.review) {
        begin_booster(id);
        return;
    }
    // One pack can speak for all, since they start at the same size and lose one card each per
    // step.
    if (run.packs.front().empty()) {
        if (run.booster >= DRAFT_BOOSTERS) {
            finish(id);
            return;
        }
        // Raised before the review, so the review's updates already carry the number of the coming
        // booster. The last booster has no review, because finish is reached first.
        ++run.booster;
        run.review = true;
        begin_step(id);
        return;
    }
    // The packs go round: to the left in odd boosters, to the right in even ones.
    const size_t n = run.packs.size();
    // With four seats in an odd booster, seat 0's pack goes to seat 1 and seat 3's to seat 0; in
    // an even one seat 0's goes to seat 3. Adding n before subtracting 1 keeps the unsigned index
    // from wrapping below zero.
    std::vector<Cards> passed(n);
    for (size_t i = 0; i < n; ++i)
        passed[run.booster % 2 == 1 ? (i + 1) % n : (i + n - 1) % n] = std::move(run.packs[i]);
    run.packs = std::move(passed);
    ++run.pick;
    begin_step(id);
}

// Sends the people their final picks and frees them from the draft, then starts deck building for
// those still connected. The run itself is erased later by built, because build_deck reads the
// picks from it.
void LocalPacks::finish(int id) {
    Run& run = drafts_.at(id);
    for (const Seat& s : run.seats) {
        if (s.scripted)
            continue;
        com::DraftUpdate u;
        u.booster = run.booster;
        u.total_boosters = DRAFT_BOOSTERS;
        u.finished = true;
        u.picked_count = qint64(s.picks.size());
        u.append_picked(s.picks);
        for (ServerConnection* conn : server_.sessions_of(s.account))
            conn->send_frame(msg::DRAFT_UPDATE, u.SerializeToBytes());
        draft_of_.remove(s.account);
        drafted_.insert(s.account, s.picks);
    }
    // Deck building from the picks: the hero first, then the first player, then the deck.
    for (const Seat& s : run.seats) {
        if (!deck_building_ || s.scripted || server_.sessions_of(s.account).isEmpty())
            continue;
        builders_.insert(s.account, Builder{id, next_match_id_++, Build::HERO});
        // Counts the people the run is waiting for. Each is taken off once, by a sent deck or by a
        // closed session, whichever removes the builder.
        ++run.building;
        const QString account = s.account;
        const qint64 match_id = builders_.value(account).match_id;
        // Captures the account and match id by value, since neither the seat nor the builder is
        // sure to exist after the delay. If the person has left, there are no sessions and nothing
        // is sent.
        server_.later(BUILD_DELAY_MS, [this, account, match_id] {
            com::HeroChoiceRequest r = LocalPregame::hero_request(match_id);
            r.clear_packs(); // the pool is what was drafted
            for (ServerConnection* conn : server_.sessions_of(account))
                conn->send_frame(msg::HERO_CHOICE_REQUEST, r.SerializeToBytes());
        });
    }
    if (run.building == 0)
        built(id);
}

void LocalPacks::build_deck(ServerConnection& conn, const QString& account, const ReceivedFrame& frame) {
    // The subscript would insert an empty builder for an unknown account; on_frame calls this only
    // for accounts that have one.
    Builder& b = builders_[account];
    switch (frame.type) {
    case msg::HERO_CHOICE:
        // The stages run HERO, FIRST_PLAYER, SIDEBOARD, and a frame for another stage is dropped.
        // A repeated choice therefore does not trigger the next request twice.
        if (b.stage != Build::HERO)
            return;
        b.stage = Build::FIRST_PLAYER;
        conn.send_frame(msg::FIRST_PLAYER_REQUEST,
                        LocalPregame::first_player_request(b.match_id, server_.display_name(account)).SerializeToBytes());
        return;
    case msg::FIRST_PLAYER_CHOICE: {
        if (b.stage != Build::FIRST_PLAYER)
            return;
        b.stage = Build::SIDEBOARD;
        com::FirstPlayerChoice choice;
        choice.ParseFromBytes(frame.payload);
        // The standard request's weapons and equipment, with the drafted cards as the deck.
        com::SideboardRequest base = LocalPregame::sideboard_request(b.match_id, QStringLiteral("Rook (bot)"),
                                                                     choice.seat == 0);
        com::SideboardRequest r = base;
        // The request is kept as a frame while its card lists are emptied and filled again. The
        // three pool lists run in parallel, so a card added to one needs its entry in the other
        // two.
        r.clear_pool();
        r.clear_pool_quantities();
        r.clear_pool_default_deck();
        r.clear_foil_refs();
        // The message getters count from 1, hence the loop from 1 up to and including the size.
        for (qint64 i = 1; i <= base.pool_size(); ++i) {
            const auto card = base.get_pool(i);
            if (card->types_size() > 0 && card->get_types(1) == "Action")
                continue;
            r.add_pool(card);
            r.add_pool_quantities(base.get_pool_quantities(i));
            r.add_pool_default_deck(base.get_pool_default_deck(i));
        }
        const auto it = drafts_.find(b.draft_id);
        Cards picks;
        if (it != drafts_.end())
            if (const auto seat = seat_of(it->second, account))
                picks = it->second.seats[*seat].picks;
        // Merges equal cards by ref, while distinct keeps the order of first picks. Two copies of
        // IAR-001 become one pool entry with quantity 2; a foil ref is added for each foil copy.
        QHash<QString, qint64> count;
        QList<std::shared_ptr<com::CardInfo>> distinct;
        for (const auto& c : picks) {
            const QString ref = QString::fromStdString(c->ref);
            if (!count.contains(ref))
                distinct << c;
            ++count[ref];
            if (c->foil)
                r.add_foil_refs(c->ref);
        }
        for (const auto& c : distinct) {
            const qint64 n = count.value(QString::fromStdString(c->ref));
            r.add_pool(c);
            r.add_pool_quantities(n);
            // All copies start in the deck, so the person begins from the full draft and takes
            // cards out.
            r.add_pool_default_deck(n);
        }
        // Every drafted card that is not for the arena must go in.
        r.min_deck = std::count_if(picks.begin(), picks.end(), [](const auto& c) {
            const std::string type = c->types_size() > 0 ? c->get_types(1) : std::string();
            return type != "Weapon" && type != "Equipment";
        });
        conn.send_frame(msg::SIDEBOARD_REQUEST, r.SerializeToBytes());
        return;
    }
    case msg::SIDEBOARD_CHOICE: {
        if (b.stage != Build::SIDEBOARD)
            return;
        com::SideboardResult result;
        result.ok = true;
        conn.send_frame(msg::SIDEBOARD_RESULT, result.SerializeToBytes());
        // b refers into builders_, so the id must be copied before the entry is removed.
        const int draft_id = b.draft_id;
        builders_.remove(account);
        built(draft_id);
        return;
    }
    default:
        return;
    }
}

// Takes one person off the count and closes the draft when nobody is left. With two builders, the
// first call leaves 1 and returns; the second reaches 0 and goes on.
void LocalPacks::built(int draft_id) {
    const auto it = drafts_.find(draft_id);
    if (it == drafts_.end())
        return;
    if (--it->second.building > 0)
        return;
    // The callback is moved out and the run erased before it is called, so it finds the draft
    // already closed and may start another one.
    auto done = std::move(it->second.done);
    drafts_.erase(it);
    if (done)
        done();
}

} // namespace kestrune::test
