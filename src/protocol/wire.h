// The hand-written half of the message classes: the Protocol Buffers wire format
// (keys, varints, lengths, skipping) that the generated code calls.
//
// Readers take a cursor by reference and an end pointer. They never read at or beyond
// `end`; on failure they return false and leave the cursor where the bad value began, so a
// caller can report the position at which decoding stopped.
#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace protocol {

namespace wire {

enum WireType : uint32_t {
    VARINT = 0,
    FIXED64 = 1,
    LENGTH_DELIMITED = 2,
    START_GROUP = 3,
    END_GROUP = 4,
    FIXED32 = 5,
};

constexpr int kMaxVarintBytes = 10;

inline size_t varint_size(uint64_t v) {
    // 1 + floor(bits / 7), computed without a loop.
    const int bits = 64 - __builtin_clzll(v | 1);
    return static_cast<size_t>((bits * 9 + 64) / 64);
}

inline uint8_t* write_varint(uint8_t* p, uint64_t v) {
    while (v >= 0x80) {
        *p++ = static_cast<uint8_t>(v | 0x80);
        v >>= 7;
    }
    *p++ = static_cast<uint8_t>(v);
    return p;
}

// Reads one varint. Fails on a varint cut off by `end` and on one longer than ten bytes.
inline bool read_varint(const uint8_t*& p, const uint8_t* end, uint64_t& out) {
    const uint8_t* q = p;
    if (q < end && *q < 0x80) {
        out = *q;
        p = q + 1;
        return true;
    }
    uint64_t result = 0;
    for (int shift = 0, i = 0; i < kMaxVarintBytes; ++i, shift += 7) {
        if (q >= end)
            return false;
        const uint8_t b = *q++;
        result |= static_cast<uint64_t>(b & 0x7F) << shift;
        if (b < 0x80) {
            out = result;
            p = q;
            return true;
        }
    }
    return false;
}

// Reads a length prefix and checks that the bytes it announces are all there, so that no
// allocation is ever larger than the data that is actually present.
inline bool read_length(const uint8_t*& p, const uint8_t* end, size_t& len) {
    const uint8_t* q = p;
    uint64_t v;
    if (!read_varint(q, end, v))
        return false;
    if (v > static_cast<uint64_t>(end - q))
        return false;
    len = static_cast<size_t>(v);
    p = q;
    return true;
}

// Skips the value that follows a key of the given wire type. Group wire types (3, 4) and
// the unassigned ones (6, 7) cannot be skipped safely: decoding ends there.
inline bool skip(const uint8_t*& p, const uint8_t* end, uint32_t wire_type) {
    const uint8_t* q = p;
    switch (wire_type) {
    case VARINT: {
        uint64_t v;
        if (!read_varint(q, end, v))
            return false;
        break;
    }
    case FIXED64:
        if (end - q < 8)
            return false;
        q += 8;
        break;
    case LENGTH_DELIMITED: {
        size_t len;
        if (!read_length(q, end, len))
            return false;
        q += len;
        break;
    }
    case FIXED32:
        if (end - q < 4)
            return false;
        q += 4;
        break;
    default:
        return false;
    }
    p = q;
    return true;
}

inline uint8_t* write_bytes(uint8_t* p, const void* data, size_t len) {
    p = write_varint(p, len);
    if (len)
        std::memcpy(p, data, len);
    return p + len;
}

inline size_t length_delimited_size(size_t len) { return varint_size(len) + len; }

// What one decoding may allocate for the objects it builds. Two bytes on the wire can stand
// for a whole nested message of several hundred bytes, so without a bound a frame full of
// empty list entries would cost hundreds of times its size. Once the budget is spent, every
// further element fails like damaged data and nothing more is allocated.
//
// The budget grows with the data: a floor that every small message fits whatever its shape
// (a catalog of thousands of bare card references costs some fifty times its bytes), plus
// half the data's own size, which large real messages stay far below (a replay is mostly
// bytes: 12.7 MB of one build about 0.2 MiB of objects). So a frame at the 64 MiB cap
// builds at most 40 MiB, and the eight messages that the session keeps cannot pin more
// than about 320 MiB between them, whatever the server sends.
struct ParseBudget {
    static constexpr size_t kFloorBytes = size_t(8) << 20;
    static constexpr size_t for_data(size_t data_bytes) { return kFloorBytes + data_bytes / 2; }
    // A nested message held by std::make_shared: the object, its control block and the
    // pointer that holds it.
    static constexpr size_t object_cost(size_t object_size) { return object_size + 32; }

    size_t left;
    // Set once anything was left out: the budget ran out, or a nested message stopped early
    // or lay too deep to be decoded. The message is then not whole, even where its own level
    // read to the end.
    bool incomplete = false;

    explicit ParseBudget(size_t bytes) : left(bytes) {}

    bool take(size_t n) {
        if (n > left) {
            left = 0;
            incomplete = true;
            return false;
        }
        left -= n;
        return true;
    }
};

} // namespace wire

// The common base of every message class. The codec reaches a nested message only
// through it. Members with a leading underscore are the generated code's own.
class Message {
public:
    virtual ~Message() = default;

    // Resets every scalar, empties every list and resets every present sub-message in
    // place (it stays present).
    virtual void Init() = 0;
    virtual std::string_view ProtoName() const = 0;

    // Appends the encoding to `buffer` and returns that same array.
    QByteArray& SerializeToBytes(QByteArray& buffer) const;
    QByteArray SerializeToBytes() const;

    // Decodes into this object (without resetting it first) and returns the position at
    // which decoding stopped: the length of the data when it is well formed.
    qsizetype ParseFromBytes(const QByteArray& data);
    qsizetype ParseFromBytes(const char* data, qsizetype size);
    // Decodes like ParseFromBytes and says whether the whole message was: every byte read,
    // every nested message and list element included, within the decoding bound. A false
    // leaves a partly filled object that is not to be used.
    bool ParseWhole(const char* data, qsizetype size);

    // Computes the encoded size of this message and of every nested one, and remembers
    // each so that `_write` can put the length prefixes down in one pass.
    virtual size_t _byte_size() const = 0;
    // Writes the encoding; `_byte_size` must have been called just before.
    virtual uint8_t* _write(uint8_t* p) const = 0;
    // Decodes [p, end). Returns false where decoding stopped early, `p` then pointing at
    // the value that could not be read.
    virtual bool _parse(const uint8_t*& p, const uint8_t* end, int depth, wire::ParseBudget& budget) = 0;

    size_t _cached_size() const { return _size; }

    // Nested messages deeper than this are skipped rather than decoded, so that no input
    // can exhaust the stack.
    static constexpr int kMaxDepth = 64;

protected:
    mutable size_t _size = 0;
};

namespace wire {

// Decodes the length-prefixed body of a nested message into `msg`. A body whose own
// content is damaged leaves what could be read; the enclosing message goes on after it.
inline bool read_message(const uint8_t*& p, const uint8_t* end, Message& msg, int depth, ParseBudget& budget) {
    size_t len;
    if (!read_length(p, end, len))
        return false;
    if (depth < Message::kMaxDepth) {
        const uint8_t* q = p;
        if (!msg._parse(q, p + len, depth + 1, budget))
            budget.incomplete = true;
    } else {
        budget.incomplete = true;
    }
    p += len;
    return true;
}

// The bytes of a message with only the first `keep` entries of its repeated field `field`
// (a list of messages or strings, one length-delimited value each) and every other field as
// it stands, so that a list far longer than anything will show is never built. `total` is set
// to the number of entries there were. False when the message's own level is not well formed.
bool keep_first_entries(const QByteArray& data, uint32_t field, qsizetype keep, QByteArray& out, qsizetype& total);

inline uint8_t* write_message(uint8_t* p, const Message& msg) {
    p = write_varint(p, msg._cached_size());
    return msg._write(p);
}

inline bool read_string(const uint8_t*& p, const uint8_t* end, std::string& out) {
    size_t len;
    if (!read_length(p, end, len))
        return false;
    out.assign(reinterpret_cast<const char*>(p), len);
    p += len;
    return true;
}

inline bool read_bytes(const uint8_t*& p, const uint8_t* end, QByteArray& out) {
    size_t len;
    if (!read_length(p, end, len))
        return false;
    out = QByteArray(reinterpret_cast<const char*>(p), static_cast<qsizetype>(len));
    p += len;
    return true;
}

} // namespace wire
} // namespace protocol
