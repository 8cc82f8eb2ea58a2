// kovcli rqa SERIES --delay M --dim D (--radius E | --rate R | --radius-fraction F) [--theiler W]
//            [--lmin L] [--vmin V] [--norm max|euclid] [--column C] [--cross COLUMN|FILE]
//            [--joint] [--window W --step S] [--sample-time S] [-o FILE [--csv]] [--json]
// Recurrence quantification of one column, of two (cross) or of both at once (joint).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Arguments.h"
#include "Cli.h"
#include "EstimatorRules.h"
#include "JsonResult.h"
#include "VerbOptions.h"
#include "neighbours.h"
#include "rqa.h"

namespace {

// Measures how often a series, or a pair of series, returns close to earlier states, for the whole
// length or window by window. The options choose one way to set the radius and one kind of matrix;
// runRqa checks them, extracts one or two columns and hands them to the calculation. Whole-series
// measures are printed first and their histograms optionally written after, while windowed results
// become a table or one JSON object. Refusals from the column checks and the calculations end the
// run before any result appears.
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

using kovcli::ShortestNumber;

// The three radius options are optional so that runRqa can tell which was given; a plain number
// could not be told from a default. The norm stays text until runRqa translates it.
struct RqaOptions {
    kovcli::VerbOptions io;
    kov::RqaParams p;
    std::optional<double> radius;
    std::optional<double> rate;
    std::optional<double> fraction;
    std::string norm = "max";
    int column = 0;
    std::optional<std::string> cross;
    bool joint = false;
    std::optional<int> window;
    std::optional<int> step;
};

void describe(kovcli::VerbCli& cli, RqaOptions& o) {
    const kov::RqaParams d;
    cli.value("--delay", o.p.delay, "M", "the embedding delay", {}, "samples")->required();
    cli.value("--dim", o.p.dim, "D", "the embedding dimension", {}, "columns")->required();
    CLI::Option* radius =
        cli.value("--radius", o.radius, "E", "the recurrence radius", {}, "data units");
    CLI::Option* rate = cli.value("--rate", o.rate, "R", "the radius giving this RR", {});
    CLI::Option* fraction = cli.value("--radius-fraction", o.fraction, "F",
                                      "the radius as this share of the largest distance", {});
    // These exclusions allow at most one radius option. They do not demand one, so runRqa still
    // has to count.
    radius->excludes(rate)->excludes(fraction);
    rate->excludes(fraction);
    cli.value("--theiler", o.p.theiler, "W", "pairs with |i - j| < W are left out",
              std::to_string(d.theiler), "samples");
    cli.value("--lmin", o.p.lmin, "L", "the shortest diagonal line counted", std::to_string(d.lmin),
              "samples");
    cli.value("--vmin", o.p.vmin, "V", "the shortest vertical line counted", std::to_string(d.vmin),
              "samples");
    // The check admits just these two names, which lets runRqa dereference the looked-up norm
    // without testing it.
    cli.value("--norm", o.norm, "max|euclid", "the norm of the distances", "max")
        ->check(kovcli::VerbCli::oneOf({"max", "euclid"}));
    cli.value("--column", o.column, "C", "the column quantified (0 = the first)", "0");
    cli.value("--cross", o.cross, "COLUMN|FILE",
              "cross recurrence against this column or the same column of FILE");
    cli.flag("--joint", o.joint, "with --cross: the joint recurrence");
    CLI::Option* window = cli.value("--window", o.window, "W", "quantifies windows of W vectors",
                                    "the whole series", "vectors");
    CLI::Option* step = cli.value("--step", o.step, "S", "the windows' step", {}, "vectors");
    // Window and step come together or not at all, so runRqa tests the window alone before reading
    // both.
    window->needs(step);
    step->needs(window);
    o.io.describe(cli,
                  "writes the line-length histograms (with --window: the windows' rows, "
                  "else on standard output)");
    cli.footer(kRqaHelp);
}

// The second series of a cross or joint matrix: a column of the series, or column `column` of
// another file. Empty text on success, else the refusal.
std::string secondSeries(const std::string& cross, std::span<const double> ts,
                         const kov::HEADER& header, int column, std::vector<double>& y) {
    // Text that parses as an integer is a column: "1" means the second column of the loaded
    // series. A file with such a name has to be given with a path, such as ./1.
    if (const std::optional<int> c = kovcli::ParseIntArgument(cross)) {
        // Both column numbers are checked before the extraction below relies on them.
        if (std::string why = kov::RqaColumnRefusal(column, header.ndim, c); !why.empty()) {
            return why;
        }
        y = kov::SeriesColumn(ts, header.Size, header.ndim, *c);
        return {};
    }
    kov::HEADER other;
    // The sample time given for the first series is not passed on. Only the size and column count
    // of this header are used; output times come from the first series' header.
    const kov::BlockPtr second = kovcli::LoadSeriesArgument(cross, other);
    if (!second) {
        return "cannot read " + cross;
    }
    if (std::string why = kov::RqaOtherColumnRefusal(column, other.ndim, cross); !why.empty()) {
        return why;
    }
    // The values must end up in the caller's vector, since the loaded block is a local that goes
    // away on return.
    y = kov::SeriesColumn(second->values(), other.Size, other.ndim, column);
    return {};
}

// Values and names are matched by position alone, so both lists must keep the same order and there
// must be a name for each value.
void addMeasures(kovcli::Result& out, const kov::RqaMeasures& m) {
    const auto v = kov::RqaMeasureValues(m);
    for (std::size_t k = 0; k < v.size(); ++k) {
        out.number(kov::kRqaMeasureNames[k], v[k], ShortestNumber(v[k]));
    }
}

void printMeasures(const kov::RqaResult& r, bool json, std::FILE* to) {
    kovcli::Result out;
    out.number("radius", r.radius[0], ShortestNumber(r.radius[0]));
    addMeasures(out, r.measures);
    // A second radius exists only when the calculation chose or used one per series; it goes last
    // so that the other fields keep their places.
    if (r.radius.size() > 1) {
        out.number("radius_y", r.radius[1], ShortestNumber(r.radius[1]));
    }
    out.print(json, to);
}

// The windows as one JSON object: the radius and one object per window.
void printWindowsJson(const kov::RqaWindowResult& r, double tSec) {
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < r.centre.size(); ++i) {
        // A centre counted in samples becomes seconds: centre 250 at 0.01 s per sample gives 2.5.
        nlohmann::ordered_json row = {{"centre_time", r.centre[i] * tSec}};
        const auto v = kov::RqaMeasureValues(r.measures[i]);
        for (std::size_t k = 0; k < v.size(); ++k) {
            // JSON has no nan or infinity, so such a measure, for example a share with no line to
            // count, becomes null. The explicit conversion gives both branches a common type.
            row[kov::kRqaMeasureNames[k]] =
                std::isfinite(v[k]) ? nlohmann::ordered_json(v[k]) : nullptr;
        }
        rows.push_back(std::move(row));
    }
    kovcli::Result out;
    out.number("radius", r.radius[0]);
    out.jsonOnly("windows", std::move(rows));
    out.print(true);
}

// Finds the longest length that occurs in any of the three histograms, then writes one row for
// each length up to it. Index 0 is skipped because a line has at least one point. If the last
// non-zero counts lie at 7, 4 and 12, twelve rows are written.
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
                                    // Row i stands for length i + 1, so with 12 rows i runs from 0
                                    // to 11. Lengths that do not occur in between are written with
                                    // zeros.
                                    line = std::to_string(i + 1);
                                    for (const auto* p : {&h.diagonal, &h.vertical, &h.white}) {
                                        // All three histograms are read at the same index, so each
                                        // must reach the longest length found.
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
    // One row builder serves both the file and standard output, so the two carry the same values.
    // It assigns the line afresh on each call, which lets the loop below reuse one string.
    const auto rows = [&](std::size_t i, std::string& line) {
        if (i >= r.centre.size()) {
            return false;
        }
        line = ShortestNumber(r.centre[i] * tSec);
        for (double v : kov::RqaMeasureValues(r.measures[i])) {
            line += '\t' + ShortestNumber(v);
        }
        return true;
    };
    if (!o.output.empty()) {
        return kovcli::WriteColumns(o, header, rows);
    }
    // The column names are joined with blanks for the file writer; here they become tabs to match
    // the rows. Every blank is replaced, so a measure name must not contain one.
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

std::unique_ptr<VerbCli> makeRqaCli() { return MakeVerbCli<RqaOptions>("rqa", describe); }

int runRqa(std::span<char* const> args) {
    const auto cli = MakeVerbCli<RqaOptions>("rqa", describe);
    if (const std::optional<int> status = cli->parse(args)) {
        return *status;
    }
    RqaOptions& o = cli->options;
    kov::RqaParams& p = o.p;
    int given = 0;
    // The pairs hold pointers to the options: *value is the optional and **value its number. The
    // one radius field takes its meaning from the mode, so --rate 0.05 stores 0.05 with Rate, and
    // --radius 0.05 stores the same number with Given.
    for (auto [value, mode] :
         {std::pair{&o.radius, kov::RqaRadius::Given}, std::pair{&o.rate, kov::RqaRadius::Rate},
          std::pair{&o.fraction, kov::RqaRadius::Fraction}}) {
        if (*value) {
            ++given;
            p.radiusMode = mode;
            p.radius = **value;
        }
    }
    // The parser already rejects two of them together, so this mainly catches none being given.
    if (given != 1) {
        return cli->refuse("one of --radius, --rate and --radius-fraction is needed");
    }
    if (o.joint && !o.cross) {
        return cli->refuse("--joint belongs to --cross");
    }
    p.norm = *kov::RqaNormNamed(o.norm);
    const int column = o.column;
    const VerbOptions& io = o.io;
    kov::HEADER header;
    const kov::BlockPtr series = io.loadSeries("rqa", header);
    if (!series) {
        return 1;
    }
    // Must pass before the column is extracted. The second series has its own check in
    // secondSeries.
    if (const std::string why = kov::RqaColumnRefusal(column, header.ndim, std::nullopt);
        !why.empty()) {
        return RefuseVerb("rqa", why);
    }
    const std::vector<double> x =
        kov::SeriesColumn(series->values(), header.Size, header.ndim, column);
    std::vector<double> y;
    // Without --cross the matrix stays Self and y stays empty.
    kov::RqaMatrix matrix = kov::RqaMatrix::Self;
    if (o.cross) {
        if (const std::string why = secondSeries(*o.cross, series->values(), header, column, y);
            !why.empty()) {
            return RefuseVerb("rqa", why);
        }
        matrix = o.joint ? kov::RqaMatrix::Joint : kov::RqaMatrix::Cross;
    }
    if (o.window) {
        const std::optional<kov::RqaWindowResult> r =
            kov::CalcWindowedRqa(x, y, matrix, p, *o.window, *o.step, {}, {});
        if (!r->refusal.empty()) {
            return RefuseVerb("rqa", r->refusal);
        }
        // With --json and no file, the rows go inside the one JSON object, so that no plain table
        // follows it on standard output.
        if (io.json && io.output.empty()) {
            printWindowsJson(*r, header.t_sec);
            return 0;
        }
        // The radius is printed separately only when the rows go to a file. Otherwise standard
        // output holds just the header and the rows.
        if (!io.output.empty()) {
            kovcli::Result out;
            out.number("radius", r->radius[0], ShortestNumber(r->radius[0]));
            out.print(io.json, io.summary());
        }
        return writeWindows(io, *r, header.t_sec) ? 0 : RefuseWrite("rqa", io.output);
    }
    const std::optional<kov::RqaResult> r = kov::CalcRqa(x, y, matrix, p, {}, {});
    if (!r->refusal.empty()) {
        return RefuseVerb("rqa", r->refusal);
    }
    // Printed before the histograms are written, so a failed write still leaves the measures
    // shown, though the run ends through RefuseWrite.
    printMeasures(*r, io.json, io.summary());
    const bool written = io.output.empty() || writeHistograms(io, r->histograms);
    return written ? 0 : RefuseWrite("rqa", io.output);
}

}  // namespace kovcli
