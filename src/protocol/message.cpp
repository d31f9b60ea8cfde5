#include "protocol/wire.h"

namespace protocol {

QByteArray& Message::SerializeToBytes(QByteArray& buffer) const {
    const size_t size = _byte_size();
    const qsizetype start = buffer.size();
    buffer.resize(start + static_cast<qsizetype>(size));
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
    if (size <= 0)
        return size == 0;
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(data);
    const uint8_t* p = begin;
    wire::ParseBudget budget(wire::ParseBudget::for_data(static_cast<size_t>(size)));
    const bool read = _parse(p, begin + size, 0, budget);
    return read && p == begin + size && !budget.incomplete;
}

} // namespace protocol
