// Golden encodings of the social, event and staff messages, one table per family.
//
// A row either builds a message, whose encoding must be exactly the row's bytes, or only
// decodes bytes (fields out of order, unknown fields). Either way the bytes are decoded into
// a fresh message and its fields are checked; a built row's decoding must also write the
// same bytes again. Texts in the byte strings stand in single quotes, as their UTF-8 bytes.
#include "protocol/com.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// All 64 bits set. As a varint this is the longest case, nine bytes FF and a final 01, and in a
// signed field it reads as -1.
constexpr quint64 kU64Max = std::numeric_limits<quint64>::max();

// "0A 03 'ann' 10 01" -> the bytes 0A 03 61 6E 6E 10 01.
QByteArray wire(const char* written) {
    QByteArray out;
    // Hex digits gather here until a quoted text or the end of the string forces them out, so a
    // byte's two digits are paired by their order and the spaces between bytes carry no meaning.
    QByteArray digits;
    for (const char* p = written; *p; ++p) {
        if (*p == '\'') {
            // Quotes must come in pairs, and a quoted text cannot itself contain a quote, because
            // the next one found always ends it. The length passed to append below is computed
            // from this pointer.
            const char* close = std::strchr(p + 1, '\'');
            // The digits collected so far must be converted before the text is appended, or they
            // would land behind it. In the example above, 0A 03 goes out first, then ann, and 10
            // 01 waits for the flush after the loop.
            out += QByteArray::fromHex(digits);
            digits.clear();
            out.append(p + 1, close - p - 1);
            // The loop's ++p then steps past the closing quote; without this jump the text would
            // be read a second time as hex digits.
            p = close;
        } else if (*p != ' ') {
            // Upper and lower case both work, since fromHex takes either; some rows below use 0a
            // and ff.
            digits += *p;
        }
    }
    // Digits after the last quoted text, or the whole string when it has no quotes, are converted
    // here. An empty string gives an empty array, which is how rows state that a message writes
    // nothing.
    out += QByteArray::fromHex(digits);
    return out;
}

// Comparing this text form instead of the raw arrays makes a failed expectation print both
// encodings as readable hex, byte by byte.
std::string spaced(const QByteArray& b) { return b.toHex(' ').toUpper().toStdString(); }

// This and its counterpart below move a value between the signed type of the message fields and
// the unsigned type of the wire without changing its bits: kU64Max and -1 are the same field
// content. Tests use them for ids and masks that need the top bit.
quint64 u64(qint64 v) { return static_cast<quint64>(v); }
qint64 from_u64(quint64 v) { return static_cast<qint64>(v); }

// One table entry with its message type erased: the two functions hide the concrete class, so a
// single vector can mix rows of different messages. The same bytes serve as the expected output of
// encode and as the input of decode.
struct Row {
    std::string name;
    std::function<QByteArray()> encode; // empty for a row that only decodes
    QByteArray bytes;
    // The flag says whether the bytes are the form our encoder writes. Where it is false, the
    // decoded message is not encoded again, since the result would legitimately differ.
    std::function<void(const QByteArray&, bool canonical)> decode;
};

// Builds the decoding half of a row. The returned function owns a copy of check, because it is
// called later from run, long after the lambda passed in by the table has gone. It decodes the
// full bytes once, then tries the truncated forms of the same bytes.
template <typename M>
std::function<void(const QByteArray&, bool)> decoder(std::function<void(const M&)> check) {
    return [check](const QByteArray& bytes, bool canonical) {
        // Decoding adds to lists that already have elements, so the message has to be new for the
        // counts in check to hold.
        M m;
        // The whole input must be consumed, unknown fields included; a decoder that stopped early
        // could still satisfy a check that looks at the first fields alone.
        EXPECT_EQ(m.ParseFromBytes(bytes), bytes.size());
        check(m);
        // Rows with fields out of order or with unknown fields skip this step, because the encoder
        // has its own order and does not have to reproduce them.
        if (canonical) {
            EXPECT_EQ(spaced(m.SerializeToBytes()), spaced(bytes));
        }
        // Every cut-off prefix, held in a buffer of exactly its size so that the sanitizer
        // build sees any read past it, decodes without reading beyond it.
        for (qsizetype n = 0; n < bytes.size(); ++n) {
            std::unique_ptr<char[]> cut(new char[static_cast<size_t>(n) + 1]);
            std::memcpy(cut.get(), bytes.constData(), static_cast<size_t>(n));
            M partial;
            // Cuts fall inside keys, varints, lengths and nested messages. What the partial
            // message then contains is left open; the demand is on the returned count, which must
            // not claim more bytes than were handed over.
            EXPECT_LE(partial.ParseFromBytes(cut.get(), n), n);
        }
    };
}

// A message built by `fill` encodes to `bytes`; decoding `bytes` passes `check`.
template <typename M>
Row golden(const char* name, std::function<void(M&)> fill, const char* bytes,
           std::function<void(const M&)> check) {
    // Callers name M explicitly, since it cannot be deduced from the generic lambdas they pass for
    // fill and check. The bytes are translated from their written form once, when the table is
    // built.
    return {name,
            [fill] {
                // The message is created anew on each call, so a row shares no state with another
                // and fill sees zero values.
                M m;
                fill(m);
                return m.SerializeToBytes();
            },
            wire(bytes), decoder<M>(check)};
}

// Bytes that no encoder of ours writes in this form decode as `check` says.
template <typename M>
Row decodes(const char* name, const char* bytes, std::function<void(const M&)> check) {
    // The empty second member leaves encode without a target. That is what marks the row as
    // decode-only: run tests it to skip the encoding comparison and to pass canonical as false.
    return {name, {}, wire(bytes), decoder<M>(check)};
}

// Runs the rows in table order. The checks here are non-fatal, so a row that fails does not keep
// the later ones from running.
void run(const std::vector<Row>& rows) {
    for (const Row& r : rows) {
        // Adds the row's name to failures reported inside encode and decode. Without it they would
        // point to the shared helper lines and not tell which row was at fault.
        SCOPED_TRACE(r.name);
        if (r.encode) {
            EXPECT_EQ(spaced(r.encode()), spaced(r.bytes));
        }
        // A std::function converts to true when it has a target, so rows made by golden pass true
        // and those made by decodes pass false.
        r.decode(r.bytes, static_cast<bool>(r.encode));
    }
}

} // namespace

TEST(Golden, FriendsNotificationsAndResults) {
    run({
        golden<com::SideboardResult>(
            "sideboard choice rejected without a reason", [](auto&) {}, "",
            [](const auto& m) {
                // A false flag and an empty text are not written, so a refusal without a reason is
                // an empty payload. The receiver cannot tell that false was meant from nothing
                // having been set.
                EXPECT_FALSE(m.ok);
                EXPECT_EQ(m.error, "");
            }),
        golden<com::SideboardResult>(
            "sideboard choice accepted", [](auto& m) { m.ok = true; }, "08 01",
            [](const auto& m) { EXPECT_TRUE(m.ok); }),
        golden<com::SideboardResult>(
            "sideboard choice rejected with a reason", [](auto& m) { m.error = "Deck too small"; },
            "12 0E 'Deck too small'", [](const auto& m) {
                // Key 12 is field 2, length-delimited (2 * 8 + 2), and 0E is the 14 bytes of the
                // text. Field 1 is missing because ok is false.
                EXPECT_FALSE(m.ok);
                EXPECT_EQ(m.error, "Deck too small");
            }),
        golden<com::QueueRejected>(
            "queue entry refused", [](auto& m) { m.reason = "Illegal deck"; }, "0A 0C 'Illegal deck'",
            [](const auto& m) { EXPECT_EQ(m.reason, "Illegal deck"); }),
        golden<com::QueueRejected>(
            "queue entry refused without a reason", [](auto&) {}, "",
            [](const auto& m) { EXPECT_EQ(m.reason, ""); }),
        golden<com::SendFriendRequest>(
            "friend request to ann", [](auto& m) { m.username = "ann"; }, "0A 03 61 6E 6E",
            [](const auto& m) { EXPECT_EQ(m.username, "ann"); }),
        golden<com::RespondFriendRequest>(
            "accept notification 300",
            [](auto& m) {
                // The id takes two varint bytes: 2C + 80 hex gives AC, then 02, that is 44 + 2 *
                // 128 = 300. Key 10 that follows is field 2 as a varint.
                m.notification_id = 300;
                m.accept = true;
            },
            "08 AC 02 10 01",
            [](const auto& m) {
                EXPECT_EQ(m.notification_id, 300);
                EXPECT_TRUE(m.accept);
            }),
        golden<com::RespondFriendRequest>(
            "decline notification 300", [](auto& m) { m.notification_id = 300; }, "08 AC 02",
            [](const auto& m) {
                // Declining is the absence of field 2. The default of accept therefore has to stay
                // false, or a decline would be read as a consent.
                EXPECT_EQ(m.notification_id, 300);
                EXPECT_FALSE(m.accept);
            }),
        golden<com::FriendList>(
            "one online friend",
            [](auto& m) {
                // add_friends puts a new element into the list and returns it, so filling it
                // afterwards still changes the list. The outer length 06 covers four bytes for the
                // name field and two for the flag.
                auto f = m.add_friends();
                f->username = "ab";
                f->online = true;
            },
            "0A 06 0A 02 61 62 10 01",
            [](const auto& m) {
                // A failed ASSERT returns from this lambda alone, which keeps the null that the
                // getter gives for a missing element from being dereferenced; decoder then carries
                // on with its own checks.
                ASSERT_EQ(m.friends_size(), 1);
                EXPECT_EQ(m.get_friends(1)->username, "ab");
                EXPECT_TRUE(m.get_friends(1)->online);
            }),
        golden<com::FriendList>(
            "an online and an offline friend, in order",
            [](auto& m) {
                auto a = m.add_friends();
                a->username = "ab";
                a->online = true;
                // The offline friend is two bytes shorter than the first, 04 against 06, because
                // its false flag is left out. Lengths of elements must be worked out one at a
                // time.
                m.add_friends()->username = "cd";
            },
            "0A 06 0A 02 'ab' 10 01 0A 04 0A 02 'cd'",
            [](const auto& m) {
                // The list copy is an ordinary vector and counts from 0, while get_friends counts
                // from 1: friends[0] here is the element get_friends(1) returns.
                const auto friends = m.friends();
                ASSERT_EQ(friends.size(), 2u);
                EXPECT_EQ(friends[0]->username, "ab");
                EXPECT_EQ(friends[1]->username, "cd");
                EXPECT_FALSE(friends[1]->online);
            }),
        golden<com::NotificationList>(
            "no notifications, 3 unread", [](auto& m) { m.unread = 3; }, "10 03",
            [](const auto& m) {
                // The unread count is a field of its own and not derived from the items sent
                // along, so 3 unread with an empty list is a valid state.
                EXPECT_EQ(m.items_size(), 0);
                EXPECT_EQ(m.unread, 3);
            }),
        golden<com::NotificationList>(
            "no notifications, none unread", [](auto&) {}, "",
            [](const auto& m) {
                EXPECT_TRUE(m.items().empty());
                EXPECT_EQ(m.unread, 0);
            }),
        golden<com::NotificationList>(
            "an answered friend request and an empty notification",
            [](auto& m) {
                // The element is 34 hex = 52 bytes long: 2 for the id, 16 for the kind, 5 for the
                // actor, 25 for the body and 4 for the two flags. A change to one of the texts
                // changes both its own length byte and this outer one.
                auto n = m.add_items();
                n->id = 7;
                n->kind = "friend_request";
                n->actor = "bob";
                n->body = "bob wants to be friends";
                n->read = true;
                n->resolved = true;
                // An element without content must still be written, as 0A 00, or the receiver
                // would count one notification instead of two.
                m.add_items();
                m.unread = 2;
            },
            "0A 34 08 07 12 0E 'friend_request' 1A 03 'bob' 22 17 'bob wants to be friends' 28 01 30 01"
            " 0A 00 10 02",
            [](const auto& m) {
                ASSERT_EQ(m.items_size(), 2);
                const auto n = m.get_items(1);
                EXPECT_EQ(n->id, 7);
                EXPECT_EQ(n->kind, "friend_request");
                EXPECT_EQ(n->actor, "bob");
                EXPECT_EQ(n->body, "bob wants to be friends");
                EXPECT_TRUE(n->read);
                EXPECT_TRUE(n->resolved);
                // The second element proves that an empty payload yields a present object at zero
                // values, not a null pointer.
                EXPECT_EQ(m.get_items(2)->kind, "");
                EXPECT_FALSE(m.get_items(2)->resolved);
                EXPECT_EQ(m.unread, 2);
            }),
        golden<com::SocialResult>(
            "social command succeeded",
            [](auto& m) {
                // Both fields are set here; the failing case that follows leaves ok out and sends
                // the message alone, so a client must look at ok and not at whether a text is
                // present.
                m.ok = true;
                m.message = "Request sent";
            },
            "08 01 12 0C 'Request sent'",
            [](const auto& m) {
                EXPECT_TRUE(m.ok);
                EXPECT_EQ(m.message, "Request sent");
            }),
        golden<com::SocialResult>(
            "social command failed", [](auto& m) { m.message = "No such player"; },
            "12 0E 'No such player'", [](const auto& m) {
                EXPECT_FALSE(m.ok);
                EXPECT_EQ(m.message, "No such player");
            }),
    });
}

// The client answers a friend request by copying the notification's id unchanged, all
// 64 bits of it.
TEST(SocialWire, NotificationIdsCarryAllSixtyFourBits) {
    // The element length 1B is 27: one key byte and ten varint bytes for the id, then 16 bytes for
    // the kind. The id has its top bit set, which a conversion through a narrower or saturating
    // type would damage.
    const QByteArray list = wire("0A 1B 08 FF FF FF FF FF FF FF FF FF 01 12 0E 'friend_request'");
    com::NotificationList received;
    received.ParseFromBytes(list);
    ASSERT_EQ(received.items_size(), 1);
    EXPECT_EQ(u64(received.get_items(1)->id), kU64Max);

    com::RespondFriendRequest answer;
    // The id goes from field to field without passing through another type. The same ten varint
    // bytes must therefore come out again under key 08 in the answer.
    answer.notification_id = received.get_items(1)->id;
    answer.accept = true;
    EXPECT_EQ(spaced(answer.SerializeToBytes()), spaced(wire("08 FF FF FF FF FF FF FF FF FF 01 10 01")));
}

TEST(Golden, LobbiesAndTournaments) {
    run({
        golden<com::CreateLobby>(
            "two-player blitz lobby",
            [](auto& m) {
                // Blitz is key 40, that is field 8, although the other flags sit at 4 to 6. A
                // missing flag means false, so sealed is checked as well.
                m.size = 2;
                m.blitz = true;
            },
            "08 02 40 01",
            [](const auto& m) {
                EXPECT_EQ(m.size, 2);
                EXPECT_TRUE(m.blitz);
                EXPECT_FALSE(m.sealed);
            }),
        golden<com::CreateLobby>(
            "sealed blitz tournament writes blitz before tournament",
            [](auto& m) {
                // The encoder does not follow field numbers here: sealed (20, field 4) comes
                // first, then blitz (40, field 8), then tournament (28, field 5). Sorting the
                // writes by number would change these bytes and fail the row.
                m.size = 2;
                m.sealed = true;
                m.blitz = true;
                m.tournament = true;
            },
            "08 02 20 01 40 01 28 01",
            [](const auto& m) {
                EXPECT_TRUE(m.sealed);
                EXPECT_TRUE(m.blitz);
                EXPECT_TRUE(m.tournament);
                EXPECT_FALSE(m.draft);
            }),
        golden<com::CreateLobby>(
            "every field",
            [](auto& m) {
                // With nothing left at zero, this row fixes the full write order of the fields: 1,
                // 2, 3, 4, 8, 5, 6, 7. The clock value 30 is 1E.
                m.size = 4;
                m.deck_id = 7;
                m.clock_minutes = 30;
                m.sealed = m.blitz = m.tournament = m.draft = true;
                m.card_set = "IAR";
            },
            "08 04 10 07 18 1E 20 01 40 01 28 01 30 01 3A 03 'IAR'",
            [](const auto& m) {
                EXPECT_EQ(m.size, 4);
                EXPECT_EQ(m.deck_id, 7);
                EXPECT_EQ(m.clock_minutes, 30);
                EXPECT_TRUE(m.sealed && m.blitz && m.tournament && m.draft);
                EXPECT_EQ(m.card_set, "IAR");
            }),
        golden<com::CreateLobby>(
            "no deck is not written",
            [](auto& m) {
                // A deck id of 0 and no deck are the same thing on the wire, so 0 cannot serve as
                // the id of a real deck in this message.
                m.size = 2;
                m.clock_minutes = 30;
                m.card_set = "IAR";
            },
            "08 02 18 1E 3A 03 'IAR'", [](const auto& m) { EXPECT_EQ(m.deck_id, 0); }),
        decodes<com::CreateLobby>("fields in number order", "08 02 20 01 28 01 40 01",
                                  [](const auto& m) {
                                      // The decoder must not depend on the encoder's order.
                                      // Encoding this message again would move 40 01 in front of
                                      // 28 01, which is why the row is decode-only.
                                      EXPECT_EQ(m.size, 2);
                                      EXPECT_TRUE(m.sealed && m.tournament && m.blitz);
                                  }),
        decodes<com::CreateLobby>("blitz first", "40 01 08 02", [](const auto& m) {
            // Here even the first field arrives late, so reading cannot assume that size comes
            // before the options.
            EXPECT_EQ(m.size, 2);
            EXPECT_TRUE(m.blitz);
            EXPECT_FALSE(m.sealed);
        }),
        golden<com::JoinLobby>(
            "join ABCD without a deck", [](auto& m) { m.code = "ABCD"; }, "0a 04 41 42 43 44",
            [](const auto& m) {
                // The key is written in lower case in this row; the hex comparison is not
                // affected, because both sides are formatted again from the bytes.
                EXPECT_EQ(m.code, "ABCD");
                EXPECT_EQ(m.deck_id, 0);
            }),
        golden<com::JoinLobby>(
            "join ABCD with deck 12",
            [](auto& m) {
                m.code = "ABCD";
                m.deck_id = 12;
            },
            "0A 04 'ABCD' 10 0C", [](const auto& m) { EXPECT_EQ(m.deck_id, 12); }),
        golden<com::LobbyUpdate>(
            "lobby with a host and a guest",
            [](auto& m) {
                // Field numbers belong to their message: key 40 (field 8) is tournament here but
                // blitz in the lobby creation message above. The two sets of options cannot share
                // encoding code by number.
                m.code = "ABCD";
                m.size = 4;
                auto host = m.add_members();
                host->username = "ann";
                host->hero = "Kano";
                host->is_host = true;
                // The guest's element is 05 bytes, the name field alone, against 0D = 13 for the
                // host: 5 for the name, 6 for the hero and 2 for the host flag.
                m.add_members()->username = "bob";
                m.you_are_host = m.can_start = true;
                m.clock_minutes = 15;
                m.sealed = m.tournament = m.draft = true;
                m.card_set = "WTR";
            },
            "0A 04 'ABCD' 10 04 1A 0D 0A 03 'ann' 12 04 'Kano' 18 01 1A 05 0A 03 'bob' 20 01 28 01 30 0F"
            " 38 01 40 01 48 01 52 03 'WTR'",
            [](const auto& m) {
                EXPECT_EQ(m.code, "ABCD");
                EXPECT_EQ(m.size, 4);
                const auto members = m.members();
                // The indexing below is not guarded by the vector itself, so a wrong count has to
                // end the check here.
                ASSERT_EQ(members.size(), 2u);
                EXPECT_EQ(members[0]->username, "ann");
                EXPECT_EQ(members[0]->hero, "Kano");
                EXPECT_TRUE(members[0]->is_host);
                EXPECT_EQ(members[1]->username, "bob");
                EXPECT_FALSE(members[1]->is_host);
                EXPECT_TRUE(m.you_are_host && m.can_start);
                EXPECT_EQ(m.clock_minutes, 15);
                EXPECT_TRUE(m.sealed && m.tournament && m.draft);
                EXPECT_EQ(m.card_set, "WTR");
            }),
        golden<com::LobbyUpdate>(
            "lobby without members",
            [](auto& m) {
                m.code = "ABCD";
                m.size = 2;
            },
            "0A 04 'ABCD' 10 02", [](const auto& m) { EXPECT_TRUE(m.members().empty()); }),
        golden<com::LobbyError>(
            "lobby refusal", [](auto& m) { m.reason = "Lobby is full"; }, "0A 0D 'Lobby is full'",
            [](const auto& m) { EXPECT_EQ(m.reason, "Lobby is full"); }),
        golden<com::LobbyError>(
            "lobby refusal without a reason", [](auto&) {}, "",
            [](const auto& m) { EXPECT_EQ(m.reason, ""); }),
        golden<com::TournamentUpdate>(
            "final standings of two players",
            [](auto& m) {
                // The standings lie between the finished flag (field 3) and the message (field 5),
                // one key 22 per player. The first is 0D = 13 bytes: five for the name and two for
                // each of rank, points, wins and the is_you flag.
                m.round = 2;
                m.total_rounds = 3;
                m.finished = true;
                auto first = m.add_standings();
                first->rank = 1;
                first->username = "ann";
                first->match_points = 6;
                first->wins = 2;
                first->is_you = true;
                auto second = m.add_standings();
                second->rank = 2;
                second->username = "bob";
                second->match_points = 3;
                // The chained assignment puts 1 into four neighbouring counters. They appear as
                // keys 20, 28, 30 and 38, so each stands in its own field even though the values
                // are equal.
                second->wins = second->losses = second->draws = second->byes = 1;
                m.message = "Round 2 of 3";
            },
            "08 02 10 03 18 01 22 0D 08 01 12 03 'ann' 18 06 20 02 40 01"
            " 22 11 08 02 12 03 'bob' 18 03 20 01 28 01 30 01 38 01 2A 0C 'Round 2 of 3'",
            [](const auto& m) {
                EXPECT_EQ(m.round, 2);
                EXPECT_EQ(m.total_rounds, 3);
                EXPECT_TRUE(m.finished);
                ASSERT_EQ(m.standings_size(), 2);
                const auto a = m.get_standings(1), b = m.get_standings(2);
                EXPECT_EQ(a->rank, 1);
                EXPECT_EQ(a->username, "ann");
                EXPECT_EQ(a->match_points, 6);
                EXPECT_EQ(a->wins, 2);
                // Losses were never set for the first player and are absent from the bytes; a
                // count of zero has to come back that way, not as an error.
                EXPECT_EQ(a->losses, 0);
                EXPECT_TRUE(a->is_you);
                EXPECT_EQ(b->username, "bob");
                EXPECT_EQ(b->losses, 1);
                EXPECT_EQ(b->draws, 1);
                EXPECT_EQ(b->byes, 1);
                EXPECT_FALSE(b->is_you);
                EXPECT_EQ(m.message, "Round 2 of 3");
            }),
        golden<com::TournamentStanding>(
            "rank -1 is ten bytes", [](auto& m) { m.rank = -1; },
            "08 ff ff ff ff ff ff ff ff ff 01", [](const auto& m) { EXPECT_EQ(m.rank, -1); }),
    });
}

TEST(Golden, DraftsAndBoosters) {
    run({
        golden<com::DraftPick>(
            "first card picked", [](auto&) {}, "", [](const auto& m) { EXPECT_EQ(m.index, 0); }),
        golden<com::DraftPick>(
            "third card picked", [](auto& m) { m.index = 2; }, "08 02",
            [](const auto& m) { EXPECT_EQ(m.index, 2); }),
        golden<com::OpenBoosters>(
            "three boosters of IAR",
            [](auto& m) {
                // The set code comes before the count, as fields 1 and 2. Its hex bytes 49 41 52
                // are the same text that other rows write in quotes.
                m.card_set = "IAR";
                m.count = 3;
            },
            "0a 03 49 41 52 10 03",
            [](const auto& m) {
                EXPECT_EQ(m.card_set, "IAR");
                EXPECT_EQ(m.count, 3);
            }),
        golden<com::BoostersOpened>(
            "nothing opened", [](auto&) {}, "", [](const auto& m) { EXPECT_TRUE(m.packs().empty()); }),
        golden<com::BoostersOpened>(
            "a booster with a foil card and an empty one without a foil",
            [](auto& m) {
                // Field numbers from 16 up need two key bytes. 9A 01 is 26 + 128 = 154 = 19 * 8 +
                // 2, field 19 with a length; B0 01 is 176 = 22 * 8, field 22 as a varint. The card
                // is thus 4 + 3 = 7 bytes, and the pack around it 9.
                auto card = m.add_packs()->add_cards();
                card->ref = "a";
                card->foil = true;
                // No foil is stated as -1, because 0 is the index of the first card. The negative
                // value costs ten varint bytes plus its key, which makes this otherwise empty pack
                // 0B = 11 bytes long.
                m.add_packs()->foil_index = -1;
            },
            "0A 09 0A 07 9A 01 01 'a' B0 01 01 0A 0B 10 FF FF FF FF FF FF FF FF FF 01",
            [](const auto& m) {
                ASSERT_EQ(m.packs_size(), 2);
                const auto first = m.get_packs(1);
                ASSERT_EQ(first->cards_size(), 1);
                EXPECT_EQ(first->get_cards(1)->ref, "a");
                EXPECT_TRUE(first->get_cards(1)->foil);
                // Index 0 is not written for the first pack, yet it must read as the first card; a
                // reader that took a missing index for no foil would lose this foil card.
                EXPECT_EQ(first->foil_index, 0);
                EXPECT_EQ(m.get_packs(2)->cards_size(), 0);
                EXPECT_EQ(m.get_packs(2)->foil_index, -1);
            }),
        golden<com::DraftUpdate>(
            "a pick step: three cards offered, two picked, one key per card",
            [](auto& m) {
                // The offered cards are field 5 and the picked ones field 9, with picked_count at
                // 6 between them. The cards use the same two-byte keys as in the boosters, so a
                // plain one-letter card is 4 bytes and a foil one 7.
                m.booster = 2;
                m.total_boosters = 3;
                m.pick_number = 4;
                m.seconds = 30;
                m.add_pack()->ref = "a";
                auto foil = m.add_pack();
                foil->ref = "b";
                foil->foil = true;
                m.add_pack()->ref = "c";
                // The count is sent separately from the list of picked cards and has to be set by
                // the sender; adding to the list does not touch it.
                m.picked_count = 2;
                m.add_picked()->ref = "d";
                m.add_picked()->ref = "e";
                m.review = true;
            },
            "08 02 10 03 18 04 20 1E 2A 04 9A 01 01 'a' 2A 07 9A 01 01 'b' B0 01 01 2A 04 9A 01 01 'c'"
            " 30 02 4A 04 9A 01 01 'd' 4A 04 9A 01 01 'e' 50 01",
            [](const auto& m) {
                EXPECT_EQ(m.booster, 2);
                EXPECT_EQ(m.total_boosters, 3);
                EXPECT_EQ(m.pick_number, 4);
                EXPECT_EQ(m.seconds, 30);
                ASSERT_EQ(m.pack_size(), 3);
                EXPECT_EQ(m.get_pack(1)->ref, "a");
                EXPECT_EQ(m.get_pack(2)->ref, "b");
                EXPECT_TRUE(m.get_pack(2)->foil);
                EXPECT_EQ(m.get_pack(3)->ref, "c");
                EXPECT_EQ(m.picked_count, 2);
                ASSERT_EQ(m.picked_size(), 2);
                EXPECT_EQ(m.get_picked(1)->ref, "d");
                EXPECT_EQ(m.get_picked(2)->ref, "e");
                // The flags waiting and finished (fields 7 and 8) are false and therefore missing
                // between 30 02 and the first 4A, so the decoder has to go straight from field 6
                // to field 9.
                EXPECT_FALSE(m.waiting);
                EXPECT_FALSE(m.finished);
                EXPECT_TRUE(m.review);
            }),
        golden<com::DraftUpdate>(
            "the draft is over",
            [](auto& m) {
                // The count 45 (2D) travels without any picked cards, so a receiver must not take
                // the size of the picked list for the number of cards picked.
                m.picked_count = 45;
                m.waiting = m.finished = true;
            },
            "30 2D 38 01 40 01",
            [](const auto& m) {
                EXPECT_TRUE(m.waiting);
                EXPECT_TRUE(m.finished);
                EXPECT_EQ(m.pack_size(), 0);
            }),
    });
}

TEST(Golden, IdentityKeys) {
    run({
        golden<com::GetIdentityKey>(
            "look up ann", [](auto& m) { m.username = "ann"; }, "0A 03 61 6E 6E",
            [](const auto& m) { EXPECT_EQ(m.username, "ann"); }),
        golden<com::IdentityKey>(
            "ann's two-byte key, fields in number order",
            [](auto& m) {
                m.username = "ann";
                // Keys and signatures are raw bytes, so the arrays are built with an explicit
                // length; relying on a terminating zero would cut off values that contain one.
                m.public_key = QByteArray("\x01\x02", 2);
                m.found = true;
            },
            "0A 03 61 6E 6E 12 02 01 02 18 01",
            [](const auto& m) {
                EXPECT_EQ(m.username, "ann");
                EXPECT_EQ(m.public_key, QByteArray("\x01\x02", 2));
                EXPECT_TRUE(m.found);
            }),
        golden<com::IdentityKey>(
            "no key for ann", [](auto& m) { m.username = "ann"; }, "0A 03 61 6E 6E",
            [](const auto& m) {
                // This answer still names the user but carries no flag. The absence of found is
                // what says there is no key, and the key field is then empty.
                EXPECT_TRUE(m.public_key.isEmpty());
                EXPECT_FALSE(m.found);
            }),
        decodes<com::IdentityKey>(
            "unknown fields of every wire type are skipped; a field met twice keeps its last value",
            "0A 03 'bob' 92 03 04 DE AD BE EF 0A 03 'ann' 78 AC 02 7D 01 02 03 04"
            " 79 00 00 00 00 00 00 00 00 18 01",
            [](const auto& m) {
                // Each wire type has to be skipped by its own width: 92 03 by its length 04, 78
                // (field 15) as a varint, 7D as four bytes and 79 as eight. One byte too few or
                // too many and the final 18 01 would no longer be read as found. The first name,
                // bob, is overwritten by the later ann.
                EXPECT_EQ(m.username, "ann");
                EXPECT_TRUE(m.public_key.isEmpty());
                EXPECT_TRUE(m.found);
            }),
        golden<com::IdentityBackup>(
            "no backup on the server", [](auto&) {}, "",
            [](const auto& m) {
                // The answer for a user without a backup has no bytes at all, so an empty payload
                // must be treated as a valid reply and not as a lost one.
                EXPECT_FALSE(m.found);
                EXPECT_TRUE(m.wrapped_private.isEmpty());
            }),
        golden<com::IdentityBackup>(
            "a backup on the server",
            [](auto& m) {
                // The backup is field 1 and the flag field 2. In the key lookup above the flag is
                // field 3, behind the name and the key, so the two replies do not read as each
                // other.
                m.wrapped_private = QByteArray("\x01\x02\x03", 3);
                m.found = true;
            },
            "0A 03 01 02 03 10 01",
            [](const auto& m) {
                EXPECT_EQ(m.wrapped_private, QByteArray("\x01\x02\x03", 3));
                EXPECT_TRUE(m.found);
            }),
        golden<com::PublishIdentityKey>(
            "key and backup",
            [](auto& m) {
                // The key is assigned as text but is a byte field; its bytes 50 45 4D go out
                // unchanged behind the length 03.
                m.public_key = "PEM";
                m.wrapped_private = QByteArray("\x09\x08", 2);
            },
            "0A 03 'PEM' 12 02 09 08",
            [](const auto& m) {
                EXPECT_EQ(m.public_key, "PEM");
                EXPECT_EQ(m.wrapped_private, QByteArray("\x09\x08", 2));
            }),
    });
}

// A real PEM public key is longer than 127 bytes, so its length takes two varint bytes.
TEST(SocialWire, PublishedKeyWithoutBackupIsThePemAlone) {
    // 27 characters of header line, 247 of filler and 26 of footer with its line breaks make 300.
    // The filler is there to reach that length and is not a usable key.
    const QByteArray pem =
        "-----BEGIN PUBLIC KEY-----\n" + QByteArray(247, 'A') + "\n-----END PUBLIC KEY-----\n";
    // The expected length bytes below are written out by hand for 300, so an edit to the text has
    // to stop the test here instead of showing up as an encoding error.
    ASSERT_EQ(pem.size(), 300);
    com::PublishIdentityKey m;
    m.public_key = pem;
    const QByteArray bytes = m.SerializeToBytes();
    // AC 02 is 300 as a varint. With a length of one byte the decoder would read the 02 as the
    // first byte of the key.
    EXPECT_EQ(spaced(bytes), spaced(wire("0A AC 02") + pem));

    com::PublishIdentityKey back;
    EXPECT_EQ(back.ParseFromBytes(bytes), bytes.size());
    EXPECT_EQ(back.public_key, pem);
    // No second field was written, so the missing backup comes back as an empty array that the
    // receiver can test for.
    EXPECT_TRUE(back.wrapped_private.isEmpty());
}

TEST(Golden, Conversations) {
    run({
        golden<com::StartConversation>(
            "start a conversation with bob",
            [](auto& m) {
                // The three values sit at fields 1 to 3, and each has its own length. Public key
                // and signature are opaque to the codec, which carries them without looking at
                // their form.
                m.peer = "bob";
                m.ephemeral_pub = QByteArray("\x01\x02", 2);
                m.ephemeral_sig = QByteArray("\x03", 1);
            },
            "0A 03 'bob' 12 02 01 02 1A 01 03",
            [](const auto& m) {
                EXPECT_EQ(m.peer, "bob");
                EXPECT_EQ(m.ephemeral_pub, QByteArray("\x01\x02", 2));
                EXPECT_EQ(m.ephemeral_sig, QByteArray("\x03", 1));
            }),
        golden<com::CompleteConversation>(
            "complete conversation 300",
            [](auto& m) {
                m.conversation_id = 300;
                // The hex escapes are bytes 0A and 0B, not text. 0A is also a valid key byte, so
                // the length in front is what keeps it from being read as a field.
                m.wrapped_key = QByteArray("\x0a\x0b", 2);
                m.key_sig = QByteArray("\x0c", 1);
            },
            "08 AC 02 12 02 0A 0B 1A 01 0C",
            [](const auto& m) {
                EXPECT_EQ(m.conversation_id, 300);
                EXPECT_EQ(m.wrapped_key, QByteArray("\x0a\x0b", 2));
                EXPECT_EQ(m.key_sig, QByteArray("\x0c", 1));
            }),
        golden<com::ConversationList>(
            "a conversation not yet established, started by bob",
            [](auto& m) {
                // What the other side has not supplied yet is simply absent: the flags at fields 3
                // and 4 and the wrapped key at field 7. The element is 0D = 13 bytes, 2 for the
                // id, 5 for the peer and 3 each for key and signature.
                auto c = m.add_items();
                c->id = 9;
                c->peer = "bob";
                c->ephemeral_pub = QByteArray("\x01", 1);
                c->ephemeral_sig = QByteArray("\x02", 1);
            },
            "0A 0D 08 09 12 03 'bob' 2A 01 01 32 01 02",
            [](const auto& m) {
                ASSERT_EQ(m.items_size(), 1);
                const auto c = m.get_items(1);
                EXPECT_EQ(c->id, 9);
                // An absent flag means that the peer started the conversation, so this false
                // carries information and is not merely an unset value.
                EXPECT_FALSE(c->initiated_by_me);
                EXPECT_FALSE(c->established);
                EXPECT_EQ(c->ephemeral_pub, QByteArray("\x01", 1));
                EXPECT_EQ(c->ephemeral_sig, QByteArray("\x02", 1));
                EXPECT_TRUE(c->wrapped_key.isEmpty());
            }),
        golden<com::ConversationList>(
            "an established conversation that I started",
            [](auto& m) {
                auto c = m.add_items();
                c->id = 9;
                c->peer = "bob";
                c->initiated_by_me = c->established = true;
                c->ephemeral_pub = QByteArray("\x01", 1);
                c->ephemeral_sig = QByteArray("\x02", 1);
                c->wrapped_key = QByteArray("\x03", 1);
                c->key_sig = QByteArray("\x04", 1);
                // The time needs 31 bits and therefore five varint bytes, 80 E2 CF AA 06. With its
                // key 48 it adds 6 to the element, which is 1D = 29 bytes in all.
                c->last_activity = 1700000000;
            },
            "0A 1D 08 09 12 03 'bob' 18 01 20 01 2A 01 01 32 01 02 3A 01 03 42 01 04 48 80 E2 CF AA 06",
            [](const auto& m) {
                const auto c = m.get_items(1);
                // Index 1 is the first element. The null test must come before the accesses below,
                // since the getter returns null when the list came back empty.
                ASSERT_TRUE(c);
                EXPECT_TRUE(c->initiated_by_me);
                EXPECT_TRUE(c->established);
                EXPECT_EQ(c->wrapped_key, QByteArray("\x03", 1));
                EXPECT_EQ(c->key_sig, QByteArray("\x04", 1));
                EXPECT_EQ(c->last_activity, 1700000000);
            }),
        golden<com::ConversationList>(
            "no conversations", [](auto&) {}, "", [](const auto& m) { EXPECT_TRUE(m.items().empty()); }),
        golden<com::ConversationList>(
            "an element at its zero values is a key and a length of 0",
            [](auto& m) { m.add_items(); }, "0A 00",
            [](const auto& m) {
                // A length of 0 still creates an element. Dropping it would make a list of one
                // look like the empty list in the row before.
                ASSERT_EQ(m.items_size(), 1);
                EXPECT_EQ(m.get_items(1)->id, 0);
                EXPECT_EQ(m.get_items(1)->peer, "");
            }),
        golden<com::SendChatMessage>(
            "a sealed text to a conversation id above 2^63",
            [](auto& m) {
                // In the signed field this is -2. Its low seven bits are 7E, which with the
                // continuation bit gives FE, followed by eight FF and the final 01.
                m.conversation_id = from_u64(kU64Max - 1);
                // This constructor repeats one byte four times. AB has its high bit set, so the
                // row also covers ciphertext that is not valid text.
                m.ciphertext = QByteArray(4, '\xAB');
            },
            "08 FE FF FF FF FF FF FF FF FF 01 12 04 AB AB AB AB",
            [](const auto& m) {
                EXPECT_EQ(u64(m.conversation_id), kU64Max - 1);
                EXPECT_EQ(m.ciphertext, QByteArray(4, '\xAB'));
            }),
        golden<com::ChatMessageInfo>(
            "a chat message with every field",
            [](auto& m) {
                m.id = 11;
                m.conversation_id = 300;
                m.sender = "ann";
                // The explicit length 2 keeps the trailing zero byte, which belongs to the
                // ciphertext and is counted in the wire length 02.
                m.ciphertext = QByteArray("\xff\x00", 2);
                // The time is a signed number: the low seven bits of -5 are 7B, written as FB, and
                // the sign fills the remaining nine bytes.
                m.sent_at = -5;
            },
            "08 0B 10 AC 02 1A 03 'ann' 22 02 FF 00 28 FB FF FF FF FF FF FF FF FF 01",
            [](const auto& m) {
                EXPECT_EQ(m.id, 11);
                EXPECT_EQ(m.conversation_id, 300);
                EXPECT_EQ(m.sender, "ann");
                EXPECT_EQ(m.ciphertext, QByteArray("\xff\x00", 2));
                EXPECT_EQ(m.sent_at, -5);
            }),
        golden<com::GetMessages>(
            "history of conversation 300; after_id 0 is not written",
            [](auto& m) { m.conversation_id = 300; }, "08 AC 02",
            [](const auto& m) {
                // A request without field 2 asks with after_id 0, so the receiver sees the same
                // thing whether the sender chose 0 or did not set it.
                EXPECT_EQ(m.conversation_id, 300);
                EXPECT_EQ(m.after_id, 0);
            }),
        decodes<com::MessageList>(
            "elements among unknown fields keep their order",
            "38 05 12 02 08 01 3A 01 FF 12 07 08 02 1A 03 'ann' 40 01 08 05",
            [](const auto& m) {
                // The id comes last in these bytes, behind both elements. Field 7 appears twice as
                // an unknown field, once as a varint (38) and once with a length (3A), so skipping
                // has to go by the wire type in the key, not by the field number.
                EXPECT_EQ(m.conversation_id, 5);
                const auto items = m.items();
                ASSERT_EQ(items.size(), 2u);
                EXPECT_EQ(items[0]->id, 1);
                EXPECT_EQ(items[1]->id, 2);
                EXPECT_EQ(items[1]->sender, "ann");
            }),
    });
}

TEST(Golden, Groups) {
    run({
        golden<com::ModifyGroupMember>(
            "remove ann from group 7",
            [](auto& m) {
                // Removal is the default meaning: add is false and is not written. A sender that
                // forgets to set it asks for the member to be removed.
                m.group_id = 7;
                m.member = "ann";
            },
            "08 07 12 03 61 6E 6E",
            [](const auto& m) {
                EXPECT_EQ(m.group_id, 7);
                EXPECT_EQ(m.member, "ann");
                EXPECT_FALSE(m.add);
            }),
        golden<com::ModifyGroupMember>(
            "add ann to group 7",
            [](auto& m) {
                m.group_id = 7;
                m.member = "ann";
                m.add = true;
            },
            "08 07 12 03 61 6E 6E 18 01", [](const auto& m) { EXPECT_TRUE(m.add); }),
        golden<com::SetGroupManager>(
            "revoke ann's rights in group 7",
            [](auto& m) {
                // These bytes are identical to those for removing ann from the group. The payload
                // does not name its class, so the receiver has to know which message it holds
                // before decoding.
                m.group_id = 7;
                m.member = "ann";
            },
            "08 07 12 03 61 6E 6E", [](const auto& m) { EXPECT_FALSE(m.can_manage); }),
        golden<com::SetGroupManager>(
            "make ann a manager of group 7",
            [](auto& m) {
                m.group_id = 7;
                m.member = "ann";
                m.can_manage = true;
            },
            "08 07 12 03 61 6E 6E 18 01",
            [](const auto& m) {
                EXPECT_EQ(m.member, "ann");
                EXPECT_TRUE(m.can_manage);
            }),
        golden<com::CreateGroup>(
            "a group without a name for ann and bob, one key per member",
            [](auto& m) {
                // A list of texts repeats key 12 for each name instead of packing them behind one
                // length. The group's own name, field 1, is empty and leaves no trace.
                m.add_members("ann");
                m.add_members("bob");
            },
            "12 03 61 6E 6E 12 03 62 6F 62",
            [](const auto& m) {
                EXPECT_EQ(m.name, "");
                EXPECT_EQ(m.members(), (std::vector<std::string>{"ann", "bob"}));
                // For a list of texts the getter answers an empty string outside 1 to 2, where a
                // message list would answer null; a caller cannot tell that from an element that
                // is itself empty.
                EXPECT_EQ(m.get_members(0), "");
                EXPECT_EQ(m.get_members(3), "");
            }),
        golden<com::RenameGroup>(
            "rename group 7",
            [](auto& m) {
                // The name replaces the member of the previous messages at field 2, again under
                // key 12, so the group id and one text have the same layout here too.
                m.group_id = 7;
                m.name = "Friday";
            },
            "08 07 12 06 'Friday'", [](const auto& m) { EXPECT_EQ(m.name, "Friday"); }),
        golden<com::GetGroupKeyShares>(
            "shares of group 2, epoch 1",
            [](auto& m) {
                // Group and epoch are both small varints side by side, so swapping the two fields
                // would still decode without an error; the differing values 2 and 1 make the check
                // notice it.
                m.group_id = 2;
                m.epoch = 1;
            },
            "08 02 10 01",
            [](const auto& m) {
                EXPECT_EQ(m.group_id, 2);
                EXPECT_EQ(m.epoch, 1);
            }),
        golden<com::GetGroupKeyShares>(
            "epoch 0 is not written", [](auto& m) { m.group_id = 2; }, "08 02",
            [](const auto& m) { EXPECT_EQ(m.epoch, 0); }),
        golden<com::GetGroupKeyShares>(
            "the largest epoch is five bytes",
            [](auto& m) {
                m.group_id = 2;
                // 32 set bits split into four groups of seven and one of four, hence FF FF FF FF
                // 0F. Held as a signed 32-bit number the same bits would be -1 and take ten bytes.
                m.epoch = 0xFFFFFFFFLL;
            },
            "08 02 10 FF FF FF FF 0F", [](const auto& m) { EXPECT_EQ(m.epoch, 0xFFFFFFFFLL); }),
        golden<com::GroupList>(
            "members between fields 4 and 6, the inactive one kept in its place",
            [](auto& m) {
                // The group is 32 hex = 50 bytes: 12 up to the epoch, then 11, 9 and 10 for the
                // three members with their keys and lengths, and 8 for the four fields behind
                // them.
                auto g = m.add_items();
                g->id = 1;
                g->name = "g";
                g->creator = "ann";
                g->epoch = 3;
                auto ann = g->add_members();
                ann->username = "ann";
                ann->active = ann->can_manage = true;
                auto bob = g->add_members();
                // Bob is online but not active. He keeps his place between the others, and his
                // missing field 2 is what marks him as inactive; the list must not be filtered
                // while encoding or decoding.
                bob->username = "bob";
                bob->online = true;
                auto cy = g->add_members();
                cy->username = "cy";
                cy->active = cy->online = true;
                g->you_are_creator = true;
                g->last_activity = 5;
                g->you_can_manage = g->you_are_originator = true;
            },
            "0A 32 08 01 12 01 'g' 1A 03 'ann' 20 03 2A 09 0A 03 'ann' 10 01 20 01 2A 07 0A 03 'bob' 18 01"
            " 2A 08 0A 02 'cy' 10 01 18 01 30 01 38 05 40 01 48 01",
            [](const auto& m) {
                ASSERT_EQ(m.items_size(), 1);
                const auto g = m.get_items(1);
                // One past the last element gives null, so a caller may ask for index 2 without
                // first comparing with items_size.
                EXPECT_EQ(m.get_items(2), nullptr);
                EXPECT_EQ(g->id, 1);
                EXPECT_EQ(g->name, "g");
                EXPECT_EQ(g->creator, "ann");
                EXPECT_EQ(g->epoch, 3);
                const auto members = g->members();
                ASSERT_EQ(members.size(), 3u);
                EXPECT_EQ(members[0]->username, "ann");
                // The three flags of a member are fields 2 to 4, and each member uses a different
                // combination, so a mix-up between active, online and can_manage would show in one
                // of these checks.
                EXPECT_TRUE(members[0]->active && members[0]->can_manage && !members[0]->online);
                EXPECT_EQ(members[1]->username, "bob");
                EXPECT_FALSE(members[1]->active);
                EXPECT_TRUE(members[1]->online);
                EXPECT_EQ(members[2]->username, "cy");
                EXPECT_TRUE(members[2]->active && members[2]->online && !members[2]->can_manage);
                EXPECT_TRUE(g->you_are_creator);
                EXPECT_EQ(g->last_activity, 5);
                EXPECT_TRUE(g->you_can_manage && g->you_are_originator);
            }),
        golden<com::GroupList>(
            "in no group", [](auto&) {}, "", [](const auto& m) { EXPECT_TRUE(m.items().empty()); }),
        golden<com::PublishGroupEphemeral>(
            "an ephemeral key for the largest epoch",
            [](auto& m) {
                m.group_id = 7;
                // The five-byte epoch stands in the middle here, so its last byte 0F must end the
                // varint, or the key 1A behind it would be swallowed.
                m.epoch = 0xFFFFFFFFLL;
                m.ephemeral_pub = QByteArray("\x01", 1);
                m.ephemeral_sig = QByteArray("\x02", 1);
            },
            "08 07 10 FF FF FF FF 0F 1A 01 01 22 01 02",
            [](const auto& m) {
                EXPECT_EQ(m.group_id, 7);
                EXPECT_EQ(m.epoch, 0xFFFFFFFFLL);
                EXPECT_EQ(m.ephemeral_pub, QByteArray("\x01", 1));
                EXPECT_EQ(m.ephemeral_sig, QByteArray("\x02", 1));
            }),
        golden<com::GroupKeyShares>(
            "my delivered share and cy's waiting one",
            [](auto& m) {
                // Finished and unfinished shares travel in one list. The first has its eight
                // fields set and is 1A = 26 bytes; the length happens to equal the key byte 1A in
                // front of it, which makes the two easy to confuse when editing.
                m.group_id = 7;
                m.epoch = 1;
                auto mine = m.add_shares();
                mine->member_id = 21;
                mine->member = "ann";
                mine->ephemeral_pub = QByteArray("\x01", 1);
                mine->ephemeral_sig = QByteArray("\x02", 1);
                mine->wrapped_key = QByteArray("\x03", 1);
                mine->key_sig = QByteArray("\x04", 1);
                mine->mine = true;
                mine->distributor = "bob";
                // A share that has not been delivered lacks the wrapped key, its signature and the
                // distributor, leaving 0C = 12 bytes: 2 for the member id, 4 for the name and 3
                // each for the ephemeral key and signature.
                auto waiting = m.add_shares();
                waiting->member_id = 22;
                waiting->member = "cy";
                waiting->ephemeral_pub = QByteArray("\x05", 1);
                waiting->ephemeral_sig = QByteArray("\x06", 1);
            },
            "08 07 10 01 1A 1A 08 15 12 03 'ann' 1A 01 01 22 01 02 2A 01 03 32 01 04 38 01 42 03 'bob'"
            " 1A 0C 08 16 12 02 'cy' 1A 01 05 22 01 06",
            [](const auto& m) {
                EXPECT_EQ(m.group_id, 7);
                EXPECT_EQ(m.epoch, 1);
                const auto shares = m.shares();
                ASSERT_EQ(shares.size(), 2u);
                EXPECT_EQ(shares[0]->member_id, 21);
                EXPECT_EQ(shares[0]->member, "ann");
                EXPECT_EQ(shares[0]->ephemeral_pub, QByteArray("\x01", 1));
                EXPECT_EQ(shares[0]->ephemeral_sig, QByteArray("\x02", 1));
                EXPECT_EQ(shares[0]->wrapped_key, QByteArray("\x03", 1));
                EXPECT_EQ(shares[0]->key_sig, QByteArray("\x04", 1));
                EXPECT_TRUE(shares[0]->mine);
                EXPECT_EQ(shares[0]->distributor, "bob");
                EXPECT_EQ(shares[1]->member_id, 22);
                EXPECT_FALSE(shares[1]->mine);
                // An empty wrapped key is how a waiting share is recognised from its contents;
                // there is no separate flag for it in this row.
                EXPECT_TRUE(shares[1]->wrapped_key.isEmpty());
                EXPECT_EQ(shares[1]->distributor, "");
            }),
        golden<com::DeliverGroupKey>(
            "deliver the key of epoch 1 to member 22",
            [](auto& m) {
                m.group_id = 7;
                m.epoch = 1;
                // The receiver is given by member id, not by name, in field 3. 22 is written as 16
                // hex, the same number the waiting share carried.
                m.member_id = 22;
                m.wrapped_key = QByteArray("\x07", 1);
                m.key_sig = QByteArray("\x08", 1);
            },
            "08 07 10 01 18 16 22 01 07 2A 01 08",
            [](const auto& m) {
                EXPECT_EQ(m.member_id, 22);
                EXPECT_EQ(m.wrapped_key, QByteArray("\x07", 1));
                EXPECT_EQ(m.key_sig, QByteArray("\x08", 1));
            }),
        golden<com::SendGroupMessage>(
            "a message sealed in epoch 0",
            [](auto& m) {
                m.group_id = 7;
                m.ciphertext = QByteArray("\x09", 1);
            },
            "08 07 1A 01 09",
            [](const auto& m) {
                // Epoch 0 is a real epoch that leaves no bytes: the ciphertext follows the group
                // id directly, at key 1A, which is still field 3. The reader has to accept the
                // missing field as 0.
                EXPECT_EQ(m.epoch, 0);
                EXPECT_EQ(m.ciphertext, QByteArray("\x09", 1));
            }),
        golden<com::GroupMessageInfo>(
            "a group message with every field",
            [](auto& m) {
                // The values differ from one another, so two fields exchanged in the encoder or
                // decoder cannot cancel out. 40 is 28 hex and 99 is 63 hex.
                m.id = 40;
                m.group_id = 7;
                m.epoch = 2;
                m.sender = "cy";
                m.ciphertext = QByteArray("\x0a", 1);
                m.sent_at = 99;
            },
            "08 28 10 07 18 02 22 02 'cy' 2A 01 0A 30 63",
            [](const auto& m) {
                EXPECT_EQ(m.id, 40);
                EXPECT_EQ(m.group_id, 7);
                EXPECT_EQ(m.epoch, 2);
                EXPECT_EQ(m.sender, "cy");
                EXPECT_EQ(m.ciphertext, QByteArray("\x0a", 1));
                EXPECT_EQ(m.sent_at, 99);
            }),
        golden<com::GetGroupMessages>(
            "history of group 7; after_id 0 is not written", [](auto& m) { m.group_id = 7; }, "08 07",
            [](const auto& m) {
                // The zero after_id reads the same as one that was never sent, as in the request
                // for a conversation's history.
                EXPECT_EQ(m.group_id, 7);
                EXPECT_EQ(m.after_id, 0);
            }),
        golden<com::GroupMessageList>(
            "a history spanning two epochs",
            [](auto& m) {
                m.group_id = 7;
                // The items do not repeat the group id: their own field 2 stays unset, and the id
                // stands once in the list message. Decoding does not copy it down, so it has to be
                // taken from there.
                auto a = m.add_items();
                a->id = 1;
                a->epoch = 1;
                a->sender = "ann";
                a->ciphertext = QByteArray("\x01", 1);
                auto b = m.add_items();
                b->id = 2;
                b->epoch = 2;
                b->sender = "bob";
                b->ciphertext = QByteArray("\x02", 1);
            },
            "08 07 12 0C 08 01 18 01 22 03 'ann' 2A 01 01 12 0C 08 02 18 02 22 03 'bob' 2A 01 02",
            [](const auto& m) {
                EXPECT_EQ(m.group_id, 7);
                const auto items = m.items();
                ASSERT_EQ(items.size(), 2u);
                // The epoch is stored per message and not per list, since a history can cross a
                // change of epoch, as the 1 and 2 here show.
                EXPECT_EQ(items[0]->epoch, 1);
                EXPECT_EQ(items[0]->sender, "ann");
                EXPECT_EQ(items[1]->epoch, 2);
                EXPECT_EQ(items[1]->ciphertext, QByteArray("\x02", 1));
            }),
    });
}

TEST(Golden, GameInvites) {
    run({
        golden<com::GameInvite>(
            "invite ann without a deck", [](auto& m) { m.username = "ann"; }, "0A 03 61 6E 6E",
            [](const auto& m) {
                // The bytes hold the name and nothing else, so an invitation without a deck is
                // recognised by deck_id being 0.
                EXPECT_EQ(m.username, "ann");
                EXPECT_EQ(m.deck_id, 0);
            }),
        golden<com::GameInvite>(
            "an invitation from ann that names her deck",
            [](auto& m) {
                m.username = "ann";
                m.deck_id = 5;
            },
            "0A 03 'ann' 10 05",
            [](const auto& m) {
                EXPECT_EQ(m.username, "ann");
                EXPECT_EQ(m.deck_id, 5);
            }),
        golden<com::GameInviteResponse>(
            "decline ann's invitation with deck 5",
            [](auto& m) {
                // Declining leaves out field 2, so key 18 (field 3, the deck) follows the name
                // directly. In the invitation itself the deck is field 2; the two messages are not
                // interchangeable even though both start with the name.
                m.username = "ann";
                m.deck_id = 5;
            },
            "0A 03 61 6E 6E 18 05",
            [](const auto& m) {
                EXPECT_FALSE(m.accept);
                EXPECT_EQ(m.deck_id, 5);
            }),
        golden<com::GameInviteResponse>(
            "accept ann's invitation with deck 5",
            [](auto& m) {
                m.username = "ann";
                // The only difference from the declining row is 10 01 between the name and the
                // deck.
                m.accept = true;
                m.deck_id = 5;
            },
            "0A 03 61 6E 6E 10 01 18 05",
            [](const auto& m) {
                EXPECT_EQ(m.username, "ann");
                EXPECT_TRUE(m.accept);
                EXPECT_EQ(m.deck_id, 5);
            }),
    });
}

TEST(Golden, BugReportUpload) {
    run({
        golden<com::BugReportBegin>(
            "announcement with a digest of eight digits",
            [](auto& m) {
                m.description = "crash";
                m.platform = "Linux";
                // 123456 becomes C0 C4 07: 64 + 68 * 128 + 7 * 16384. The fields 4 to 7 are not
                // set, so the keys jump from 1A to 40.
                m.total_bytes = 123456;
                m.total_chunks = 41;
                // The digest travels as text, one byte per hex digit, so eight digits give the
                // length 08 and not 04.
                m.bundle_sha256 = "0123abcd";
            },
            "0A 05 'crash' 1A 05 'Linux' 40 C0 C4 07 48 29 52 08 '0123abcd'",
            [](const auto& m) {
                EXPECT_EQ(m.description, "crash");
                EXPECT_EQ(m.platform, "Linux");
                EXPECT_EQ(m.total_bytes, 123456);
                EXPECT_EQ(m.total_chunks, 41);
                EXPECT_EQ(m.bundle_sha256, "0123abcd");
            }),
        golden<com::BugReportBegin>(
            "announcement with every field",
            [](auto& m) {
                // All ten fields are present and appear in number order, keys 0A to 52. The total
                // of 3073 is 81 18, that is 1 + 24 * 128, and the full digest of 64 digits has the
                // length 40 hex.
                m.description = "d";
                m.client_version = "0.6.0";
                m.platform = "Android";
                m.os_model = "Pixel 7";
                m.locale = "en_US";
                m.screen = "1080x2400";
                m.engine_version = "6.5.0";
                m.total_bytes = 3073;
                m.total_chunks = 2;
                m.bundle_sha256 = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
            },
            "0A 01 'd' 12 05 '0.6.0' 1A 07 'Android' 22 07 'Pixel 7' 2A 05 'en_US' 32 09 '1080x2400'"
            " 3A 05 '6.5.0' 40 81 18 48 02"
            " 52 40 'e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855'",
            [](const auto& m) {
                EXPECT_EQ(m.client_version, "0.6.0");
                EXPECT_EQ(m.os_model, "Pixel 7");
                EXPECT_EQ(m.locale, "en_US");
                EXPECT_EQ(m.screen, "1080x2400");
                EXPECT_EQ(m.engine_version, "6.5.0");
                EXPECT_EQ(m.total_bytes, 3073);
                EXPECT_EQ(m.total_chunks, 2);
            }),
        golden<com::BugReportChunk>(
            "chunk 7 of report 99; a byte above 127 comes back unchanged",
            [](auto& m) {
                m.report_id = 99;
                m.seq = 7;
                // FA is negative where char is signed. Sign extension or a conversion to text on
                // the way would alter it, so the payload has to be handled as plain bytes.
                m.data = QByteArray("\x01\x02\x03\xFA", 4);
            },
            "08 63 10 07 1A 04 01 02 03 FA",
            [](const auto& m) {
                EXPECT_EQ(m.report_id, 99);
                EXPECT_EQ(m.seq, 7);
                // The array on the right is built with its length as well, so the comparison
                // covers both size and content.
                EXPECT_EQ(m.data, QByteArray("\x01\x02\x03\xFA", 4));
            }),
        golden<com::BugReportChunk>(
            "the first chunk has no seq on the wire",
            [](auto& m) {
                // Sequence numbers start at 0, and zero is not written. A receiver has to take a
                // chunk without field 2 as the first one, not as a malformed one.
                m.report_id = 99;
                m.data = QByteArray("\x05", 1);
            },
            "08 63 1A 01 05", [](const auto& m) { EXPECT_EQ(m.seq, 0); }),
        golden<com::BugReportChunk>(
            "a chunk of report 0 has no report id on the wire",
            [](auto& m) {
                m.seq = 1;
                // Without its id the chunk starts at key 10; the decoder cannot expect field 1 to
                // open the message.
                m.data = QByteArray("\x05", 1);
            },
            "10 01 1A 01 05", [](const auto& m) { EXPECT_EQ(m.report_id, 0); }),
        golden<com::BugReportEnd>(
            "end of report 99", [](auto& m) { m.report_id = 99; }, "08 63",
            [](const auto& m) { EXPECT_EQ(m.report_id, 99); }),
        golden<com::BugReportEnd>(
            "end of the largest report id", [](auto& m) { m.report_id = from_u64(kU64Max); },
            "08 FF FF FF FF FF FF FF FF FF 01", [](const auto& m) { EXPECT_EQ(u64(m.report_id), kU64Max); }),
        golden<com::BugReportAck>(
            "announcement accepted as report 99",
            [](auto& m) {
                // The id in the reply is the one that later chunks and the end message carry in
                // their own field 1.
                m.report_id = 99;
                m.code = "BEGIN_OK";
            },
            "08 63 12 08 'BEGIN_OK'",
            [](const auto& m) {
                EXPECT_EQ(m.report_id, 99);
                EXPECT_EQ(m.code, "BEGIN_OK");
            }),
        golden<com::BugReportAck>(
            "announcement accepted without a report id", [](auto& m) { m.code = "BEGIN_OK"; },
            "12 08 'BEGIN_OK'", [](const auto& m) { EXPECT_EQ(m.report_id, 0); }),
        golden<com::BugReportAck>(
            "acknowledgement without a code", [](auto&) {}, "",
            [](const auto& m) { EXPECT_EQ(m.code, ""); }),
    });
}

TEST(Golden, StaffSignIn) {
    run({
        golden<com::StaffLoginRequest>(
            "staff login sends the password in field 2",
            [](auto& m) {
                // The texts are fields 1 to 3 in this order. They are distinct and of unequal
                // meaning, so a swap of name and password would fail the checks below.
                m.username = "admin";
                m.password = "placeholder";
                m.client_version = "0.1.0";
            },
            "0A 05 'admin' 12 0B 'placeholder' 1A 05 '0.1.0'",
            [](const auto& m) {
                EXPECT_EQ(m.username, "admin");
                EXPECT_EQ(m.password, "placeholder");
                EXPECT_EQ(m.client_version, "0.1.0");
            }),
        golden<com::StaffLoginResult>(
            "refused login carries its code alone", [](auto& m) { m.code = "BAD_CREDENTIALS"; },
            "1A 0F 'BAD_CREDENTIALS'",
            [](const auto& m) {
                // The refusal has neither field 1 nor field 2. Success must therefore be read from
                // the flag, and an empty token goes with it being false.
                EXPECT_FALSE(m.success);
                EXPECT_EQ(m.code, "BAD_CREDENTIALS");
                EXPECT_EQ(m.token, "");
            }),
        golden<com::StaffLoginResult>(
            "accepted login: token at 2, code at 3, versions at 4 and 5",
            [](auto& m) {
                // Token and code are neighbouring texts at fields 2 and 3, so exchanging them
                // would still decode. The distinct values tok and OK are what would reveal it.
                m.success = true;
                m.token = "tok";
                m.code = "OK";
                m.latest_version = "1.2.0";
                m.update_manifest_url = "https://updates.example/latest.json";
            },
            "08 01 12 03 'tok' 1A 02 'OK' 22 05 '1.2.0' 2A 23 'https://updates.example/latest.json'",
            [](const auto& m) {
                EXPECT_TRUE(m.success);
                EXPECT_EQ(m.token, "tok");
                EXPECT_EQ(m.code, "OK");
                EXPECT_EQ(m.latest_version, "1.2.0");
                EXPECT_EQ(m.update_manifest_url, "https://updates.example/latest.json");
            }),
        golden<com::StaffAuthRequest>(
            "authenticate with a staff token",
            [](auto& m) {
                // The token is field 1 in this request but field 2 in the login reply that issues
                // it, so it has to be copied as a value and not as encoded bytes.
                m.token = "tok";
                m.client_version = "0.1.0";
            },
            "0A 03 'tok' 12 05 '0.1.0'",
            [](const auto& m) {
                EXPECT_EQ(m.token, "tok");
                EXPECT_EQ(m.client_version, "0.1.0");
            }),
        golden<com::StaffAuthResult>(
            "root with the seven lowest permission bits",
            [](auto& m) {
                m.success = true;
                m.username = "root";
                // 127 is the largest value that fits one varint byte, 7F; one more permission bit
                // would already take two bytes.
                m.permission_mask = 127;
            },
            "08 01 1A 04 72 6F 6F 74 20 7F",
            [](const auto& m) {
                EXPECT_TRUE(m.success);
                EXPECT_EQ(m.username, "root");
                EXPECT_EQ(m.permission_mask, 127);
                // The code was left empty although the request succeeded. Its field 2 is missing
                // between the flag and the name, and the flag alone states the outcome.
                EXPECT_EQ(m.code, "");
                EXPECT_EQ(m.latest_version, "");
                EXPECT_EQ(m.update_manifest_url, "");
            }),
        golden<com::StaffAuthResult>(
            "every permission bit; versions at 5 and 6",
            [](auto& m) {
                m.success = true;
                m.code = "OK";
                m.username = "root";
                // The mask is a signed field filled with all 64 bits, so it must not be tested for
                // being greater than zero; here it holds -1 and takes ten bytes.
                m.permission_mask = from_u64(kU64Max);
                m.latest_version = "1.2.0";
                m.update_manifest_url = "https://updates.example/latest.json";
            },
            "08 01 12 02 'OK' 1A 04 'root' 20 FF FF FF FF FF FF FF FF FF 01 2A 05 '1.2.0'"
            " 32 23 'https://updates.example/latest.json'",
            [](const auto& m) {
                EXPECT_EQ(u64(m.permission_mask), kU64Max);
                EXPECT_EQ(m.latest_version, "1.2.0");
                EXPECT_EQ(m.update_manifest_url, "https://updates.example/latest.json");
            }),
    });
}

TEST(Golden, BugTriage) {
    run({
        golden<com::ListBugReports>(
            "a filtered, sorted page",
            [](auto& m) {
                // The offset is an ordinary number (50 is 32 hex), while filter and sort order are
                // free text that the codec passes on without checking.
                m.offset = 50;
                m.status_filter = "new";
                m.sort = "created_at desc";
            },
            "08 32 12 03 'new' 1A 0F 'created_at desc'",
            [](const auto& m) {
                EXPECT_EQ(m.offset, 50);
                EXPECT_EQ(m.status_filter, "new");
                EXPECT_EQ(m.sort, "created_at desc");
            }),
        golden<com::BugReports>(
            "two summaries in their order, more to come",
            [](auto& m) {
                // The lengths 1C and 19 are 28 and 25: both have 2 bytes for the id and 5 for the
                // name, then 16 + 5 against 8 + 10 for description and status.
                auto a = m.add_reports();
                a->id = 1;
                a->username = "ann";
                a->description = "crash on start";
                a->status = "new";
                auto b = m.add_reports();
                b->id = 2;
                b->username = "bob";
                b->description = "freeze";
                b->status = "resolved";
                // The paging fields are set after the reports and also written behind them, as
                // fields 2 and 3. They describe the page as a whole, not its last entry.
                m.has_more = true;
                m.offset = 50;
            },
            "0A 1C 08 01 1A 03 'ann' 22 0E 'crash on start' 3A 03 'new'"
            " 0A 19 08 02 1A 03 'bob' 22 06 'freeze' 3A 08 'resolved' 10 01 18 32",
            [](const auto& m) {
                EXPECT_TRUE(m.has_more);
                EXPECT_EQ(m.offset, 50);
                ASSERT_EQ(m.reports_size(), 2);
                EXPECT_EQ(m.get_reports(1)->id, 1);
                EXPECT_EQ(m.get_reports(1)->description, "crash on start");
                EXPECT_EQ(m.get_reports(2)->username, "bob");
                EXPECT_EQ(m.get_reports(2)->status, "resolved");
            }),
        golden<com::BugReports>(
            "an empty page writes its offset alone", [](auto& m) { m.offset = 50; }, "18 32",
            [](const auto& m) {
                // The offset comes back even when there is nothing to list, so the client can
                // still tell which page the answer belongs to.
                EXPECT_TRUE(m.reports().empty());
                EXPECT_FALSE(m.has_more);
            }),
        golden<com::BugReports>(
            "an empty first page writes nothing", [](auto&) {}, "",
            [](const auto& m) { EXPECT_TRUE(m.reports().empty()); }),
        golden<com::BugReports>(
            "a summary with every field; ids are signed",
            [](auto& m) {
                auto s = m.add_reports();
                // A negative id takes ten bytes. The largest positive one on the next line takes
                // nine, since its 63 bits are exactly nine groups of seven: eight FF and a final
                // 7F.
                s->id = -3;
                s->user_id = std::numeric_limits<qint64>::max();
                s->username = "ann";
                s->description = "d";
                s->platform = "Linux";
                s->client_version = "0.6.0";
                s->status = "new";
                // The time of a report is a text of 19 characters, unlike the numeric times in the
                // chat messages, so comparing the two kinds needs a conversion first.
                s->created_at = "2024-01-02 03:04:05";
            },
            "0A 45 08 FD FF FF FF FF FF FF FF FF 01 10 FF FF FF FF FF FF FF FF 7F 1A 03 'ann' 22 01 'd'"
            " 2A 05 'Linux' 32 05 '0.6.0' 3A 03 'new' 42 13 '2024-01-02 03:04:05'",
            [](const auto& m) {
                const auto s = m.get_reports(1);
                ASSERT_TRUE(s);
                EXPECT_EQ(s->id, -3);
                EXPECT_EQ(s->user_id, std::numeric_limits<qint64>::max());
                EXPECT_EQ(s->platform, "Linux");
                EXPECT_EQ(s->client_version, "0.6.0");
                EXPECT_EQ(s->created_at, "2024-01-02 03:04:05");
            }),
        golden<com::GetBugReport>(
            "download report 5", [](auto& m) { m.report_id = 5; }, "08 05",
            [](const auto& m) { EXPECT_EQ(m.report_id, 5); }),
        golden<com::BugReportDlChunk>(
            "chunk 7 of report 99",
            [](auto& m) {
                m.report_id = 99;
                m.seq = 7;
                // The same values as in the upload table must give the same bytes here, although
                // this is a different class.
                m.data = QByteArray("\x01\x02\x03\xFA", 4);
            },
            "08 63 10 07 1A 04 01 02 03 FA",
            [](const auto& m) {
                EXPECT_EQ(m.report_id, 99);
                EXPECT_EQ(m.seq, 7);
                EXPECT_EQ(m.data, QByteArray("\x01\x02\x03\xFA", 4));
            }),
        golden<com::BugReportDlEnd>(
            "end of the download",
            [](auto& m) {
                // The closing message repeats the chunk count and the digest, which gives the
                // receiver something to compare its collected chunks with; the codec itself
                // performs no such check.
                m.report_id = 99;
                m.total_chunks = 41;
                m.bundle_sha256 = "0123abcd";
                m.code = "OK";
            },
            "08 63 10 29 1A 08 '0123abcd' 22 02 'OK'",
            [](const auto& m) {
                EXPECT_EQ(m.total_chunks, 41);
                EXPECT_EQ(m.bundle_sha256, "0123abcd");
                EXPECT_EQ(m.code, "OK");
            }),
        golden<com::BugReportSetStatus>(
            "resolve report 5",
            [](auto& m) {
                // The new status is sent as the word itself. No list of permitted words is applied
                // while encoding, so a misspelt one would travel unchanged.
                m.report_id = 5;
                m.status = "resolved";
            },
            "08 05 12 08 'resolved'", [](const auto& m) { EXPECT_EQ(m.status, "resolved"); }),
        golden<com::BugReportAddNote>(
            "note on report 5",
            [](auto& m) {
                m.report_id = 5;
                m.note = "fixed in 0.6.1";
            },
            "08 05 12 0E 'fixed in 0.6.1'", [](const auto& m) { EXPECT_EQ(m.note, "fixed in 0.6.1"); }),
        golden<com::BugReportActionResult>(
            "action done", [](auto& m) { m.code = "OK"; }, "0A 02 'OK'",
            [](const auto& m) { EXPECT_EQ(m.code, "OK"); }),
        golden<com::GetBugReportEvents>(
            "history of report 5", [](auto& m) { m.report_id = 5; }, "08 05",
            [](const auto& m) { EXPECT_EQ(m.report_id, 5); }),
        golden<com::BugReportEvents>(
            "one change of status",
            [](auto& m) {
                m.report_id = 5;
                // An event of this kind uses the two status fields and leaves the note at field 3
                // empty, so the keys go from 12 straight to 22. Its length 1D is 29: 8 + 6 + 5 +
                // 10.
                auto e = m.add_events();
                e->kind = "status";
                e->staff_username = "root";
                e->from_status = "new";
                e->to_status = "resolved";
            },
            "08 05 12 1D 0A 06 'status' 12 04 'root' 22 03 'new' 2A 08 'resolved'",
            [](const auto& m) {
                EXPECT_EQ(m.report_id, 5);
                ASSERT_EQ(m.events_size(), 1);
                const auto e = m.get_events(1);
                EXPECT_EQ(e->kind, "status");
                EXPECT_EQ(e->staff_username, "root");
                EXPECT_EQ(e->from_status, "new");
                EXPECT_EQ(e->to_status, "resolved");
            }),
        golden<com::BugReportEvents>(
            "a note with its time",
            [](auto& m) {
                m.report_id = 5;
                auto e = m.add_events();
                // The same class now carries a note and no status change. A reader has to go by
                // kind to know which of the fields mean something, because the others are just
                // empty.
                e->kind = "note";
                e->staff_username = "root";
                e->note = "seen";
                e->created_at = "2024-01-02";
            },
            "08 05 12 1E 0A 04 'note' 12 04 'root' 1A 04 'seen' 32 0A '2024-01-02'",
            [](const auto& m) {
                const auto e = m.get_events(1);
                ASSERT_TRUE(e);
                EXPECT_EQ(e->note, "seen");
                EXPECT_EQ(e->created_at, "2024-01-02");
            }),
    });
}

// The staff download and the player's upload carry a chunk in the same three fields; the
// report id is signed in one and unsigned in the other, which makes no difference below 2^63.
TEST(SocialWire, DownloadChunkEncodesLikeUploadChunk) {
    // Zero is included because its field is then left out of both messages, and the largest signed
    // value because it is the last one on which the signed and unsigned reading agree.
    for (const qint64 id : {qint64(0), qint64(99), std::numeric_limits<qint64>::max()}) {
        com::BugReportChunk up;
        com::BugReportDlChunk down;
        up.report_id = down.report_id = id;
        up.seq = down.seq = 3;
        // The leading zero byte would end a C string at once, so the length 2 is given explicitly.
        // It also shows that zeros inside data are not dropped the way a zero number field is.
        up.data = down.data = QByteArray("\x00\xFF", 2);
        EXPECT_EQ(spaced(up.SerializeToBytes()), spaced(down.SerializeToBytes())) << id;
    }
}

TEST(Golden, Administration) {
    run({
        golden<com::AdminQuery>(
            "update one column of staff record 3; offset 0 is not written",
            [](auto& m) {
                m.entity = "staff";
                m.action = "update";
                m.id = 3;
                m.limit = 100;
                // A change is a list of column and value pairs under key 3A. The new value is the
                // text false, five characters, and not a boolean; unlike a false flag it is
                // therefore written. The pair is 0F = 15 bytes, 8 for the column and 7 for the
                // value.
                auto p = m.add_patch();
                p->field = "active";
                p->value = "false";
            },
            "0A 05 'staff' 12 06 'update' 18 03 30 64 3A 0F 0A 06 'active' 12 05 'false'",
            [](const auto& m) {
                EXPECT_EQ(m.entity, "staff");
                EXPECT_EQ(m.action, "update");
                EXPECT_EQ(m.id, 3);
                EXPECT_EQ(m.offset, 0);
                EXPECT_EQ(m.limit, 100);
                ASSERT_EQ(m.patch_size(), 1);
                EXPECT_EQ(m.get_patch(1)->field, "active");
                EXPECT_EQ(m.get_patch(1)->value, "false");
            }),
        golden<com::AdminQuery>(
            "a filtered listing; offset is a signed 32-bit number",
            [](auto& m) {
                m.entity = "staff";
                m.action = "list";
                m.filter = "name=ro";
                // A negative offset is extended to 64 bits before it is written, so this 32-bit
                // field takes ten bytes, and the decoder must cut them back to -1.
                m.offset = -1;
                m.limit = 100;
            },
            "0A 05 'staff' 12 04 'list' 22 07 'name=ro' 28 FF FF FF FF FF FF FF FF FF 01 30 64",
            [](const auto& m) {
                EXPECT_EQ(m.filter, "name=ro");
                EXPECT_EQ(m.offset, -1);
                EXPECT_TRUE(m.patch().empty());
            }),
        golden<com::AdminResult>(
            "one staff row with its columns in order",
            [](auto& m) {
                m.code = "OK";
                m.entity = "staff";
                auto row = m.add_rows();
                // A row is a list of named cells, each a message of its own, so there are three
                // levels of lengths: 7 and 16 for the cells, plus a key and a length for each,
                // give 1B = 27 for the row.
                auto id = row->add_fields();
                id->field = "id";
                id->value = "7";
                auto name = row->add_fields();
                name->field = "username";
                name->value = "root";
                m.add_columns("id");
                m.add_columns("username");
                m.add_editable("active");
            },
            "0A 02 'OK' 12 05 'staff' 1A 1B 0A 07 0A 02 'id' 12 01 '7' 0A 10 0A 08 'username' 12 04 'root'"
            " 32 02 'id' 32 08 'username' 3A 06 'active'",
            [](const auto& m) {
                EXPECT_EQ(m.code, "OK");
                EXPECT_EQ(m.entity, "staff");
                EXPECT_FALSE(m.has_more);
                EXPECT_EQ(m.offset, 0);
                // The column names are sent apart from the rows, in the order of the cells.
                // Comparing whole vectors checks both the count and the order.
                EXPECT_EQ(m.columns(), (std::vector<std::string>{"id", "username"}));
                EXPECT_EQ(m.editable(), (std::vector<std::string>{"active"}));
                EXPECT_EQ(m.get_editable(2), "");
                ASSERT_EQ(m.rows_size(), 1);
                const auto cells = m.get_rows(1)->fields();
                ASSERT_EQ(cells.size(), 2u);
                EXPECT_EQ(cells[0]->field, "id");
                EXPECT_EQ(cells[0]->value, "7");
                EXPECT_EQ(cells[1]->field, "username");
                EXPECT_EQ(cells[1]->value, "root");
            }),
        golden<com::AdminResult>(
            "an empty row and empty column names are still written",
            [](auto& m) {
                m.code = "OK";
                m.add_rows();
                m.has_more = true;
                m.offset = 200;
                // An empty text is dropped in a single field but must be written in a list, as 32
                // 00. Otherwise id would move from the second place to the first and no longer
                // match its column.
                m.add_columns("");
                m.add_columns("id");
                m.add_editable("");
            },
            "0A 02 'OK' 1A 00 20 01 28 C8 01 32 00 32 02 'id' 3A 00",
            [](const auto& m) {
                ASSERT_EQ(m.rows_size(), 1);
                EXPECT_EQ(m.get_rows(1)->fields_size(), 0);
                EXPECT_TRUE(m.has_more);
                // 200 no longer fits seven bits: C8 01 is 72 + 1 * 128.
                EXPECT_EQ(m.offset, 200);
                EXPECT_EQ(m.columns(), (std::vector<std::string>{"", "id"}));
                EXPECT_EQ(m.editable(), (std::vector<std::string>{""}));
            }),
    });
}

// Init empties the lists of the staff messages as well, so a reused object writes nothing.
TEST(SocialWire, InitResetsEveryListOfTheStaffMessages) {
    com::AdminResult result;
    result.ParseFromBytes(wire("0A 02 'OK' 1A 07 0A 05 0A 03 'id' 32 02 'id' 3A 00 20 01"));
    const auto row = result.get_rows(1);
    ASSERT_TRUE(row);
    ASSERT_EQ(row->fields_size(), 1);
    // The row is emptied on its own while the result still holds it, which tests the nested class
    // separately from the Init of the message around it.
    row->Init();
    EXPECT_EQ(row->fields_size(), 0);
    result.Init();
    EXPECT_EQ(result.rows_size(), 0);
    EXPECT_EQ(result.columns_size(), 0);
    EXPECT_EQ(result.editable_size(), 0);
    EXPECT_TRUE(result.SerializeToBytes().isEmpty());

    com::AdminQuery query;
    // Two patches without content count as two elements, so the list is filled before Init even
    // though the patches hold no data.
    query.ParseFromBytes(wire("0A 05 'staff' 3A 00 3A 00"));
    ASSERT_EQ(query.patch_size(), 2);
    query.Init();
    EXPECT_EQ(query.patch_size(), 0);
    // The entity has to be reset along with the list, or field 1 would still be written. These
    // messages have no single sub-message that stays present, so the result is empty, unlike the
    // game state with its kept view.
    EXPECT_TRUE(query.SerializeToBytes().isEmpty());

    com::BugReports reports;
    // Two reports with the ids 1 and 2, then has_more and the offset 50: lists and plain fields
    // are both non-zero before the reset, so a forgotten one would leave bytes behind.
    reports.ParseFromBytes(wire("0A 02 08 01 0A 02 08 02 10 01 18 32"));
    ASSERT_EQ(reports.reports_size(), 2);
    reports.Init();
    EXPECT_EQ(reports.reports_size(), 0);
    EXPECT_TRUE(reports.SerializeToBytes().isEmpty());

    com::BugReportEvents events;
    events.ParseFromBytes(wire("08 05 12 00"));
    // Without this check, a decoder that ignored the empty element would let the test pass with a
    // list that had never been filled.
    ASSERT_EQ(events.events_size(), 1);
    events.Init();
    EXPECT_EQ(events.events_size(), 0);
    EXPECT_TRUE(events.SerializeToBytes().isEmpty());
}
