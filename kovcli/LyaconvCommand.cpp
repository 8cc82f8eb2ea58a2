// kovcli lyaconv SERIES --delay M --dim D --values FILE --raster FILE.pgm
// Computes the Lyapunov convergence of the first column: the 50 x 640 value grid as a text table
// and the 640 x 60 palette-index picture as a plain PGM.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>

#include "Arguments.h"
#include "AtomicFile.h"
#include "Cli.h"
#include "VerbOptions.h"
#include "lyapunov_bifurcation.h"

namespace {

struct LyaconvOptions {
    std::string series;
    kovcli::SeriesInput input;
    std::string values;
    std::string raster;
    std::optional<int> delay;
    std::optional<int> dim;
};

void describe(kovcli::VerbCli& cli, LyaconvOptions& o) {
    cli.positional("SERIES", o.series, "the series file; its first column is used");
    cli.value("--delay", o.delay, "M", "the embedding delay", {}, "samples")->required();
    cli.value("--dim", o.dim, "D", "the embedding dimension", {}, "columns")->required();
    cli.sampleTime(o.input.sampleTime);
    cli.value("--values", o.values, "FILE", "writes the 50 x 640 value grid as a text table")
        ->required();
    cli.value("--raster", o.raster, "FILE.pgm", "writes the 640 x 60 palette-index picture")
        ->required();
    cli.lastValueCounts();
}

// The text is formed in memory (at most a few hundred kilobytes) and written whole or not at all.
template <class Write>
bool writeFile(const std::string& path, Write write) {
    std::ostringstream out;
    write(out);
    const std::string text = out.str();
    return kovcli::WriteOutput(path, [&text](std::FILE* f) { return kov::WriteAll(f, text); });
}

}  // namespace

namespace kovcli {

std::unique_ptr<VerbCli> makeLyaconvCli() {
    return MakeVerbCli<LyaconvOptions>("lyaconv", describe);
}

int runLyaconv(std::span<char* const> args) {
    const auto cli = MakeVerbCli<LyaconvOptions>("lyaconv", describe);
    if (const std::optional<int> status = cli->parse(args)) {
        return *status;
    }
    const LyaconvOptions* o = &cli->options;
    kov::HEADER header;
    const kov::BlockPtr series = LoadSeriesArgument(o->series, header, o->input);
    if (!series) {
        return 1;
    }

    const kov::LyapunovInput in{series->values(), header.Size, header.ndim,
                                *o->delay,        *o->dim,     header.t_sec};
    const kov::LyaBifResult r = kov::LyapunovBif_main(in, {}, {});
    if (!r.refusal.empty()) {
        std::fprintf(stderr, "kovcli lyaconv: %s\n", r.refusal.c_str());
        return 1;
    }
    if (!writeFile(o->values, [&](std::ostream& out) { kov::WriteLyaBifValues(out, r.LyaM); })) {
        return RefuseWrite("lyaconv", o->values);
    }
    if (!writeFile(o->raster, [&](std::ostream& out) { kov::WriteLyaBifRaster(out, r.Raster); })) {
        return RefuseWrite("lyaconv", o->raster);
    }
    return 0;
}

}  // namespace kovcli
