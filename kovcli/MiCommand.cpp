// kovcli mi SERIES [--max-delay N] [--bins B] [--column C] [-o FILE]
// Time-delayed mutual information from a two-dimensional histogram, with its first minimum.
#include <cstdio>
#include <span>
#include <string>

#include "Arguments.h"
#include "EstimatorReport.h"
#include "VerbOptions.h"
#include "mutual_hist.h"

namespace kovcli {

int runMi(std::span<char* const> args) {
    VerbOptions o;
    kov::MutualHistParams p;
    if (!o.parse(args, {"--max-delay", "--bins", "--column", "-o"}) ||
        !o.readInt("--max-delay", p.maxDelay) || !o.readInt("--bins", p.bins) ||
        !o.readInt("--column", p.column)) {
        return VerbUsage("mi");
    }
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
    std::fprintf(o.summary(), "first_minimum: %d\nmi_floor: %.6f\ndecay_delay: %d\n",
                 r->firstMinimum, r->floor, r->decayDelay);
    WarnVerb("mi", r->warning);
    const bool written =
        !o.has("-o") ||
        WriteColumns(o, "delay time I(nats)", [&](std::size_t t, std::string& line) {
            if (t >= r->information.size()) {
                return false;
            }
            const double time = static_cast<double>(t) * kov::TimeUnit(header.t_sec);
            line = std::to_string(t) + "\t" + CurveNumber(time) + "\t" +
                   CurveNumber(r->information[t]);
            return true;
        });
    return written ? 0 : RefuseWrite("mi", o.text("-o"));
}

}  // namespace kovcli
