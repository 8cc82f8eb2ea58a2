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
#include "lyapunov_bifurcation.h"

namespace {

constexpr const char* kUsage =
    "usage: kovcli lyaconv SERIES --delay M --dim D --values FILE --raster FILE.pgm\n";

struct LyaconvOptions {
    std::string series;
    std::string values;
    std::string raster;
    std::optional<int> delay;
    std::optional<int> dim;
};

std::optional<LyaconvOptions> parseOptions(std::span<char* const> args) {
    LyaconvOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        const bool hasValue = i + 1 < args.size();
        if ((a == "--delay" || a == "--dim") && hasValue) {
            std::optional<int>& target = a == "--delay" ? o.delay : o.dim;
            target = kovcli::ParseIntArgument(args[++i]);
            if (!target) {
                return std::nullopt;
            }
        } else if (a == "--values" && hasValue) {
            o.values = args[++i];
        } else if (a == "--raster" && hasValue) {
            o.raster = args[++i];
        } else if (!a.starts_with("-") && o.series.empty()) {
            o.series = a;
        } else {
            return std::nullopt;
        }
    }
    if (o.series.empty() || o.values.empty() || o.raster.empty() || !o.delay || !o.dim) {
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
    return kov::WriteFileAtomically(path, [&text](std::FILE* f) {
               return kov::WriteAll(f, text);
           }) == kov::WriteOutcome::Written;
}

}  // namespace

namespace kovcli {

int runLyaconv(std::span<char* const> args) {
    const std::optional<LyaconvOptions> o = parseOptions(args);
    if (!o) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    kov::HEADER header;
    const kov::BlockPtr series = LoadSeriesArgument(o->series, header);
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
        std::fprintf(stderr, "kovcli lyaconv: cannot write %s\n", o->values.c_str());
        return 1;
    }
    if (!writeFile(o->raster, [&](std::ostream& out) { kov::WriteLyaBifRaster(out, r.Raster); })) {
        std::fprintf(stderr, "kovcli lyaconv: cannot write %s\n", o->raster.c_str());
        return 1;
    }
    return 0;
}

}  // namespace kovcli
