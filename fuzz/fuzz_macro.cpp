// Fuzzes macro call sequences: each input becomes a macro of setters with arbitrary arguments
// followed by analyses and getters, run by kovcli's macro verb against a small loaded series.
// Every call must end as an answer or an incorrect call: never a crash, a hang or a leak.
#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Kov_memory.h"
#include "load.h"

namespace kovcli {
int runMacro(std::span<char* const> args);
}

namespace {

// Called with up to two random arguments each, to leave odd settings behind for the analysis that
// follows.
constexpr std::array kSetters = {
    "SETDELAY",       "SETEMBEDDINGDIM", "SETMAXDIMENSION", "SETTSLENGTH",  "SETTSOFFSET",
    "PLOT1D",         "PLOTFUNCTION",    "SETVIEWPORT",     "GETDELAY",     "GETEMBEDDINGDIM",
    "RANKTS",         "CALCMUTUALINFORMATION", "ADDSPECIALPOINTS", "SHOWSPECIALPOINTS",
};
// Called without arguments, so they work on whatever the earlier calls have set. The getters among
// them may run before the analysis whose result they ask for.
constexpr std::array kAnalyses = {
    "CALCAUTOCORRELATION", "CALCLYAPUNOV",        "CALCKOLMOGOROV",   "CALCCORRELATIONDIM",
    "CALCSINGULARVALUES",  "CALCPREDICTIONERROR", "CALCWAVELET",      "CALCMUTUALINFORMATION",
    "CALCFILLFACTOR",      "CALCLYAPUNOVBIFURCATION", "CALCMAXLYAPUNOV", "GETLYAPUNOVEXPONENTS",
    "GETCORRELATIONDIM",   "GETENTROPYVALUES",    "GETACFMIN",        "GETMAXLYAPUNOV",
    "CALCCORRSUM",         "GETD2",               "GETK2",            "CALCFNN",
    "MAKESURROGATE",       "CALCRQA",             "GETRQA",
};
// Holds both ends of the 32-bit int range, a number far beyond it, exponent forms, a word that is
// no number and an empty text.
constexpr std::array kEdgeNumbers = {
    "0", "1", "-1", "2", "3", "16", "30", "31", "1000", "2147483647", "-2147483648",
    "1e10", "1e3", "1.5e0", "99999999999", "abc", "",
};

struct Paths {
    std::string dir;
    std::string macro;
    std::string series;
};

// The folder, the macro's file and a 512-row series, made once; standard output (the macros'
// traces) goes to /dev/null.
const Paths& paths() {
    // The static initialiser runs once per process, so later inputs reuse the folder and overwrite
    // the same macro file.
    static const Paths made = [] {
        // Has to be a writable array, since mkdtemp puts the folder's real name over the X
        // characters.
        char pattern[] = "/tmp/fuzz-macro-XXXXXX";
        Paths p;
        p.dir = mkdtemp(pattern);
        p.macro = p.dir + "/m.cmd";
        p.series = p.dir + "/s.ts.nld";
        // The count must equal Size * ndim of the header below, 512 * 2.
        std::vector<double> v(512 * 2);
        for (std::size_t i = 0; i < v.size(); ++i) {
            v[i] = std::sin(0.07 * static_cast<double>(i)) + 0.3 * std::sin(0.31 * i);
        }
        kov::HEADER h;
        h.FileName = p.series;
        h.Size = 512;
        h.ndim = 2;
        h.t_sec = 0.01;
        kov::SaveNLD(h, v);
        // Points the settings file into the temporary folder.
        setenv("KOV_INI", (p.dir + "/KOV.INI").c_str(), 1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
        return p;
    }();
    return made;
}

std::string argument(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 2)) {
        case 0:
            return in.PickValueInArray(kEdgeNumbers);
        case 1:
            return std::to_string(in.ConsumeIntegralInRange(-100, 5000));
        default:
            return in.ConsumeRandomLengthString(12);
    }
}

// A REXX string literal of any text.
std::string quoted(const std::string& text) {
    // Doubles each quote, so that it's becomes 'it''s', and drops line breaks and NULs, which
    // would otherwise cut the literal short.
    std::string out = "'";
    for (const char c : text) {
        if (c == '\n' || c == '\r' || c == '\0') {
            continue;
        }
        out += c;
        if (c == '\'') {
            out += '\'';
        }
    }
    return out + "'";
}

}  // namespace

// Builds at most 6 steps of up to 3 setter calls and one analysis, 24 calls in all. An input that
// has run out yields the lowest choices, so an empty one still makes a macro with a single
// CALCAUTOCORRELATION call.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Paths& p = paths();
    FuzzedDataProvider in(data, size);
    // A failing call jumps to the syntax label at the end, which turns it into exit 1.
    std::string macro = "signal on syntax\n";
    const int steps = in.ConsumeIntegralInRange(1, 6);
    for (int s = 0; s < steps; ++s) {
        const int setters = in.ConsumeIntegralInRange(0, 3);
        for (int k = 0; k < setters; ++k) {
            const int args = in.ConsumeIntegralInRange(0, 2);
            std::string call = std::string("r = ") + in.PickValueInArray(kSetters) + "(";
            for (int a = 0; a < args; ++a) {
                call += (a > 0 ? ", " : "") + quoted(argument(in));
            }
            macro += call + ")\n";
        }
        macro += std::string("r = ") + in.PickValueInArray(kAnalyses) + "()\n";
    }
    macro += "exit 0\nsyntax:\nexit 1\n";
    // The temporary stream closes at the end of this statement, so the macro is completely on disk
    // before runMacro opens it.
    std::ofstream(p.macro) << macro;
    std::array<char*, 2> args{const_cast<char*>(p.macro.c_str()),
                              const_cast<char*>(p.series.c_str())};
    kovcli::runMacro(args);
    return 0;
}
