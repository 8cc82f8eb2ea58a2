// kovcli lyapmax SERIES --delay M --dim D [--theiler W] [--steps K] [--fit A:B] [--column C]
//                [--radius E] [--tolerance T] [-o FILE]
// The largest Lyapunov exponent from the divergence of nearest neighbours.
#include <cstdio>
#include <span>
#include <string>

#include "Arguments.h"
#include "EstimatorReport.h"
#include "EstimatorRules.h"
#include "VerbOptions.h"
#include "maxlyap.h"

namespace {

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

int runLyapmax(std::span<char* const> args) {
    VerbOptions o;
    kov::MaxLyapParams p;
    p.delay = 0;
    p.dim = 0;
    std::optional<std::pair<double, double>> fit;
    if (!o.parse(args, {"--delay", "--dim", "--theiler", "--steps", "--fit", "--column", "--radius",
                        "--tolerance", "-o"}) ||
        !o.has("--delay") || !o.has("--dim") || !o.readInt("--delay", p.delay) ||
        !o.readInt("--dim", p.dim) || !o.readInt("--theiler", p.theiler) ||
        !o.readInt("--steps", p.steps) || !o.readInt("--column", p.column) ||
        !o.readDouble("--radius", p.kantzRadius) || !o.readDouble("--tolerance", p.tolerance) ||
        !o.readRange("--fit", fit)) {
        return VerbUsage("lyapmax");
    }
    if (const std::string why = kov::MaxLyapOptionsRefusal(p, o.has("--theiler"), o.has("--steps"));
        !why.empty()) {
        return RefuseVerb("lyapmax", why);
    }
    kov::HEADER header;
    const kov::BlockPtr series = o.loadSeries("lyapmax", header);
    if (!series) {
        return 1;
    }
    VerbProgress progress("lyapmax");
    std::optional<kov::MaxLyapResult> r = kov::CalcMaxLyapunov(
        series->values(), header.Size, header.ndim, header.t_sec, p, progress.callback(), {});
    progress.finish();
    if (!r->refusal.empty()) {
        return RefuseVerb("lyapmax", r->refusal);
    }
    const kov::RuleOutcome fitted = kov::FitMaxLyapRange(*r, fit, p.tolerance);
    if (!fitted.refusal.empty()) {
        // Without a given range the curve is still written, to choose one from.
        if (!fit && o.has("-o") && !writeCurve(o, *r)) {
            return RefuseWrite("lyapmax", o.text("-o"));
        }
        return RefuseVerb("lyapmax", fitted.refusal);
    }
    WarnVerb("lyapmax", fitted.warning);
    std::fprintf(o.summary(),
                 "lambda_max_nats: %.6f\nlambda_max_bits: %.6f\nfit: %d %d\nfit_r2: %.6f\n"
                 "fit_slope_error: %.6f\n",
                 r->lambdaNats, r->lambdaBits, r->fitFirst, r->fitLast, r->r2, r->lambdaError);
    if (o.has("-o") && !writeCurve(o, *r)) {
        return RefuseWrite("lyapmax", o.text("-o"));
    }
    return 0;
}

}  // namespace kovcli
