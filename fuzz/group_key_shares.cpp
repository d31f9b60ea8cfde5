/*
 * Runs the shared round-trip check on com::GroupKeyShares, aborting if its re-encoded form is not
 * stable.
 */
#include "fuzz_common.h"
#include "protocol/com.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_round_trip<com::GroupKeyShares>(data, size);
}
