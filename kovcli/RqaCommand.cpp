// kovcli rqa SERIES --delay M --dim D (--radius E | --rate R | --radius-fraction F) [--theiler W]
//            [--lmin L] [--vmin V] [--norm max|euclid] [--column C] [--cross COLUMN|FILE]
//            [--joint] [--window W --step S] [-o FILE] [--json]
// Recurrence quantification of one column, of two (cross) or of both at once (joint).
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Arguments.h"
#include "EstimatorRules.h"
#include "VerbOptions.h"
#include "neighbours.h"
#include "rqa.h"

namespace {

constexpr const char* kRqaHelp =
    "Recurrence quantification of the delay vectors x_i (delay M, dimension D) of column C:\n"
    "R_ij = [|x_i - x_j| <= E] in the maximum or Euclidean norm; with --cross the cross\n"
    "recurrence [|x_i - y_j| <= E] against another column or the same column of FILE, with\n"
    "--cross and --joint the joint recurrence [|x_i - x_j| <= E_x][|y_i - y_j| <= E_y] (the\n"
    "shorter series sets N).\n"
    "E is --radius (data units; both series of a joint matrix), or chosen per series so that\n"
    "RR is --rate (selected among the pair distances: as close as tied distances allow), or\n"
    "--radius-fraction times the largest distance between two vectors.\n"
    "Pairs with |i - j| < W (--theiler, default 1: the main diagonal) are left out of every\n"
    "measure. Measures (Marwan et al., Physics Reports 438, 2007), lengths in samples:\n"
    "  RR     recurrences / N^2\n"
    "  DET    share of recurrences on diagonal lines of length >= lmin (default 2)\n"
    "  L      mean length of those lines; L_max the longest diagonal line; DIV = 1 / L_max\n"
    "  ENTR   Shannon entropy (nats) of the lengths of the diagonal lines >= lmin\n"
    "  LAM    share of recurrences on vertical lines of length >= vmin (default 2)\n"
    "  TT     mean length of those lines; V_max the longest vertical line\n"
    "  RTE    Shannon entropy (nats) of the white vertical line lengths (recurrence times)\n"
    "  MRT    mean white vertical line length\n"
    "Border rule: a line cut by the matrix edge (or by the Theiler window) is counted, with the\n"
    "length it has inside, as the common tools do; a white line counts only between two\n"
    "recurrences, since the stretch before the first or after the last is no return time.\n"
    "A share with no line to count is nan.\n"
    "Output: radius (radius_y last for a joint matrix) and the measures; -o FILE writes the\n"
    "line-length histograms (length diagonal vertical white). --window W --step S quantifies\n"
    "windows of W vectors every S vectors with the radius of the whole series and writes one row\n"
    "per window (centre time in seconds, then the measures) to -o FILE or standard output.\n";

std::string shortest(double v) {
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string("nan");
}

// The flags without a value, taken out before the option pairs are read.
struct Flags {
    bool joint = false;
    bool json = false;
    bool help = false;
    std::vector<char*> rest;
};

Flags splitFlags(std::span<char* const> args) {
    Flags f;
    for (char* a : args) {
        const std::string_view s = a;
        bool* flag = s == "--joint"  ? &f.joint
                     : s == "--json" ? &f.json
                     : s == "--help" ? &f.help
                                     : nullptr;
        if (flag) {
            *flag = true;
        } else {
            f.rest.push_back(a);
        }
    }
    return f;
}

// Reads the radius option; false unless exactly one of the three is given and well formed.
bool readRadius(const kovcli::VerbOptions& o, kov::RqaParams& p) {
    int given = 0;
    for (auto [name, mode] :
         {std::pair{"--radius", kov::RqaRadius::Given}, std::pair{"--rate", kov::RqaRadius::Rate},
          std::pair{"--radius-fraction", kov::RqaRadius::Fraction}}) {
        if (o.has(name)) {
            ++given;
            p.radiusMode = mode;
            if (!o.readDouble(name, p.radius)) {
                return false;
            }
        }
    }
    return given == 1;
}

bool readNorm(const kovcli::VerbOptions& o, kov::RqaParams& p) {
    const std::optional<kov::Norm> norm = kov::RqaNormNamed(o.text("--norm"));
    p.norm = norm.value_or(kov::Norm::Maximum);
    return !o.has("--norm") || norm;
}

// The second series of a cross or joint matrix: a column of the series, or column `column` of
// another file. Empty text on success, else the refusal.
std::string secondSeries(const std::string& cross, std::span<const double> ts,
                         const kov::HEADER& header, int column, std::vector<double>& y) {
    if (const std::optional<int> c = kovcli::ParseIntArgument(cross)) {
        if (std::string why = kov::RqaColumnRefusal(column, header.ndim, c); !why.empty()) {
            return why;
        }
        y = kov::SeriesColumn(ts, header.Size, header.ndim, *c);
        return {};
    }
    kov::HEADER other;
    const kov::BlockPtr second = kovcli::LoadSeriesArgument(cross, other);
    if (!second) {
        return "cannot read " + cross;
    }
    if (std::string why = kov::RqaOtherColumnRefusal(column, other.ndim, cross); !why.empty()) {
        return why;
    }
    y = kov::SeriesColumn(second->values(), other.Size, other.ndim, column);
    return {};
}

void printMeasures(std::FILE* out, const kov::RqaResult& r) {
    std::fprintf(out, "radius: %s\n", shortest(r.radius[0]).c_str());
    const auto v = kov::RqaMeasureValues(r.measures);
    for (std::size_t k = 0; k < v.size(); ++k) {
        std::fprintf(out, "%s: %s\n", kov::kRqaMeasureNames[k], shortest(v[k]).c_str());
    }
    if (r.radius.size() > 1) {
        std::fprintf(out, "radius_y: %s\n", shortest(r.radius[1]).c_str());
    }
}

bool writeHistograms(const kovcli::VerbOptions& o, const kov::RqaHistograms& h) {
    std::size_t rows = 0;
    for (const auto* p : {&h.diagonal, &h.vertical, &h.white}) {
        for (std::size_t l = 1; l < p->size(); ++l) {
            rows = (*p)[l] > 0 ? std::max(rows, l) : rows;
        }
    }
    return kovcli::WriteColumns(o, "length diagonal vertical white",
                                [&](std::size_t i, std::string& line) {
                                    if (i >= rows) {
                                        return false;
                                    }
                                    line = std::to_string(i + 1);
                                    for (const auto* p : {&h.diagonal, &h.vertical, &h.white}) {
                                        line += '\t' + std::to_string((*p)[i + 1]);
                                    }
                                    return true;
                                });
}

bool writeWindows(const kovcli::VerbOptions& o, const kov::RqaWindowResult& r, double tSec) {
    std::string header = "centre_time";
    for (const char* n : kov::kRqaMeasureNames) {
        header += std::string(" ") + n;
    }
    const auto rows = [&](std::size_t i, std::string& line) {
        if (i >= r.centre.size()) {
            return false;
        }
        line = shortest(r.centre[i] * tSec);
        for (double v : kov::RqaMeasureValues(r.measures[i])) {
            line += '\t' + shortest(v);
        }
        return true;
    };
    if (o.has("-o")) {
        return kovcli::WriteColumns(o, header, rows);
    }
    std::replace(header.begin(), header.end(), ' ', '\t');
    std::printf("%s\n", header.c_str());
    std::string line;
    for (std::size_t i = 0; rows(i, line); ++i) {
        std::printf("%s\n", line.c_str());
    }
    return true;
}

}  // namespace

namespace kovcli {

int runRqa(std::span<char* const> args) {
    const Flags flags = splitFlags(args);
    if (flags.help) {
        std::fputs(kRqaHelp, stdout);
        return 0;
    }
    VerbOptions o;
    kov::RqaParams p;
    int column = 0;
    int window = 0;
    int step = 0;
    if (!o.parse(flags.rest, {"--delay", "--dim", "--radius", "--rate", "--radius-fraction",
                              "--theiler", "--lmin", "--vmin", "--norm", "--column", "--cross",
                              "--window", "--step", "-o"}) ||
        !o.has("--delay") || !o.has("--dim") || !o.readInt("--delay", p.delay) ||
        !o.readInt("--dim", p.dim) || !readRadius(o, p) || !readNorm(o, p) ||
        !o.readInt("--theiler", p.theiler) || !o.readInt("--lmin", p.lmin) ||
        !o.readInt("--vmin", p.vmin) || !o.readInt("--column", column) ||
        !o.readInt("--window", window) || !o.readInt("--step", step) ||
        o.has("--window") != o.has("--step") || (flags.joint && !o.has("--cross"))) {
        return VerbUsage("rqa");
    }
    if (flags.json) {
        return RefuseVerb("rqa", "--json is not available yet");
    }
    kov::HEADER header;
    const kov::BlockPtr series = o.loadSeries("rqa", header);
    if (!series) {
        return 1;
    }
    if (const std::string why = kov::RqaColumnRefusal(column, header.ndim, std::nullopt);
        !why.empty()) {
        return RefuseVerb("rqa", why);
    }
    const std::vector<double> x =
        kov::SeriesColumn(series->values(), header.Size, header.ndim, column);
    std::vector<double> y;
    kov::RqaMatrix matrix = kov::RqaMatrix::Self;
    if (o.has("--cross")) {
        if (const std::string why =
                secondSeries(o.text("--cross"), series->values(), header, column, y);
            !why.empty()) {
            return RefuseVerb("rqa", why);
        }
        matrix = flags.joint ? kov::RqaMatrix::Joint : kov::RqaMatrix::Cross;
    }
    if (o.has("--window")) {
        const std::optional<kov::RqaWindowResult> r =
            kov::CalcWindowedRqa(x, y, matrix, p, window, step, {}, {});
        if (!r->refusal.empty()) {
            return RefuseVerb("rqa", r->refusal);
        }
        if (o.has("-o")) {
            std::fprintf(o.summary(), "radius: %s\n", shortest(r->radius[0]).c_str());
        }
        return writeWindows(o, *r, header.t_sec) ? 0 : RefuseWrite("rqa", o.text("-o"));
    }
    const std::optional<kov::RqaResult> r = kov::CalcRqa(x, y, matrix, p, {}, {});
    if (!r->refusal.empty()) {
        return RefuseVerb("rqa", r->refusal);
    }
    printMeasures(o.summary(), *r);
    const bool written = !o.has("-o") || writeHistograms(o, r->histograms);
    return written ? 0 : RefuseWrite("rqa", o.text("-o"));
}

}  // namespace kovcli
