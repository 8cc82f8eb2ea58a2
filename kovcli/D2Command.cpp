// kovcli d2 SERIES --delay M --dim-max D [--theiler W] [--plateau LO:HI] [--column C]
//           [--agreement A] [--flatness F] [--norm max|euclid] [--pairs P] [--sample-time S]
//           [-o FILE [--csv]] [--json]
// Correlation dimension and K2 entropy from the correlation sums, in the maximum norm unless
// told otherwise; above the exact box-assisted radii the sums rest on a budget of P pairs
// (0: every pair).
#include <cmath>
#include <cstdio>
#include <span>
#include <string>

#include "Arguments.h"
#include "Cli.h"
#include "EstimatorReport.h"
#include "EstimatorRules.h"
#include "JsonResult.h"
#include "VerbOptions.h"
#include "corrsum.h"

namespace {

// `theiler`, `plateau` and `norm` are kept beside `p` because runD2 has to interpret them before
// they reach the calculation; the other estimator options are read straight into `p`.
struct D2Options {
    kovcli::VerbOptions io;
    kov::CorrSumParams p;
    std::optional<int> theiler;
    std::string plateau;
    std::string norm = "max";
};

void describe(kovcli::VerbCli& cli, D2Options& o) {
    // A fresh record supplies the defaults printed in the help, so those texts follow the values
    // in kov::CorrSumParams.
    const kov::CorrSumParams d;
    cli.value("--delay", o.p.delay, "M", "the embedding delay", {}, "samples")->required();
    cli.value("--dim-max", o.p.dimMax, "D",
              "the highest embedding dimension (one more is counted for K2)", {}, "columns")
        ->required();
    // Read into an optional so that runD2 can tell a given W from an absent one. By the default's
    // formula, D = 4 and M = 5 give 3 * 5 + 1 = 16 samples.
    cli.value("--theiler", o.theiler, "W", "pairs closer in time than W are left out",
              "(D - 1) M + 1", "samples");
    cli.value("--plateau", o.plateau, "LO:HI", "the radii the estimates are averaged over",
              "the widest flat range of the local slopes", "data units");
    cli.value("--column", o.p.column, "C", "the column used (0 = the first)", "0");
    cli.value("--agreement", o.p.agreement, "A",
              "the plateau's three highest slopes agree within this share of their mean",
              kovcli::ShortestNumber(d.agreement));
    cli.value("--flatness", o.p.flatness, "F",
              "each slope of the plateau lies within this share of the range's mean",
              kovcli::ShortestNumber(d.flatness));
    // The value name is also where the completion scripts find the choices, so it must list the
    // same words as oneOf, and runD2 compares against "euclid".
    cli.value("--norm", o.norm, "max|euclid", "the norm of the distances", "max")
        ->check(kovcli::VerbCli::oneOf({"max", "euclid"}));
    cli.value("--pairs", o.p.pairs, "P", "the pairs counted above the exact radii (0: every pair)",
              kovcli::ShortestNumber(d.pairs), "pairs");
    o.io.describe(cli, "writes the correlation sums, local slopes, K2 and pairs per radius");
}

// Columns: eps, C_1 ... C_(m_max+1), D_1 ... D_m_max, K2_1 ... K2_m_max, and the pairs within
// eps at m_max that the sums rest on.
bool writeCurves(const kovcli::VerbOptions& o, const kov::CorrSumResult& r) {
    // The names must follow the order of the loops that fill the rows. With dimMax() 2 and dims 3
    // the header is "eps C1 C2 C3 D1 D2 K2_1 K2_2 pairs", nine columns.
    std::string header = "eps";
    for (int m = 1; m <= r.dims; ++m) {
        header += " C" + std::to_string(m);
    }
    for (int m = 1; m <= r.dimMax(); ++m) {
        header += " D" + std::to_string(m);
    }
    for (int m = 1; m <= r.dimMax(); ++m) {
        header += " K2_" + std::to_string(m);
    }
    header += " pairs";
    return kovcli::WriteColumns(o, header, [&](std::size_t b, std::string& line) {
        // False marks the end of the table: there is one row per radius and none past the last.
        if (b >= r.eps.size()) {
            return false;
        }
        const int bin = static_cast<int>(b);
        line = kovcli::CurveNumber(r.eps[b]);
        for (int m = 1; m <= r.dims; ++m) {
            line += '\t';
            line += kovcli::CurveNumber(r.sum(m, bin));
        }
        for (int m = 1; m <= r.dimMax(); ++m) {
            line += '\t';
            line += kovcli::CurveNumber(r.slope(m, bin));
        }
        for (int m = 1; m <= r.dimMax(); ++m) {
            line += '\t';
            line += kovcli::CurveNumber(r.k2At(m, bin));
        }
        line += '\t';
        line += kovcli::FormatNumber(r.pairsAt(r.dimMax(), bin));
        return true;
    });
}

}  // namespace

namespace kovcli {

std::unique_ptr<VerbCli> makeD2Cli() { return MakeVerbCli<D2Options>("d2", describe); }

int runD2(std::span<char* const> args) {
    const auto cli = MakeVerbCli<D2Options>("d2", describe);
    if (const std::optional<int> status = cli->parse(args)) {
        return *status;
    }
    const VerbOptions& o = cli->options.io;
    kov::CorrSumParams& p = cli->options.p;
    std::optional<std::pair<double, double>> plateau;
    // The range is parsed inside the condition, and only when a text was given. Without the option
    // `plateau` stays empty, which leaves the choice to ChooseCorrSumPlateau.
    if (!cli->options.plateau.empty() && !(plateau = ParseRange(cli->options.plateau))) {
        return cli->refuse("--plateau takes LO:HI with LO < HI");
    }
    // The option check has let through only "max" and "euclid", so whatever is not "euclid" is the
    // maximum norm.
    p.norm = cli->options.norm == "euclid" ? kov::Norm::Euclidean : kov::Norm::Maximum;
    p.theiler = cli->options.theiler.value_or(p.theiler);
    // Checked before the series is loaded, so that bad options are refused without reading it. The
    // flag tells the check whether the window in `p` was given or is the record's own value.
    if (const std::string why = kov::CorrSumOptionsRefusal(p, cli->options.theiler.has_value());
        !why.empty()) {
        return RefuseVerb("d2", why);
    }
    kov::HEADER header;
    const kov::BlockPtr series = o.loadSeries("d2", header);
    if (!series) {
        return 1;
    }
    // Made after the load, so the progress clock measures the calculation only.
    VerbProgress progress("d2");
    std::optional<kov::CorrSumResult> r = kov::CalcCorrSum(
        series->values(), header.Size, header.ndim, header.t_sec, p, progress.callback(), {});
    // Wipes the progress line before a refusal, a warning or the results are printed.
    progress.finish();
    if (!r->refusal.empty()) {
        return RefuseVerb("d2", r->refusal);
    }
    // Written before the plateau is chosen, so the curves are in the file even when no plateau is
    // accepted and the verb ends with a refusal.
    if (!o.output.empty() && !writeCurves(o, *r)) {
        return RefuseWrite("d2", o.output);
    }
    const kov::RuleOutcome chosen = kov::ChooseCorrSumPlateau(*r, plateau);
    if (!chosen.refusal.empty()) {
        return RefuseVerb("d2", chosen.refusal);
    }
    Result result;
    result.warn("d2", chosen.warning);
    result.number("d2", r->d2, FixedDigits(r->d2, 4));
    result.number("k2_nats", r->k2, FixedDigits(r->k2, 4));
    // Both indexes are inclusive: plateauLast is itself the plateau's largest radius. They are
    // read only after the choice was accepted.
    const double lo = r->eps[static_cast<std::size_t>(r->plateauFirst)];
    const double hi = r->eps[static_cast<std::size_t>(r->plateauLast)];
    result.parts("plateau", {lo, hi}, FormatNumber(lo) + " " + FormatNumber(hi));
    result.text("norm", r->norm == kov::Norm::Maximum ? "max" : "euclid");
    // A negative index leaves the line out. An index of 5 reports eps[4], and 0 reports 0 because
    // no radius lies below the first.
    if (r->sampledFrom >= 0) {
        // The largest radius at which every pair was counted; above it, the budget's pairs.
        const double exact =
            r->sampledFrom > 0 ? r->eps[static_cast<std::size_t>(r->sampledFrom - 1)] : 0.0;
        result.number("exact_up_to", exact, FormatNumber(exact));
    }
    result.print(o.json, o.summary());
    return 0;
}

}  // namespace kovcli
