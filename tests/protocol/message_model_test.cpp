// The object model shared by every message class: zero values, shared sub-messages,
// repeated fields with a live count, and the decoding rules for repeated and singular
// occurrences.
#include "support/hex.h"
#include "protocol/com.h"

#include <gtest/gtest.h>

TEST(MessageModel, EmptyMessagesEncodeToNothingAndDecodeToZeroValues) {
    com::GameState g;
    EXPECT_TRUE(g.SerializeToBytes().isEmpty());
    // Empty input is a complete message: the parser reports 0 bytes consumed, and sub-messages
    // stay null instead of becoming empty objects.
    EXPECT_EQ(g.ParseFromBytes(QByteArray()), 0);
    EXPECT_EQ(g.match_id, 0);
    EXPECT_EQ(g.phase, com::PH_START);
    EXPECT_FALSE(g.you);
    EXPECT_FALSE(g.choice);
    EXPECT_EQ(g.opponents_size(), 0);
    EXPECT_EQ(g.ProtoName(), "protocol.GameState");
    EXPECT_EQ(com::GameAction().ProtoName(), "protocol.GameAction");
}

TEST(MessageModel, SerializeAppendsToTheGivenBuffer) {
    com::Ping p;
    p.nonce = 300;
    QByteArray buf("\x01", 1);
    QByteArray& out = p.SerializeToBytes(buf);
    EXPECT_EQ(&out, &buf);
    // The 01 already in the buffer survives in front. Then comes key 08 (field 1, varint) and 300
    // as a varint: its low seven bits 2C with the continuation bit give AC, and 300 >> 7 gives 02.
    EXPECT_EQ(to_hex(buf), "01 08 AC 02");
}

TEST(MessageModel, UndeclaredFieldsAreSkipped) {
    // Field 50, length-delimited, four bytes, ahead of the identifier.
    com::SaltRequest s;
    const QByteArray data = hex("92 03 04 01 02 03 04 0A 05 68 65 6C 6C 6F");
    // Skipped bytes count as consumed. Key 92 03 is 402 = 50 * 8 + 2, and the length 04 after it
    // tells the decoder how far to jump to reach key 0A.
    EXPECT_EQ(s.ParseFromBytes(data), data.size());
    EXPECT_EQ(s.identifier, "hello");
}

TEST(MessageModel, OpponentViewRoundTripWithNestedLists) {
    com::OpponentView v;
    v.seat = 2;
    v.life = 17;
    v.username = "Bob";
    v.hero = std::make_shared<com::CardInfo>();
    v.hero->instance_id = 10;
    v.hero->name = "Kano";
    v.hero->add_keywords("Legendary");
    v.add_arena()->instance_id = 1;
    v.add_arena()->instance_id = 2;
    v.add_arsenal()->instance_id = 3;
    v.add_soul()->instance_id = 4;

    // The second pass puts an undeclared field in front of the same encoding, so skipping must
    // leave nested messages and lists intact as well.
    for (const QByteArray& prefix : {QByteArray(), hex("92 03 04 01 02 03 04")}) {
        com::OpponentView d;
        const QByteArray bytes = prefix + v.SerializeToBytes();
        EXPECT_EQ(d.ParseFromBytes(bytes), bytes.size());
        EXPECT_EQ(d.seat, 2);
        EXPECT_EQ(d.life, 17);
        EXPECT_EQ(d.username, "Bob");
        ASSERT_TRUE(d.hero);
        EXPECT_EQ(d.hero->name, "Kano");
        EXPECT_EQ(d.hero->get_keywords(1), "Legendary");
        ASSERT_EQ(d.arena_size(), 2);
        EXPECT_EQ(d.get_arena(1)->instance_id, 1);
        EXPECT_EQ(d.get_arena(2)->instance_id, 2);
        EXPECT_EQ(d.arsenal_size(), 1);
        EXPECT_EQ(d.soul_size(), 1);
    }
}

TEST(MessageModel, GameStateWithBothViews) {
    com::GameState g;
    g.turn_player = 1;
    g.you = std::make_shared<com::PlayerView>();
    g.you->life = 20;
    g.you->add_soul()->instance_id = 5;
    auto o = g.add_opponents();
    o->seat = 1;
    o->life = 18;
    o->add_arsenal()->instance_id = 6;
    o->add_soul()->instance_id = 7;

    com::GameState d;
    d.ParseFromBytes(g.SerializeToBytes());
    EXPECT_EQ(d.turn_player, 1);
    ASSERT_TRUE(d.you);
    // The sender left seat at 0, so it is absent from the bytes and reads back as the zero value.
    EXPECT_EQ(d.you->seat, 0);
    EXPECT_EQ(d.you->life, 20);
    ASSERT_EQ(d.you->soul_size(), 1);
    EXPECT_EQ(d.you->get_soul(1)->instance_id, 5);
    ASSERT_EQ(d.opponents_size(), 1);
    EXPECT_EQ(d.get_opponents(1)->life, 18);
    EXPECT_EQ(d.get_opponents(1)->get_arsenal(1)->instance_id, 6);
    EXPECT_EQ(d.get_opponents(1)->get_soul(1)->instance_id, 7);
}

TEST(MessageModel, NegativeNumbersUseTenBytesAndComeBack) {
    com::CardInfo c;
    // A negative number goes out as its 64-bit two's complement, so the sign must survive a
    // ten-byte varint that is read back into the field.
    c.target_seat = -1;
    c.cost = -5;
    com::CardInfo d;
    d.ParseFromBytes(c.SerializeToBytes());
    EXPECT_EQ(d.target_seat, -1);
    EXPECT_EQ(d.cost, -5);
    // Full 64-bit ids survive as their bit pattern.
    com::GameAction a;
    a.card = static_cast<qint64>(0xFFFFFFFFFFFFFFF0ULL);
    com::GameAction b;
    b.ParseFromBytes(a.SerializeToBytes());
    // The signed field holds -16 here, so the comparison goes through the unsigned type to match
    // the original bits.
    EXPECT_EQ(static_cast<quint64>(b.card), 0xFFFFFFFFFFFFFFF0ULL);
}

TEST(MessageModel, IndexedGetterCountsFromOneAndGivesZeroOutside) {
    com::CardInfo c;
    c.add_keywords("a");
    c.add_keywords("b");
    EXPECT_EQ(c.get_keywords(0), "");
    EXPECT_EQ(c.get_keywords(-1), "");
    EXPECT_EQ(c.get_keywords(2), "b");
    EXPECT_EQ(c.get_keywords(3), "");
    com::GameState g;
    g.add_stack();
    // With one element, 1 is the valid index; 0 and 2 lie on either side of it. For message lists
    // the value outside the range is a null pointer, so callers must test it before use.
    EXPECT_FALSE(g.get_stack(0));
    EXPECT_FALSE(g.get_stack(2));
    com::GameAction a;
    a.add_cards(4);
    EXPECT_EQ(a.get_cards(2), 0);
}

TEST(MessageModel, ClearKeepsTheBackingListAndAddsOverwriteFromTheFront) {
    com::GameState g;
    for (int i = 1; i <= 3; ++i)
        g.add_stack()->instance_id = i;
    g.clear_stack();
    EXPECT_EQ(g.stack_size(), 0);
    EXPECT_EQ(g._stack.size(), 3u);
    auto x = std::make_shared<com::CardInfo>();
    x->instance_id = 42;
    EXPECT_EQ(g.add_stack(x), x);
    EXPECT_EQ(g.stack_size(), 1);
    ASSERT_EQ(g.stack().size(), 1u);
    EXPECT_EQ(g.stack()[0], x);
    EXPECT_EQ(g._stack[0], x);
    // Encoding follows the live count, not the size of _stack: the old cards 2 and 3 must not
    // appear. What remains is key 4A (field 9, length-delimited), length 2, and 08 2A for
    // instance_id 42.
    EXPECT_EQ(to_hex(g.SerializeToBytes()), "4A 02 08 2A");
}

TEST(MessageModel, AppendDropsElementsOfAnotherClass) {
    com::GameState g;
    auto a = std::make_shared<com::CardInfo>();
    auto b = std::make_shared<com::CardInfo>();
    std::vector<std::shared_ptr<protocol::Message>> mixed = {a, std::make_shared<com::Counter>(), nullptr, b};
    g.append_stack(mixed);
    // The Counter and the null are dropped without leaving gaps, so b moves from the fourth place
    // in the input to index 2.
    ASSERT_EQ(g.stack_size(), 2);
    EXPECT_EQ(g.get_stack(1), a);
    EXPECT_EQ(g.get_stack(2), b);
}

TEST(MessageModel, SubMessagesAreSharedNotCopied) {
    auto card = std::make_shared<com::CardInfo>();
    com::ChainLinkInfo l;
    l.attack = card;
    l.add_defenders(card);
    card->name = "later";
    EXPECT_EQ(l.attack->name, "later");
    EXPECT_EQ(l.get_defenders(1).get(), card.get());
    // The whole-list copy holds the same objects, but later adds do not change it.
    auto list = l.defenders();
    l.add_defenders();
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], card);
}

TEST(MessageModel, LastSingularOccurrenceWins) {
    // life = 5, then life = 7.
    com::PlayerView v;
    v.ParseFromBytes(hex("18 05 18 07"));
    EXPECT_EQ(v.life, 7);
    // hero {id 1, name "a"}, then hero {name "b"}: only the second's values remain.
    com::PlayerView w;
    w.ParseFromBytes(hex("3A 05 08 01 12 01 61 3A 03 12 01 62"));
    ASSERT_TRUE(w.hero);
    // The second hero replaces the first instead of being merged into it, unlike the usual
    // Protocol Buffers rule for sub-messages. The id 1 from the first occurrence is therefore
    // gone.
    EXPECT_EQ(w.hero->instance_id, 0);
    EXPECT_EQ(w.hero->name, "b");
}

TEST(MessageModel, RepeatedElementsArriveInDataOrderWhereverTheyStand) {
    // cards 1, kind 6, cards 2, card 9, cards 3
    com::GameAction a;
    a.ParseFromBytes(hex("20 01 08 06 20 02 10 09 20 03"));
    // Key 20 (field 4) stands before each element, and the keys 08 and 10 in between do not break
    // the list up.
    EXPECT_EQ(a.cards(), (std::vector<qint64>{1, 2, 3}));
    EXPECT_EQ(a.kind, com::GameAction::MAKE_CHOICE);
    EXPECT_EQ(a.card, 9);
}

TEST(MessageModel, DecodingTwiceAddsEveryElementTwice) {
    com::GameAction a;
    const QByteArray b = hex("20 01 20 02");
    a.ParseFromBytes(b);
    // ParseFromBytes does not reset its object, so a reused message needs Init first unless adding
    // to its lists is wanted.
    a.ParseFromBytes(b);
    EXPECT_EQ(a.cards(), (std::vector<qint64>{1, 2, 1, 2}));
}

TEST(MessageModel, InitResetsInPlaceAndKeepsSubMessagesPresent) {
    com::GameState g;
    g.match_id = 3;
    g.you = std::make_shared<com::PlayerView>();
    g.you->life = 20;
    g.add_stack();
    auto you = g.you;
    g.Init();
    EXPECT_EQ(g.match_id, 0);
    EXPECT_EQ(g.you, you);
    EXPECT_EQ(g.you->life, 0);
    EXPECT_EQ(g.stack_size(), 0);
    // Init went into the sub-message instead of dropping the pointer. A present but empty
    // sub-message is still written, as key 3A (field 7) and length 0, so an object after Init need
    // not encode to nothing.
    EXPECT_TRUE(g.SerializeToBytes() == hex("3A 00"));
}

TEST(MessageModel, UnknownEnumNumbersAreKept) {
    com::GameState g;
    g.ParseFromBytes(hex("18 05"));
    EXPECT_EQ(g.phase, 5);
    // An unnamed number must not be clamped or dropped on the way through: 5 is written back under
    // key 18 exactly as it came.
    EXPECT_EQ(to_hex(g.SerializeToBytes()), "18 05");
}
