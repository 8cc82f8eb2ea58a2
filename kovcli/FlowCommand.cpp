// kovcli flow [--x F] [--y F] [--z F] [--size N] [--accuracy E] [--dt H] [--start X,Y,Z]
// [--ascii|--csv] -o FILE|-: integrates a flow as the workbench's generator does and writes the
// series.
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Cli.h"
#include "TextNumbers.h"
#include "VerbOptions.h"
#include "flow.h"
#include "load.h"

namespace kovcli {

namespace {

// The whole text must be a number: the parse has to move past the start and stop at the ending
// zero. The copy supplies that zero, which a slice of "1,2,3" doesn't have.
bool isNumber(std::string_view text) {
    const std::string copy(text);
    const char* end = copy.c_str();
    kov::DecimalPrefix(copy.c_str(), &end);
    return end != copy.c_str() && *end == '\0';
}

// "X,Y,Z" into the start values (each cut to 14 characters, as the start-values dialog does).
bool readStart(std::string_view text, kov::DEQ& deq) {
    // Exactly two commas are needed. Without a first one the second counts as missing too, so one
    // test turns down both "1" and "1,2"; the search after the second comma turns down "1,2,3,4".
    const std::size_t first = text.find(',');
    const std::size_t second = first == std::string_view::npos ? first : text.find(',', first + 1);
    if (second == std::string_view::npos || text.find(',', second + 1) != std::string_view::npos) {
        return false;
    }
    const std::string_view x = text.substr(0, first);
    // For "1,20,3" the commas are at 1 and 4, so this takes 4 - 1 - 1 = 2 characters from position
    // 2: "20".
    const std::string_view y = text.substr(first + 1, second - first - 1);
    const std::string_view z = text.substr(second + 1);
    // All three parts are checked before any is stored, so a refused text leaves the start values
    // unchanged.
    if (!isNumber(x) || !isNumber(y) || !isNumber(z)) {
        return false;
    }
    kov::SetStartValues(deq, x, y, z);
    return true;
}

// The start values stay one text until the command line is parsed; runFlow then splits them into
// deq.
struct FlowOptions {
    kov::DEQ deq;
    std::string start;
    std::string output;
    bool ascii = false;
    bool csv = false;
};

void describe(VerbCli& cli, FlowOptions& o) {
    // A second, untouched DEQ supplies the defaults shown in the help, the same values that o.deq
    // holds before parsing.
    const kov::DEQ defaults;
    cli.value("--x", o.deq.xtext, "F", "the right-hand side of dx/dt", defaults.xtext);
    cli.value("--y", o.deq.ytext, "F", "the right-hand side of dy/dt", defaults.ytext);
    cli.value("--z", o.deq.ztext, "F", "the right-hand side of dz/dt", defaults.ztext);
    cli.value("--size", o.deq.ndata, "N", "the number of samples", defaults.ndata, "samples");
    cli.value("--accuracy", o.deq.accuracy, "E", "the integrator's accuracy", defaults.accuracy);
    cli.value("--dt", o.deq.time_step, "H",
              "the integrator's first trial step; the samples are its accepted adaptive steps, "
              "not equally spaced in time",
              defaults.time_step, "time units");
    cli.value("--start", o.start, "X,Y,Z", "the start values",
              defaults.XStart + "," + defaults.YStart + "," + defaults.ZStart);
    cli.flag("--ascii", o.ascii, "writes text instead of NLD");
    cli.flag("--csv", o.csv, "writes comma-separated values with a header row instead of NLD");
    cli.value("-o", o.output, "FILE", "the series file ('-': standard output)")->required();
    cli.lastValueCounts();
}

}  // namespace

std::unique_ptr<VerbCli> makeFlowCli() { return MakeVerbCli<FlowOptions>("flow", describe); }

int runFlow(std::span<char* const> args) {
    const auto cli = MakeVerbCli<FlowOptions>("flow", describe);
    if (const std::optional<int> status = cli->parse(args)) {
        return *status;
    }
    // A reference, not a copy: the start values and the size are changed in place below and the
    // integrator reads them from here.
    kov::DEQ& deq = cli->options.deq;
    const std::string& output = cli->options.output;
    const bool ascii = cli->options.ascii;
    const bool csv = cli->options.csv;
    // Empty text means that no start values were given, and the defaults in deq stand.
    if (!cli->options.start.empty() && !readStart(cli->options.start, deq)) {
        return cli->refuse("--start needs three numbers X,Y,Z");
    }
    if (kov::InExponentForm(deq.ndata)) {
        // The size's own rule reads only the leading digits: "1e6" would be one row.
        const std::optional<int> rows = kov::ExponentFormInt(deq.ndata);
        if (!rows) {
            return cli->refuse("--size needs a whole number of rows");
        }
        // The size goes back as plain digits, because the code further on reads it as text.
        deq.ndata = std::to_string(*rows);
    }
    if (ascii && csv) {
        return cli->refuse("--ascii and --csv exclude each other");
    }

    kov::FlowEngine engine;
    engine.stopAtNonFinite = true;
    std::string reason;
    // Checks the flow with the parser of the same engine that integrates below, so a refusal comes
    // before any step is computed.
    if (kov::MakeSure(deq, engine.parser, &reason) != 0) {
        std::fprintf(stderr, "%s\n", reason.c_str());
        return 1;
    }
    const kov::FlowResult result = kov::RungeKutta(
        deq, engine, {}, {},
        [](const std::string& text) { std::fprintf(stderr, "Kovalin: %s\n", text.c_str()); });
    // Empty text stands for success; any other text ends the verb before the output is opened.
    if (const std::string why = kov::FlowFailureText(result, deq.ndata); !why.empty()) {
        // The integrator's own failure is told as the generator's window tells it.
        if (result.status == kov::FlowStatus::IntegratorFailed) {
            std::fprintf(stderr, "\n%s\n", why.c_str());
        } else {
            std::fprintf(stderr, "kovcli flow: %s\n", why.c_str());
        }
        return 1;
    }
    // The row count comes from the result, not from the size text that was asked for.
    kov::HEADER header = kov::FlowHeader(result.ndata);
    header.FileName = output;
    header.Labels = {"x", "y", "z"};
    // The format is 2 for comma-separated values, 1 for text and 0 for NLD. The order of the tests
    // doesn't matter, since both flags together were refused above.
    if (!WriteSeriesOutput(output, csv ? 2 : ascii ? 1 : 0, header, result.series->values())) {
        return RefuseWrite("flow", output);
    }
    return 0;
}

}  // namespace kovcli
