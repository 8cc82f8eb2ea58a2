// kovcli lyaconv SERIES --delay M --dim D --values FILE --raster FILE.pgm
// Computes the Lyapunov convergence of the first column: the 50 x 640 value grid as a text table
// and the 640 x 60 palette-index picture as a plain PGM.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>

#include "Arguments.h"
#include "AtomicFile.h"
#include "VerbOptions.h"
#include "lyapunov_bifurcation.h"

namespace {

struct LyaconvOptions {
    std::string series;
    kovcli::SeriesInput input;
    std::string values;
    std::string raster;
    std::optional<int> delay;
    std::optional<int> dim;
};

std::optional<LyaconvOptions> parseOptions(std::span<char* const> args) {
    LyaconvOptions o;
    const auto read = [&o](std::string_view a, const char* v) {
        if (a == "--delay" || a == "--dim") {
            return kovcli::ReadIntValue(v, a == "--delay" ? o.delay : o.dim);
        }
        std::string* file = a == "--values" ? &o.values : a == "--raster" ? &o.raster : nullptr;
        if (file) {
            *file = v;
        }
        return file != nullptr;
    };
    if (!kovcli::ParseRepeatableOptions(args, o.series, o.input, read) || o.series.empty() ||
        o.values.empty() || o.raster.empty() || !o.delay || !o.dim) {
        return std::nullopt;
    }
    return o;
}

// The text is formed in memory (at most a few hundred kilobytes) and written whole or not at all.
template <class Write>
bool writeFile(const std::string& path, Write write) {
    std::ostringstream out;
    write(out);
    const std::string text = out.str();
    return kovcli::WriteOutput(path, [&text](std::FILE* f) { return kov::WriteAll(f, text); });
}

}  // namespace

namespace kovcli {

int runLyaconv(std::span<char* const> args) {
    const std::optional<LyaconvOptions> o = parseOptions(args);
    if (!o) {
        return VerbUsage("lyaconv");
    }
    kov::HEADER header;
    const kov::BlockPtr series = LoadSeriesArgument(o->series, header, o->input);
    if (!series) {
        return 1;
    }

    const kov::LyapunovInput in{series->values(), header.Size, header.ndim,
                                *o->delay,        *o->dim,     header.t_sec};
    const kov::LyaBifResult r = kov::LyapunovBif_main(in, {}, {});
    if (!r.refusal.empty()) {
        std::fprintf(stderr, "kovcli lyaconv: %s\n", r.refusal.c_str());
        return 1;
    }
    if (!writeFile(o->values, [&](std::ostream& out) { kov::WriteLyaBifValues(out, r.LyaM); })) {
        return RefuseWrite("lyaconv", o->values);
    }
    if (!writeFile(o->raster, [&](std::ostream& out) { kov::WriteLyaBifRaster(out, r.Raster); })) {
        return RefuseWrite("lyaconv", o->raster);
    }
    return 0;
}

}  // namespace kovcli
