// kovcli recur SERIES --delay M --dim D [--column C] [--x-size X] [--y-size Y] -o FILE.pgm
// Computes the recurrence picture of one column and writes its palette indexes as a plain PGM.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Arguments.h"
#include "RecurSettings.h"
#include "VerbOptions.h"
#include "recur.h"

namespace {

struct RecurOptions {
    std::string series;
    kovcli::SeriesInput input;
    std::string output;
    std::optional<int> delay;
    std::optional<int> dim;
    int column = 0;
    std::optional<int> xSize;
    std::optional<int> ySize;
};

std::optional<RecurOptions> parseOptions(std::span<char* const> args) {
    RecurOptions o;
    const auto read = [&o](std::string_view a, const char* v) {
        std::optional<int>* target = a == "--delay"    ? &o.delay
                                     : a == "--dim"    ? &o.dim
                                     : a == "--x-size" ? &o.xSize
                                     : a == "--y-size" ? &o.ySize
                                                       : nullptr;
        if (target) {
            return kovcli::ReadIntValue(v, *target);
        }
        if (a == "--column") {
            const std::optional<int> c = kovcli::ParseIntArgument(v);
            o.column = c.value_or(o.column);
            return c.has_value();
        }
        if (a == "-o") {
            o.output = v;
            return true;
        }
        return false;
    };
    if (!kovcli::ParseRepeatableOptions(args, o.series, o.input, read) || o.series.empty() ||
        o.output.empty() || !o.delay || !o.dim) {
        return std::nullopt;
    }
    return o;
}

bool writePgm(const std::string& path, const kov::RecurrenceResult& r, int x, int y) {
    return kovcli::WriteOutput(path, [&](std::FILE* f) {
        bool ok = std::fprintf(f, "P2\n%d %d\n%d\n", x, y, kov::kRecurMaxIndex) > 0;
        for (int j = 0; ok && j < y; ++j) {
            for (int i = 0; ok && i < x; ++i) {
                ok = std::fprintf(f, i + 1 < x ? "%d " : "%d\n",
                                  r.image[static_cast<std::size_t>(j) * x + i]) > 0;
            }
        }
        return ok;
    });
}

}  // namespace

namespace kovcli {

int runRecur(std::span<char* const> args) {
    const std::optional<RecurOptions> o = parseOptions(args);
    if (!o) {
        return VerbUsage("recur");
    }
    kov::HEADER header;
    const kov::BlockPtr series = LoadSeriesArgument(o->series, header, o->input);
    if (!series) {
        return 1;
    }

    const kov::RecurPicturePlan plan =
        kov::PlanRecurPicture(series->values(), header.Size, header.ndim, o->column, *o->delay,
                              *o->dim, o->xSize, o->ySize);
    if (!plan.refusal.empty()) {
        std::fprintf(stderr, "kovcli recur: %s\n", plan.refusal.c_str());
        return 1;
    }
    const kov::RecurrenceInput& in = plan.input;
    const kov::RecurrenceResult r = kov::CalcRecurrence(in, {});
    if (r.flat) {
        std::fprintf(stderr, "kovcli recur: %s\n", kov::kRecurFlatText);
    }
    if (!writePgm(o->output, r, in.x_size, in.y_size)) {
        return RefuseWrite("recur", o->output);
    }
    return 0;
}

}  // namespace kovcli
