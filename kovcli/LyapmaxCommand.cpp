// kovcli lyapmax SERIES --delay M --dim D [--theiler W] [--steps K] [--fit A:B] [--column C]
//                [--radius E] [--tolerance T] [--sample-time S] [-o FILE [--csv]] [--json]
// The largest Lyapunov exponent from the divergence of nearest neighbours.
#include <cstdio>
#include <span>
#include <string>

#include "Arguments.h"
#include "Cli.h"
#include "EstimatorReport.h"
#include "EstimatorRules.h"
#include "JsonResult.h"
#include "VerbOptions.h"
#include "maxlyap.h"

namespace {

// The Theiler window and the steps are kept apart from p as optionals, so that a value the user
// gave can be told from a default, even when both are the same number.
struct LyapmaxOptions {
    kovcli::VerbOptions io;
    kov::MaxLyapParams p;
    std::optional<int> theiler;
    std::optional<int> steps;
    std::string fit;
};

void describe(kovcli::VerbCli& cli, LyapmaxOptions& o) {
    const kov::MaxLyapParams d;
    cli.value("--delay", o.p.delay, "M", "the embedding delay", {}, "samples")->required();
    cli.value("--dim", o.p.dim, "D", "the embedding dimension", {}, "columns")->required();
    cli.value("--theiler", o.theiler, "W", "neighbours closer in time than W are skipped",
              "(D - 1) M + 1", "samples");
    cli.value("--steps", o.steps, "K", "the divergence curve's steps",
              std::to_string(kov::kMaxLyapDefaultSteps) + ", at most " +
                  std::to_string(kov::kMaxLyapMaxSteps),
              "samples");
    cli.value("--fit", o.fit, "A:B", "fits the curve from step A to step B",
              "the first significantly rising straight range", "steps");
    cli.value("--column", o.p.column, "C", "the column used (0 = the first)", "0");
    cli.value("--radius", o.p.kantzRadius, "E",
              "averages over the neighbourhood of this radius (0: the nearest neighbour)",
              kovcli::ShortestNumber(d.kantzRadius), "data units");
    cli.value("--tolerance", o.p.tolerance, "T",
              "the largest deviation from the fitted line on a straight range",
              kovcli::ShortestNumber(d.tolerance), "nats");
    o.io.describe(cli, "writes the divergence curve (k time S(k) pairs)");
}

// Writes one row per step of the curve; returning false at its end stops the rows. The time is the
// step times the sample time: step 10 at 0.01 s gives 0.1. The pair counts are read with the same
// index and must be at least as long as the curve.
bool writeCurve(const kovcli::VerbOptions& o, const kov::MaxLyapResult& r) {
    return kovcli::WriteColumns(o, "k time S(k) pairs", [&](std::size_t k, std::string& line) {
        if (k >= r.divergence.size()) {
            return false;
        }
        line = std::to_string(k) + "\t" + kovcli::CurveNumber(static_cast<double>(k) * r.t_sec) +
               "\t" + kovcli::CurveNumber(r.divergence[k]) + "\t" + std::to_string(r.pairs[k]);
        return true;
    });
}

}  // namespace

namespace kovcli {

std::unique_ptr<VerbCli> makeLyapmaxCli() {
    return MakeVerbCli<LyapmaxOptions>("lyapmax", describe);
}

int runLyapmax(std::span<char* const> args) {
    const auto cli = MakeVerbCli<LyapmaxOptions>("lyapmax", describe);
    if (const std::optional<int> status = cli->parse(args)) {
        return *status;
    }
    const VerbOptions& o = cli->options.io;
    kov::MaxLyapParams& p = cli->options.p;
    std::optional<std::pair<double, double>> fit;
    // The range is parsed inside the condition: without --fit it stays empty, which later lets the
    // fit choose its own range, while a text that can't be read is refused.
    if (!cli->options.fit.empty() && !(fit = ParseRange(cli->options.fit))) {
        return cli->refuse("--fit takes A:B with A < B");
    }
    // Given values replace those in p, and the rest keep the defaults. This must come before the
    // check below, which judges the final numbers and is also told which of them the user gave.
    p.theiler = cli->options.theiler.value_or(p.theiler);
    p.steps = cli->options.steps.value_or(p.steps);
    if (const std::string why = kov::MaxLyapOptionsRefusal(p, cli->options.theiler.has_value(),
                                                           cli->options.steps.has_value());
        !why.empty()) {
        return RefuseVerb("lyapmax", why);
    }
    // The series is loaded only after the options have passed, so a bad option is reported without
    // reading a file.
    kov::HEADER header;
    const kov::BlockPtr series = o.loadSeries("lyapmax", header);
    if (!series) {
        return 1;
    }
    VerbProgress progress("lyapmax");
    std::optional<kov::MaxLyapResult> r = kov::CalcMaxLyapunov(
        series->values(), header.Size, header.ndim, header.t_sec, p, progress.callback(), {});
    // Called before the refusal test, so that an error message doesn't land on the progress line
    // either.
    progress.finish();
    if (!r->refusal.empty()) {
        return RefuseVerb("lyapmax", r->refusal);
    }
    // The fit works on the finished curve, so a refusal here still leaves the divergence and its
    // pair counts to write.
    const kov::RuleOutcome fitted = kov::FitMaxLyapRange(*r, fit, p.tolerance);
    if (!fitted.refusal.empty()) {
        // Without a given range the curve is still written, to choose one from.
        if (!fit && !o.output.empty() && !writeCurve(o, *r)) {
            return RefuseWrite("lyapmax", o.output);
        }
        return RefuseVerb("lyapmax", fitted.refusal);
    }
    Result result;
    result.warn("lyapmax", fitted.warning);
    result.number("lambda_max_nats", r->lambdaNats, FixedDigits(r->lambdaNats, 6));
    result.number("lambda_max_bits", r->lambdaBits, FixedDigits(r->lambdaBits, 6));
    // The range is an array of two numbers in the JSON form and "22 69" in the text form.
    result.parts("fit", {r->fitFirst, r->fitLast},
                 std::to_string(r->fitFirst) + " " + std::to_string(r->fitLast));
    result.number("fit_r2", r->r2, FixedDigits(r->r2, 6));
    result.number("fit_slope_error", r->lambdaError, FixedDigits(r->lambdaError, 6));
    // The results go to the stream that summary() picks, which keeps them out of a curve written
    // to standard output.
    result.print(o.json, o.summary());
    // The curve comes after the results, so the exponent has been printed even when this write
    // fails and the verb reports an error.
    if (!o.output.empty() && !writeCurve(o, *r)) {
        return RefuseWrite("lyapmax", o.output);
    }
    return 0;
}

}  // namespace kovcli
