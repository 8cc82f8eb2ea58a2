// Fuzzes the ASCII reader.
#include "FuzzInput.h"

// Passes the fuzzer's bytes through FuzzReader to kov::ReadASCII under both sets of reader
// options.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return FuzzReader(data, size, [](std::FILE* f, kov::HEADER& h, const kov::READEROPTIONS& o) {
        return kov::ReadASCII(f, h, o);
    });
}
