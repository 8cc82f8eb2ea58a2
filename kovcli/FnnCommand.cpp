// kovcli fnn SERIES --delay M [--dim-max D] [--theiler W] [--rtol R] [--atol A] [--column C]
//            [--sample-time S] [-o FILE [--csv]] [--json]
// False nearest neighbours and Cao's E1/E2: prints the first dimension each method accepts
// (0 when none does).
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "Arguments.h"
#include "Cli.h"
#include "EstimatorReport.h"
#include "JsonResult.h"
#include "VerbOptions.h"
#include "fnn.h"

namespace {

struct FnnOptions {
    kovcli::VerbOptions io;
    kov::FnnParams p;
};

void describe(kovcli::VerbCli& cli, FnnOptions& o) {
    const kov::FnnParams d;
    cli.value("--delay", o.p.delay, "M", "the embedding delay", {}, "samples")->required();
    cli.value("--dim-max", o.p.dimMax, "D", "the dimensions 1 ... D", std::to_string(d.dimMax),
              "columns");
    cli.value("--theiler", o.p.theiler, "W",
              "neighbours closer in time than W are skipped (0: only the vector itself)",
              std::to_string(d.theiler), "samples");
    cli.value("--rtol", o.p.rtol, "R", "the first criterion: growth of the distance",
              kovcli::ShortestNumber(d.rtol));
    cli.value("--atol", o.p.atol, "A",
              "the second criterion: the new distance over the attractor's size",
              kovcli::ShortestNumber(d.atol));
    cli.value("--column", o.p.column, "C", "the column used (0 = the first)", "0");
    o.io.describe(cli, "writes the curves (m fnn fnn_distance fnn_size E1 E2)");
}

}  // namespace

namespace kovcli {

std::unique_ptr<VerbCli> makeFnnCli() { return MakeVerbCli<FnnOptions>("fnn", describe); }

int runFnn(std::span<char* const> args) {
    const auto cli = MakeVerbCli<FnnOptions>("fnn", describe);
    if (const std::optional<int> status = cli->parse(args)) {
        return *status;
    }
    const VerbOptions& o = cli->options.io;
    const kov::FnnParams& p = cli->options.p;
    kov::HEADER header;
    const kov::BlockPtr series = o.loadSeries("fnn", header);
    if (!series) {
        return 1;
    }
    // The window on both sides of a point, counted in 64 bits: 2 (W + 2) of a large W overflows
    // an int and would pass the estimator's own length check (as would dimension + 2).
    if (2 * (static_cast<std::int64_t>(p.theiler) + 2) > header.Size || p.dimMax > header.Size) {
        return RefuseVerb("fnn",
                          "the time series is too short for the Theiler window or dimension");
    }
    VerbProgress progress("fnn");
    const std::optional<kov::FnnResult> r =
        kov::CalcFnn(series->values(), header.Size, header.ndim, p, progress.callback(), {});
    progress.finish();
    if (!r->refusal.empty()) {
        return RefuseVerb("fnn", r->refusal);
    }
    Result result;
    result.integer("fnn_dim", r->fnnDim);
    result.integer("cao_dim", r->caoDim);
    result.number("cao_e2_min", r->caoE2Min, FixedDigits(r->caoE2Min, 6));
    result.warn("fnn", r->warning);
    result.print(o.json, o.summary());
    const bool written =
        o.output.empty() ||
        WriteColumns(o, "m fnn fnn_distance fnn_size E1 E2", [&](std::size_t i, std::string& line) {
            if (i >= r->falseShare.size()) {
                return false;
            }
            line = std::to_string(i + 1);
            for (const auto* v :
                 {&r->falseShare, &r->firstShare, &r->secondShare, &r->E1, &r->E2}) {
                line += '\t';
                line += CurveNumber((*v)[i]);
            }
            return true;
        });
    return written ? 0 : RefuseWrite("fnn", o.output);
}

}  // namespace kovcli
