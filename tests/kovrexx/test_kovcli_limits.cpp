// Setters then analyses with values at and beyond every limit: each ends as a refused call or a
// failed job, never as a crash or a result that poses as one.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "InterpreterFaults.h"
#include "Kovcli.h"
#include "SeriesFiles.h"
#include "TempDir.h"
#include "load.h"

namespace {

namespace fs = std::filesystem;
using kov::test::CliRun;

struct LimitCase {
    const char* name;
    int rows;           // of the sine series given to the macro
    const char* macro;  // says what the test compares
    int status;
    const char* out;  // the interpreter traces an incorrect call to standard output
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class KovcliLimits : public ::testing::TestWithParam<LimitCase> {};

constexpr char kEndlessRecursion[] =
    "say 'before'\ncall r 1\nexit 0\nr: procedure\n  call r arg(1) + 1\n";

TEST_P(KovcliLimits, EndsAsARefusalOrAFailedJob) {
    const LimitCase& c = GetParam();
    if (c.macro == std::string_view(kEndlessRecursion) &&
        kov::test::kInterpreterTracebackOverflows) {
        GTEST_SKIP() << "the interpreter's traceback of a deep error writes past its buffer";
    }
    if (c.macro == std::string_view(kEndlessRecursion) && kov::test::kDeepRecursionOutgrowsMemory) {
        GTEST_SKIP() << "an instrumented process runs out of memory before the stack guard";
    }
    const kov::test::TempDir tmp("kovcli-limits");
    kov::test::WriteSineSeries(tmp.path() / "s.ts.nld", c.rows, 1);
    std::ofstream(tmp.path() / "m.cmd") << c.macro;
    const CliRun r = kov::test::RunKovcliIn(tmp.path(), "macro m.cmd s.ts.nld", "</dev/null");
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, c.out) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KovcliLimits,
    ::testing::Values(
        // m + 1 of the entropy once overflowed into an out-of-bounds read.
        LimitCase{"EntropyAtTheLargestDimension", 1024,
                  "call SETEMBEDDINGDIM 2147483647\nsay CALCKOLMOGOROV()\n", 0, "1\n"},
        // (dim + 2)^3 numbers of the fit, far beyond the series.
        LimitCase{"LyapunovDimensionBeyondTheSeries", 1024,
                  "call SETEMBEDDINGDIM 1000\nsay CALCLYAPUNOV() GETLYAPUNOVEXPONENTS()\n", 0,
                  "1 0\n"},
        // The fit of a pure sine becomes singular: all zeros, which are no exponents.
        LimitCase{"SingularFitIsNoResult", 16384,
                  "call SETDELAY 16\ncall SETEMBEDDINGDIM 2\n"
                  "say CALCLYAPUNOV() GETLYAPUNOVEXPONENTS()\n",
                  0, "1 0\n"},
        LimitCase{
            "ExponentFormExactInteger", 1024,
            "say SETDELAY(1e1) GETDELAY(0) SETEMBEDDINGDIM('2.5E+0' * 2) GETEMBEDDINGDIM(0)\n", 0,
            "0 10 0 5\n"},
        LimitCase{"ExponentFormBeyondTheIntRange", 1024, "say SETDELAY(1e10)\n", 40,
                  "     1 +++ say SETDELAY(1e10)\n"},
        LimitCase{"ExponentFormFraction", 1024, "say SETEMBEDDINGDIM(1.5e0)\n", 40,
                  "     1 +++ say SETEMBEDDINGDIM(1.5e0)\n"},
        // Halted before the macro thread's stack runs out, without a trace of every level.
        LimitCase{"EndlessRecursion", 1024, kEndlessRecursion, 11, "before\n"}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return info.param.name; });

}  // namespace
