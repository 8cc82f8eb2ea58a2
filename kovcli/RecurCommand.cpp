// kovcli recur SERIES --delay M --dim D [--column C] [--x-size X] [--y-size Y] [--plain]
//              -o FILE.pgm|FILE.png
// Computes the recurrence picture of one column and writes its palette indexes as a binary PGM
// (plain with --plain), or as an indexed PNG when the name ends in .png. Without a size, each
// side is the settings dialog's suggestion capped at kRecurDefaultSideCap pels.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Arguments.h"
#include "RecurPicture.h"
#include "RecurSettings.h"
#include "VerbOptions.h"
#include "recur.h"

namespace {

struct RecurOptions {
    std::string series;
    kovcli::SeriesInput input;
    std::string output;
    bool plain = false;
    std::optional<int> delay;
    std::optional<int> dim;
    int column = 0;
    std::optional<int> xSize;
    std::optional<int> ySize;
};

std::optional<RecurOptions> parseOptions(std::span<char* const> all) {
    RecurOptions o;
    // --plain takes no value; the other options are name-value pairs.
    std::vector<char*> args;
    for (char* a : all) {
        if (std::string_view(a) == "--plain") {
            o.plain = true;
        } else {
            args.push_back(a);
        }
    }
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

bool endsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

bool writePicture(const RecurOptions& o, const kov::RecurrenceResult& r, int x, int y) {
    const kov::RecurPictureFormat format = endsWith(o.output, ".png") ? kov::RecurPictureFormat::Png
                                           : o.plain ? kov::RecurPictureFormat::PlainPgm
                                                     : kov::RecurPictureFormat::BinaryPgm;
    return kovcli::WriteOutput(o.output, [&](std::FILE* f) {
        return kov::WriteRecurrencePicture(f, r.image, x, y, format);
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
    if (r.tooLarge) {
        std::fprintf(stderr,
                     "kovcli recur: a picture of %d x %d pels does not fit into memory; give "
                     "smaller --x-size and --y-size\n",
                     in.x_size, in.y_size);
        return 1;
    }
    if (r.flat) {
        std::fprintf(stderr, "kovcli recur: %s\n", kov::kRecurFlatText);
    }
    if (!writePicture(*o, r, in.x_size, in.y_size)) {
        return RefuseWrite("recur", o->output);
    }
    return 0;
}

}  // namespace kovcli
