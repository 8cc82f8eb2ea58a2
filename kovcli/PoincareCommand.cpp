// kovcli poincare SERIES [--delay M --dim D] [--level Z] -o FILE
// The Poincare section z = Z (default: the mean of z) of the series' first three columns, or of
// the embedded series with --delay and --dim (D >= 3). Prints "level: Z" and "crossings: N"
// and writes "x y" of every crossing in time order.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "Arguments.h"
#include "PoincareSection.h"
#include "VerbOptions.h"

namespace kovcli {

namespace {

struct PoincareOptions {
    std::string series;
    kovcli::SeriesInput input;
    std::string output;
    std::optional<int> delay;
    std::optional<int> dim;
    std::optional<double> level;
};

std::optional<PoincareOptions> parse(std::span<char* const> args) {
    PoincareOptions o;
    const bool read =
        ParseRepeatableOptions(args, o.series, o.input, [&o](std::string_view a, const char* v) {
            if (a == "--delay" || a == "--dim") {
                return ReadIntValue(v, a == "--delay" ? o.delay : o.dim);
            }
            if (a == "--level") {
                char* end = nullptr;
                o.level = std::strtod(v, &end);
                return end && *end == '\0' && std::isfinite(*o.level);
            }
            if (a == "-o") {
                o.output = v;
                return true;
            }
            return false;
        });
    if (!read || o.series.empty() || o.output.empty() || o.delay.has_value() != o.dim.has_value()) {
        return std::nullopt;
    }
    return o;
}

}  // namespace

int runPoincare(std::span<char* const> args) {
    const std::optional<PoincareOptions> o = parse(args);
    if (!o) {
        return VerbUsage("poincare");
    }
    kov::HEADER header;
    const kov::BlockPtr series = LoadSeriesArgument(o->series, header, o->input);
    if (!series) {
        return 1;
    }
    std::optional<kov::SectionEmbedding> embedding;
    if (o->delay) {
        embedding = kov::SectionEmbedding{*o->delay, *o->dim};
    }
    const kov::SeriesSection section = kov::SectionOfSeries(
        std::as_const(*series).values(), header.Size, header.ndim, embedding, o->level);
    if (!section.refusal.empty()) {
        return RefuseVerb("poincare", section.refusal);
    }
    const std::vector<kov::PoincareCrossing>& crossings = section.crossings;
    const double level = section.level;
    const bool written = WriteOutput(o->output, [&crossings](std::FILE* f) {
        bool ok = true;
        for (const kov::PoincareCrossing& c : crossings) {
            ok = ok && std::fprintf(f, "%.17g %.17g\n", c.x, c.y) > 0;
        }
        return ok;
    });
    if (!written) {
        return RefuseWrite("poincare", o->output);
    }
    std::fprintf(IsStandardOutput(o->output) ? stderr : stdout, "level: %.17g\ncrossings: %zu\n",
                 level, crossings.size());
    return 0;
}

}  // namespace kovcli
