// kovcli surrogate SERIES --method phase|iaaft [--seed S] [--column C] [--test COUNT]
//                  [--statistic asymmetry|prediction] [--stat-delay M] [--stat-dim D]
//                  [--sample-time S] -o FILE.nld|- [--csv] [--json]
// Writes a Fourier-transform surrogate of one column as a one-column series; --test also runs
// the two-sided rank test of the time-reversal asymmetry over COUNT surrogates.
#include <cstdio>
#include <span>
#include <string>

#include "Arguments.h"
#include "Cli.h"
#include "EstimatorRules.h"
#include "JsonResult.h"
#include "VerbOptions.h"
#include "load.h"
#include "neighbours.h"
#include "surrogates.h"

namespace {

// count is optional so that an absent --test can be told from a given number: the refusal check
// receives the optional itself, while the run treats absence as 0 and skips the test.
struct SurrogateOptions {
    kovcli::VerbOptions io;
    std::string method;
    // The starting values of seed, column and statistic are repeated as default texts in describe,
    // so a change here needs the same change there.
    int seed = 1;
    int column = 0;
    std::optional<int> count;
    std::string statistic = "asymmetry";
    kov::SurrogateStatistic stat;
};

void describe(kovcli::VerbCli& cli, SurrogateOptions& o) {
    // A default-constructed statistic supplies the default texts for --stat-delay and --stat-dim,
    // which therefore follow the struct's own initial values.
    const kov::SurrogateStatistic d;
    cli.value("--method", o.method, "phase|iaaft",
              "phase randomisation, or the iterated amplitude-adjusted transform")
        ->required()
        ->check(kovcli::VerbCli::oneOf({"phase", "iaaft"}));
    cli.value("--seed", o.seed, "S", "the generator's seed; the same seed, the same surrogate",
              "1");
    cli.value("--column", o.column, "C", "the column used (0 = the first)", "0");
    cli.value("--test", o.count, "COUNT",
              "also ranks the statistic of the series among COUNT surrogates", "no test");
    cli.value("--statistic", o.statistic, "asymmetry|prediction",
              "the test's statistic: time-reversal asymmetry or nearest-neighbour prediction "
              "error",
              "asymmetry")
        ->check(kovcli::VerbCli::oneOf({"asymmetry", "prediction"}));
    cli.value("--stat-delay", o.stat.delay, "M", "the statistic's delay", std::to_string(d.delay),
              "samples");
    cli.value("--stat-dim", o.stat.dim, "D", "the statistic's embedding dimension",
              std::to_string(d.dim), "columns");
    // The last argument makes -o required, since the surrogate series is written on every
    // successful run.
    o.io.describe(cli, "writes the surrogate series (NLD; comma-separated with --csv)", true);
}

}  // namespace

namespace kovcli {

std::unique_ptr<VerbCli> makeSurrogateCli() {
    return MakeVerbCli<SurrogateOptions>("surrogate", describe);
}

int runSurrogate(std::span<char* const> args) {
    const auto cli = MakeVerbCli<SurrogateOptions>("surrogate", describe);
    if (const std::optional<int> status = cli->parse(args)) {
        return *status;
    }
    const VerbOptions& o = cli->options.io;
    SurrogateOptions& s = cli->options;
    const int column = s.column;
    const int count = s.count.value_or(0);
    kov::SurrogateStatistic& statistic = s.stat;
    // Both lookups are dereferenced untested, relying on the oneOf lists in describe. A name added
    // to one of those lists, or a new default statistic, must also be known to the lookup.
    statistic.kind = *kov::SurrogateStatisticNamed(s.statistic);
    const kov::SurrogateMethod how = *kov::SurrogateMethodNamed(s.method);
    kov::HEADER header;
    const kov::BlockPtr series = o.loadSeries("surrogate", header);
    if (!series) {
        return 1;
    }
    // This has to come after loading, because it needs the number of columns, and before the
    // column index is used to extract values and to pick a label.
    if (const std::string why =
            kov::SurrogateOptionsRefusal(column, header.ndim, s.count, statistic);
        !why.empty()) {
        return RefuseVerb("surrogate", why);
    }
    const std::vector<double> x =
        kov::SeriesColumn(series->values(), header.Size, header.ndim, column);
    std::string why;
    // The failure text arrives through why, which is printed only when no surrogate comes back.
    const std::optional<std::vector<double>> surrogate =
        kov::MakeSurrogate(x, how, static_cast<std::uint64_t>(s.seed), why);
    if (!surrogate) {
        return RefuseVerb("surrogate", why);
    }
    // Starting from a copy carries over the remaining header fields of the series; only the name,
    // the column count and the labels are changed for the one-column output.
    kov::HEADER out = header;
    out.FileName = o.output;
    out.ndim = 1;
    out.Labels.clear();
    // Labels are used only when there is one per column, otherwise the index could run past their
    // end. With labels x, y, z and column 1 the output is labelled y; with two labels for three
    // columns it gets none.
    if (header.Labels.size() == static_cast<std::size_t>(header.ndim)) {
        out.Labels = {header.Labels[static_cast<std::size_t>(column)]};
    }
    if (!WriteSeriesOutput(out.FileName, o.csv ? 2 : 0, out, *surrogate)) {
        return RefuseWrite("surrogate", out.FileName);
    }
    // The surrogate is already written at this point, so a refused test returns a failure status
    // but leaves the output in place.
    if (count > 0) {
        // The test gets the original column, the same method and the same seed, not the surrogate
        // written above.
        const std::optional<kov::SurrogateTest> t = kov::SurrogateRankTest(
            x, how, statistic, count, static_cast<std::uint64_t>(s.seed), {}, {});
        if (!t->refusal.empty()) {
            return RefuseVerb("surrogate", t->refusal);
        }
        Result result;
        result.parts("statistic", {s.statistic, t->original},
                     s.statistic + " " + FormatNumber(t->original));
        // The series is ranked together with its surrogates, hence the added one: 19 surrogates
        // give a rank out of 20.
        result.parts("rank", {t->rank, count + 1},
                     std::to_string(t->rank) + " of " + std::to_string(count + 1));
        result.number("significance", t->significance, FixedDigits(t->significance, 4));
        result.print(o.json, o.summary());
    }
    return 0;
}

}  // namespace kovcli
