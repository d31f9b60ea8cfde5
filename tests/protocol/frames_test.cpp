// The frame format: the writer's bytes, the table of type codes, and the cutter that every
// reader is built on.
#include "support/hex.h"
#include "protocol/frame_reader.h"
#include "protocol/frame_writer.h"
#include "protocol/message_codes.h"

#include "protocol/com.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <set>

using namespace kestrune;

namespace {


// Everything a reader cuts, written as "type:payload-hex", "empty" for a length 0.
std::vector<std::string> drain(FrameReader& r) {
    std::vector<std::string> out;
    FrameReader::Frame f;
    // Ends at the first result that is neither a frame nor an empty length, so a partial frame and
    // a length over the cap both stop it.
    for (;;) {
        const auto res = r.next(f);
        if (res == FrameReader::Result::Frame)
            out.push_back(std::to_string(f.type) + ":" + QByteArray(f.payload.data(), f.payload.size()).toHex().toStdString());
        else if (res == FrameReader::Result::Empty)
            out.push_back("empty");
        else
            break;
    }
    // Compacting comes last, when each payload has been copied into a string.
    r.compact();
    return out;
}
} // namespace

TEST(FrameWriter, BytesOfKnownFrames) {
    // This action serializes to no bytes at all, so its frame below is only the five bytes of
    // length and type.
    com::GameAction pass;
    pass.kind = com::GameAction::PASS_PRIORITY;
    com::GameAction play;
    play.kind = com::GameAction::PLAY_CARD;
    play.card = 300;
    struct Case {
        quint8 type;
        QByteArray payload;
        QByteArray expected_head; // the first bytes of the frame
        qsizetype size;
    };
    // The length is big-endian and counts the type byte and the payload, but not its own four
    // bytes: 300 bytes of payload give 301 = 0x012d and a frame of 305. In the PLAY_CARD row, 08
    // 02 is the kind and 10 ac 02 the card, as a varint: 0x2c + 2 * 128 = 300.
    const std::vector<Case> cases = {
        {9, pass.SerializeToBytes(), hex("0000000109"), 5},             // MSG_GAME_ACTION
        {23, {}, hex("0000000117"), 5},                                // MSG_GET_DECKS
        {72, {}, hex("0000000148"), 5},                                // MSG_GET_IDENTITY_BACKUP
        {9, play.SerializeToBytes(), hex("0000000609""0802""10ac02"), 10},
        {4, QByteArray(300, 'x'), hex("0000012d04"), 305},             // MSG_PING
        {131, QByteArray(0x01000000, 'y'), hex("0100000183"), 0x01000005}, // MSG_BUG_REPORT_CHUNK
        // The largest frame a reader takes.
        {131, QByteArray(MAX_FRAME_PAYLOAD, 'z'), hex("0400000083"), MAX_FRAME_PAYLOAD + 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        const QByteArray f = encode_frame(c.type, c.payload);
        EXPECT_EQ(f.size(), c.size);
        EXPECT_EQ(f.left(c.expected_head.size()).toHex(), c.expected_head.toHex());
        // The payload starts at byte 5, after four bytes of length and one of type. Comparing
        // inside EXPECT_TRUE keeps a failure from printing arrays of up to 64 MiB.
        EXPECT_TRUE(f.mid(5) == c.payload);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        EXPECT_TRUE(write_frame(out, c.type, c.payload));
        EXPECT_TRUE(out.data() == f) << "both forms give the same bytes";
    }
}

TEST(FrameWriter, RefusesAFrameNoReaderTakes) {
    // With the type byte the length would be 0x04000001, one over the cap of the reader.
    const QByteArray payload(MAX_FRAME_PAYLOAD + 1, 'z');
    EXPECT_TRUE(encode_frame(131, payload).isEmpty());
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    EXPECT_FALSE(write_frame(out, 131, payload));
    EXPECT_TRUE(out.data().isEmpty()) << "nothing of it is written";
    // A device that takes nothing reports a failed write.
    QBuffer closed;
    // The buffer was never opened, so the write fails although the frame itself is valid.
    EXPECT_FALSE(write_frame(closed, 4, "x"));
}

TEST(MessageCodes, The107AssignedCodes) {
    // The insert reports a repeated code, which the comparison of the two sets could not show.
    std::set<int> assigned;
    for (const auto& c : codes::MESSAGE_CODES)
        EXPECT_TRUE(assigned.insert(c.code).second) << c.name << " repeats code " << int(c.code);
    std::set<int> expected;
    // Both ends are included: 15 + 4 + 3 + 64 + 21 = 107. A new code has to be added here and in
    // the count below.
    for (auto [from, to] : {std::pair{1, 15}, {21, 24}, {26, 28}, {32, 95}, {128, 148}})
        for (int i = from; i <= to; ++i)
            expected.insert(i);
    EXPECT_EQ(assigned, expected);
    EXPECT_EQ(assigned.size(), 107u);

    const std::vector<std::pair<int, const char*>> samples = {
        {1, "MSG_LOGIN"},
        {15, "MSG_OPPONENT_RECONNECTED"},
        {21, "MSG_GET_COLLECTION"},
        {26, "MSG_DELETE_DECK"},
        {28, "MSG_SAVE_DECK_RESULT"},
        {32, "MSG_SIDEBOARD_REQUEST"},
        {70, "MSG_GET_SALT"},
        {71, "MSG_SALT"},
        {73, "MSG_IDENTITY_BACKUP"},
        {95, "MSG_DRAFT_REVIEW_READY"},
        {128, "MSG_ADMIN_QUERY"},
        {133, "MSG_BUG_REPORT_ACK"},
        {148, "MSG_BUG_REPORT_SERVER_LOG_END"},
    };
    for (auto [value, name] : samples) {
        const codes::MessageCode* row = codes::find(value);
        ASSERT_NE(row, nullptr) << name;
        EXPECT_STREQ(row->name, name);
    }
    // The neighbours of each range, the largest byte, and two values that don't fit a byte.
    for (int unassigned : {0, 16, 20, 25, 29, 31, 96, 127, 149, 255, -1, 256})
        EXPECT_EQ(codes::find(unassigned), nullptr) << unassigned;
}

TEST(MessageCodes, LogNames) {
    // Some assigned codes, such as 28, 67, 72 and 130, are logged as a number, just like
    // unassigned ones: a row in the code table does not by itself give a log name. Numbers have
    // two lower-case hex digits, padded with a zero.
    const std::vector<std::pair<int, const char*>> cases = {
        {1, "LOGIN"},         {2, "REGISTER"},     {3, "AUTHENTICATE"},  {4, "PING"},
        {5, "PONG"},          {6, "JOIN_QUEUE"},   {7, "MATCH_FOUND"},   {8, "GAME_START"},
        {9, "GAME_ACTION"},   {10, "GAME_UPDATE"}, {11, "OPPONENT_LEFT"}, {12, "GAME_OVER"},
        {13, "LOGOUT"},       {14, "OPPONENT_DISCONNECTED"}, {15, "OPPONENT_RECONNECTED"},
        {21, "GET_COLLECTION"}, {22, "COLLECTION"}, {23, "GET_DECKS"},  {24, "DECKS"},
        {26, "DELETE_DECK"},  {27, "SAVE_DECK"},
        {28, "0x1c"},         {67, "0x43"},        {72, "0x48"},        {130, "0x82"},
        {0, "0x00"},          {16, "0x10"},        {255, "0xff"},
    };
    for (auto [code, name] : cases)
        EXPECT_EQ(codes::log_name(code).toStdString(), name) << code;
}

TEST(FrameReader, CutsWholeFramesAndKeepsTheRest) {
    FrameReader r;
    // Two whole frames and the first three bytes of a third, in one read.
    r.append(hex("00000003" "0aaabb" "00000001" "17" "000000"));
    EXPECT_EQ(drain(r), (std::vector<std::string>{"10:aabb", "23:"}));
    EXPECT_EQ(r.available(), 3);
    // While the length itself is incomplete, only the rest of its four bytes is asked for.
    EXPECT_EQ(r.missing(), 1);
    r.append(hex("02" "05"));
    // The length is now known to be 2 and the type 05 is here, so one payload byte is missing.
    EXPECT_EQ(r.missing(), 1);
    r.append(hex("ff"));
    EXPECT_EQ(drain(r), (std::vector<std::string>{"5:ff"}));
    EXPECT_EQ(r.available(), 0);

    // A length of 0 is cut as its four bytes alone; the frame after it reads normally.
    r.append(hex("00000000" "00000002" "0501"));
    EXPECT_EQ(drain(r), (std::vector<std::string>{"empty", "5:01"}));
}

TEST(FrameReader, SameFramesWhateverTheReadSizes) {
    QByteArray stream;
    std::vector<std::string> expected;
    for (int i = 0; i < 40; ++i) {
        // The sizes run through all values from 0 to 22, so empty payloads are among them.
        const QByteArray payload(i * 7 % 23, char('a' + i % 26));
        stream += encode_frame(quint8(i + 1), payload);
        expected.push_back(std::to_string(i + 1) + ":" + payload.toHex().toStdString());
        // An empty length follows frames 1, 10, 19, 28 and 37, so it stands between ordinary
        // frames at varying offsets.
        if (i % 9 == 0) {
            stream += hex("00000000");
            expected.push_back("empty");
        }
    }
    // Reads of one byte split every length field, and the two largest sizes take the whole stream
    // of 666 bytes at once.
    for (qsizetype chunk : {1, 2, 3, 4, 5, 7, 64, 1000, 100000}) {
        SCOPED_TRACE(chunk);
        FrameReader r;
        std::vector<std::string> got;
        for (qsizetype at = 0; at < stream.size(); at += chunk) {
            // The last read is cut to what is left, as sliced must not reach past the end.
            r.append(QByteArrayView(stream).sliced(at, std::min(chunk, stream.size() - at)));
            for (auto& s : drain(r))
                got.push_back(s);
        }
        EXPECT_EQ(got, expected);
        EXPECT_EQ(r.available(), 0);
    }
}

TEST(FrameReader, LengthsAreUnsignedAndCapped) {
    struct Case {
        const char* head;
        FrameReader::Result result;
    };
    const std::vector<Case> cases = {
        {"80000000", FrameReader::Result::TooLong}, // 2^31, not a negative number
        {"ffffffff", FrameReader::Result::TooLong},
        {"04000001", FrameReader::Result::TooLong}, // the cap + 1
        {"04000000", FrameReader::Result::Incomplete}, // exactly the cap: waits for the rest
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.head);
        FrameReader r;
        // The three extra bytes are the type and the first two of the payload.
        r.append(hex(c.head) + "abc");
        FrameReader::Frame f;
        EXPECT_EQ(r.next(f), c.result);
        if (c.result == FrameReader::Result::TooLong) {
            EXPECT_TRUE(r.failed());
            EXPECT_EQ(r.available(), 0) << "nothing is kept";
            // After a failure the reader drops what it is given and repeats TooLong until clear is
            // called, so it can't pick up frames from the middle of a broken stream.
            r.append(QByteArray(1000, 'z'));
            EXPECT_EQ(r.available(), 0) << "nothing more is buffered";
            EXPECT_EQ(r.next(f), FrameReader::Result::TooLong);
            r.clear();
            EXPECT_FALSE(r.failed());
        } else {
            EXPECT_EQ(r.front_length(), FrameReader::MAX_FRAME_LENGTH);
            // The length counts the type byte, so all three bytes after the head are taken off.
            EXPECT_EQ(r.missing(), qsizetype(FrameReader::MAX_FRAME_LENGTH) - 3);
        }
    }
    EXPECT_EQ(FrameReader::MAX_FRAME_LENGTH, 64u * 1024 * 1024);
}

TEST(FrameReader, ReadsFromADeviceNoMoreThanAsked) {
    QByteArray data = encode_frame(9, "hello") + encode_frame(10, "world");
    QBuffer dev(&data);
    dev.open(QIODevice::ReadOnly);
    FrameReader r;
    // A frame of five payload bytes is 4 + 1 + 5 = 10 bytes long. After its length field 6 are
    // missing, and asking for just those leaves the next frame in the device.
    EXPECT_EQ(r.read_from(dev, 4), 4);
    EXPECT_EQ(r.missing(), 6);
    EXPECT_EQ(r.read_from(dev, r.missing()), 6);
    EXPECT_EQ(drain(r), (std::vector<std::string>{"9:68656c6c6f"}));
    EXPECT_EQ(dev.bytesAvailable(), 10) << "the second frame is still in the device";
    // Asking for more than the device holds returns what is there.
    EXPECT_EQ(r.read_from(dev, 1 << 20), 10);
    EXPECT_EQ(drain(r), (std::vector<std::string>{"10:776f726c64"}));
}

// A large frame arriving in small reads is whole and correct, and the reader gives its
// memory back once the frame is consumed.
TEST(FrameReader, LargeFrameInSmallReads) {
    // The odd 3 bytes keep the size from being a multiple of the read size. The pattern below
    // repeats only every 65536 bytes, so a lost read of 16384 shows up in the comparison.
    QByteArray payload(5 * 1024 * 1024 + 3, '\0');
    for (qsizetype i = 0; i < payload.size(); ++i)
        payload[i] = char(i ^ (i >> 8));
    const QByteArray f = encode_frame(37, payload);
    FrameReader r;
    FrameReader::Frame out;
    qsizetype at = 0;
    // The strict comparison leaves at least one byte for the append after the loop, so every next
    // inside it has to be Incomplete.
    for (; at + 16384 < f.size(); at += 16384) {
        r.append(QByteArrayView(f).sliced(at, 16384));
        ASSERT_EQ(r.next(out), FrameReader::Result::Incomplete);
        // Compacting in the middle of a frame must keep the bytes that have already arrived.
        r.compact();
    }
    r.append(QByteArrayView(f).sliced(at));
    ASSERT_EQ(r.next(out), FrameReader::Result::Frame);
    EXPECT_EQ(out.type, 37);
    // Compared before compact, which may move or release the buffer that the payload refers to.
    EXPECT_TRUE(out.payload == QByteArrayView(payload));
    r.compact();
    EXPECT_EQ(r.available(), 0);

    // Its memory is kept while large frames may follow, and given back once they stop.
    EXPECT_GE(r.capacity(), f.size());
    // The loop runs RELEASE_AFTER_IDLE_POLLS - 1 times, each with one small frame and one compact.
    // By its end the capacity must be down to RETAINED_CAPACITY.
    for (int i = 1; i < FrameReader::RELEASE_AFTER_IDLE_POLLS; ++i) {
        r.append(encode_frame(4, "x"));
        ASSERT_EQ(r.next(out), FrameReader::Result::Frame);
        r.compact();
    }
    EXPECT_LE(r.capacity(), FrameReader::RETAINED_CAPACITY);
    // The reader still has to cut frames properly after its buffer has shrunk.
    r.append(encode_frame(4, "still"));
    ASSERT_EQ(r.next(out), FrameReader::Result::Frame);
    EXPECT_TRUE(out.payload == QByteArrayView("still"));
}
