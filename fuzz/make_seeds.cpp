// Writes the seeds of the screen, chat and file fuzzers into fuzz/corpus/<target>/: real
// messages made with the builders the tests and the local server use, and real files as the
// client writes them. Run once after a change of the input format:
//   build-fuzz/fuzz/make_fuzz_seeds fuzz/corpus
#include "client_rig.h"

#include "protocol/com.h"
#include "shell/e2e.h"
#include "shell/settings.h"
#include "support/game_states.h"
#include "support/https_test_server.h"
#include "support/local_packs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace kestrune;
using fuzz::join_messages;

namespace {

// Set by main before the first seed function runs, since put builds every path from it.
QString out_root;

// Replaces a seed of the same name, so a second run refreshes the corpus in place. If opening or
// writing fails the whole run ends with status 1; seeds written before that stay on disk.
void put(const char* target, const char* name, const QByteArray& bytes) {
    const QString dir = QDir(out_root).filePath(QLatin1String(target));
    // Creates missing parents too and accepts a folder that is already there. A failure shows up
    // when the file is opened.
    QDir().mkpath(dir);
    QFile f(QDir(dir).filePath(QLatin1String(name)));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s/%s\n", target, name);
        std::exit(1);
    }
}

// A file that cannot be opened reads as empty, so a caller that depends on the content has to test
// for that.
QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ---- snapshots -------------------------------------------------------------------------

std::shared_ptr<com::GameState> table(int opponents, bool detailed) {
    // The base of every board seed: you in seat 0, the opponents in seats 1 and up. Callers change
    // the returned snapshot freely, as each call makes a new one.
    auto gs = std::make_shared<com::GameState>();
    gs->match_id = 77;
    gs->phase = com::Phase(2);
    gs->your_turn = true;
    gs->your_priority = true;
    // Numbering starts again in each call, so ids of two tables can overlap. Lists of candidates
    // are therefore filled from the hand of the table they belong to.
    qint64 id = 1;
    snapshot::Style style;
    style.detailed_cards = detailed;
    gs->you = std::make_shared<com::PlayerView>();
    snapshot::fill_side(*gs->you, id, 0, style);
    gs->you->username = "carol";
    // The callers below pick cards out of this hand by position, so it must not get shorter than
    // they need.
    for (int i = 0; i < 4; ++i)
        snapshot::fill_card(*gs->you->add_hand(), id++, detailed, style);
    for (int i = 0; i < opponents; ++i) {
        auto o = gs->add_opponents();
        snapshot::fill_side(*o, id, i + 1, style);
        // An opponent's hand is given here as a number, while yours gets its four cards.
        o->hand_count = 4;
    }
    return gs;
}

void board_seeds() {
    const auto start = table(1, false);
    const auto rich = table(3, true);
    auto choice = table(1, false);
    // The flag and the choice object are set together, here and for the labels below.
    choice->has_choice = true;
    choice->choice = std::make_shared<com::ChoiceInfo>();
    choice->choice->prompt = "Choose a card";
    choice->choice->min = 1;
    choice->choice->max = 2;
    // All four hand cards are candidates, of which the prompt asks for one or two.
    for (const auto& c : choice->you->hand())
        choice->choice->add_candidates(c->instance_id);
    // The other form of choice: no candidate cards, but three answers packed into one string and
    // split by bars.
    auto labels = table(1, false);
    labels->has_choice = true;
    labels->choice = std::make_shared<com::ChoiceInfo>();
    labels->choice->prompt = "Pick one";
    labels->choice->labels = "Yes|No|Later";
    labels->choice->max = 1;
    // A combat under way: a card on the stack, an open chain link with a defender, the clocks.
    auto combat = table(1, true);
    combat->chain_open = true;
    combat->combat_step = 2;
    combat->awaiting_defense = true;
    combat->clock_enabled = true;
    // Clocks are in milliseconds: you have five minutes, and the opponent, whose clock is running,
    // has five seconds.
    combat->clock_you_ms = 300000;
    combat->clock_opp_ms = 5000;
    combat->clock_running_seat = 1;
    // Ids 900 and 901 lie far above the table's counter, which starts at 1, so the stack card and
    // the attack keep ids of their own.
    snapshot::fill_card(*combat->add_stack(), 900, true, {});
    auto link = combat->add_chain();
    // Seat 1 attacks seat 0, which is you, in keeping with awaiting_defense above.
    link->attacker = 1;
    link->defender = 0;
    link->attack = std::make_shared<com::CardInfo>();
    snapshot::fill_card(*link->attack, 901, true, {});
    link->power = 6;
    link->go_again = true;
    link->has_on_hit = true;
    link->defense_total = 3;
    // The defender stays in your hand as well, and the loop below offers it as a candidate again,
    // so one id appears in three places of the snapshot.
    link->add_defenders(combat->you->get_hand(1));
    for (const auto& c : combat->you->hand())
        combat->add_defender_candidates(c->instance_id);
    // A payment two short, 1 of 3, for a card from this table's own hand. The draw offer comes in
    // the same snapshot, so the screen has two things to ask at once.
    auto paying = table(1, false);
    paying->awaiting_payment = true;
    paying->payment_cost = 3;
    paying->payment_have = 1;
    paying->payment_card = paying->you->get_hand(2)->instance_id;
    paying->opponent_proposed_draw = true;
    // Uses the ids of start, the table that the last board seed sends along with these candidates.
    com::DefenseCandidates defense;
    for (const auto& c : start->you->hand())
        defense.add_addable(c->instance_id);
    // Added before anything is serialized, so all three seeds that use start carry it.
    start->add_playable_cards(start->you->get_hand(1)->instance_id);
    com::GameOver over;
    over.you_won = true;
    // Selectors: 3 GAME_START, 0 GAME_UPDATE, 4 DEFENSE_CANDIDATES, 5 GAME_OVER; 0x80 ends a frame.
    put("board_state", "start", join_messages({{0x83, start->SerializeToBytes()}}));
    put("board_state", "four_seats", join_messages({{0x80, rich->SerializeToBytes()}}));
    // Two frames, so that a choice by labels replaces a choice by cards already on screen.
    put("board_state", "choice",
        join_messages({{0x80, choice->SerializeToBytes()}, {0x80, labels->SerializeToBytes()}}));
    // The first selector lacks 0x80, so no frame ends between the two snapshots: a two-seat table
    // is followed at once by one with four seats.
    put("board_state", "same_frame",
        join_messages({{0x00, start->SerializeToBytes()}, {0x80, rich->SerializeToBytes()}}));
    put("board_state", "combat", join_messages({{0x80, combat->SerializeToBytes()}}));
    put("board_state", "paying", join_messages({{0x80, paying->SerializeToBytes()}}));
    // The order matters: candidates come before any snapshot, and a snapshot still arrives after
    // the game is over. Each selector is 0x80 plus the kind, so 0x85 is kind 5 with a frame's end.
    put("board_state", "defense_then_over",
        join_messages(
            {{0x84, defense.SerializeToBytes()}, {0x85, over.SerializeToBytes()}, {0x80, start->SerializeToBytes()}}));
}

// ---- events ------------------------------------------------------------------------------

void event_seeds() {
    com::LobbyUpdate lobby;
    lobby.code = "K7QZ";
    // Four seats for the three members below, which leaves one free.
    lobby.size = 4;
    lobby.you_are_host = true;
    lobby.clock_minutes = 25;
    lobby.tournament = true;
    lobby.card_set = "core";
    for (const char* name : {"carol", "Rowan", "dave"}) {
        auto m = lobby.add_members();
        m->username = name;
        m->hero = "Warden Ashe";
        m->is_host = std::string(name) == "carol";
    }
    // Copied before the fourth member joins, so the first seed keeps its free seat while this one
    // can start.
    com::LobbyUpdate full = lobby;
    full.can_start = true;
    full.draft = true;
    auto m = full.add_members();
    m->username = "erin";
    com::LobbyError error;
    error.reason = "Lobby is full";
    put("lobby", "three_of_four", join_messages({{0x80, lobby.SerializeToBytes()}}));
    // Selector 2 is the third message in the lobby fuzzer's list, the error; 0 and 1 both stand
    // for an update.
    put("lobby", "full_then_error", join_messages({{0x80, full.SerializeToBytes()}, {0x82, error.SerializeToBytes()}}));

    com::TournamentUpdate round;
    round.round = 2;
    round.total_rounds = 3;
    round.message = "Round 2 is starting";
    int rank = 1;
    for (const char* name : {"carol", "Rowan", "dave", "erin"}) {
        auto s = round.add_standings();
        s->rank = rank++;
        s->username = name;
        // The rank has already moved on by one here. For carol it is 2, giving 9 points, 3 wins
        // and 0 losses; for erin it is 5, giving 0 points, 0 wins and 3 losses.
        s->match_points = 3u * unsigned(5 - rank);
        s->wins = unsigned(5 - rank);
        s->losses = unsigned(rank - 2);
        s->is_you = std::string(name) == "carol";
    }
    com::TournamentUpdate done = round;
    done.round = 3;
    done.finished = true;
    done.get_standings(1)->wins = 12;
    put("tournament", "round", join_messages({{0x80, round.SerializeToBytes()}}));
    put("tournament", "finished", join_messages({{0x80, round.SerializeToBytes()}, {0x80, done.SerializeToBytes()}}));

    // Set, size and seed are fixed, so the draft and booster seeds can share this one pack.
    const com::BoosterPack pack = test::LocalPacks::booster(QStringLiteral("core"), test::LocalPacks::BOOSTER_CARDS, 7);
    com::DraftUpdate pick;
    pick.booster = 1;
    pick.total_boosters = 3;
    pick.pick_number = 1;
    pick.seconds = 40;
    pick.append_pack(pack.cards());
    // The moment after a pick: the pack is gone, and a card from it is now in the picked list.
    com::DraftUpdate waiting = pick;
    waiting.clear_pack();
    waiting.waiting = true;
    waiting.picked_count = 1;
    waiting.add_picked(pack.get_cards(1));
    // Copied from the waiting state, so it keeps the picked card and the empty pack; only the
    // flags and the time change.
    com::DraftUpdate review = waiting;
    review.waiting = false;
    review.review = true;
    review.seconds = 30;
    put("draft_screen", "pick", join_messages({{0x80, pick.SerializeToBytes()}}));
    put("draft_screen", "wait_and_review",
        join_messages(
            {{0x80, pick.SerializeToBytes()}, {0x80, waiting.SerializeToBytes()}, {0x80, review.SerializeToBytes()}}));

    com::BoostersOpened opened;
    // A different seed for each pack, so that the three need not hold the same cards.
    for (quint32 seed = 1; seed <= 3; ++seed) {
        auto p = opened.add_packs();
        *p = test::LocalPacks::booster(QStringLiteral("core"), test::LocalPacks::BOOSTER_CARDS, seed);
    }
    com::BoostersOpened one;
    *one.add_packs() = pack;
    put("boosters", "three", join_messages({{0x80, opened.SerializeToBytes()}}));
    // The second opening arrives while the first is on screen, going from one pack to three.
    put("boosters", "one_then_three",
        join_messages({{0x80, one.SerializeToBytes()}, {0x80, opened.SerializeToBytes()}}));
}

// ---- social and chats ----------------------------------------------------------------------

void social_seeds() {
    com::FriendList friends;
    // The first element spells out std::pair to give the list its type; the plain braces after it
    // convert to that.
    for (const auto& [name, online] : {std::pair{"Rowan", true}, {"dave", false}, {"erin", true}}) {
        auto f = friends.add_friends();
        f->username = name;
        f->online = online;
    }
    com::NotificationList notes;
    // Agrees with the items below, where only the middle one of the three is marked as read.
    notes.unread = 2;
    const char* kinds[3] = {"friend_request", "friend_accepted", "game_invite"};
    for (int i = 0; i < 3; ++i) {
        auto n = notes.add_items();
        n->id = 10 + i;
        n->kind = kinds[i];
        n->actor = "Rowan";
        n->body = "Rowan wants to be your friend";
        n->read = i == 1;
    }
    com::ConversationList conversations;
    auto c = conversations.add_items();
    // Conversation 7 with dave and group 9 at epoch 1 are also what the sealed chat fuzzer sets
    // up.
    c->id = 7;
    c->peer = "dave";
    c->established = true;
    c->initiated_by_me = true;
    c->last_activity = 1700000000;
    com::GroupList groups;
    auto g = groups.add_items();
    g->id = 9;
    g->name = "Table";
    g->creator = "carol";
    g->epoch = 1;
    g->you_are_creator = true;
    g->you_can_manage = true;
    for (const char* name : {"carol", "dave", "Rowan"})
        g->add_members()->username = name;
    // Selector bits 0-1 the list (friends, notifications, conversations, groups), bits 2-3 the tab.
    put("social_lists", "friends", join_messages({{0x80, friends.SerializeToBytes()}}));
    put("social_lists", "notifications", join_messages({{0x85, notes.SerializeToBytes()}}));
    // 0x8a is a frame's end, tab 2 and list 2; 0x8b differs only in the list, so both arrive under
    // the same tab.
    put("social_lists", "chats",
        join_messages({{0x8a, conversations.SerializeToBytes()}, {0x8b, groups.SerializeToBytes()}}));
    // List and tab differ here: 0x04 is the friends list under tab 1, with no frame's end, and
    // 0x81 the notifications under tab 0.
    put("social_lists", "behind_another_tab",
        join_messages({{0x04, friends.SerializeToBytes()}, {0x81, notes.SerializeToBytes()}}));

    // Despite the field's name this is plain text. With selector bit 2 set the rig seals it on
    // arrival, so the fuzzer can vary the words and still have them open.
    com::ChatMessageInfo direct;
    direct.id = 100;
    direct.conversation_id = 7;
    direct.sender = "dave";
    direct.ciphertext = "Good game!";
    direct.sent_at = 1700000100;
    com::MessageList history;
    history.conversation_id = 7;
    for (int i = 0; i < 3; ++i) {
        auto m = history.add_items();
        *m = direct;
        // Ids 90 to 92 come before the direct message's 100, which follows the history in the same
        // seed.
        m->id = 90 + i;
        m->sender = i == 1 ? "carol" : "dave";
        m->ciphertext = QByteArray("line ") + QByteArray::number(i);
    }
    com::GroupMessageInfo group;
    group.id = 200;
    group.group_id = 9;
    group.epoch = 1;
    group.sender = "dave";
    group.ciphertext = "Ready for round two";
    com::GroupMessageList group_history;
    group_history.group_id = 9;
    *group_history.add_items() = group;
    // As it comes off the wire: sealed by the sender with the conversation's key.
    com::ChatMessageInfo wire = direct;
    // The same fill byte as the rig's conversation key; with any other the message would not open
    // there.
    const QByteArray key(E2E::SESSION_KEY_BYTES, '\x11');
    // Split after 32 bytes as the rig does, with a fixed IV so that each run writes the same seed.
    wire.ciphertext = E2E::_seal_with_iv(key.first(32), key.sliced(32), QByteArray(16, '\x5a'), direct.ciphertext);
    // Selector bits 0-1 the kind, bit 2 sealed by the rig, bit 3 the group's view.
    put("sealed_chat", "direct", join_messages({{0x84, direct.SerializeToBytes()}}));
    put("sealed_chat", "history",
        join_messages({{0x85, history.SerializeToBytes()}, {0x84, direct.SerializeToBytes()}}));
    // 0x8f is kind 3, the group history, sealed by the rig with the group's view open; 0x8e is
    // kind 2, a single message, under the same settings.
    put("sealed_chat", "group",
        join_messages({{0x8f, group_history.SerializeToBytes()}, {0x8e, group.SerializeToBytes()}}));
    // Bit 2 stays clear because the text is sealed already; setting it would seal it a second
    // time.
    put("sealed_chat", "as_sent", join_messages({{0x80, wire.SerializeToBytes()}}));
}

// ---- files ---------------------------------------------------------------------------------

void file_seeds() {
    QTemporaryDir dir;
    {
        // The block ends the object's life before the file is read, so a write left to its
        // destructor would be included.
        Settings s(dir.path());
        s.set_autopass(true);
        s.set_preview_scale(0.4);
    }
    put("settings_file", "saved", read(QDir(dir.path()).filePath(QString::fromLatin1(Settings::FILE_NAME))));
    {
        // Works in the same folder as the block above, so both values are set anew rather than
        // taken from the earlier file.
        Settings s(dir.path());
        s.set_autopass(false);
        s.set_preview_scale(Settings::PREVIEW_SCALE_MAX);
    }
    put("settings_file", "bounds", read(QDir(dir.path()).filePath(QString::fromLatin1(Settings::FILE_NAME))));

    // The path is fixed at build time, so the run does not depend on the folder it is started
    // from.
    const QString root = QStringLiteral(KESTRUNE_SOURCE_DIR);
    put("card_images_index", "shipped", read(root + QStringLiteral("/assets/card_images/index.json")));
    // Three kinds of entry: a bare file name, a path that climbs out of the folder, and a number
    // where a name belongs.
    put("card_images_index", "beside_face",
        QByteArrayLiteral("{\"Warden Ashe\": \"face.png\", \"Ember Strike\": \"../face.png\", \"Tidal Ward\": 3}"));

    const QByteArray carol = read(root + QStringLiteral("/tests/data/e2e/carol.pem"));
    const QByteArray dave = read(root + QStringLiteral("/tests/data/e2e/dave.pem"));
    // Without this stop the identity and ephemeral key seeds would be a lone selector byte.
    if (carol.isEmpty() || dave.isEmpty())
        std::exit(1);
    // The first byte: identity, conversation key, its peer, group key, ephemeral key, its peer.
    put("key_store", "identity", QByteArray(1, '\0') + carol);
    // The key has exactly the size the loader accepts, so this seed gets as far as trying to open
    // a message.
    put("key_store", "conversation_key", QByteArray(1, '\1') + QByteArray(E2E::SESSION_KEY_BYTES, '\x11'));
    put("key_store", "conversation_peer", QByteArray(1, '\2') + "dave");
    put("key_store", "group_key", QByteArray(1, '\3') + QByteArray(E2E::SESSION_KEY_BYTES, '\x22'));
    put("key_store", "ephemeral_key", QByteArray(1, '\4') + dave);
    put("key_store", "ephemeral_peer", QByteArray(1, '\5') + "Rowan");

    test::ManifestFields fields;
    fields.package_url = QStringLiteral("https://localhost:1/kestrune-linux");
    fields.sha256_hex = test::HttpsTestServer::sha256_hex("package");
    // The length of "package", the text hashed above, so size and digest describe the same bytes.
    fields.size = 7;
    // The first byte: 1 the start-up check, 0 the server's demand.
    put("update_manifest", "newer_at_startup",
        QByteArray(1, '\1') + test::manifest_body(test::ManifestKind::Newer, fields));
    put("update_manifest", "equal_at_startup",
        QByteArray(1, '\1') + test::manifest_body(test::ManifestKind::Equal, fields));
    // The count form of the constructor is needed for a zero byte: taken as a C string it would be
    // empty, and the selector would be lost.
    put("update_manifest", "demanded", QByteArray(1, '\0') + test::manifest_body(test::ManifestKind::Newer, fields));
    put("update_manifest", "no_entry",
        QByteArray(1, '\0') + test::manifest_body(test::ManifestKind::NoEntryForSystem, fields));
}

} // namespace

int main(int argc, char** argv) {
    // Status 2 means wrong usage, which tells it apart from the 1 of a seed that could not be
    // made.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    QCoreApplication app(argc, argv);
    out_root = QString::fromLocal8Bit(argv[1]);
    // The four groups write to separate folders and share only out_root, so their order is free.
    board_seeds();
    event_seeds();
    social_seeds();
    file_seeds();
    return 0;
}
