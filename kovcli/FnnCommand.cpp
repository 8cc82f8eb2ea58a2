// kovcli fnn SERIES --delay M [--dim-max D] [--theiler W] [--rtol R] [--atol A] [--column C]
//            [-o FILE]
// False nearest neighbours and Cao's E1/E2: prints the first dimension each method accepts
// (0 when none does).
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "Arguments.h"
#include "EstimatorReport.h"
#include "VerbOptions.h"
#include "fnn.h"

namespace kovcli {

int runFnn(std::span<char* const> args) {
    VerbOptions o;
    kov::FnnParams p;
    p.delay = 0;
    if (!o.parse(args,
                 {"--delay", "--dim-max", "--theiler", "--rtol", "--atol", "--column", "-o"}) ||
        !o.has("--delay") || !o.readInt("--delay", p.delay) || !o.readInt("--dim-max", p.dimMax) ||
        !o.readInt("--theiler", p.theiler) || !o.readDouble("--rtol", p.rtol) ||
        !o.readDouble("--atol", p.atol) || !o.readInt("--column", p.column)) {
        return VerbUsage("fnn");
    }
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
    std::fprintf(o.summary(), "fnn_dim: %d\ncao_dim: %d\ncao_e2_min: %.6f\n", r->fnnDim, r->caoDim,
                 r->caoE2Min);
    WarnVerb("fnn", r->warning);
    const bool written =
        !o.has("-o") ||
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
    return written ? 0 : RefuseWrite("fnn", o.text("-o"));
}

}  // namespace kovcli
