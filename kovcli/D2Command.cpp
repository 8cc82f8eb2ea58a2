// kovcli d2 SERIES --delay M --dim-max D [--theiler W] [--plateau LO:HI] [--column C]
//           [--agreement A] [--flatness F] [-o FILE]
// Correlation dimension and K2 entropy from the correlation sums.
#include <cstdio>
#include <span>
#include <string>

#include "Arguments.h"
#include "EstimatorReport.h"
#include "EstimatorRules.h"
#include "VerbOptions.h"
#include "corrsum.h"

namespace {

// Columns: eps, C_1 ... C_(m_max+1), D_1 ... D_m_max, K2_1 ... K2_m_max.
bool writeCurves(const kovcli::VerbOptions& o, const kov::CorrSumResult& r) {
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
    return kovcli::WriteColumns(o, header, [&](std::size_t b, std::string& line) {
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
        return true;
    });
}

}  // namespace

namespace kovcli {

int runD2(std::span<char* const> args) {
    VerbOptions o;
    kov::CorrSumParams p;
    p.delay = 0;
    p.dimMax = 0;
    std::optional<std::pair<double, double>> plateau;
    if (!o.parse(args, {"--delay", "--dim-max", "--theiler", "--plateau", "--column", "--agreement",
                        "--flatness", "-o"}) ||
        !o.has("--delay") || !o.has("--dim-max") || !o.readInt("--delay", p.delay) ||
        !o.readInt("--dim-max", p.dimMax) || !o.readInt("--theiler", p.theiler) ||
        !o.readInt("--column", p.column) || !o.readDouble("--agreement", p.agreement) ||
        !o.readDouble("--flatness", p.flatness) || !o.readRange("--plateau", plateau)) {
        return VerbUsage("d2");
    }
    if (const std::string why = kov::CorrSumOptionsRefusal(p, o.has("--theiler")); !why.empty()) {
        return RefuseVerb("d2", why);
    }
    kov::HEADER header;
    const kov::BlockPtr series = o.loadSeries("d2", header);
    if (!series) {
        return 1;
    }
    VerbProgress progress("d2");
    std::optional<kov::CorrSumResult> r = kov::CalcCorrSum(
        series->values(), header.Size, header.ndim, header.t_sec, p, progress.callback(), {});
    progress.finish();
    if (!r->refusal.empty()) {
        return RefuseVerb("d2", r->refusal);
    }
    if (o.has("-o") && !writeCurves(o, *r)) {
        return RefuseWrite("d2", o.text("-o"));
    }
    const kov::RuleOutcome chosen = kov::ChooseCorrSumPlateau(*r, plateau);
    if (!chosen.refusal.empty()) {
        return RefuseVerb("d2", chosen.refusal);
    }
    WarnVerb("d2", chosen.warning);
    std::fprintf(o.summary(), "d2: %.4f\nk2_nats: %.4f\nplateau: %s %s\n", r->d2, r->k2,
                 FormatNumber(r->eps[static_cast<std::size_t>(r->plateauFirst)]).c_str(),
                 FormatNumber(r->eps[static_cast<std::size_t>(r->plateauLast)]).c_str());
    return 0;
}

}  // namespace kovcli
