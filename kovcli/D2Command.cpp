// kovcli d2 SERIES --delay M --dim-max D [--theiler W] [--plateau LO:HI] [--column C]
//           [--agreement A] [--flatness F] [--norm max|euclid] [--pairs P] [-o FILE]
// Correlation dimension and K2 entropy from the correlation sums, in the maximum norm unless
// told otherwise; above the exact box-assisted radii the sums rest on a budget of P pairs
// (0: every pair).
#include <cmath>
#include <cstdio>
#include <span>
#include <string>

#include "Arguments.h"
#include "EstimatorReport.h"
#include "EstimatorRules.h"
#include "VerbOptions.h"
#include "corrsum.h"

namespace {

// Columns: eps, C_1 ... C_(m_max+1), D_1 ... D_m_max, K2_1 ... K2_m_max, and the pairs within
// eps at m_max that the sums rest on.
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
    header += " pairs";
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
        line += '\t';
        line += kovcli::FormatNumber(r.pairsAt(r.dimMax(), bin));
        return true;
    });
}

bool readNorm(const kovcli::VerbOptions& o, kov::Norm& norm) {
    if (!o.has("--norm")) {
        return true;
    }
    const std::string& name = o.text("--norm");
    if (name != "max" && name != "euclid") {
        return false;
    }
    norm = name == "max" ? kov::Norm::Maximum : kov::Norm::Euclidean;
    return true;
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
                        "--flatness", "--norm", "--pairs", "-o"}) ||
        !o.has("--delay") || !o.has("--dim-max") || !o.readInt("--delay", p.delay) ||
        !o.readInt("--dim-max", p.dimMax) || !o.readInt("--theiler", p.theiler) ||
        !o.readInt("--column", p.column) || !o.readDouble("--agreement", p.agreement) ||
        !o.readDouble("--flatness", p.flatness) || !o.readRange("--plateau", plateau) ||
        !o.readDouble("--pairs", p.pairs) || !readNorm(o, p.norm)) {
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
    std::fprintf(o.summary(), "d2: %.4f\nk2_nats: %.4f\nplateau: %s %s\nnorm: %s\n", r->d2, r->k2,
                 FormatNumber(r->eps[static_cast<std::size_t>(r->plateauFirst)]).c_str(),
                 FormatNumber(r->eps[static_cast<std::size_t>(r->plateauLast)]).c_str(),
                 r->norm == kov::Norm::Maximum ? "max" : "euclid");
    if (r->sampledFrom >= 0) {
        // The largest radius at which every pair was counted; above it, the budget's pairs.
        const double exact =
            r->sampledFrom > 0 ? r->eps[static_cast<std::size_t>(r->sampledFrom - 1)] : 0.0;
        std::fprintf(o.summary(), "exact_up_to: %s\n", FormatNumber(exact).c_str());
    }
    return 0;
}

}  // namespace kovcli
