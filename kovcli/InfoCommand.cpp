// kovcli info FILE: loads a series file as the workbench does and prints what it found.
#include <cstdio>
#include <span>

#include "Arguments.h"

namespace {

const char* FormatName(kov::SeriesFormat format) {
    switch (format) {
        case kov::SeriesFormat::Nld:
            return "nld";
        case kov::SeriesFormat::Wav:
            return "wav";
        case kov::SeriesFormat::Ascii:
            return "ascii";
    }
    return "";
}

}  // namespace

namespace kovcli {

int runInfo(std::span<char* const> args) {
    if (args.size() != 1) {
        std::fputs("usage: kovcli info FILE\n", stderr);
        return 2;
    }
    kov::HEADER header;
    header.FileName = args[0];
    kov::SeriesFormat format = kov::SeriesFormat::Nld;
    if (!ReadSeriesFile(header, format)) {
        return 1;
    }
    std::printf("rows: %d\ncolumns: %d\nt_sec: %.6f\nformat: %s\n", header.Size, header.ndim,
                header.t_sec, FormatName(format));
    return 0;
}

}  // namespace kovcli
