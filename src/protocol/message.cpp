/*
 * Drives the encoding and decoding of whole messages through the virtual _byte_size, _write and
 * _parse, and shortens long lists on the raw bytes without building a message. Decoding starts at
 * depth 0 with a budget derived from the input's size.
 */
#include "protocol/wire.h"

namespace protocol {

QByteArray& Message::SerializeToBytes(QByteArray& buffer) const {
    const size_t size = _byte_size();
    const qsizetype start = buffer.size();
    buffer.resize(start + static_cast<qsizetype>(size));
    // The pointer is taken after the resize, which may have moved the bytes.
    _write(reinterpret_cast<uint8_t*>(buffer.data()) + start);
    return buffer;
}

QByteArray Message::SerializeToBytes() const {
    QByteArray out;
    SerializeToBytes(out);
    return out;
}

qsizetype Message::ParseFromBytes(const QByteArray& data) {
    return ParseFromBytes(data.constData(), data.size());
}

qsizetype Message::ParseFromBytes(const char* data, qsizetype size) {
    if (size <= 0)
        return 0;
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(data);
    const uint8_t* p = begin;
    wire::ParseBudget budget(wire::ParseBudget::for_data(static_cast<size_t>(size)));
    _parse(p, begin + size, 0, budget);
    return p - begin;
}

bool Message::ParseWhole(const char* data, qsizetype size) {
    // No bytes at all is a whole message; a negative size is not.
    if (size <= 0)
        return size == 0;
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(data);
    const uint8_t* p = begin;
    wire::ParseBudget budget(wire::ParseBudget::for_data(static_cast<size_t>(size)));
    const bool read = _parse(p, begin + size, 0, budget);
    // The position alone is not enough: a damaged nested message is stepped over by its length, so
    // its parent can still reach the end.
    return read && p == begin + size && !budget.incomplete;
}

namespace wire {

bool keep_first_entries(const QByteArray& data, uint32_t field, qsizetype keep, QByteArray& out, qsizetype& total) {
    out.clear();
    total = 0;
    const uint8_t* const begin = reinterpret_cast<const uint8_t*>(data.constData());
    const uint8_t* const end = begin + data.size();
    const uint8_t* p = begin;
    // The bytes from `run` up to the current field are kept, copied in one piece when a
    // dropped entry ends the run; a message with nothing to drop is handed back as it is.
    const uint8_t* run = begin;
    while (p < end) {
        const uint8_t* at = p;
        uint64_t key;
        if (!read_varint(p, end, key) || !skip(p, end, static_cast<uint32_t>(key & 7)))
            return false;
        if ((key >> 3) != field || (key & 7) != LENGTH_DELIMITED)
            continue;
        if (++total <= keep)
            continue;
        // With `keep` 2 and five adjacent entries, the third copies everything before it, the
        // fourth and fifth copy nothing, and `total` ends at 5.
        out.append(reinterpret_cast<const char*>(run), at - run);
        run = p;
    }
    // `run` moves only when an entry is dropped, so nothing was, and the assignment shares the
    // bytes of `data`.
    if (run == begin) {
        out = data;
        return true;
    }
    out.append(reinterpret_cast<const char*>(run), end - run);
    return true;
}

} // namespace wire

} // namespace protocol
