// Hostile bytes: decoding never reads beyond the data, always ends, never allocates more
// than the data could hold, and keeps what was decoded before the fault.
#include "support/hex.h"
#include "protocol/com.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Decodes from an exactly sized heap copy, so that AddressSanitizer catches any read past
// the end.
template <typename M>
qsizetype decode(M& m, const QByteArray& bytes) {
    std::unique_ptr<char[]> exact(new char[bytes.size() ? bytes.size() : 1]);
    if (!bytes.isEmpty())
        memcpy(exact.get(), bytes.constData(), bytes.size());
    return m.ParseFromBytes(exact.get(), bytes.size());
}

} // namespace

TEST(Hostile, CutAndMalformedValuesEndDecodingAndKeepWhatCameBefore) {
    struct Row {
        const char* name;
        const char* bytes;
        qsizetype stop; // where decoding ends
    };
    const Row rows[] = {
        {"varint without its last byte", "08 05 10 AC", 2},
        {"key cut off", "08 05 C0", 2},
        {"varint of eleven bytes", "08 05 10 FF FF FF FF FF FF FF FF FF FF 01", 2},
        {"length beyond the rest", "08 05 1A 05 61 62", 2},
        {"length above 2^63", "08 05 1A FF FF FF FF FF FF FF FF FF 01", 2},
        {"string length of 2^63 exactly", "08 05 1A 80 80 80 80 80 80 80 80 80 01", 2},
        {"wire type 3 under an undeclared number", "08 05 FB 03 00", 2},
        {"wire type 4", "08 05 FC 03", 2},
        {"wire type 6", "08 05 FE 03 00", 2},
        {"wire type 7", "08 05 FF 03 00", 2},
        {"fixed64 cut off", "08 05 F9 03 01 02 03", 2},
        {"fixed32 cut off", "08 05 FD 03 01 02", 2},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        com::CardInfo c;
        EXPECT_EQ(decode(c, hex(r.bytes)), r.stop);
        EXPECT_EQ(c.instance_id, 5);
    }
}

TEST(Hostile, SkippableUndeclaredValuesAreSkipped) {
    // fixed64 and fixed32 under undeclared numbers, then the id.
    com::CardInfo c;
    const QByteArray b = hex("F9 03 01 02 03 04 05 06 07 08 FD 03 01 02 03 04 08 05");
    EXPECT_EQ(decode(c, b), b.size());
    EXPECT_EQ(c.instance_id, 5);
}

TEST(Hostile, WrongWireTypeIsSkippedNotMisread) {
    // name (field 2) sent as a varint, instance_id (field 1) sent length-delimited.
    com::CardInfo c;
    const QByteArray b = hex("10 05 0A 02 61 62 1A 01 78");
    EXPECT_EQ(decode(c, b), b.size());
    EXPECT_EQ(c.name, "");
    EXPECT_EQ(c.instance_id, 0);
    EXPECT_EQ(c.klass, "x");
    // A sub-message field sent as a varint leaves the field absent.
    com::GameState g;
    EXPECT_EQ(decode(g, hex("38 01")), 2);
    EXPECT_FALSE(g.you);
}

TEST(Hostile, PackedRepeatedNumbersAreAccepted) {
    com::GameAction a;
    const QByteArray b = hex("08 05 22 03 05 AC 02 20 07");
    EXPECT_EQ(decode(a, b), b.size());
    EXPECT_EQ(a.cards(), (std::vector<qint64>{5, 300, 7}));
    // A packed run whose last varint is cut keeps the whole ones and goes on after the run.
    com::GameAction c;
    EXPECT_EQ(decode(c, hex("22 02 05 AC 08 06")), 6);
    EXPECT_EQ(c.cards(), (std::vector<qint64>{5}));
    EXPECT_EQ(c.kind, 6);
}

TEST(Hostile, DamageInsideANestedMessageStaysInside) {
    // you = {life 20, then a cut varint inside its own bounds}, then turn_player 1.
    com::GameState g;
    const QByteArray b = hex("3A 03 18 14 28 10 01");
    EXPECT_EQ(decode(g, b), b.size());
    ASSERT_TRUE(g.you);
    EXPECT_EQ(g.you->life, 20);
    EXPECT_EQ(g.turn_player, 1);
}

TEST(Hostile, CutSubMessageLengthLeavesItPresentAndReset) {
    com::GameState g;
    EXPECT_EQ(decode(g, hex("10 01 3A 09 18 14")), 2);
    EXPECT_EQ(g.turn_player, 1);
    ASSERT_TRUE(g.you);
    EXPECT_EQ(g.you->life, 0);
}

TEST(Hostile, DeepNestingIsBounded) {
    // A chain link's attack card with counters, nested far beyond any real message, built
    // from a long run of the same empty-sub-message prefix. Decoding must end and keep the
    // stack small; the bytes themselves are well formed, so it returns their length.
    QByteArray inner;
    for (int i = 0; i < 5000; ++i) {
        QByteArray outer;
        outer.append('\x3A'); // field 7, length-delimited: PlayerView.hero / GameState.you
        QByteArray len;
        quint64 n = static_cast<quint64>(inner.size());
        do {
            char byte = n & 0x7F;
            n >>= 7;
            if (n)
                byte |= 0x80;
            len.append(byte);
        } while (n);
        outer.append(len).append(inner);
        inner = outer;
    }
    com::GameState g;
    EXPECT_EQ(decode(g, inner), inner.size());
}

namespace {

using Budget = protocol::wire::ParseBudget;

// `count` empty entries of the length-delimited field whose key is `key`.
QByteArray empty_entries(char key, qsizetype count) {
    QByteArray b;
    b.reserve(count * 2);
    for (qsizetype i = 0; i < count; ++i)
        b.append(key).append('\0');
    return b;
}

} // namespace

// Two bytes stand for a whole nested message, a one-byte packed number for eight bytes: what
// one decoding builds is bounded by the size of its data, whatever the data holds.
TEST(Hostile, EmptyListEntriesBuildNoMoreThanTheDataAllows) {
    const size_t card_cost = Budget::object_cost(sizeof(com::CardInfo));
    for (const qsizetype entries : {qsizetype(100'000), qsizetype(2'000'000)}) {
        SCOPED_TRACE(entries);
        const QByteArray cards = empty_entries('\x0a', entries);
        const qsizetype max_cards = qsizetype(Budget::for_data(size_t(cards.size())) / card_cost);
        ASSERT_LT(max_cards, entries);
        com::CatalogResponse catalog;
        EXPECT_LT(decode(catalog, cards), cards.size()) << "decoding stops as at damaged data";
        EXPECT_LE(catalog.cards_size(), max_cards);
        EXPECT_GT(catalog.cards_size(), max_cards - 10);
    }
    // At the frame cap the objects stay below the frame's own size.
    EXPECT_LE(Budget::for_data(64u << 20), size_t(40) << 20);

    // The same bound holds for a packed run of numbers.
    QByteArray run(4'000'000, '\x01');
    QByteArray packed(1, char(0x22)); // GameAction.cards (field 4) as one packed run
    for (uint64_t v = uint64_t(run.size());; v >>= 7) {
        packed.append(char(v >= 0x80 ? (v & 0x7F) | 0x80 : v));
        if (v < 0x80)
            break;
    }
    packed.append(run);
    com::GameAction action;
    EXPECT_LT(decode(action, packed), packed.size());
    EXPECT_LE(action.cards_size(), qsizetype(Budget::for_data(size_t(packed.size())) / sizeof(qint64)));

    // A budget is per decoding: the next message decodes in full.
    com::CatalogResponse small;
    const QByteArray two = hex("0A 00 0A 00");
    EXPECT_EQ(decode(small, two), two.size());
    EXPECT_EQ(small.cards_size(), 2);
}

// Real messages fit: a catalog of bare references costs some fifty times its bytes, a long
// replay a small part of its own.
TEST(Hostile, RealMessagesDecodeInFull) {
    com::CatalogResponse catalog;
    for (int i = 0; i < 10'000; ++i)
        catalog.add_cards()->ref = "SET" + std::to_string(i);
    const QByteArray catalog_bytes = catalog.SerializeToBytes();
    com::CatalogResponse catalog_back;
    EXPECT_EQ(decode(catalog_back, catalog_bytes), catalog_bytes.size());
    EXPECT_EQ(catalog_back.cards_size(), 10'000);

    com::ReplayData replay;
    const std::string view(6000, 'v');
    for (int s = 0; s < 1000; ++s) {
        auto step = replay.add_steps();
        for (int seat = 0; seat < 2; ++seat)
            step->add_views()->data = QByteArray::fromStdString(view);
    }
    const QByteArray replay_bytes = replay.SerializeToBytes();
    ASSERT_GT(replay_bytes.size(), 12'000'000);
    com::ReplayData replay_back;
    EXPECT_EQ(decode(replay_back, replay_bytes), replay_bytes.size());
    EXPECT_EQ(replay_back.steps_size(), 1000);
}

TEST(Hostile, RandomBytesNeverCrashAndAlwaysEnd) {
    std::mt19937 rng(7);
    for (int i = 0; i < 3000; ++i) {
        QByteArray b(static_cast<int>(rng() % 200), '\0');
        for (auto& ch : b)
            ch = static_cast<char>(rng());
        com::GameState g;
        const qsizetype stop = decode(g, b);
        EXPECT_GE(stop, 0);
        EXPECT_LE(stop, b.size());
        com::ReplayData r;
        decode(r, b);
        // Whatever was decoded encodes again.
        (void)g.SerializeToBytes();
        (void)r.SerializeToBytes();
    }
}

TEST(WholeDecoding, OnlyAMessageReadToItsEndAtEveryLevelIsWhole) {
    com::GameState big;
    big.you = std::make_shared<com::PlayerView>();
    for (int i = 0; i < 100000; ++i)
        big.you->add_hand();
    big.add_opponents()->username = "bob";
    const QByteArray big_you = big.SerializeToBytes();
    ASSERT_GT(big_you.size(), 200000);
    const struct {
        const char* what;
        QByteArray bytes;
        bool whole;
    } cases[] = {
        {"well formed", QByteArray::fromHex("0809" "3a020803"), true},
        {"empty", QByteArray(), true},
        {"cut at the top level", QByteArray::fromHex("0809" "3a05"), false},
        // The outer level reads to its end past a nested message that stopped early.
        {"a nested message damaged inside", QByteArray::fromHex("3a0208ff" "0809"), false},
        // 100 000 hand cards inside `you`: the budget runs out inside the nested list, and the
        // opponents after it are left out too.
        {"past the decoding bound inside a nested list", big_you, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        com::GameState g;
        EXPECT_EQ(g.ParseWhole(c.bytes.constData(), c.bytes.size()), c.whole);
    }
    // What the partial reader makes of the nested damage: the whole length, as if all were read.
    com::GameState g;
    const QByteArray damaged = QByteArray::fromHex("3a0208ff" "0809");
    EXPECT_EQ(g.ParseFromBytes(damaged), damaged.size());
}
