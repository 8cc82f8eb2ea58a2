// Fuzzes the NLD reader with its fall-back to the WAV and text readers.
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return FuzzReader(data, size, [](std::FILE* f, kov::HEADER& h, const kov::READEROPTIONS& o) {
        kov::SeriesFormat format = kov::SeriesFormat::Nld;
        return kov::ReadNLD(f, h, format, o);
    });
}
