// nldconv: converts a series file (NLD, WAV or text table) into an NLD file. With arguments it
// converts at once; without, it opens its dialog.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Converter.h"
#include "KovVersion.h"
#ifdef NLDCONV_WINDOW
#include "ConverterWindow.h"
#endif

namespace {

// Goes to standard output when asked for with --help, and to standard error with exit code 2 when
// the arguments cannot be parsed.
constexpr const char* kUsage =
    "usage: nldconv SOURCE [DESTINATION] [--size N] [--sample-time S] [--format 8|64]\n"
    "       nldconv --window [SOURCE]\n"
    "  converts SOURCE into the NLD file DESTINATION (default: derived from SOURCE)\n"
    "  SOURCE           NLD, WAV, EDF/BDF or a text table; - reads standard input\n"
    "  --size N         rows to write (default: all)\n"
    "  --sample-time S  sampling interval in seconds (default: the file's)\n"
    "  --format 8|64    \"8 Bit Integer\" (default) or \"64 Bit Floating point\" samples\n"
    "  --window         open the dialog, with SOURCE in \"Source File\"; converts on \"Convert\"\n"
    "  --help           this text (also -h)\n"
    "  --version        the program's version\n"
    "  an option's value follows it or an equals sign: --size 100 or --size=100\n";

// An option left out stays empty, which lets main tell "not given" from a given 0 and fall back to
// the source's own value.
struct Arguments {
    std::vector<std::string> files;
    std::optional<int> size;
    std::optional<double> sampleTime;
    int format = 0;
};

// Returns nothing for an unknown option, an option without its value, a format other than 8 or 64,
// a third file name or no file name at all. Numbers are not judged here: "--size abc" yields 0,
// which Convert refuses later.
std::optional<Arguments> ParseArguments(int argc, char** argv) {
    Arguments args;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        // "--name=value" reads as "--name value".
        std::optional<std::string> given;
        // Only arguments that start with two dashes are split, so a file named "a=b.txt" stays
        // whole. The value is copied before the name is shortened, since both come from the same
        // view.
        if (const std::size_t equals = a.find('='); a.starts_with("--") && equals != a.npos) {
            given = std::string(a.substr(equals + 1));
            a = a.substr(0, equals);
        }
        const bool hasValue = given || i + 1 < argc;
        // Taking a separate value advances i, so each branch may call this only once and only
        // after hasValue was found true; a second call would swallow the next argument.
        const auto value = [&]() { return given ? *given : std::string(argv[++i]); };
        if (a == "--size" && hasValue) {
            args.size = kov::LeadingSize(value());
        } else if (a == "--sample-time" && hasValue) {
            args.sampleTime = std::strtod(value().c_str(), nullptr);
        } else if (a == "--format" && hasValue) {
            const std::string f = value();
            if (f != "8" && f != "64") {
                return std::nullopt;
            }
            args.format = f == "8" ? 0 : 1;
        } else if (a.starts_with("--") || args.files.size() == 2) {
            return std::nullopt;
        } else {
            args.files.emplace_back(a);
        }
    }
    if (args.files.empty()) {
        return std::nullopt;
    }
    return args;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "nldconv: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Scanned before anything else, so help and version win wherever they stand, even beside
    // arguments that would be refused.
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == "--version") {
            std::printf("nldconv %s\n", kov::kVersion);
            return 0;
        }
    }
#ifdef NLDCONV_WINDOW
    if (argc == 1) {
        return kov::RunConverterWindow(argc, argv);
    }
    // With more than one argument after it, "--window" falls through to ParseArguments, which
    // refuses it as an unknown option.
    if (std::string_view(argv[1]) == "--window" && argc <= 3) {
        return kov::RunConverterWindow(
            argc, argv,
            argc == 3 ? std::optional<QString>(QString::fromLocal8Bit(argv[2])) : std::nullopt);
    }
#endif
    const std::optional<Arguments> args = ParseArguments(argc, argv);
    if (!args) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    kov::CONVERTER conv;
    conv.Header.FileName = args->files[0];
    std::string refusal;
    kov::READEROPTIONS options = kov::ConverterReaderOptions();
    // Captures refusal by reference, so that string has to outlive the load; if several reasons
    // are reported, the last one stays.
    options.Refusal = [&refusal](const std::string& why) { refusal = why; };
    options.Notice = [](const std::string& what) { std::fprintf(stderr, "%s\n", what.c_str()); };
    if (!kov::LoadSource(conv, options)) {
        return Fail(kov::LoadFailureMessage(conv, refusal));
    }
    // Has to follow LoadSource, which sets the derived name and would overwrite one given earlier.
    if (args->files.size() == 2) {
        conv.SaveHeader.FileName = args->files[1];
    }
    // The defaults come from the header the load has just filled: without --size, a source of 1000
    // rows is written with all 1000.
    conv.SaveHeader.Size = args->size.value_or(conv.Header.Size);
    conv.SaveHeader.t_sec = args->sampleTime.value_or(conv.Header.t_sec);
    conv.format = args->format;
    const kov::ConvertResult result = kov::Convert(conv);
    if (result != kov::ConvertResult::Written) {
        return Fail(kov::ConvertMessage(result, conv));
    }
    // Asked only after a successful write, when Convert has already ruled out NaN, which would
    // break the sorting behind the warning. The warning goes to standard error and leaves the exit
    // code at 0.
    if (const std::string warning = kov::ByteFormatWarning(conv); !warning.empty()) {
        std::fprintf(stderr, "nldconv: %s\n", warning.c_str());
    }
    std::printf("%s\n", kov::ConvertMessage(result, conv).c_str());
    return 0;
}
