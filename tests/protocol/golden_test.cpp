// Golden encodings, one table per message family: each row builds a message, and its
// encoding must equal the bytes on the wire exactly; decoding those bytes must give the
// same encoding back.
#include "support/hex.h"
#include "protocol/com.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// One row of a golden table. The test bodies fill vectors of these and hand them to check, which
// runs both functions against the same wire text. The rows set non-default values in fields, leave
// others at their defaults, and so pin which fields are written, under which key and in what
// order.
struct Golden {
    const char* name;
    std::function<QByteArray()> encode;
    // Gets the bytes parsed from wire, not the output of encode, so a fault in encoding cannot
    // hide one in decoding.
    std::function<QByteArray(const QByteArray&)> reencode; // decode, then encode again
    // Hex text that the row does not own. A c_str() of a temporary string is allowed here because
    // the temporary lives until the full check({...}) expression ends; storing the rows in a
    // variable first would leave the pointer dangling.
    const char* wire;
};

// M appears only in the body, so it cannot be deduced and a row has to name it, as in
// via<com::Ping>(). A row naming another message type than its encode function would still
// compile.
template <typename M>
std::function<QByteArray(const QByteArray&)> via() {
    return [](const QByteArray& b) {
        M m;
        // The return value is the offset where decoding stopped, so a smaller number means that
        // part of the golden bytes was not read. EXPECT rather than ASSERT lets the lambda go on
        // and return its bytes, which ASSERT could not do in a function with a return value.
        EXPECT_EQ(m.ParseFromBytes(b), b.size());
        return m.SerializeToBytes();
    };
}

void check(const std::vector<Golden>& rows) {
    for (const auto& r : rows) {
        // Rows share the same two assertions, so without the trace a failure would not say which
        // row it came from.
        SCOPED_TRACE(r.name);
        const QByteArray wire = hex(r.wire);
        // Both sides go through to_hex, so the spacing used in the table does not matter and a
        // mismatch prints as readable hex.
        EXPECT_EQ(to_hex(r.encode()), to_hex(wire));
        EXPECT_EQ(to_hex(r.reencode(wire)), to_hex(wire));
    }
}

// Key 08 is field 1 as a varint, 63 hex is 99; 12 is field 2 with 4 bytes, "Kano"; 32 is field 6
// with 9 bytes, "Legendary".
const char* kLegendaryKano = "08 63 12 04 4B 61 6E 6F 32 09 4C 65 67 65 6E 64 61 72 79";
// A negative number is written as its 64-bit two's complement, 7 bits per byte: nine FF bytes
// carry 63 one bits and the closing 01 carries the last, ten bytes in all.
const char* kMinusOne = "FF FF FF FF FF FF FF FF FF 01";

// The space keeps the last byte of a and the first byte of b apart in the hex text.
std::string cat(const char* a, const char* b) { return std::string(a) + " " + b; }

} // namespace

TEST(Golden, AccountKeepAliveAndMatchmaking) {
    // A varint puts the low 7 bits first: 300 is 2 * 128 + 44, so it becomes 2C with the
    // continuation bit, AC, then 02. A key is the field number times 8 plus the wire type, so
    // deck_id in field 2 gives 10.
    check({
        {"salt request", [] { com::SaltRequest m; m.identifier = "hello"; return m.SerializeToBytes(); },
         via<com::SaltRequest>(), "0A 05 68 65 6C 6C 6F"},
        {"ping 300", [] { com::Ping m; m.nonce = 300; return m.SerializeToBytes(); }, via<com::Ping>(),
         "08 AC 02"},
        {"join queue without deck", [] { return com::JoinQueue().SerializeToBytes(); }, via<com::JoinQueue>(), ""},
        {"join queue deck 5", [] { com::JoinQueue m; m.deck_id = 5; return m.SerializeToBytes(); },
         via<com::JoinQueue>(), "10 05"},
        {"login request never carries a password",
         [] {
             com::LoginRequest m;
             m.username = "ab";
             m.client_version = "0.6.0";
             // Two raw bytes of value 1, not text: key 22 (field 4), length 02, then 01 01. Field
             // 2 does not occur in the expected bytes, which go from key 0A to 1A.
             m.auth_secret = QByteArray(2, '\x01');
             return m.SerializeToBytes();
         },
         via<com::LoginRequest>(), "0A 02 61 62 1A 05 30 2E 36 2E 30 22 02 01 01"},
        {"register request",
         [] {
             com::RegisterRequest m;
             m.username = "ab";
             m.email = "e";
             m.auth_secret = QByteArray(1, '\x02');
             m.kdf_salt = QByteArray(1, '\x03');
             return m.SerializeToBytes();
         },
         via<com::RegisterRequest>(), "0A 02 61 62 1A 01 65 22 01 02 2A 01 03"},
        {"logout carries the token alone", [] { com::AuthRequest m; m.token = "t"; return m.SerializeToBytes(); },
         via<com::AuthRequest>(), "0A 01 74"},
        {"authenticate",
         [] {
             // The logout row uses the same type with client_version left empty; an empty string
             // is omitted, so only the 12 05 part tells the two encodings apart.
             com::AuthRequest m;
             m.token = "t";
             m.client_version = "0.6.0";
             return m.SerializeToBytes();
         },
         via<com::AuthRequest>(), "0A 01 74 12 05 30 2E 36 2E 30"},
        {"match found", [] { com::MatchFound m; m.match_id = 42; m.opponent = "Bo"; return m.SerializeToBytes(); },
         via<com::MatchFound>(), "08 2A 12 02 42 6F"},
    });
}

TEST(Golden, CardsOfTheSnapshot) {
    // A default card encodes to no bytes, while target_seat -1 costs twelve: two for the key of
    // field 24 (24 * 8 = 192, written C0 01) and ten for the value.
    check({
        {"legendary Kano",
         [] {
             com::CardInfo c;
             c.instance_id = 99;
             c.name = "Kano";
             c.add_keywords("Legendary");
             return c.SerializeToBytes();
         },
         via<com::CardInfo>(), kLegendaryKano},
        {"target seat -1", [] { com::CardInfo c; c.target_seat = -1; return c.SerializeToBytes(); },
         via<com::CardInfo>(), "C0 01 FF FF FF FF FF FF FF FF FF 01"},
        {"controller seat 0 is not written", [] { return com::CardInfo().SerializeToBytes(); },
         via<com::CardInfo>(), ""},
        {"controller seat 1", [] { com::CardInfo c; c.controller_seat = 1; return c.SerializeToBytes(); },
         via<com::CardInfo>(), "B8 01 01"},
        {"counter and ability",
         [] {
             com::CardInfo c;
             auto k = c.add_counters();
             k->kind = "a";
             // The negative count fills ten bytes, so the counter's length is 3 for the kind, 1
             // for the key and 10 for the value: 14, or 0E. The length must be that of the encoded
             // entry, which shifts whenever a value's varint grows.
             k->count = -1;
             auto ab = c.add_abilities();
             ab->label = "x";
             ab->playable = true;
             return c.SerializeToBytes();
         },
         via<com::CardInfo>(), cat("82 01 0E 0A 01 61 10", kMinusOne).append(" 92 01 05 12 01 78 18 01").c_str()},
        {"chain link with an empty attack card",
         [] {
             com::ChainLinkInfo l;
             // A message held by pointer is written when the pointer is set, even if its content
             // is empty: key 1A, length 00. The next row leaves the pointer unset and has no 1A.
             l.attack = std::make_shared<com::CardInfo>();
             return l.SerializeToBytes();
         },
         via<com::ChainLinkInfo>(), "1A 00"},
        {"chain link flags and defenders",
         [] {
             com::ChainLinkInfo l;
             l.add_defenders()->instance_id = 5;
             l.go_again = true;
             l.has_crush = true;
             // Assigned last but written as 60 03 between the two flags 40 01 and 68 01: the order
             // of assignment has no influence on the bytes.
             l.defense_total = 3;
             return l.SerializeToBytes();
         },
         via<com::ChainLinkInfo>(), "2A 02 08 05 40 01 60 03 68 01"},
    });
}

TEST(Golden, PlayerAndOpponentViews) {
    check({
        {"own view of seat 0 with life 20", [] { com::PlayerView v; v.life = 20; return v.SerializeToBytes(); },
         via<com::PlayerView>(), "18 14"},
        {"own soul written after the arena",
         [] {
             // The lists are filled in the reverse of their wire order, with a different id in
             // each, so the bytes show which list comes where: arena (field 10), soul (22), hand
             // (11), then chi (19). Field numbers do not ascend here, so sorting the writes by
             // number would break the row.
             com::PlayerView v;
             v.add_hand()->instance_id = 3;
             v.add_soul()->instance_id = 2;
             v.add_arena()->instance_id = 1;
             v.chi = 1;
             return v.SerializeToBytes();
         },
         via<com::PlayerView>(), "52 02 08 01 B2 01 02 08 02 5A 02 08 03 98 01 01"},
        {"opponent soul before arsenal, both after the arena",
         [] {
             // Again not in numeric order: seat (field 1), soul (24), arsenal (23), hand_count
             // (11), eliminated (22). Ids 5 and 4 tell soul and arsenal apart.
             com::OpponentView v;
             v.seat = 2;
             v.add_arsenal()->instance_id = 4;
             v.add_soul()->instance_id = 5;
             v.hand_count = 3;
             v.eliminated = true;
             return v.SerializeToBytes();
         },
         via<com::OpponentView>(), "08 02 C2 01 02 08 05 BA 01 02 08 04 58 03 B0 01 01"},
    });
}

TEST(Golden, GameStateAndChoice) {
    check({
        {"empty snapshot", [] { return com::GameState().SerializeToBytes(); }, via<com::GameState>(), ""},
        {"present empty own view", [] {
             com::GameState g;
             // Setting the pointer alone yields 3A 00, whereas the empty snapshot above yields
             // nothing, so a reader can tell a present but empty view from an absent one.
             g.you = std::make_shared<com::PlayerView>();
             return g.SerializeToBytes();
         },
         via<com::GameState>(), "3A 00"},
        {"no clock runs", [] { com::GameState g; g.clock_running_seat = -1; return g.SerializeToBytes(); },
         via<com::GameState>(), "F8 01 FF FF FF FF FF FF FF FF FF 01"},
        {"choice with a 0 candidate",
         [] {
             com::GameState g;
             g.has_choice = true;
             g.choice = std::make_shared<com::ChoiceInfo>();
             // Zero is left out even inside the nested message: the 9 bytes after 6A are 5 for the
             // prompt and 2 for each of the two candidates.
             g.choice->chooser = 0;
             g.choice->prompt = "may";
             // List elements are written even when zero, as 28 00, unlike single fields. Dropping
             // it would turn the candidates 0 and 7 into 7 alone.
             g.choice->add_candidates(0);
             g.choice->add_candidates(7);
             // Set last, yet written first as 18 01, ahead of has_choice (60 01) and the choice
             // itself (6A).
             g.phase = com::PH_ACTION;
             return g.SerializeToBytes();
         },
         via<com::GameState>(), "18 01 60 01 6A 09 22 03 6D 61 79 28 00 28 07"},
        {"lists of card ids", [] {
             com::GameState g;
             // Field 25 gives key 25 * 8 = 200, which no longer fits 7 bits and takes two bytes,
             // C8 01; the value 300 follows as AC 02.
             g.add_playable_cards(300);
             g.add_activatable_cards(1);
             g.clock_enabled = true;
             return g.SerializeToBytes();
         },
         via<com::GameState>(), "C8 01 AC 02 E0 01 01 88 02 01"},
    });
}

TEST(Golden, ActionsAndReplays) {
    auto action = [](qint64 kind, qint64 card, qint64 index, std::vector<qint64> cards) {
        // Captures by value because the returned lambda is stored in a row and runs inside check,
        // after the parameters of action are gone.
        return [=] {
            com::GameAction a;
            a.kind = kind;
            a.card = card;
            a.ability_index = index;
            // An empty list adds no bytes, so declaring no defenders is just the kind, 08 05.
            a.append_cards(cards);
            return a.SerializeToBytes();
        };
    };
    using A = com::GameAction;
    // The kind of a pass is 0 and so the whole message is empty. Ability 0 is omitted in the same
    // way, making index 0 the meaning of a missing field 3. An answer of [0] is 08 06 20 00 and
    // stays distinct from the empty answer 08 06.
    check({
        {"pass", action(A::PASS_PRIORITY, 0, 0, {}), via<A>(), ""},
        {"play card 300", action(A::PLAY_CARD, 300, 0, {}), via<A>(), "08 02 10 AC 02"},
        {"pitch card 300", action(A::PITCH, 300, 0, {}), via<A>(), "08 01 10 AC 02"},
        {"activate weapon 7", action(A::ACTIVATE_WEAPON, 7, 0, {}), via<A>(), "08 03 10 07"},
        {"ability 0 of card 7", action(A::ACTIVATE_ABILITY, 7, 0, {}), via<A>(), "08 04 10 07"},
        {"ability 2 of card 7", action(A::ACTIVATE_ABILITY, 7, 2, {}), via<A>(), "08 04 10 07 18 02"},
        {"empty answer", action(A::MAKE_CHOICE, 0, 0, {}), via<A>(), "08 06"},
        {"answer [0]", action(A::MAKE_CHOICE, 0, 0, {0}), via<A>(), "08 06 20 00"},
        {"answer [0, 7]", action(A::MAKE_CHOICE, 0, 0, {0, 7}), via<A>(), "08 06 20 00 20 07"},
        {"no defenders", action(A::DECLARE_DEFENDERS, 0, 0, {}), via<A>(), "08 05"},
        {"defenders 5 and 9", action(A::DECLARE_DEFENDERS, 0, 0, {5, 9}), via<A>(), "08 05 20 05 20 09"},
        {"concede", action(A::CONCEDE, 0, 0, {}), via<A>(), "08 07"},
        {"decline rollback", action(A::DECLINE_ROLLBACK, 0, 0, {}), via<A>(), "08 0B"},
        {"empty defense query", [] { return com::DefenseQuery().SerializeToBytes(); }, via<com::DefenseQuery>(), ""},
        {"defense query 5 and 9",
         [] {
             // Numbers in a list are written unpacked, with the key 08 repeated before each value,
             // rather than as one length-delimited run.
             com::DefenseQuery q;
             q.add_selected(5);
             q.add_selected(9);
             return q.SerializeToBytes();
         },
         via<com::DefenseQuery>(), "08 05 08 09"},
        {"get replay 42", [] { com::GetReplay r; r.match_id = 42; return r.SerializeToBytes(); },
         via<com::GetReplay>(), "08 2A"},
        {"replay won by nobody",
         [] {
             com::ReplayData r;
             r.match_id = 42;
             r.available = true;
             r.winner = -1;
             // Three lengths nest here: the 2 data bytes make a view of 4 bytes, which makes a
             // step of 6, giving 2A 06 0A 04 0A 02 18 14. The data is carried as opaque bytes.
             r.add_steps()->add_views()->data = QByteArray("\x18\x14", 2);
             return r.SerializeToBytes();
         },
         via<com::ReplayData>(), "08 2A 10 01 20 FF FF FF FF FF FF FF FF FF 01 2A 06 0A 04 0A 02 18 14"},
        {"a loss is an empty game over", [] { return com::GameOver().SerializeToBytes(); }, via<com::GameOver>(), ""},
        {"draw", [] { com::GameOver g; g.you_won = true; g.draw = true; return g.SerializeToBytes(); },
         via<com::GameOver>(), "08 01 10 01"},
    });
}

TEST(Golden, CollectionAndDecks) {
    check({
        {"deck card with two copies", [] {
             com::DeckCard c;
             c.quantity = 2;
             c.ref = "r1";
             return c.SerializeToBytes();
         },
         via<com::DeckCard>(), "10 02 1A 02 72 31"},
        {"no decks", [] { return com::DecksResponse().SerializeToBytes(); }, via<com::DecksResponse>(), ""},
        {"new untitled blitz deck", [] {
             // deck_id stays 0 and is omitted, so the encoding starts at the name, key 12. That
             // missing field 1 is what sets this row apart from the save of deck 3 below.
             com::SaveDeck d;
             d.name = "Untitled";
             d.hero = "H";
             d.blitz = true;
             return d.SerializeToBytes();
         },
         via<com::SaveDeck>(), "12 08 55 6E 74 69 74 6C 65 64 1A 01 48 28 01"},
        {"save with entries", [] {
             com::SaveDeck d;
             d.deck_id = 3;
             auto c = d.add_cards();
             // The entry is filled through the handle after it was added to d. Its 7 bytes are
             // quantity 10 03, ref 1A 01 61 and inventory_quantity 20 01, by field number and not
             // by assignment.
             c->ref = "a";
             c->quantity = 3;
             c->inventory_quantity = 1;
             return d.SerializeToBytes();
         },
         via<com::SaveDeck>(), "08 03 22 07 10 03 1A 01 61 20 01"},
        {"delete deck", [] { com::DeleteDeck d; d.deck_id = 300; return d.SerializeToBytes(); },
         via<com::DeleteDeck>(), "08 AC 02"},
        {"save result", [] {
             com::SaveDeckResult r;
             r.error = "no";
             r.deck_id = 1;
             return r.SerializeToBytes();
         },
         via<com::SaveDeckResult>(), "12 02 6E 6F 18 01"},
    });
}

TEST(Golden, PreGameChoices) {
    check({
        {"first player choice of seat 0", [] {
             // Seat 0 is not written, so the bytes equal those of a choice whose seat was never
             // set; the next row shows seat 1 adding 10 01.
             com::FirstPlayerChoice c;
             c.match_id = 9;
             return c.SerializeToBytes();
         },
         via<com::FirstPlayerChoice>(), "08 09"},
        {"first player choice of seat 1", [] {
             com::FirstPlayerChoice c;
             c.match_id = 9;
             c.seat = 1;
             return c.SerializeToBytes();
         },
         via<com::FirstPlayerChoice>(), "08 09 10 01"},
        {"hero choice", [] {
             com::HeroChoice c;
             c.match_id = 9;
             c.hero_ref = "h";
             return c.SerializeToBytes();
         },
         via<com::HeroChoice>(), "08 09 12 01 68"},
        {"sideboard choice writes 1, 4, 5, 2, 3", [] {
             com::SideboardChoice c;
             c.match_id = 1;
             c.hero_ref = "h";
             c.dash_start_item = "i";
             // The same reference twice must stay two entries, 12 01 77 12 01 77: the list is
             // neither merged nor reduced to distinct values.
             c.add_arena_refs("w");
             c.add_arena_refs("w");
             auto d = c.add_deck_cards();
             d->ref = "d";
             d->quantity = 2;
             return c.SerializeToBytes();
         },
         via<com::SideboardChoice>(), "08 01 22 01 68 2A 01 69 12 01 77 12 01 77 1A 05 10 02 1A 01 64"},
        {"sideboard choice without hero or item", [] {
             // Empty hero_ref and dash_start_item leave no trace, so the arena entry follows
             // match_id directly.
             com::SideboardChoice c;
             c.match_id = 1;
             c.add_arena_refs("w");
             return c.SerializeToBytes();
         },
         via<com::SideboardChoice>(), "08 01 12 01 77"},
        {"booster whose foil is the first card", [] {
             com::BoosterPack p;
             // foil_index is left at 0 and omitted, so a missing index stands for the first card.
             // The card's ref is field 19, key 9A 01, which makes the entry 4 bytes long.
             p.add_cards()->ref = "a";
             return p.SerializeToBytes();
         },
         via<com::BoosterPack>(), "0A 04 9A 01 01 61"},
        {"booster without a foil", [] {
             com::BoosterPack p;
             // Having no foil needs an explicit -1, because leaving the field out would mean index
             // 0.
             p.foil_index = -1;
             return p.SerializeToBytes();
         },
         via<com::BoosterPack>(), "10 FF FF FF FF FF FF FF FF FF 01"},
        {"first player request for seat 0", [] {
             com::FirstPlayerRequest r;
             r.match_id = 2;
             r.you_decide = true;
             // The seat entry is 3 bytes, 0A 01 61, under key 2A; the 30 seconds follow as 38 1E.
             r.add_seats()->username = "a";
             r.timeout_seconds = 30;
             return r.SerializeToBytes();
         },
         via<com::FirstPlayerRequest>(), "08 02 10 01 2A 03 0A 01 61 38 1E"},
    });
}
