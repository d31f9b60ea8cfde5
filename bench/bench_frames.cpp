// The frame cutter against a plain memcpy of the same bytes: (a) many small frames that
// arrive in one read, (b) one large frame that arrives in 16 KiB reads.
#include "protocol/frame_writer.h"
#include "protocol/frame_reader.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

using kestrune::FrameReader;
using kestrune::encode_frame;

namespace {

// n frames of 6 bytes each: the length 2, a type code and one payload byte.
QByteArray small_frames(qsizetype n) {
    QByteArray out;
    out.reserve(n * 6);
    for (qsizetype i = 0; i < n; ++i)
        out += encode_frame(quint8(1 + i % 95), QByteArray(1, char(i)));
    return out;
}

void BM_CutSmallFrames(benchmark::State& state) {
    const qsizetype n = state.range(0);
    const QByteArray stream = small_frames(n);
    FrameReader reader;
    for (auto _ : state) {
        reader.append(stream);
        FrameReader::Frame f;
        qint64 sum = 0, count = 0;
        while (reader.next(f) == FrameReader::Result::Frame) {
            sum += f.type + f.payload.size();
            ++count;
        }
        reader.compact();
        benchmark::DoNotOptimize(sum);
        if (count != n)
            state.SkipWithError("wrong frame count");
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetBytesProcessed(state.iterations() * stream.size());
    state.counters["ns_per_frame"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CutSmallFrames)->Arg(100000)->Arg(200000)->Unit(benchmark::kMicrosecond);

void BM_MemcpySmallFramesBuffer(benchmark::State& state) {
    const QByteArray stream = small_frames(state.range(0));
    std::vector<char> dst(size_t(stream.size()));
    for (auto _ : state) {
        std::memcpy(dst.data(), stream.constData(), size_t(stream.size()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * stream.size());
}
BENCHMARK(BM_MemcpySmallFramesBuffer)->Arg(100000)->Arg(200000)->Unit(benchmark::kMicrosecond);

constexpr qsizetype LARGE_PAYLOAD = 32 * 1024 * 1024 - 1; // a 32 MiB frame with its type byte
constexpr qsizetype READ_SIZE = 16 * 1024;

void BM_CutLargeFrameIn16KiBReads(benchmark::State& state) {
    const QByteArray frame = encode_frame(37, QByteArray(LARGE_PAYLOAD, 'r'));
    FrameReader reader; // one reader for the connection, as in the session
    for (auto _ : state) {
        FrameReader::Frame f;
        qsizetype frames = 0;
        for (qsizetype at = 0; at < frame.size(); at += READ_SIZE) {
            reader.append(QByteArrayView(frame).sliced(at, std::min(READ_SIZE, frame.size() - at)));
            while (reader.next(f) == FrameReader::Result::Frame) {
                benchmark::DoNotOptimize(f.payload.data());
                ++frames;
            }
            reader.compact(); // once per poll
        }
        if (frames != 1)
            state.SkipWithError("wrong frame count");
    }
    state.SetBytesProcessed(state.iterations() * frame.size());
}
BENCHMARK(BM_CutLargeFrameIn16KiBReads)->Unit(benchmark::kMillisecond);

// The same bytes copied in the same 16 KiB pieces into a buffer that is already there.
void BM_MemcpyLargeFrame(benchmark::State& state) {
    const QByteArray frame = encode_frame(37, QByteArray(LARGE_PAYLOAD, 'r'));
    std::vector<char> dst(size_t(frame.size()));
    for (auto _ : state) {
        for (qsizetype at = 0; at < frame.size(); at += READ_SIZE)
            std::memcpy(dst.data() + at, frame.constData() + at, size_t(std::min(READ_SIZE, frame.size() - at)));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * frame.size());
}
BENCHMARK(BM_MemcpyLargeFrame)->Unit(benchmark::kMillisecond);

// The same, into freshly allocated memory each time: what a buffer that must be made for
// the frame costs at least (the page faults of new memory).
void BM_MemcpyLargeFrameFreshBuffer(benchmark::State& state) {
    const QByteArray frame = encode_frame(37, QByteArray(LARGE_PAYLOAD, 'r'));
    for (auto _ : state) {
        char* dst = static_cast<char*>(std::malloc(size_t(frame.size())));
        for (qsizetype at = 0; at < frame.size(); at += READ_SIZE)
            std::memcpy(dst + at, frame.constData() + at, size_t(std::min(READ_SIZE, frame.size() - at)));
        benchmark::DoNotOptimize(dst);
        benchmark::ClobberMemory();
        std::free(dst);
    }
    state.SetBytesProcessed(state.iterations() * frame.size());
}
BENCHMARK(BM_MemcpyLargeFrameFreshBuffer)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
