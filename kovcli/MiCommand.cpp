// kovcli mi SERIES [--max-delay N] [--bins B] [--column C] [-o FILE]
// Time-delayed mutual information from a two-dimensional histogram, with its first minimum.
#include <cstdio>
#include <span>
#include <string>

#include "Arguments.h"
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
    const kov::BlockPtr series = LoadSeriesArgument(o.series(), header);
    if (!series) {
        return 1;
    }
    const std::optional<kov::MutualHistResult> r =
        kov::CalcMutualHist(series->values(), header.Size, header.ndim, p, {}, {});
    if (!r->refusal.empty()) {
        return RefuseVerb("mi", r->refusal);
    }
    std::printf("first_minimum: %d\n", r->firstMinimum);
    if (r->firstMinimum < 0) {
        std::fputs("kovcli mi: the mutual information has no minimum in the delays\n", stderr);
    }
    const bool written =
        !o.has("-o") ||
        WriteColumns(o.text("-o"), "delay time I(nats)", [&](std::size_t t, std::string& line) {
            if (t >= r->information.size()) {
                return false;
            }
            const double time = static_cast<double>(t) * kov::TimeUnit(header.t_sec);
            line = std::to_string(t) + "\t" + FormatNumber(time) + "\t" +
                   FormatNumber(r->information[t]);
            return true;
        });
    return written ? 0 : RefuseWrite("mi", o.text("-o"));
}

}  // namespace kovcli
