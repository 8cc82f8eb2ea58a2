// kovcli recur SERIES --delay M --dim D [--column C] [--x-size X] [--y-size Y] [--plain]
//              [--sample-time S] -o FILE.pgm|FILE.png
// Computes the recurrence picture of one column and writes its palette indexes as a binary PGM
// (plain with --plain), or as an indexed PNG when the name ends in .png. Without a size, each
// side is the settings dialog's suggestion capped at kRecurDefaultSideCap pels.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Arguments.h"
#include "Cli.h"
#include "RecurPicture.h"
#include "RecurSettings.h"
#include "VerbOptions.h"
#include "recur.h"

namespace {

// Turns one column of a series into a recurrence picture and writes it as PGM or PNG. Options are
// parsed, the series loaded, and a plan made that settles the calculation's input or refuses it;
// the calculation then fills the image that the writer stores. The plan's picture sizes serve
// calculation, error text and writer alike. Each step runs only if the one before succeeded.
struct RecurOptions {
    std::string series;
    kovcli::SeriesInput input;
    std::string output;
    bool plain = false;
    std::optional<int> delay;
    std::optional<int> dim;
    int column = 0;
    std::optional<int> xSize;
    std::optional<int> ySize;
};

void describe(kovcli::VerbCli& cli, RecurOptions& o) {
    cli.series(o.series);
    cli.value("--delay", o.delay, "M", "the embedding delay", {}, "samples")->required();
    cli.value("--dim", o.dim, "D", "the embedding dimension", {}, "columns")->required();
    cli.value("--column", o.column, "C", "the column used (0 = the first)", "0");
    const std::string side =
        "the settings dialog's suggestion, at most " + std::to_string(kov::kRecurDefaultSideCap);
    cli.value("--x-size", o.xSize, "X", "the picture's width", side, "pels");
    cli.value("--y-size", o.ySize, "Y", "the picture's height", side, "pels");
    cli.flag("--plain", o.plain, "writes a plain (text) PGM instead of a binary one");
    cli.sampleTime(o.input.sampleTime);
    cli.value("-o", o.output, "FILE.pgm|FILE.png",
              "the picture: a PGM, or an indexed PNG for a name ending in .png ('-': standard "
              "output)")
        ->required();
    cli.lastValueCounts();
}

// The size test comes first because the unsigned subtraction would wrap for a short name. For
// "out.png" and ".png", 7 - 4 = 3 and the last four characters are compared.
bool endsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

bool writePicture(const RecurOptions& o, const kov::RecurrenceResult& r, int x, int y) {
    // The name decides before --plain does: "a.png" with --plain is still a PNG. The comparison is
    // case-sensitive, so "a.PNG" gets a PGM, as does '-'.
    const kov::RecurPictureFormat format = endsWith(o.output, ".png") ? kov::RecurPictureFormat::Png
                                           : o.plain ? kov::RecurPictureFormat::PlainPgm
                                                     : kov::RecurPictureFormat::BinaryPgm;
    return kovcli::WriteOutput(o.output, [&](std::FILE* f) {
        return kov::WriteRecurrencePicture(f, r.image, x, y, format);
    });
}

}  // namespace

namespace kovcli {

std::unique_ptr<VerbCli> makeRecurCli() { return MakeVerbCli<RecurOptions>("recur", describe); }

int runRecur(std::span<char* const> args) {
    const auto cli = MakeVerbCli<RecurOptions>("recur", describe);
    if (const std::optional<int> status = cli->parse(args)) {
        return *status;
    }
    const RecurOptions* o = &cli->options;
    kov::HEADER header;
    const kov::BlockPtr series = LoadSeriesArgument(o->series, header, o->input);
    if (!series) {
        return 1;
    }

    // Delay and dimension are required options, so both hold a value here. The sizes are passed on
    // still optional, which leaves an absent side to the plan.
    const kov::RecurPicturePlan plan =
        kov::PlanRecurPicture(series->values(), header.Size, header.ndim, o->column, *o->delay,
                              *o->dim, o->xSize, o->ySize);
    if (!plan.refusal.empty()) {
        std::fprintf(stderr, "kovcli recur: %s\n", plan.refusal.c_str());
        return 1;
    }
    // A reference into the plan, which must therefore outlive it.
    const kov::RecurrenceInput& in = plan.input;
    const kov::RecurrenceResult r = kov::CalcRecurrence(in, {});
    // Must be tested before the image is used.
    if (r.tooLarge) {
        std::fprintf(stderr,
                     "kovcli recur: a picture of %d x %d pels does not fit into memory; give "
                     "smaller --x-size and --y-size\n",
                     in.x_size, in.y_size);
        return 1;
    }
    // Only a note: a flat result is still written and the status stays 0.
    if (r.flat) {
        std::fprintf(stderr, "kovcli recur: %s\n", kov::kRecurFlatText);
    }
    if (!writePicture(*o, r, in.x_size, in.y_size)) {
        return RefuseWrite("recur", o->output);
    }
    return 0;
}

}  // namespace kovcli
