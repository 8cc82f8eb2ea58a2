// makeheartbeat: writes the synthetic heart signal the monitor demonstrates with, as an 8-bit
// mono WAV file at 4000 samples per second.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "Heartbeat.h"
#include "KovVersion.h"
#include "Recording.h"

namespace {

constexpr const char* kUsage =
    "usage: makeheartbeat [FILE] [--seconds S] [--seed N]\n"
    "  writes a synthetic heart signal to FILE (default examples/heartbeat.wav)\n"
    "  --seconds S  length in seconds (default 1100: more than one full RR history)\n"
    "  --seed N     seed of the noise and of the RR variation (default 1)\n";

struct Arguments {
    std::string file = "examples/heartbeat.wav";
    vtx::HEARTBEATPARAMS params;
};

// Accepts text only when strtod consumes all of it: empty text leaves end at text, 12x leaves it
// at the x. errno is cleared first because strtod sets it on overflow but never resets it.
std::optional<double> Number(const char* text) {
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0') {
        return std::nullopt;
    }
    return v;
}

std::optional<Arguments> Parse(int argc, char** argv) {
    Arguments args;
    bool fileGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // An option in last place has no value, so it falls through to the branch for leading
        // dashes and is refused.
        const bool hasValue = i + 1 < argc;
        if (a == "--seconds" && hasValue) {
            const auto s = Number(argv[++i]);
            if (!s || *s <= 0.0 || *s > 86400.0) {
                return std::nullopt;
            }
            args.params.seconds = *s;
        } else if (a == "--seed" && hasValue) {
            const auto n = Number(argv[++i]);
            // Tested before the cast, since converting a double outside the 32-bit range is
            // undefined. 4294967295 is the largest seed, and 1.5 is refused as not whole.
            if (!n || *n < 0.0 || *n > 4294967295.0 || *n != std::floor(*n)) {
                return std::nullopt;
            }
            args.params.seed = static_cast<std::uint32_t>(*n);
        } else if (a.starts_with("--") || fileGiven) {
            // Covers unknown options and a second file name; a word with a single dash counts as a
            // file name.
            return std::nullopt;
        } else {
            args.file = a;
            fileGiven = true;
        }
    }
    return args;
}

}  // namespace

int main(int argc, char** argv) {
    // These two options win wherever they stand, even beside arguments that Parse would refuse.
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::string_view(argv[i]) == "--version") {
            std::printf("makeheartbeat %s\n", kov::kVersion);
            return 0;
        }
    }
    const std::optional<Arguments> args = Parse(argc, argv);
    // Exit status 2 means unusable arguments, 1 a file that could not be written.
    if (!args) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const vtx::HEARTBEAT beat = vtx::SynthesizeHeartbeat(args->params);
    if (!vtx::WriteWav8(args->file, beat.samples)) {
        std::fprintf(stderr, "makeheartbeat: unable to write '%s'\n", args->file.c_str());
        return 1;
    }
    std::printf("%s: %.0f s, %zu beats\n", args->file.c_str(), args->params.seconds,
                beat.beats.size());
    return 0;
}
