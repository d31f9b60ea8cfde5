#include "fuzz_common.h"
#include "protocol/com.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_round_trip<com::ReplayData>(data, size);
    // The seat views' bytes are snapshots themselves: they are decoded when a replay is
    // watched, so they are covered by the snapshot fuzzer.
}
