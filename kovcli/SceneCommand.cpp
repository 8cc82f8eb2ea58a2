// kovcli scene SERIES -o FILE [--phi DEG] [--theta DEG]
// Writes the raytracer scene of the first three columns as the 3-D view shows them.
#include <charconv>
#include <cstdio>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Arguments.h"
#include "PlotRenderCube.h"
#include "VerbOptions.h"
#include "kov.h"

namespace {

struct SceneOptions {
    std::string series;
    kovcli::SeriesInput input;
    std::string output;
    kov::RGBSETTINGS view;  // the start angles unless given
};

std::optional<double> parseDegrees(std::string_view text) {
    double v = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return v * std::numbers::pi / 180.0;
}

std::optional<SceneOptions> parseOptions(std::span<char* const> args) {
    SceneOptions o;
    const auto read = [&o](std::string_view a, const char* v) {
        if (a == "--phi" || a == "--theta") {
            const std::optional<double> radians = parseDegrees(v);
            if (radians) {
                (a == "--phi" ? o.view.phi : o.view.theta) = *radians;
            }
            return radians.has_value();
        }
        if (a == "-o") {
            o.output = v;
            return true;
        }
        return false;
    };
    if (!kovcli::ParseRepeatableOptions(args, o.series, o.input, read) || o.series.empty() ||
        o.output.empty()) {
        return std::nullopt;
    }
    return o;
}

}  // namespace

namespace kovcli {

int runScene(std::span<char* const> args) {
    std::optional<SceneOptions> o = parseOptions(args);
    if (!o) {
        return VerbUsage("scene");
    }
    kov::HEADER header;
    const kov::BlockPtr ts = LoadSeriesArgument(o->series, header, o->input);
    if (!ts) {
        return 1;
    }
    if (header.ndim < 3) {
        std::fprintf(stderr, "%s: the raytracer scene needs 3 columns, the series has %d\n",
                     o->series.c_str(), header.ndim);
        return 1;
    }
    kov::PLOTDATA pd;
    pd.Header = &header;
    pd.Rgb = &o->view;
    pd.color = 1017;
    std::string reason;
    if (kov::PlotRenderCube(pd, ts->data(), o->output, reason) != 0) {
        std::fprintf(stderr, "Can't write %s: %s\n", o->output.c_str(), reason.c_str());
        return 1;
    }
    return 0;
}

}  // namespace kovcli
