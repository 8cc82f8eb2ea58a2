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
#include "Cli.h"
#include "PlotRenderCube.h"
#include "VerbOptions.h"
#include "kov.h"

namespace {

// The angles are held as text until parsing is done, so an empty text means the option was not
// given and the view keeps the angle it was constructed with.
struct SceneOptions {
    std::string series;
    kovcli::SeriesInput input;
    std::string output;
    kov::RGBSETTINGS view;  // the start angles unless given
    std::string phiText;
    std::string thetaText;
};

// The whole text must be a number: "90" gives 90 * pi / 180 = 1.5708, while "90deg" stops at the
// d, leaves end short of the text's end and yields nothing.
std::optional<double> parseDegrees(std::string_view text) {
    double v = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return v * std::numbers::pi / 180.0;
}

void describe(kovcli::VerbCli& cli, SceneOptions& o) {
    cli.positional("SERIES", o.series, "the series file; its first three columns are drawn");
    cli.value("-o", o.output, "FILE", "the raytracer scene")->required();
    for (const char* name : {"--phi", "--theta"}) {
        // Index 2 is the first letter after the two dashes, p for --phi and t for --theta, so one
        // loop body declares both options.
        const bool phi = name[2] == 'p';
        cli.value(name, phi ? o.phiText : o.thetaText, "DEG",
                  phi ? "the view's turn about the vertical axis" : "the view's elevation",
                  "the 3-D view's start angle", "degrees")
            ->check([](const std::string& text) {
                // An empty string accepts the value; any other text is the error shown to the
                // user.
                return parseDegrees(text) ? std::string() : "not a number: " + text;
            });
    }
    cli.sampleTime(o.input.sampleTime);
    cli.lastValueCounts();
}

}  // namespace

namespace kovcli {

std::unique_ptr<VerbCli> makeSceneCli() { return MakeVerbCli<SceneOptions>("scene", describe); }

int runScene(std::span<char* const> args) {
    const auto cli = MakeVerbCli<SceneOptions>("scene", describe);
    if (const std::optional<int> status = cli->parse(args)) {
        return *status;
    }
    SceneOptions* o = &cli->options;
    // Each pair holds pointers, so the assignment in the loop reaches the view itself and not a
    // copy.
    for (auto [text, angle] :
         {std::pair{&o->phiText, &o->view.phi}, std::pair{&o->thetaText, &o->view.theta}}) {
        // The result is dereferenced without a test because the check attached in describe has
        // already run parseDegrees on any text given. Dropping that check would make this
        // undefined for bad input.
        if (!text->empty()) {
            *angle = *parseDegrees(*text);
        }
    }
    kov::HEADER header;
    const kov::BlockPtr ts = LoadSeriesArgument(o->series, header, o->input);
    if (!ts) {
        return 1;
    }
    // The column count is known only once loading has filled the header, so a series of two
    // columns is read first and then refused here with status 1.
    if (header.ndim < 3) {
        std::fprintf(stderr, "%s: the raytracer scene needs 3 columns, the series has %d\n",
                     o->series.c_str(), header.ndim);
        return 1;
    }
    kov::PLOTDATA pd;
    // The plot data only points at the header and the view; both are owned by this function and
    // outlive the render call.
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
