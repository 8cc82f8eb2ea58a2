// kovcli surrogate SERIES --method phase|iaaft [--seed S] [--column C] [--test COUNT]
//                  [--statistic asymmetry|prediction] [--stat-delay M] [--stat-dim D] -o FILE.nld
// Writes a Fourier-transform surrogate of one column as a one-column series; --test also runs
// the two-sided rank test of the time-reversal asymmetry over COUNT surrogates.
#include <cstdio>
#include <span>
#include <string>

#include "Arguments.h"
#include "EstimatorRules.h"
#include "VerbOptions.h"
#include "load.h"
#include "neighbours.h"
#include "surrogates.h"

namespace kovcli {

int runSurrogate(std::span<char* const> args) {
    VerbOptions o;
    int seed = 1;
    int column = 0;
    int count = 0;
    kov::SurrogateStatistic statistic;
    const bool parsed = o.parse(args, {"--method", "--seed", "--column", "--test", "--statistic",
                                       "--stat-delay", "--stat-dim", "-o"});
    const std::optional<kov::SurrogateMethod> how = kov::SurrogateMethodNamed(o.text("--method"));
    const std::string& name = o.has("--statistic") ? o.text("--statistic") : "asymmetry";
    const std::optional<kov::SurrogateStatistic::Kind> kind = kov::SurrogateStatisticNamed(name);
    if (!parsed || !o.has("-o") || !how || !kind || !o.readInt("--seed", seed) ||
        !o.readInt("--column", column) || !o.readInt("--test", count) ||
        !o.readInt("--stat-delay", statistic.delay) || !o.readInt("--stat-dim", statistic.dim)) {
        return VerbUsage("surrogate");
    }
    statistic.kind = *kind;
    kov::HEADER header;
    const kov::BlockPtr series = o.loadSeries("surrogate", header);
    if (!series) {
        return 1;
    }
    if (const std::string why = kov::SurrogateOptionsRefusal(
            column, header.ndim, o.has("--test") ? std::optional(count) : std::nullopt, statistic);
        !why.empty()) {
        return RefuseVerb("surrogate", why);
    }
    const std::vector<double> x =
        kov::SeriesColumn(series->values(), header.Size, header.ndim, column);
    std::string why;
    const std::optional<std::vector<double>> s =
        kov::MakeSurrogate(x, *how, static_cast<std::uint64_t>(seed), why);
    if (!s) {
        return RefuseVerb("surrogate", why);
    }
    kov::HEADER out = header;
    out.FileName = o.text("-o");
    out.ndim = 1;
    out.Labels.clear();
    if (header.Labels.size() == static_cast<std::size_t>(header.ndim)) {
        out.Labels = {header.Labels[static_cast<std::size_t>(column)]};
    }
    if (!WriteSeriesOutput(out.FileName, o.csv() ? 2 : 0, out, *s)) {
        return RefuseWrite("surrogate", out.FileName);
    }
    if (count > 0) {
        const std::optional<kov::SurrogateTest> t = kov::SurrogateRankTest(
            x, *how, statistic, count, static_cast<std::uint64_t>(seed), {}, {});
        if (!t->refusal.empty()) {
            return RefuseVerb("surrogate", t->refusal);
        }
        std::fprintf(o.summary(), "statistic: %s %s\nrank: %d of %d\nsignificance: %.4f\n",
                     name.c_str(), FormatNumber(t->original).c_str(), t->rank, count + 1,
                     t->significance);
    }
    return 0;
}

}  // namespace kovcli
