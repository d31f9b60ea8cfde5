// The session's requests over real TLS on loopback against the scripted server: the exact
// bytes of every request as the server receives them, the silence of every request while
// the session is not connected, and the key steps of the encrypted-chat requests, checked
// with keys that the test holds itself.
#include "support/session_fixture.h"

#include "shell/crypto.h"

#include "support/coro.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace kestrune;
using namespace kestrune::test;

namespace {

// A 64-byte key that is easy to recognise.
QByteArray test_key(char seed) {
    // Consecutive bytes from the seed on, so test_key(1) is 1 to 64 and keys of different seeds
    // differ in every byte. 64 bytes is the size the session accepts for message keys.
    QByteArray k(64, '\0');
    for (int i = 0; i < k.size(); ++i)
        k[i] = char(seed + i);
    return k;
}

// Helpers that measure a request by what the server sees. sent_by and nothing_sent_by compare the
// frame count before and after the call, on the latest connection, and both let the loop run on
// for a while, since a surplus frame shows only after the time it needs to arrive.
class SessionRequestsTest : public SignedInFixture {
public:
    QString account_path(const QString& file) const { return e2e.key_store().account_dir() + u'/' + file; }

    ServerConnection& conn() { return *server.last(); }
    size_t frames() const { return server.last() ? server.last()->frames().size() : 0; }
    // n is the total on the latest connection, the frames of signing in included, not the number
    // of new ones.
    bool until_frames(size_t n) { return loop.run_until([&] { return frames() >= n; }, 10000, STEP); }
    // Steps a little longer, so that a frame that should not come would have arrived (a
    // frame crosses the loopback within a step or two).
    void settle() { loop.run_until([] { return false; }, 60, STEP); }

    // The one frame that `send` makes the server receive; fails the test unless `send`
    // reported true and exactly one frame arrived.
    ReceivedFrame sent_by(const std::function<bool()>& send) {
        const size_t before = frames();
        EXPECT_TRUE(send());
        EXPECT_TRUE(until_frames(before + 1));
        // One frame is in; the extra steps give a second one, sent by mistake, the time to arrive
        // and break the count below.
        settle();
        EXPECT_EQ(frames(), before + 1);
        // The new frame sits at the old count: with 2 frames before, it is frames()[2]. When none
        // came, an empty frame is returned, so the failure is reported without reading past the
        // end.
        return frames() > before ? conn().frames()[before] : ReceivedFrame{};
    }
    // Asserts that `send` reports false and puts nothing on the wire.
    void nothing_sent_by(const std::function<bool()>& send) {
        const size_t before = frames();
        // The network log gets a line per frame written, so an unchanged line count shows that the
        // refusal came before any writing.
        const qsizetype lines = session.net_log().line_count();
        EXPECT_FALSE(send());
        settle();
        EXPECT_EQ(frames(), before);
        EXPECT_EQ(session.net_log().line_count(), lines);
    }

    QStringList ephemeral_files() const {
        return QDir(e2e.key_store().account_dir()).entryList({QStringLiteral("eph_*.key")}, QDir::Files);
    }
};

// The session learns of a match from the start of its game, as from the server.
void start_match(Session& s, qint64 match_id) {
    // Goes straight into the dispatcher, without a frame from the server, so it works on a session
    // that has no connection; the test of unconnected requests depends on that.
    com::GameState game;
    game.match_id = match_id;
    s._dispatch(Net::MSG_GAME_START, game.SerializeToBytes());
}

// One request and the bytes it must produce. The match is optional rather than 0 by default,
// because 0 is a real match id: no value means that no game is started first.
struct RequestCase {
    const char* what;
    std::function<bool(Session&)> send;
    // The whole frame as the server receives it: length, type code, payload.
    const char* frame;
    // The match whose game began before the request, when it asks about one.
    std::optional<qint64> match = std::nullopt;
};

// Every request whose bytes do not depend on keys or randomness.
const std::vector<RequestCase>& request_cases() {
    using S = Session;
    // Reading a frame: the first four bytes are the length of what follows, type code included.
    // pitch 300 is 6: the code 09, then 08 01 for the kind and 10 ac 02 for the card, where ac 02
    // is 0x2c + 2 * 128 = 300. A plain field of value 0, false or empty is left out, so ability
    // index 0 adds nothing; an element of a list is written even when 0, as in make_choice [0].
    // Adjacent string pieces join into one, so the spacing only marks the fields.
    static const std::vector<RequestCase> cases = {
        // The player's actions, each a GameAction under MSG_GAME_ACTION (9).
        {"pass_priority", [](S& s) { return s.pass_priority(); }, "0000000109"},
        {"pitch 300", [](S& s) { return s.pitch(300); }, "00000006" "09" "080110ac02"},
        {"play_card 300", [](S& s) { return s.play_card(300); }, "00000006" "09" "080210ac02"},
        {"activate_weapon 7", [](S& s) { return s.activate_weapon(7); }, "00000005" "09" "08031007"},
        {"activate_ability 7, index 0", [](S& s) { return s.activate_ability(7, 0); }, "00000005" "09" "08041007"},
        {"activate_ability 7, index 2", [](S& s) { return s.activate_ability(7, 2); },
         "00000007" "09" "080410071802"},
        {"declare_defenders none", [](S& s) { return s.declare_defenders({}); }, "00000003" "09" "0805"},
        {"declare_defenders 5 9", [](S& s) { return s.declare_defenders({5, 9}); },
         "00000007" "09" "080520052009"},
        {"make_choice empty", [](S& s) { return s.make_choice({}); }, "00000003" "09" "0806"},
        {"make_choice [0]", [](S& s) { return s.make_choice({0}); }, "00000005" "09" "08062000"},
        {"concede", [](S& s) { return s.concede(); }, "00000003" "09" "0807"},
        {"intentional_draw", [](S& s) { return s.intentional_draw(); }, "00000003" "09" "0808"},
        {"request_rollback", [](S& s) { return s.request_rollback(); }, "00000003" "09" "0809"},
        {"accept_rollback", [](S& s) { return s.accept_rollback(); }, "00000003" "09" "080a"},
        {"decline_rollback", [](S& s) { return s.decline_rollback(); }, "00000003" "09" "080b"},

        // Matchmaking and lobbies.
        {"join_queue without a deck", [](S& s) { return s.join_queue(); }, "0000000106"},
        {"join_queue deck 5", [](S& s) { return s.join_queue(5); }, "00000003" "06" "1005"},
        {"create_lobby of 2 with the defaults", [](S& s) { return s.create_lobby(2); },
         "0000000a" "28" "0802" "181e" "3a03494152"},
        {"create_lobby with every field (blitz written after sealed)",
         [](S& s) { return s.create_lobby(4, 9, 20, true, true, true, QStringLiteral("ABC"), true); },
         "00000014" "28" "0804" "1009" "1814" "2001" "4001" "2801" "3001" "3a03414243"},
        {"join_lobby AB12 deck 3", [](S& s) { return s.join_lobby(QStringLiteral("AB12"), 3); },
         "00000009" "29" "0a0441423132" "1003"},
        {"leave_lobby", [](S& s) { return s.leave_lobby(); }, "000000012a"},
        {"start_lobby", [](S& s) { return s.start_lobby(); }, "000000012b"},

        // Pre-game choices and drafts.
        {"send_hero_choice", [](S& s) { return s.send_hero_choice(42, QStringLiteral("H1")); },
         "00000007" "32" "082a" "12024831"},
        {"send_first_player_choice seat 1", [](S& s) { return s.send_first_player_choice(42, 1); },
         "00000005" "2f" "082a" "1001"},
        {"send_first_player_choice seat -1", [](S& s) { return s.send_first_player_choice(42, -1); },
         "0000000e" "2f" "082a" "10ffffffffffffffffff01"},
        {"send_sideboard_choice ignores the inventory",
         [](S& s) {
             // The equal refs A and A both go out, so a card listed twice stays two entries. Of
             // the inventory entry, the quantity 2 and the ref R are sent and the 5 is not.
             return s.send_sideboard_choice(42, {QStringLiteral("A"), QStringLiteral("A")},
                                            {{QStringLiteral("R"), 2, 5}}, QStringLiteral("H"), QStringLiteral("D"));
         },
         // match_id, hero_ref (4), dash_start_item (5), the two arena refs (2), one DeckCard (3)
         "00000016" "21" "082a" "220148" "2a0144" "120141" "120141" "1a05" "1002" "1a0152"},
        {"send_sideboard_choice with nothing chosen", [](S& s) { return s.send_sideboard_choice(42, {}, {}); },
         "00000003" "21" "082a"},
        {"send_draft_pick 3", [](S& s) { return s.send_draft_pick(3); }, "00000003" "5c" "0803"},
        {"send_draft_pick 0", [](S& s) { return s.send_draft_pick(0); }, "000000015c"},
        {"send_draft_review_ready", [](S& s) { return s.send_draft_review_ready(); }, "000000015f"},

        // Collection, decks, replays and defense queries.
        {"get_collection", [](S& s) { return s.get_collection(); }, "0000000115"},
        {"get_decks", [](S& s) { return s.get_decks(); }, "0000000117"},
        {"save_deck of a new deck, entries of three and two elements",
         [](S& s) {
             // The third number of an entry travels as field 4: a with 3 and 1 ends in 20 01,
             // while b has only two elements and sends no such field. The deck id 0 of a new deck
             // is left out as well.
             return s.save_deck(0, QStringLiteral("D"), QStringLiteral("H"),
                                {{QStringLiteral("a"), 3, 1}, {QStringLiteral("b"), 2}});
         },
         "00000017" "1b" "120144" "1a0148" "2207" "10031a01612001" "2205" "10021a0162"},
        {"save_deck of deck 7, blitz, no card",
         [](S& s) { return s.save_deck(7, QStringLiteral("D"), QStringLiteral("H"), {}, true); },
         "0000000b" "1b" "0807" "120144" "1a0148" "2801"},
        {"save_deck brings a negative quantity to 0",
         [](S& s) { return s.save_deck(0, QString(), QString(), {{QStringLiteral("a"), -3, -1}}); },
         "00000006" "1b" "2203" "1a0161"},
        {"delete_deck 7", [](S& s) { return s.delete_deck(7); }, "00000003" "1a" "0807"},
        {"request_replay of match 42", [](S& s) { return s.request_replay(); }, "00000003" "24" "082a", 42},
        {"request_replay of match 0, an id like any other", [](S& s) { return s.request_replay(); }, "00000001" "24",
         0},
        {"query_defense empty", [](S& s) { return s.query_defense({}); }, "0000000126"},
        {"query_defense 5 9", [](S& s) { return s.query_defense({5, 9}); }, "00000005" "26" "08050809"},

        // Friends, notifications and invitations.
        {"send_friend_request", [](S& s) { return s.send_friend_request(QStringLiteral("bob")); },
         "00000006" "33" "0a03626f62"},
        {"respond_friend_request accept", [](S& s) { return s.respond_friend_request(12, true); },
         "00000005" "34" "080c" "1001"},
        {"respond_friend_request decline", [](S& s) { return s.respond_friend_request(12, false); },
         "00000003" "34" "080c"},
        {"respond_friend_request of id 2^64-1 (unsigned 64 bits)",
         [](S& s) { return s.respond_friend_request(-1, true); }, "0000000e" "34" "08ffffffffffffffffff01" "1001"},
        {"get_notifications", [](S& s) { return s.get_notifications(); }, "0000000135"},
        {"get_friends", [](S& s) { return s.get_friends(); }, "0000000137"},
        {"mark_notifications_read", [](S& s) { return s.mark_notifications_read(); }, "0000000139"},
        {"send_game_invite with no deck selected",
         [](S& s) {
             // All cases run on one session, which keeps the selected deck, so a case whose bytes
             // depend on it sets it first; 0 stands for no deck and adds no field.
             s.choose_deck(0);
             return s.send_game_invite(QStringLiteral("bob"));
         },
         "00000006" "58" "0a03626f62"},
        {"send_game_invite with deck 4 selected",
         [](S& s) {
             s.choose_deck(4);
             return s.send_game_invite(QStringLiteral("bob"));
         },
         "00000008" "58" "0a03626f62" "1004"},
        {"respond_game_invite accept with deck 4",
         [](S& s) {
             // The answer carries the selected deck as field 3, here 18 04; the invitation above
             // carries it as field 2, 10 04.
             s.choose_deck(4);
             return s.respond_game_invite(QStringLiteral("bob"), true);
         },
         "0000000a" "5a" "0a03626f62" "1001" "1804"},
        {"respond_game_invite decline with no deck",
         [](S& s) {
             s.choose_deck(0);
             return s.respond_game_invite(QStringLiteral("bob"), false);
         },
         "00000006" "5a" "0a03626f62"},

        // Identity keys and conversations.
        {"get_identity_key", [](S& s) { return s.get_identity_key(QStringLiteral("bob")); },
         "00000006" "3c" "0a03626f62"},
        {"get_conversations", [](S& s) { return s.get_conversations(); }, "0000000140"},
        {"get_messages after 0 sends the id alone", [](S& s) { return s.get_messages(5); }, "00000003" "44" "0805"},
        {"get_messages after 9", [](S& s) { return s.get_messages(5, 9); }, "00000005" "44" "0805" "1009"},
        {"get_messages of id 2^64-1", [](S& s) { return s.get_messages(-1); },
         "0000000c" "44" "08ffffffffffffffffff01"},

        // Groups.
        {"create_group without a name, two members",
         [](S& s) { return s.create_group(QString(), {QStringLiteral("bob"), QStringLiteral("carol")}); },
         "0000000d" "4a" "1203626f62" "12056361726f6c"},
        {"create_group G", [](S& s) { return s.create_group(QStringLiteral("G"), {QStringLiteral("bob")}); },
         "00000009" "4a" "0a0147" "1203626f62"},
        {"request_groups", [](S& s) { return s.request_groups(); }, "000000014b"},
        {"modify_group_member add",
         [](S& s) { return s.modify_group_member(3, QStringLiteral("bob"), true); },
         "0000000a" "4d" "0803" "1203626f62" "1801"},
        {"modify_group_member remove",
         [](S& s) { return s.modify_group_member(3, QStringLiteral("bob"), false); },
         "00000008" "4d" "0803" "1203626f62"},
        {"set_group_manager", [](S& s) { return s.set_group_manager(3, QStringLiteral("bob"), true); },
         "0000000a" "56" "0803" "1203626f62" "1801"},
        {"rename_group", [](S& s) { return s.rename_group(3, QStringLiteral("New")); },
         "00000008" "57" "0803" "12034e6577"},
        {"get_group_key_shares epoch 0", [](S& s) { return s.get_group_key_shares(3, 0); }, "00000003" "50" "0803"},
        {"get_group_key_shares epoch 2^32-1 (unsigned 32 bits)",
         [](S& s) { return s.get_group_key_shares(3, 4294967295LL); }, "00000009" "50" "0803" "10ffffffff0f"},
        {"get_group_messages after 0", [](S& s) { return s.get_group_messages(3); }, "00000003" "54" "0803"},

        // Boosters.
        {"send_open_boosters", [](S& s) { return s.send_open_boosters(QStringLiteral("IAR"), 6); },
         "00000008" "5d" "0a03494152" "1006"},
        {"send_open_boosters brings a count beyond 32 bits to 2^32-1",
         [](S& s) { return s.send_open_boosters(QStringLiteral("IAR"), qint64(1) << 40); },
         "0000000c" "5d" "0a03494152" "10ffffffff0f"},
    };
    return cases;
}

// Every request, including those whose bytes carry keys, for the rules that hold for all.
std::vector<std::pair<const char*, std::function<bool(Session&)>>> every_request(const QByteArray& peer_pub) {
    // Only the name and the call are taken over from the table, not the match, so a caller that
    // wants the replay request to have a match must start one itself.
    std::vector<std::pair<const char*, std::function<bool(Session&)>>> all;
    for (const RequestCase& c : request_cases())
        all.emplace_back(c.what, c.send);
    // These carry or use keys, so the table has no fixed bytes for them. Conversation 5 and group
    // 3 with epoch 1 are the ones for which the unconnected test stores keys: a refusal there
    // cannot come from a missing key.
    all.emplace_back("publish_identity_key", [](Session& s) { return s.publish_identity_key(); });
    all.emplace_back("start_conversation", [](Session& s) { return s.start_conversation(QStringLiteral("bob")); });
    all.emplace_back("complete_conversation",
                     [peer_pub](Session& s) { return s.complete_conversation(5, peer_pub, QStringLiteral("bob")); });
    all.emplace_back("resend_completion", [peer_pub](Session& s) { return s.resend_completion(5, peer_pub); });
    all.emplace_back("send_chat_message", [](Session& s) { return s.send_chat_message(5, QStringLiteral("hi")); });
    all.emplace_back("publish_group_ephemeral", [](Session& s) { return s.publish_group_ephemeral(3, 1); });
    all.emplace_back("deliver_group_key",
                     [peer_pub](Session& s) { return s.deliver_group_key(3, 1, 8, peer_pub); });
    all.emplace_back("send_group_message",
                     [](Session& s) { return s.send_group_message(3, 1, QStringLiteral("hi")); });
    return all;
}

} // namespace

// ---- Bytes on the wire ----

TEST_F(SessionRequestsTest, EveryRequestPutsItsExactFrameOnTheWire) {
    // An ASSERT that fails inside sign_in only leaves sign_in; this wrapper makes it end the test
    // as well.
    ASSERT_NO_FATAL_FAILURE(sign_in());
    for (const RequestCase& c : request_cases()) {
        SCOPED_TRACE(c.what);
        // Only the replay cases set a match. The check asks whether there is a value, so match 0
        // is started too.
        if (c.match)
            start_match(session, *c.match);
        // received() is the whole byte stream of the connection so far. Cutting it at the earlier
        // size leaves just this request's bytes, so a stray byte before or after the frame fails
        // the comparison too.
        const qsizetype mark = conn().received().size();
        const qsizetype lines = session.net_log().line_count();
        sent_by([&] { return c.send(session); });
        EXPECT_EQ(conn().received().mid(mark).toHex().toStdString(), std::string(c.frame));
        // One line of the network log per frame written.
        EXPECT_EQ(session.net_log().line_count(), lines + 1);
    }
}

TEST_F(SessionRequestsTest, TwoCallsPutTwoFramesOnTheWireInTheirOrder) {
    ASSERT_NO_FATAL_FAILURE(sign_in());
    const qsizetype mark = conn().received().size();
    // Both calls are made without a step of the loop between them, so the second must queue behind
    // the first rather than overtake or replace it.
    EXPECT_TRUE(session.play_card(300));
    EXPECT_TRUE(session.pass_priority());
    ASSERT_TRUE(until_frames(4));
    EXPECT_EQ(conn().received().mid(mark).toHex().toStdString(), "00000006" "09" "080210ac02" "0000000109");
}

TEST_F(SessionRequestsTest, AReplayIsAskedForOnlyAfterAGameStartedInThisRun) {
    ASSERT_NO_FATAL_FAILURE(sign_in());
    // No game has started yet, so there is no match to ask about and the request is refused even
    // though the session is connected.
    nothing_sent_by([&] { return session.request_replay(); });

    com::GameState start;
    start.match_id = 77;
    conn().send_frame(Net::MSG_GAME_START, start.SerializeToBytes());
    conn().send_frame(Net::MSG_GAME_OVER, QByteArray());
    // Both conditions are needed: the match id is set as soon as the game starts, and only the
    // missing current game shows that the end has been handled too.
    ASSERT_TRUE(loop.run_until([&] { return session.last_match_id() == 77 && !session.current_game(); }, 10000, STEP));

    // The game is over, and its replay can still be asked for.
    const ReceivedFrame f = sent_by([&] { return session.request_replay(); });
    EXPECT_EQ(f.type, Net::MSG_GET_REPLAY);
    EXPECT_EQ(f.payload.toHex().toStdString(), "084d");
}

// ---- Not connected ----

TEST_F(SessionRequestsTest, NoRequestWritesMakesOrStoresAnythingWhileNotConnected) {
    const QByteArray peer = key_file("bob.pub.pem");
    // The keys are in place before the requests are tried, so that a refusal comes from the
    // missing connection and not from a missing key. The list of files is taken after the saving,
    // or the saved keys would count as a change.
    e2e.set_kek(QByteArray(32, 'k'));
    ASSERT_TRUE(e2e.save_conv_key(5, test_key(1)));
    ASSERT_TRUE(e2e.save_group_key(3, 1, test_key(2)));
    const QStringList files_before = QDir(e2e.key_store().account_dir()).entryList(QDir::Files);

    // Before any connection, while an attempt is waiting for its answer, and after close.
    const auto accept = reply_to_auth;
    // Phase 0 has never connected, phase 1 waits for the reply to its authentication, phase 2 has
    // been signed in and closed again. The phases build on one another, so their order matters.
    for (int phase = 0; phase < 3; ++phase) {
        SCOPED_TRACE(phase);
        if (phase == 1) {
            // With no reply to the authentication the session stays in CONNECTING; the first frame
            // at the server shows that the attempt has got that far.
            reply_to_auth = nullptr;
            run_task(session.connect_to_server(QStringLiteral("tok")));
            ASSERT_TRUE(until_frames(1));
            ASSERT_EQ(session.state(), Session::State::CONNECTING);
        }
        if (phase == 2) {
            // Ends the attempt left waiting by phase 1. The reply must be put back before sign_in,
            // which would otherwise wait in vain.
            session.close();
            reply_to_auth = accept;
            ASSERT_NO_FATAL_FAILURE(sign_in());
            session.close();
        }
        start_match(session, 42); // so that the replay request has a match to ask about
        // Cleared after all that the phase did to set itself up, so the count of 0 below speaks
        // for the requests alone.
        session.net_log().clear();
        const size_t frames_before = frames();
        for (const auto& [what, send] : every_request(peer)) {
            SCOPED_TRACE(what);
            EXPECT_FALSE(send(session));
        }
        settle();
        EXPECT_EQ(frames(), frames_before);
        EXPECT_EQ(session.net_log().line_count(), 0) << session.net_log().lines().join('\n').toStdString();
        // No ephemeral key made, no conversation key replaced, nothing else stored.
        EXPECT_EQ(QDir(e2e.key_store().account_dir()).entryList(QDir::Files), files_before);
        // complete_conversation was among the requests and makes a new key when it succeeds;
        // conversation 5 still having test_key(1) shows that it stopped before storing.
        EXPECT_EQ(e2e.load_conv_key(5), test_key(1));
    }
}

// ---- Keys: conversations ----

TEST_F(SessionRequestsTest, CompletingAConversationStoresTheKeyThePeerCanUnwrapUnderOurSignature) {
    ASSERT_NO_FATAL_FAILURE(sign_in());
    // The test plays the peer: it holds bob's private key and can open what the session wraps for
    // him.
    const crypto::PKey bob = crypto::read_private_pem(key_file("bob.pem"));
    ASSERT_TRUE(bob);
    const QByteArray bob_pub = key_file("bob.pub.pem");
    const QByteArray alice_pub = key_file("alice.pub.pem");

    QByteArray first_wrapping;
    // The same conversation is completed twice, to show that the second time replaces the stored
    // key and is not a repeat of the first.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const ReceivedFrame f = sent_by([&] { return session.complete_conversation(9, bob_pub, QStringLiteral("bob")); });
        ASSERT_EQ(f.type, Net::MSG_COMPLETE_CONVERSATION);
        com::CompleteConversation m;
        // Parsing returns the number of bytes it read, so equality with the payload size means
        // that nothing was left over.
        ASSERT_EQ(m.ParseFromBytes(f.payload), f.payload.size());
        EXPECT_EQ(m.conversation_id, 9);
        // An RSA wrapping is as long as the modulus of the receiving key: 384 bytes are 3072 bits.
        EXPECT_EQ(m.wrapped_key.size(), 384);
        // The signature is over the wrapping, by alice's identity.
        EXPECT_TRUE(E2E::verify(m.wrapped_key, m.key_sig, alice_pub));
        // What bob unwraps is exactly the key alice stored for the conversation.
        const QByteArray unwrapped = crypto::rsa_decrypt_pkcs1(bob.get(), m.wrapped_key);
        // Checked as well as the equality below, because two empty results would also be equal.
        EXPECT_EQ(unwrapped.size(), 64);
        EXPECT_EQ(unwrapped, e2e.load_conv_key(9));
        // ... and a message sealed under it opens for bob.
        const ReceivedFrame chat = sent_by([&] { return session.send_chat_message(9, QStringLiteral("hé ☺")); });
        com::SendChatMessage cm;
        ASSERT_EQ(cm.ParseFromBytes(chat.payload), chat.payload.size());
        EXPECT_EQ(E2E::decrypt_message(unwrapped, cm.ciphertext), QStringLiteral("hé ☺"));
        // A second completion makes a new key and a new wrapping.
        if (round == 0)
            first_wrapping = m.wrapped_key;
        else
            EXPECT_NE(m.wrapped_key, first_wrapping);
    }
}

TEST_F(SessionRequestsTest, ACompletionSentAgainCarriesTheStoredKeyAndMakesNoNewOne) {
    ASSERT_NO_FATAL_FAILURE(sign_in());
    const crypto::PKey bob = crypto::read_private_pem(key_file("bob.pem"));
    const QByteArray bob_pub = key_file("bob.pub.pem");
    nothing_sent_by([&] { return session.resend_completion(9, bob_pub); }); // no key stored
    // The store takes a key of 32 bytes without complaint; it is the session that refuses to wrap
    // it.
    ASSERT_TRUE(e2e.save_conv_key(8, QByteArray(32, 'x')));
    nothing_sent_by([&] { return session.resend_completion(8, bob_pub); }); // not a 64-byte key
    ASSERT_TRUE(e2e.save_conv_key(9, test_key(9)));
    // The key for 9 is good now, so only the 2048-bit receiving key can be the reason for the
    // refusal.
    nothing_sent_by([&] { return session.resend_completion(9, key_file("weak_2048.pub.pem")); });

    const ReceivedFrame f = sent_by([&] { return session.resend_completion(9, bob_pub); });
    ASSERT_EQ(f.type, Net::MSG_COMPLETE_CONVERSATION);
    com::CompleteConversation m;
    ASSERT_EQ(m.ParseFromBytes(f.payload), f.payload.size());
    EXPECT_EQ(m.conversation_id, 9);
    EXPECT_TRUE(E2E::verify(m.wrapped_key, m.key_sig, key_file("alice.pub.pem")));
    // The unwrapped key is compared and not the wrapping, since PKCS #1 encryption padding is
    // random and gives other bytes each time.
    EXPECT_EQ(crypto::rsa_decrypt_pkcs1(bob.get(), m.wrapped_key), test_key(9));
    EXPECT_EQ(e2e.load_conv_key(9), test_key(9));
}

TEST_F(SessionRequestsTest, AConversationIsNotCompletedToAKeyThatIsNotASafePublicKey) {
    ASSERT_NO_FATAL_FAILURE(sign_in());
    const QByteArray stored = test_key(7);
    ASSERT_TRUE(e2e.save_conv_key(11, stored));
    // Inputs that must not receive a key: too short a modulus, a private PEM in place of a public
    // one, PEM markers around text that is no key, and no bytes.
    const std::vector<std::pair<const char*, QByteArray>> refused = {
        {"a 2048-bit key", key_file("weak_2048.pub.pem")},
        {"a private key", key_file("bob.pem")},
        {"not a key", QByteArray("-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n")},
        {"nothing", QByteArray()},
    };
    for (const auto& [what, pub] : refused) {
        SCOPED_TRACE(what);
        // Conversation 10 has no key and 11 has one: a refusal must neither create the first nor
        // replace the second, so the receiving key has to be checked before anything is stored.
        nothing_sent_by([&] { return session.complete_conversation(10, pub, QStringLiteral("bob")); });
        nothing_sent_by([&] { return session.complete_conversation(11, pub, QStringLiteral("bob")); });
        EXPECT_FALSE(e2e.has_conv_key(10));
        EXPECT_EQ(e2e.load_conv_key(11), stored);
    }
}

TEST_F(SessionRequestsTest, StartingAConversationSendsASignedEphemeralWhosePrivateHalfIsStored) {
    ASSERT_NO_FATAL_FAILURE(sign_in());
    ASSERT_TRUE(ephemeral_files().isEmpty());
    const ReceivedFrame f = sent_by([&] { return session.start_conversation(QStringLiteral("bob")); });
    ASSERT_EQ(f.type, Net::MSG_START_CONVERSATION);
    com::StartConversation m;
    ASSERT_EQ(m.ParseFromBytes(f.payload), f.payload.size());
    EXPECT_EQ(m.peer, "bob");
    EXPECT_TRUE(m.ephemeral_pub.startsWith("-----BEGIN PUBLIC KEY-----"));
    // The signature covers the PEM text exactly as sent, so the peer has to verify those bytes and
    // not a re-encoded key.
    EXPECT_TRUE(E2E::verify(m.ephemeral_pub, m.ephemeral_sig, key_file("alice.pub.pem")));
    EXPECT_EQ(ephemeral_files().size(), 1);
    EXPECT_EQ(e2e.ephemeral_peer(m.ephemeral_pub), QStringLiteral("bob")) << "only bob may finish it";
    // The peer's answer, a key wrapped to that ephemeral, unwraps here.
    const QByteArray key = test_key(3);
    // Done with the public half taken from the frame, as the peer would do it; the result must not
    // be empty, or the last check would test nothing.
    const QByteArray wrapped = E2E::wrap_key(key, m.ephemeral_pub);
    ASSERT_FALSE(wrapped.isEmpty());
    EXPECT_EQ(e2e.unwrap_key(wrapped, m.ephemeral_pub), key);
}

TEST_F(SessionRequestsTest, NoIdentityIsPublishedAfterAFailedRestoreAndNothingUnsignedIsSent) {
    ASSERT_NO_FATAL_FAILURE(sign_in());
    // The server holds an identity that this device could not restore: none may be made.
    e2e.set_kek(QByteArray(32, 'k'));
    // The failed restore is the point of the test: from here on the session must not publish an
    // identity, even though one is stored.
    ASSERT_FALSE(e2e.restore_identity_backup(QByteArray("not a backup")));
    // Not even the identity kept on this device is published: it would replace the
    // server's one.
    nothing_sent_by([&] { return session.publish_identity_key(); });

    // Second half: without an identity there is nothing to sign with. The group key is stored so
    // that the delivery lacks only the signature.
    ASSERT_TRUE(QFile::remove(account_path(KeyStore::IDENTITY_FILE)));
    ASSERT_TRUE(e2e.save_group_key(3, 1, test_key(4)));
    nothing_sent_by([&] { return session.publish_identity_key(); });
    nothing_sent_by([&] { return session.complete_conversation(9, key_file("bob.pub.pem"), QStringLiteral("bob")); });
    nothing_sent_by([&] { return session.deliver_group_key(3, 1, 8, key_file("bob.pub.pem")); });
    EXPECT_FALSE(e2e.has_conv_key(9));
    // A refused request must not make a new identity as a way out.
    EXPECT_FALSE(QFile::exists(account_path(KeyStore::IDENTITY_FILE)));
}

// ---- Keys: chat and group messages ----

TEST_F(SessionRequestsTest, AMessageIsSentOnlyUnderAStored64ByteKeyAndOpensWithIt) {
    ASSERT_NO_FATAL_FAILURE(sign_in());
    // Lets one sequence of checks serve both kinds of chat. The ciphertext function also checks
    // the ids in the message before it hands back the sealed text.
    struct Kind {
        const char* what;
        std::function<bool(const QByteArray&)> store; // stores the key of the chat
        std::function<bool()> send;
        quint8 type;
        std::function<QByteArray(const QByteArray&)> ciphertext;
    };
    const std::vector<Kind> kinds = {
        {"chat", [&](const QByteArray& k) { return e2e.save_conv_key(5, k); },
         [&] { return session.send_chat_message(5, QStringLiteral("hello")); }, Net::MSG_SEND_CHAT_MESSAGE,
         [](const QByteArray& p) {
             com::SendChatMessage m;
             EXPECT_EQ(m.ParseFromBytes(p), p.size());
             EXPECT_EQ(m.conversation_id, 5);
             return m.ciphertext;
         }},
        {"group", [&](const QByteArray& k) { return e2e.save_group_key(3, 2, k); },
         [&] { return session.send_group_message(3, 2, QStringLiteral("hello")); }, Net::MSG_SEND_GROUP_MESSAGE,
         [](const QByteArray& p) {
             com::SendGroupMessage m;
             EXPECT_EQ(m.ParseFromBytes(p), p.size());
             EXPECT_EQ(m.group_id, 3);
             // The epoch goes out with the message, which lets a receiver tell which of the
             // group's keys opens it.
             EXPECT_EQ(m.epoch, 2);
             return m.ciphertext;
         }},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.what);
        nothing_sent_by(k.send); // no key stored
        // A stored key of 32 bytes is there but unusable: the session has to look at the size and
        // not just at the presence. The later store replaces it.
        ASSERT_TRUE(k.store(QByteArray(32, 'x')));
        nothing_sent_by(k.send); // a key of the wrong size
        const QByteArray key = test_key(9);
        ASSERT_TRUE(k.store(key));
        const ReceivedFrame f = sent_by(k.send);
        EXPECT_EQ(f.type, k.type);
        const QByteArray blob = k.ciphertext(f.payload);
        EXPECT_GE(blob.size(), 64);
        EXPECT_EQ(E2E::decrypt_message(key, blob), QStringLiteral("hello"));
    }
    // The group's key of another epoch is not used.
    nothing_sent_by([&] { return session.send_group_message(3, 1, QStringLiteral("hello")); });
}

// ---- Keys: groups ----

TEST_F(SessionRequestsTest, AGroupKeyIsDeliveredOnlyWhenStoredAndOnlyToASafeKey) {
    ASSERT_NO_FATAL_FAILURE(sign_in());
    const QByteArray bob_pub = key_file("bob.pub.pem");
    nothing_sent_by([&] { return session.deliver_group_key(3, 1, 8, bob_pub); }); // no key of that epoch

    const QByteArray key = test_key(5);
    ASSERT_TRUE(e2e.save_group_key(3, 1, key));
    // The group key exists from here on, so these two refusals can only come from the receiving
    // key.
    nothing_sent_by([&] { return session.deliver_group_key(3, 1, 8, key_file("weak_2048.pub.pem")); });
    nothing_sent_by([&] { return session.deliver_group_key(3, 1, 8, QByteArray("garbage")); });

    const ReceivedFrame f = sent_by([&] { return session.deliver_group_key(3, 1, 8, bob_pub); });
    ASSERT_EQ(f.type, Net::MSG_DELIVER_GROUP_KEY);
    com::DeliverGroupKey m;
    ASSERT_EQ(m.ParseFromBytes(f.payload), f.payload.size());
    EXPECT_EQ(m.group_id, 3);
    EXPECT_EQ(m.epoch, 1);
    EXPECT_EQ(m.member_id, 8);
    EXPECT_TRUE(E2E::verify(m.wrapped_key, m.key_sig, key_file("alice.pub.pem")));
    const crypto::PKey bob = crypto::read_private_pem(key_file("bob.pem"));
    ASSERT_TRUE(bob);
    EXPECT_EQ(crypto::rsa_decrypt_pkcs1(bob.get(), m.wrapped_key), key);
    // Delivering stores nothing new: the epoch key stays as it was.
    EXPECT_EQ(e2e.load_group_key(3, 1), key);
}

TEST_F(SessionRequestsTest, PublishingAGroupEphemeralSendsItSignedWithItsPrivateHalfStored) {
    ASSERT_NO_FATAL_FAILURE(sign_in());
    const ReceivedFrame f = sent_by([&] { return session.publish_group_ephemeral(3, 2); });
    ASSERT_EQ(f.type, Net::MSG_PUBLISH_GROUP_EPHEMERAL);
    com::PublishGroupEphemeral m;
    ASSERT_EQ(m.ParseFromBytes(f.payload), f.payload.size());
    EXPECT_EQ(m.group_id, 3);
    EXPECT_EQ(m.epoch, 2);
    EXPECT_TRUE(E2E::verify(m.ephemeral_pub, m.ephemeral_sig, key_file("alice.pub.pem")));
    // The private half stays on disk, because the wrapped key arrives in a later message and must
    // still find it.
    EXPECT_EQ(ephemeral_files().size(), 1);
    // A holder's delivery to it unwraps here.
    const QByteArray key = test_key(6);
    EXPECT_EQ(e2e.unwrap_key(E2E::wrap_key(key, m.ephemeral_pub), m.ephemeral_pub), key);
}

// ---- Identity ----

TEST_F(SessionRequestsTest, TheIdentityIsPublishedWithItsBackupOnlyWhenAKeyEncryptionKeyIsHeld) {
    ASSERT_NO_FATAL_FAILURE(sign_in());
    const QByteArray alice_pub = key_file("alice.pub.pem");

    const ReceivedFrame plain = sent_by([&] { return session.publish_identity_key(); });
    ASSERT_EQ(plain.type, Net::MSG_PUBLISH_IDENTITY_KEY);
    com::PublishIdentityKey m;
    ASSERT_EQ(m.ParseFromBytes(plain.payload), plain.payload.size());
    // Field 1 alone: the PEM text of the fixed identity's public key, as `openssl rsa
    // -pubout` wrote it (its length takes a two-byte varint).
    ASSERT_GE(alice_pub.size(), 128);
    // These bounds make the two-byte varint below right: 7 bits per byte cover lengths from 128 to
    // 16383.
    ASSERT_LT(alice_pub.size(), 16384);
    // The low 7 bits go first with the top bit set to say that more follows, then the remaining
    // bits. A length of 625 is 4 * 128 + 113 and gives f1 04.
    const QByteArray expected = QByteArray("\x0a") + char(0x80 | (alice_pub.size() & 0x7f)) +
                                char(alice_pub.size() >> 7) + alice_pub;
    EXPECT_EQ(plain.payload.toHex().toStdString(), expected.toHex().toStdString());
    EXPECT_TRUE(m.wrapped_private.isEmpty());
    const crypto::PKey published = crypto::read_public_pem(m.public_key);
    ASSERT_TRUE(published);

    const QByteArray kek = QByteArray(32, 'k');
    e2e.set_kek(kek);
    const ReceivedFrame backed = sent_by([&] { return session.publish_identity_key(); });
    com::PublishIdentityKey b;
    ASSERT_EQ(b.ParseFromBytes(backed.payload), backed.payload.size());
    EXPECT_EQ(b.public_key, m.public_key);
    EXPECT_GE(b.wrapped_private.size(), 64);
    // The backup opens under the key-encryption key to the identity's private key.
    const crypto::PKey restored = crypto::read_private_pem(E2E::_open(kek, b.wrapped_private));
    ASSERT_TRUE(restored);
    // The public half is derived from the restored private key and compared with the published
    // one, which proves that the backup belongs to this identity.
    EXPECT_EQ(crypto::public_pem(restored.get()), crypto::public_pem(published.get()));
}
