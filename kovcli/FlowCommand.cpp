// kovcli flow [--x F] [--y F] [--z F] [--size N] [--accuracy E] [--dt H] [--start X,Y,Z]
// [--ascii] -o FILE: integrates a flow as the workbench's generator does and writes the series.
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "TextNumbers.h"
#include "VerbOptions.h"
#include "flow.h"
#include "load.h"

namespace kovcli {

namespace {

int usageError(const std::string& what) {
    std::fprintf(stderr,
                 "kovcli flow: %s\nusage: kovcli flow [--x F] [--y F] [--z F] [--size N] "
                 "[--accuracy E] [--dt H] [--start X,Y,Z] [--ascii|--csv] -o FILE|-\n",
                 what.c_str());
    return 2;
}

bool isNumber(std::string_view text) {
    const std::string copy(text);
    const char* end = copy.c_str();
    kov::DecimalPrefix(copy.c_str(), &end);
    return end != copy.c_str() && *end == '\0';
}

// "X,Y,Z" into the start values (each cut to 14 characters, as the start-values dialog does).
bool readStart(std::string_view text, kov::DEQ& deq) {
    const std::size_t first = text.find(',');
    const std::size_t second = first == std::string_view::npos ? first : text.find(',', first + 1);
    if (second == std::string_view::npos || text.find(',', second + 1) != std::string_view::npos) {
        return false;
    }
    const std::string_view x = text.substr(0, first);
    const std::string_view y = text.substr(first + 1, second - first - 1);
    const std::string_view z = text.substr(second + 1);
    if (!isNumber(x) || !isNumber(y) || !isNumber(z)) {
        return false;
    }
    kov::SetStartValues(deq, x, y, z);
    return true;
}

}  // namespace

int runFlow(std::span<char* const> args) {
    kov::DEQ deq;
    std::string output;
    bool ascii = false;
    bool csv = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--ascii" || arg == "--csv") {
            (arg == "--csv" ? csv : ascii) = true;
            continue;
        }
        std::string* field = arg == "--x"          ? &deq.xtext
                             : arg == "--y"        ? &deq.ytext
                             : arg == "--z"        ? &deq.ztext
                             : arg == "--size"     ? &deq.ndata
                             : arg == "--accuracy" ? &deq.accuracy
                             : arg == "--dt"       ? &deq.time_step
                             : arg == "-o"         ? &output
                                                   : nullptr;
        const bool start = arg == "--start";
        if (field == nullptr && !start) {
            return usageError("unknown argument '" + std::string(arg) + "'");
        }
        if (i + 1 >= args.size()) {
            return usageError("missing value after " + std::string(arg));
        }
        const char* value = args[++i];
        if (start) {
            if (!readStart(value, deq)) {
                return usageError("--start needs three numbers X,Y,Z");
            }
        } else if (field == &deq.ndata && kov::InExponentForm(value)) {
            // The size's own rule reads only the leading digits: "1e6" would be one row.
            const std::optional<int> rows = kov::ExponentFormInt(value);
            if (!rows) {
                return usageError("--size needs a whole number of rows");
            }
            *field = std::to_string(*rows);
        } else {
            *field = value;
        }
    }
    if (output.empty()) {
        return usageError("missing -o FILE");
    }
    if (ascii && csv) {
        return usageError("--ascii and --csv exclude each other");
    }

    kov::FlowEngine engine;
    engine.stopAtNonFinite = true;
    std::string reason;
    if (kov::MakeSure(deq, engine.parser, &reason) != 0) {
        std::fprintf(stderr, "%s\n", reason.c_str());
        return 1;
    }
    const kov::FlowResult result = kov::RungeKutta(
        deq, engine, {}, {},
        [](const std::string& text) { std::fprintf(stderr, "Kovalin: %s\n", text.c_str()); });
    if (const std::string why = kov::FlowFailureText(result, deq.ndata); !why.empty()) {
        // The integrator's own failure is told as the generator's window tells it.
        if (result.status == kov::FlowStatus::IntegratorFailed) {
            std::fprintf(stderr, "\n%s\n", why.c_str());
        } else {
            std::fprintf(stderr, "kovcli flow: %s\n", why.c_str());
        }
        return 1;
    }
    kov::HEADER header = kov::FlowHeader(result.ndata);
    header.FileName = output;
    header.Labels = {"x", "y", "z"};
    if (!WriteSeriesOutput(output, csv ? 2 : ascii ? 1 : 0, header, result.series->values())) {
        return RefuseWrite("flow", output);
    }
    return 0;
}

}  // namespace kovcli
