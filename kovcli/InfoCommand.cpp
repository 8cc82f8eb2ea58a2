// kovcli info FILE [--sample-time S] [--json]: loads a series file as the workbench does and
// prints what it found.
#include <cstdio>
#include <span>

#include "Arguments.h"
#include "Cli.h"
#include "JsonResult.h"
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

void describe(kovcli::VerbCli& cli, kovcli::VerbOptions& o) { o.describe(cli, {}); }

}  // namespace

namespace kovcli {

std::unique_ptr<VerbCli> makeInfoCli() { return MakeVerbCli<VerbOptions>("info", describe); }

int runInfo(std::span<char* const> args) {
    const auto cli = MakeVerbCli<VerbOptions>("info", describe);
    if (const std::optional<int> status = cli->parse(args)) {
        return *status;
    }
    const VerbOptions& o = cli->options;
    kov::HEADER header;
    header.FileName = o.series;
    kov::SeriesFormat format = kov::SeriesFormat::Nld;
    if (!ReadSeriesFile(header, format)) {
        return 1;
    }
    const double t_sec = o.sampleTime.value_or(header.t_sec);
    Result result;
    result.integer("rows", header.Size);
    result.integer("columns", header.ndim);
    result.number("t_sec", t_sec, kov::FieldNumber(t_sec));
    result.text("format", FormatName(format));
    // rows_workbench: the power-of-two length the workbench's jobs use of the series.
    result.integer("rows_workbench", kov::PowerOfTwoLength(header.Size));
    if (header.Labels.size() == static_cast<std::size_t>(header.ndim)) {
        // Tab-separated: a label may hold blanks.
        std::string text;
        for (const std::string& label : header.Labels) {
            text += (text.empty() ? "" : "\t") + label;
        }
        result.parts("labels", header.Labels, text);
    }
    result.print(o.json);
    return 0;
}

}  // namespace kovcli
