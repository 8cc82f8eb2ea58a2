// kovcli poincare SERIES [--delay M --dim D] [--level Z] [--sample-time S] -o FILE [--json]
// The Poincare section z = Z (default: the mean of z) of the series' first three columns, or of
// the embedded series with --delay and --dim (D >= 3). Prints "level: Z" and "crossings: N"
// and writes "x y" of every crossing in time order.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "Arguments.h"
#include "Cli.h"
#include "JsonResult.h"
#include "PoincareSection.h"
#include "VerbOptions.h"

namespace kovcli {

namespace {

// Finds where a trajectory crosses a plane and writes the crossing points, then a short summary.
// The options keep delay, dimension and level optional, so that an absent one selects no embedding
// or the default level. Data go from the loaded series through the section calculation to the
// output, and a refusal stops the run before the output is opened. The summary follows only a
// successful write.
struct PoincareOptions {
    std::string series;
    kovcli::SeriesInput input;
    std::string output;
    std::optional<int> delay;
    std::optional<int> dim;
    std::optional<double> level;
    bool json = false;
};

void describe(VerbCli& cli, PoincareOptions& o) {
    cli.positional("SERIES", o.series, "the series file (NLD, WAV or text)");
    CLI::Option* delay =
        cli.value("--delay", o.delay, "M", "embed with this delay", "no embedding", "samples");
    CLI::Option* dim = cli.value("--dim", o.dim, "D", "embedding dimension (at least 3)",
                                 "no embedding", "columns");
    // Each option demands the other, so runPoincare may test the delay alone and still read both.
    delay->needs(dim);
    dim->needs(delay);
    cli.sampleTime(o.input.sampleTime);
    // Judges finiteness alone: "inf", "nan" and an overflowing "1e999" are refused here, while
    // text without a number gives 0 and passes this check.
    cli.value("--level", o.level, "Z", "the section z = Z", "the mean of z", "data units")
        ->check([](const std::string& text) {
            return std::isfinite(std::strtod(text.c_str(), nullptr)) ? std::string()
                                                                     : "not a finite number";
        });
    cli.value("-o", o.output, "FILE",
              "writes \"x y\" of every crossing in time order ('-': standard output, the summary "
              "then on standard error)")
        ->required();
    cli.jsonFlag(o.json);
    cli.lastValueCounts();
}

}  // namespace

std::unique_ptr<VerbCli> makePoincareCli() {
    return MakeVerbCli<PoincareOptions>("poincare", describe);
}

int runPoincare(std::span<char* const> args) {
    const auto cli = MakeVerbCli<PoincareOptions>("poincare", describe);
    if (const std::optional<int> status = cli->parse(args)) {
        return *status;
    }
    const PoincareOptions* o = &cli->options;
    kov::HEADER header;
    const kov::BlockPtr series = LoadSeriesArgument(o->series, header, o->input);
    if (!series) {
        return 1;
    }
    std::optional<kov::SectionEmbedding> embedding;
    if (o->delay) {
        embedding = kov::SectionEmbedding{*o->delay, *o->dim};
    }
    const kov::SeriesSection section = kov::SectionOfSeries(
        std::as_const(*series).values(), header.Size, header.ndim, embedding, o->level);
    if (!section.refusal.empty()) {
        return RefuseVerb("poincare", section.refusal);
    }
    const std::vector<kov::PoincareCrossing>& crossings = section.crossings;
    const double level = section.level;
    // Seventeen significant digits let a double be read back exactly. Once a write fails, ok stays
    // false and the remaining crossings are skipped.
    const bool written = WriteOutput(o->output, [&crossings](std::FILE* f) {
        bool ok = true;
        for (const kov::PoincareCrossing& c : crossings) {
            ok = ok && std::fprintf(f, "%.17g %.17g\n", c.x, c.y) > 0;
        }
        return ok;
    });
    if (!written) {
        return RefuseWrite("poincare", o->output);
    }
    Result result;
    result.number("level", level, SeventeenDigits(level));
    result.integer("crossings", static_cast<long long>(crossings.size()));
    // When the crossings go to standard output, the summary moves to standard error so that the
    // two do not mix.
    result.print(o->json, IsStandardOutput(o->output) ? stderr : stdout);
    return 0;
}

}  // namespace kovcli
