// libFuzzer driver: BW_FUZZ_ENTRY names the entry of FuzzEntries.h this binary drives.
#include "FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bw::fuzz::BW_FUZZ_ENTRY(bw::fuzz::Bytes(data, size));
    return 0;
}
