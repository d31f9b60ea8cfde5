// Shared check of the decoding fuzzers: whatever the bytes, decoding ends within them, and
// what was decoded re-encodes to a canonical form that decodes and encodes to itself.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

template <typename M>
int fuzz_round_trip(const uint8_t* data, size_t size) {
    M first;
    const auto stop = first.ParseFromBytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (stop < 0 || static_cast<size_t>(stop) > size)
        abort();
    const QByteArray once = first.SerializeToBytes();
    M second;
    if (second.ParseFromBytes(once) != once.size())
        abort();
    const QByteArray twice = second.SerializeToBytes();
    if (once != twice)
        abort();
    return 0;
}
