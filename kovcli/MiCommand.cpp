// kovcli mi SERIES [--max-delay N] [--bins B] [--column C] [--sample-time S] [-o FILE [--csv]]
//           [--json]
// Time-delayed mutual information from a two-dimensional histogram, with its first minimum.
#include <cstdio>
#include <span>
#include <string>

#include "Arguments.h"
#include "Cli.h"
#include "EstimatorReport.h"
#include "JsonResult.h"
#include "VerbOptions.h"
#include "mutual_hist.h"

namespace {

// Estimates how much a column tells about its own later values and reports the curve's first
// minimum, its floor and its decay delay. The parsed options split in two: the input and output
// part loads the series and names the output, the parameter part goes unchanged to the
// calculation. A series that cannot be loaded or a refused calculation ends the run before any
// result is printed. The summary comes before the optional curve file, so a failed write leaves it
// already printed.
struct MiOptions {
    kovcli::VerbOptions io;
    kov::MutualHistParams p;
};

void describe(kovcli::VerbCli& cli, MiOptions& o) {
    // A default-built parameter set supplies the defaults shown in the help, so those of the delay
    // and the bins follow the struct.
    const kov::MutualHistParams d;
    cli.value("--max-delay", o.p.maxDelay, "N", "the delays 0 ... N", std::to_string(d.maxDelay),
              "samples");
    cli.value("--bins", o.p.bins, "B", "equal bins over the column's range, per axis",
              std::to_string(d.bins));
    cli.value("--column", o.p.column, "C", "the column used (0 = the first)", "0");
    o.io.describe(cli, "writes the curve (delay time I(nats))");
}

}  // namespace

namespace kovcli {

std::unique_ptr<VerbCli> makeMiCli() { return MakeVerbCli<MiOptions>("mi", describe); }

int runMi(std::span<char* const> args) {
    const auto cli = MakeVerbCli<MiOptions>("mi", describe);
    if (const std::optional<int> status = cli->parse(args)) {
        return *status;
    }
    const VerbOptions& o = cli->options.io;
    const kov::MutualHistParams& p = cli->options.p;
    kov::HEADER header;
    const kov::BlockPtr series = o.loadSeries("mi", header);
    if (!series) {
        return 1;
    }
    VerbProgress progress("mi");
    const std::optional<kov::MutualHistResult> r =
        kov::CalcMutualHist(series->values(), header.Size, header.ndim, p, progress.callback(), {});
    progress.finish();
    if (!r->refusal.empty()) {
        return RefuseVerb("mi", r->refusal);
    }
    Result result;
    result.integer("first_minimum", r->firstMinimum);
    result.number("mi_floor", r->floor, FixedDigits(r->floor, 6));
    result.integer("decay_delay", r->decayDelay);
    result.warn("mi", r->warning);
    result.print(o.json, o.summary());
    // Without -o nothing is written and that counts as success.
    const bool written =
        o.output.empty() ||
        WriteColumns(o, "delay time I(nats)", [&](std::size_t t, std::string& line) {
            // Row t is delay t; returning false past the last value ends the table.
            if (t >= r->information.size()) {
                return false;
            }
            const double time = static_cast<double>(t) * kov::TimeUnit(header.t_sec);
            line = std::to_string(t) + "\t" + CurveNumber(time) + "\t" +
                   CurveNumber(r->information[t]);
            return true;
        });
    return written ? 0 : RefuseWrite("mi", o.output);
}

}  // namespace kovcli
