// The frame cutter against a plain reference cutter: whatever the bytes and however they
// are split into reads, both cut the same frames, and the cutter never reads out of bounds.
#include "protocol/frame_reader.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using kestrune::FrameReader;

namespace {

struct Cut {
    int kind; // 0 frame, 1 empty, 2 too long
    std::string bytes;
    bool operator==(const Cut&) const = default;
};

// Cuts the whole stream at once, the simplest way.
std::vector<Cut> reference(const uint8_t* p, size_t n) {
    std::vector<Cut> out;
    size_t at = 0;
    while (n - at >= 4) {
        const uint64_t len = (uint64_t(p[at]) << 24) | (uint64_t(p[at + 1]) << 16) | (uint64_t(p[at + 2]) << 8) | p[at + 3];
        if (len > FrameReader::MAX_FRAME_LENGTH) {
            out.push_back({2, {}});
            return out;
        }
        if (len == 0) {
            out.push_back({1, {}});
            at += 4;
            continue;
        }
        if (n - at - 4 < len)
            break;
        out.push_back({0, std::string(reinterpret_cast<const char*>(p + at + 4), size_t(len))});
        at += 4 + size_t(len);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    // The first byte chooses the read sizes; the rest is the stream.
    const unsigned seed = data[0];
    const uint8_t* stream = data + 1;
    const size_t n = size - 1;

    FrameReader reader;
    std::vector<Cut> got;
    size_t at = 0, round = 0;
    bool failed = false;
    while (at < n && !failed) {
        const size_t chunk = 1 + ((seed * 31 + round * 17) % 97);
        const size_t take = chunk < n - at ? chunk : n - at;
        reader.append(QByteArrayView(reinterpret_cast<const char*>(stream + at), qsizetype(take)));
        at += take;
        ++round;
        FrameReader::Frame f;
        for (;;) {
            const auto r = reader.next(f);
            if (r == FrameReader::Result::Frame) {
                std::string bytes(1, char(f.type));
                bytes.append(f.payload.data(), size_t(f.payload.size()));
                got.push_back({0, bytes});
            } else if (r == FrameReader::Result::Empty) {
                got.push_back({1, {}});
            } else {
                if (r == FrameReader::Result::TooLong) {
                    got.push_back({2, {}});
                    failed = true;
                }
                break;
            }
        }
        if (round % 3 == 0)
            reader.compact();
    }
    if (got != reference(stream, n))
        std::abort();
    if (failed && reader.available() != 0)
        std::abort();
    return 0;
}
