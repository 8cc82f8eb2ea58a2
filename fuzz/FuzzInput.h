#pragma once

#include <cstdint>
#include <cstdio>

#include "Kov_memory.h"
#include "load.h"

// Runs `read` on the fuzzer's bytes as the content of an open file, with the workbench's and
// with the converter's reader options.
template <typename Read>
int FuzzReader(const std::uint8_t* data, std::size_t size, Read read) {
    if (size == 0) {
        return 0;  // a memory stream needs at least one byte
    }
    kov::READEROPTIONS converter = kov::ConverterReaderOptions();
    converter.Report = nullptr;
    for (const kov::READEROPTIONS& options : {kov::READEROPTIONS{}, converter}) {
        std::FILE* f = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
        if (!f) {
            return 0;
        }
        kov::HEADER header;
        const kov::BlockPtr block = read(f, header, options);
        if (block && block->size() != static_cast<std::size_t>(header.Size) *
                                          static_cast<std::size_t>(header.ndim)) {
            __builtin_trap();
        }
        std::fclose(f);
    }
    return 0;
}
