// kovcli info FILE [--sample-time S]: loads a series file as the workbench does and prints what
// it found.
#include <cstdio>
#include <span>

#include "Arguments.h"
#include "TextNumbers.h"
#include "VerbOptions.h"
#include "kovKernel.h"

namespace {

const char* FormatName(kov::SeriesFormat format) {
    switch (format) {
        case kov::SeriesFormat::Nld:
            return "nld";
        case kov::SeriesFormat::Wav:
            return "wav";
        case kov::SeriesFormat::Ascii:
            return "ascii";
        case kov::SeriesFormat::Edf:
            return "edf";
    }
    return "";
}

}  // namespace

namespace kovcli {

int runInfo(std::span<char* const> args) {
    VerbOptions o;
    if (!o.parse(args, {}) || o.csv()) {
        return VerbUsage("info");
    }
    kov::HEADER header;
    header.FileName = o.series();
    kov::SeriesFormat format = kov::SeriesFormat::Nld;
    if (!ReadSeriesFile(header, format)) {
        return 1;
    }
    const double t_sec = o.sampleTime().value_or(header.t_sec);
    // rows_workbench: the power-of-two length the workbench's jobs use of the series.
    std::printf("rows: %d\ncolumns: %d\nt_sec: %s\nformat: %s\nrows_workbench: %d\n", header.Size,
                header.ndim, kov::FieldNumber(t_sec).c_str(), FormatName(format),
                kov::PowerOfTwoLength(header.Size));
    if (header.Labels.size() == static_cast<std::size_t>(header.ndim)) {
        // Tab-separated: a label may hold blanks.
        std::printf("labels:");
        const char* separator = " ";
        for (const std::string& label : header.Labels) {
            std::printf("%s%s", separator, label.c_str());
            separator = "\t";
        }
        std::printf("\n");
    }
    return 0;
}

}  // namespace kovcli
