/*
 * Serves deck building from a catalog generated out of fixed word tables, so the same cards come
 * out on every run. build_catalog() makes the cards, and starter() picks from the served ones to
 * fill the two decks an account begins with. Frames enter at on_frame(): a save is judged by the
 * client's deck rules, then stored and pushed to the account's open sessions, while a refused one
 * only gets its reason back. An account's decks are reached through _decks(), which creates the
 * starters on first use, so the account must be spelled the same way each time.
 */
#include "support/local_decks.h"

#include "decks/deck_rules.h"
#include "protocol/message_codes.h"

#include <algorithm>
#include <array>
#include <string>

namespace kestrune::test {
namespace {

using decks::add_quantity;

namespace msg {
// Makes one constant per message type from the shared list; few are used here, hence maybe_unused.
#define KESTRUNE_LOCAL_CODE(code, NAME, named) [[maybe_unused]] constexpr quint8 NAME = code;
KESTRUNE_MESSAGE_CODES(KESTRUNE_LOCAL_CODE)
#undef KESTRUNE_LOCAL_CODE
} // namespace msg

using Card = std::shared_ptr<com::CardInfo>;

// One row of CLASSES. The row number counts too: it gives the heroes' references, and the starter
// decks name rows 0 and 4, so moving a row can change both.
struct ClassSpec {
    const char* klass;
    const char* adult;
    const char* young;
    const char* talent; // the adult hero's talent, "" for none
    // The position matters: build_catalog() makes the second weapon legendary and the third
    // one-handed.
    std::array<const char*, 3> weapons;
    const char* weapon_kind;
};

// Eight classes, each with an adult and a young hero and three weapons.
const std::array<ClassSpec, 8> CLASSES = {{
    {"Warrior", "Ashe, Ember Warden", "Ashe", "", {"Ironbark Maul", "Dawn Blade", "Cinder Edge"}, "Sword"},
    {"Guardian", "Brom, Stone Wall", "Brom", "Earth", {"Quarry Hammer", "Granite Fist", "Boulder Breaker"}, "Hammer"},
    {"Ninja", "Kiri, Silent Wind", "Kiri", "", {"Reed Kama", "Twin Fang", "Paper Claw"}, "Dagger"},
    {"Ranger", "Vela, Storm Archer", "Vela", "Lightning", {"Ash Longbow", "Thunder Bow", "Wren Shortbow"}, "Bow"},
    {"Wizard", "Orrin, Tide Scholar", "Orrin", "Ice", {"Tidal Staff", "Frost Rod", "Sea Glass Wand"}, "Staff"},
    {"Runeblade", "Mira, Rune Keeper", "Mira", "", {"Rune Saber", "Hex Blade", "Glyph Knife"}, "Sword"},
    {"Brute", "Gorn, Bone Crusher", "Gorn", "", {"Skull Club", "Mammoth Tusk", "Crag Axe"}, "Club"},
    {"Mechanologist", "Tessa, Gear Smith", "Tessa", "", {"Spark Pistol", "Cog Launcher", "Rivet Gun"}, "Gun"},
}};

const std::array<const char*, 20> ADJECTIVES = {
    "Ember", "Gilded", "Tidal", "Rook", "Silent", "Storm", "Frost", "Iron", "Hollow", "Bright",
    "Ashen", "Sunken", "Wild", "Quiet", "Broken", "Crimson", "Pale", "Swift", "Grim", "Lucky"};
const std::array<const char*, 32> NOUNS = {
    "Strike", "Thought", "Ward", "Plate", "Charge", "Feint", "Volley", "Surge", "Stance", "Lunge",
    "Roar", "Spark", "Tempest", "Parry", "Rush", "Bolt", "Hymn", "Gambit", "Omen", "Crash",
    "Riposte", "Flurry", "Bastion", "Howl", "Mirage", "Tremor", "Torrent", "Verdict", "Whirl", "Pact",
    "Snare", "Beacon"};
// The served catalog: ten names a class and sixteen generic ones, each in three colours (a few
// hundred cards, every one with its placeholder face). The benchmarks' large catalog has the
// same shape with more names.
constexpr int SERVED_NAMES_PER_CLASS = 10;
// The Wizard starter uses all thirteen of these that have no talent to reach its twenty names, so
// a lower number changes that deck.
constexpr int SERVED_GENERIC_NAMES = 16;
// With the generic names below this needs 8 x 70 + 80 = 640 names, exactly the 20 x 32 pairs the
// word tables give; more would repeat names. Three colours of each and 72 other cards make 1992
// cards.
constexpr int LARGE_NAMES_PER_CLASS = 70;
constexpr int LARGE_GENERIC_NAMES = 80;

// Callers pass -1 for a cost, power or defense the card does not have, because 0 is a real value
// there. A pitch of 0 means no colour.
Card make(const std::string& name, const std::string& ref, const std::string& klass,
          std::initializer_list<const char*> types, std::initializer_list<const char*> subtypes, qint64 pitch,
          qint64 cost, qint64 power, qint64 defense) {
    auto c = std::make_shared<com::CardInfo>();
    c->name = name;
    c->ref = ref;
    c->klass = klass;
    for (const char* t : types)
        c->add_types(t);
    for (const char* s : subtypes)
        c->add_subtypes(s);
    c->pitch = pitch;
    c->cost = cost;
    c->power = power;
    c->defense = defense;
    return c;
}

// The pitch picks a letter from "0RYB", so it must lie between 0 and 3: ("War", 0, 3) gives
// "War-0-B", while pitch 0 adds no suffix, as in "HERO-1".
std::string ref_of(const std::string& prefix, int n, qint64 pitch) {
    return prefix + "-" + std::to_string(n) + (pitch ? "-" + std::string(1, "0RYB"[pitch]) : std::string());
}

// The order of the cards is part of the result: starter() takes the first ones that fit, so cards
// added or moved here can change the starter decks.
std::vector<Card> build_catalog(int names_per_class, int generic_names) {
    std::vector<Card> out;
    int image = 0;
    auto art = [&](Card& c) {
        // The face drawn for the card: its reference, or a name of its own without one.
        c->image_path = c->ref.empty() ? "noref_" + std::to_string(image) + ".png" : c->ref + ".png";
        // Counts every card, not just those without a reference, so a "noref_" name cannot come up
        // twice in one catalog.
        ++image;
    };
    // Heroes.
    for (size_t k = 0; k < CLASSES.size(); ++k) {
        const ClassSpec& cs = CLASSES[k];
        // Adults get the even hero numbers and the young the odd ones: Brom's row 1 gives HERO-2
        // and HERO-3. Only the adult has the class talent.
        auto adult = make(cs.adult, ref_of("HERO", int(k) * 2, 0), cs.klass, {"Hero"}, {}, 0, -1, -1, -1);
        if (*cs.talent)
            adult->add_talents(cs.talent);
        adult->age = "Adult";
        art(adult);
        out.push_back(adult);
        auto young = make(cs.young, ref_of("HERO", int(k) * 2 + 1, 0), cs.klass, {"Hero"}, {}, 0, -1, -1, -1);
        young->age = "Young";
        art(young);
        out.push_back(young);
    }
    // Weapons, one of each class legendary.
    int n = 0;
    for (const ClassSpec& cs : CLASSES) {
        for (size_t w = 0; w < cs.weapons.size(); ++w) {
            auto c = make(cs.weapons[w], ref_of("WPN", n++, 0), cs.klass, {"Weapon"}, {cs.weapon_kind, w == 2 ? "1H" : "2H"},
                          0, -1, 3 + qint64(w), -1);
            if (w == 1)
                c->add_keywords("Legendary");
            art(c);
            out.push_back(c);
        }
    }
    // Generic equipment for four body_slots; the first of each slot legendary.
    const std::array<const char*, 4> body_slots = {"Head", "Chest", "Arms", "Legs"};
    const std::array<const char*, 5> equipment = {"Crown", "Mail", "Bracers", "Greaves", "Mantle"};
    n = 0;
    for (size_t s = 0; s < body_slots.size(); ++s) {
        for (size_t e = 0; e < equipment.size(); ++e) {
            // s * 5 + e runs from 0 to 19, so each of the twenty pieces gets an adjective of its
            // own.
            const std::string name = std::string(ADJECTIVES[(s * 5 + e) % ADJECTIVES.size()]) + " " + equipment[e] +
                                     " of the " + body_slots[s];
            auto c = make(name, ref_of("EQ", n++, 0), "Generic", {"Equipment"}, {body_slots[s]}, 0, -1, -1, qint64(e % 3));
            c->add_keywords(e == 0 ? "Legendary" : e % 2 ? "Blade Break" : "Battleworn");
            art(c);
            out.push_back(c);
        }
    }
    // Actions: a name in three colours each; class cards first, then generic ones.
    const std::array<const char*, 4> keywords = {"Go again", "Dominate", "Intimidate", "Overpower"};
    int word = 0;
    // word runs on across the classes and the generic names, which keeps both names and references
    // distinct. The adjective changes with every step and the noun after twenty: word 25 is "Storm
    // Thought".
    auto add_names = [&](const std::string& klass, int count, const char* talent) {
        for (int i = 0; i < count; ++i, ++word) {
            const std::string name = std::string(ADJECTIVES[size_t(word) % ADJECTIVES.size()]) + " " +
                                     NOUNS[size_t(word / int(ADJECTIVES.size())) % NOUNS.size()];
            // Names go round in sixes: three attacks, an instant, a defense reaction and an aura.
            const int kind = i % 6;
            for (qint64 pitch = 1; pitch <= 3; ++pitch) {
                const bool attack = kind < 3;
                const char* type = kind == 3 ? "Instant" : kind == 4 ? "Defense Reaction" : "Action";
                // A lower pitch hits harder: with i = 2 the red attack has power 7 - 1 - 2 = 4 and
                // the blue one 2. Instants have no defense.
                auto c = make(name, ref_of(klass.substr(0, 3), word, pitch), klass, {type},
                              {}, pitch, qint64(i % 4), attack ? 7 - pitch - (i % 3) : -1, kind == 3 ? -1 : 3);
                if (attack)
                    c->add_subtypes("Attack");
                if (kind == 5)
                    c->add_subtypes("Aura");
                if (i % 5 == 0)
                    c->add_keywords(keywords[size_t(i / 5) % keywords.size()]);
                if (*talent && i % 7 == 0)
                    c->add_talents(talent);
                // A few cards of every class are known by name only, without a reference.
                if (i % 23 == 9 && pitch == 2)
                    c->ref.clear();
                // Must follow the clearing of the reference above, as the image name is taken from
                // the reference the card ends up with.
                art(c);
                out.push_back(c);
            }
        }
    };
    for (const ClassSpec& cs : CLASSES)
        add_names(cs.klass, names_per_class, cs.talent);
    add_names("Generic", generic_names, "Ice");
    // Colourless generic cards (pitch 0) and two legendary actions.
    for (int i = 0; i < 12; ++i) {
        // Pitch 0 also keeps these out of the starter decks, which take coloured actions only.
        auto c = make(std::string("Relic of ") + NOUNS[size_t(i)], ref_of("REL", i, 0), "Generic", {"Action"}, {"Item"},
                      0, qint64(i % 3), -1, -1);
        if (i < 2)
            c->add_keywords("Legendary");
        art(c);
        out.push_back(c);
    }
    return out;
}

// klass is a row of CLASSES. The deck comes to 65 cards: one weapon, four pieces of equipment and
// twenty names three times. It depends on the catalog's order and nothing random, so every account
// gets the same starters.
com::Deck starter(qint64 id, const char* name, size_t klass) {
    const auto& cards = LocalDecks::catalog();
    const ClassSpec& cs = CLASSES[klass];
    com::Deck d;
    d.deck_id = id;
    d.name = name;
    d.hero = cs.adult;
    auto add = [&](const com::CardInfo& c, qint64 q) {
        auto dc = d.add_cards();
        dc->card_name = c.name;
        dc->ref = c.ref;
        dc->quantity = q;
    };
    // Twenty names of the class and generic ones the hero may use, three copies of one colour
    // each (the colours in turn), so that every name keeps within the copy limit; a weapon and
    // four pieces of equipment.
    constexpr int ACTION_NAMES = 20;
    int actions = 0, equipment = 0;
    bool weapon = false;
    std::vector<std::string> names_taken;
    auto taken = [&](const std::string& name) {
        return std::find(names_taken.begin(), names_taken.end(), name) != names_taken.end();
    };
    // The colour wanted follows from the number of names taken so far: red for the first, yellow
    // for the second, blue for the third, then red again. Cards with a talent or without a
    // reference are passed over.
    auto takes_action = [&](const com::CardInfo& c, bool any_pitch) {
        return (c.klass == cs.klass || c.klass == "Generic") && c.types_size() && c._types[0] != "Weapon" &&
               c._types[0] != "Equipment" && c.pitch >= 1 && (any_pitch || c.pitch == 1 + actions % 3) &&
               !c.ref.empty() && c.talents_size() == 0 && actions < ACTION_NAMES && !taken(c.name);
    };
    // The first pass keeps to the colours in turn and also picks weapon and equipment. The second
    // takes any colour to fill places still open, as when the only colour wanted of a name has no
    // reference.
    for (const bool any_pitch : {false, true}) {
        for (const auto& c : cards) {
            const bool is_weapon = c->types_size() && c->_types[0] == "Weapon";
            const bool is_equipment = c->types_size() && c->_types[0] == "Equipment";
            if (!any_pitch && is_weapon && c->klass == cs.klass && !weapon) {
                add(*c, 1);
                weapon = true;
            } else if (!any_pitch && is_equipment && equipment < 4 && c->keywords_size() &&
                       c->_keywords[0] != "Legendary") {
                add(*c, 1);
                ++equipment;
            } else if (takes_action(*c, any_pitch)) {
                add(*c, 3);
                names_taken.push_back(c->name);
                ++actions;
            }
        }
    }
    return d;
}

QString text(const std::string& s) { return QString::fromStdString(s); }

} // namespace

LocalDecks::LocalDecks(LocalGameServer& server) : LocalFeature(server) {}

// Built on the first call and kept for the whole run, so pointers to its cards stay valid.
const std::vector<std::shared_ptr<com::CardInfo>>& LocalDecks::catalog() {
    static const std::vector<Card> cards = build_catalog(SERVED_NAMES_PER_CLASS, SERVED_GENERIC_NAMES);
    return cards;
}

const std::vector<std::shared_ptr<com::CardInfo>>& LocalDecks::large_catalog() {
    static const std::vector<Card> cards = build_catalog(LARGE_NAMES_PER_CLASS, LARGE_GENERIC_NAMES);
    return cards;
}

QString LocalDecks::starter_hero(int i) { return QLatin1String(CLASSES[i == 0 ? 0 : 4].adult); }

// Returns a reference into the hash, which adding another account may invalidate, so don't keep it
// across calls for other accounts. An account that has deleted all its decks keeps an empty list
// and does not get the starters back.
std::vector<com::Deck>& LocalDecks::_decks(const QString& account) {
    auto it = decks_.find(account);
    if (it == decks_.end())
        it = decks_.insert(account, {starter(1, "Starter: Ember Vanguard", 0), starter(2, "Starter: Tidal Court", 4)});
    return *it;
}

std::vector<com::Deck> LocalDecks::decks_of(const QString& account) { return _decks(account); }

QByteArray LocalDecks::_list_bytes(const QString& account) {
    com::DecksResponse reply;
    for (const com::Deck& d : _decks(account))
        *reply.add_decks() = d;
    return reply.SerializeToBytes();
}

void LocalDecks::_push(const QString& account) {
    const QByteArray bytes = _list_bytes(account);
    for (ServerConnection* conn : server_.sessions_of(account))
        conn->send_frame(msg::DECKS, bytes);
}

// Stores nothing of the deck, so it can be asked before a save. The checks run from the deck as a
// whole to its single cards, and the first that fails gives the reason.
QString LocalDecks::judge(const com::SaveDeck& deck, const QString& account) {
    if (QString::fromStdString(deck.name).trimmed().isEmpty())
        return QStringLiteral("A deck needs a name.");
    // The client's own deck rules over the served catalog: what its editor lets a player build
    // is what is taken here.
    static const decks::DeckRules catalog_rules = [] {
        decks::DeckRules r;
        r.set_catalog(catalog());
        return r;
    }();
    // Works on a copy, since the deck is built up in the rules below and must not carry over into
    // the next call.
    decks::DeckRules rules = catalog_rules;
    const com::CardInfo* hero = rules.by_name(text(deck.hero));
    if (!hero || !decks::DeckRules::_is_hero(*hero))
        return QStringLiteral("Unknown hero: %1").arg(text(deck.hero));
    std::vector<com::Deck>& mine = _decks(account);
    // Id 0 asks for a new deck, so only then does the limit count; a full account can still change
    // the decks it has.
    if (deck.deck_id != 0) {
        bool owned = false;
        for (const com::Deck& d : mine)
            owned = owned || d.deck_id == deck.deck_id;
        if (!owned)
            return QStringLiteral("Unknown deck.");
    } else if (int(mine.size()) >= MAX_DECKS) {
        return QStringLiteral("Too many decks.");
    }
    rules.new_deck(text(deck.hero));
    for (qsizetype i = 0; i < deck.cards_size(); ++i) {
        const auto& dc = deck._cards[size_t(i)];
        if (!dc)
            continue;
        const QString key = text(dc->ref);
        const com::CardInfo* card = rules.by_ref(key);
        if (!card) {
            // A card without a reference is sent by its name. The name is accepted only for such a
            // card: one that has a reference must be sent by it.
            const com::CardInfo* named = rules.by_name(key);
            card = named && named->ref.empty() ? named : nullptr;
        }
        if (!card)
            return QStringLiteral("Unknown card: %1").arg(key);
        if (!rules._card_legal(*card))
            return QStringLiteral("%1 is not legal for %2.").arg(text(card->name), text(hero->name));
        // The inventory copies are part of the quantity, not on top of it.
        if (dc->inventory_quantity > dc->quantity)
            return QStringLiteral("More copies of %1 in the inventory than in the deck.").arg(text(card->name));
        // Adds to what the key already has, so a card listed twice with 2 copies counts as 4 and
        // cannot slip under the limit.
        rules._set_copies(key, add_quantity(rules.total_of(key), dc->quantity));
    }
    // Asked after all cards are in, because the colours of one name share the limit: three red and
    // one blue are too many for an adult hero.
    const QString over = rules.first_over_limit();
    if (!over.isEmpty())
        return QStringLiteral("Too many copies of %1.").arg(over);
    return {};
}

bool LocalDecks::on_frame(ServerConnection& conn, const QString& account, const ReceivedFrame& frame) {
    // Passing the frame on lets the server's fixed deck list answer instead.
    if (!enabled_)
        return false;
    switch (frame.type) {
    case msg::GET_COLLECTION: {
        static const QByteArray bytes = [] {
            com::CatalogResponse reply;
            reply.append_cards(catalog());
            return reply.SerializeToBytes();
        }();
        conn.send_frame(msg::COLLECTION, bytes);
        return true;
    }
    case msg::GET_DECKS:
        conn.send_frame(msg::DECKS, _list_bytes(account));
        return true;
    case msg::SAVE_DECK: {
        com::SaveDeck save;
        save.ParseFromBytes(frame.payload);
        com::SaveDeckResult result;
        const QString reason = judge(save, account);
        if (!reason.isEmpty()) {
            result.error = reason.toStdString();
            conn.send_frame(msg::SAVE_DECK_RESULT, result.SerializeToBytes());
            return true;
        }
        com::Deck stored;
        // A new id is drawn only once the deck is accepted. The counter serves all accounts and
        // starts at 100, clear of the starters' ids 1 and 2.
        stored.deck_id = save.deck_id != 0 ? save.deck_id : next_id_++;
        stored.name = save.name;
        stored.hero = save.hero;
        for (qsizetype i = 0; i < save.cards_size(); ++i) {
            const auto& dc = save._cards[size_t(i)];
            if (!dc)
                continue;
            auto c = stored.add_cards();
            *c = *dc;
            // The card's name is filled in from the catalog rather than taken from the client. For
            // a card without a reference the ref field holds the name, as in judge().
            for (const auto& card : catalog()) {
                if (card->ref == dc->ref || (card->ref.empty() && card->name == dc->ref)) {
                    c->card_name = card->name;
                    break;
                }
            }
        }
        std::vector<com::Deck>& mine = _decks(account);
        bool replaced = false;
        for (com::Deck& d : mine) {
            if (d.deck_id == stored.deck_id) {
                d = stored;
                replaced = true;
            }
        }
        if (!replaced)
            mine.push_back(stored);
        result.ok = true;
        result.deck_id = stored.deck_id;
        // The result goes out before the pushed list, so the saving client knows its deck's id
        // when the list arrives.
        conn.send_frame(msg::SAVE_DECK_RESULT, result.SerializeToBytes());
        _push(account);
        return true;
    }
    case msg::DELETE_DECK: {
        com::DeleteDeck del;
        del.ParseFromBytes(frame.payload);
        std::vector<com::Deck>& mine = _decks(account);
        // An unknown id removes nothing. There is no result frame: the pushed list is the answer
        // either way.
        std::erase_if(mine, [&](const com::Deck& d) { return d.deck_id == del.deck_id; });
        _push(account);
        return true;
    }
    default:
        return false;
    }
}

} // namespace kestrune::test
