// kovcli verbs with numbers at and beyond their limits: exponent forms read by their value or
// refused, lengths compared without overflow, sizes held to memory, and an interval that is no
// time giving figures per sample with a warning.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "HenonSeries.h"
#include "Kovcli.h"
#include "SeriesFiles.h"
#include "TempDir.h"
#include "load.h"

namespace kov::test {
namespace {

TEST(KovcliLimits, NumbersBeyondTheirLimitsAreRefused) {
    const TempDir dir("kovcli-limits");
    WriteSineSeries(dir / "s.nld", 4096, 1);
    const struct {
        const char* args;
        int status;
        const char* says;  // in the standard output or error
    } cases[] = {
        {"flow --size 1e3 -o f.nld", 0, ""},
        {"info f.nld", 0, "rows: 1000"},
        {"flow --size 1e10 -o g.nld", 2, "--size"},
        {"flow --size 1.2345e2 -o g.nld", 2, "--size"},
        {"lyapmax s.nld --delay 1e0 --dim 2 --steps 2.5e1", 0, "lambda_max"},
        {"lyapmax s.nld --delay 1 --dim 2 --steps 2.55e1", 2, ""},
        {"fnn s.nld --delay 1 --theiler 2000000000", 1, "too short"},
        {"fnn s.nld --delay 1 --dim-max 2147483647", 1, "too short"},
        {"surrogate s.nld --method phase --test 2147483647 -o x.nld", 1,
         "Cannot allocate the memory"},
    };
    for (const auto& c : cases) {
        const CliRun r = RunKovcliIn(dir.path(), c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        EXPECT_NE((r.out + r.err).find(c.says), std::string::npos) << c.args << "\n" << r.err;
    }
}

// The interval line as written, then as a line of letters and as a subnormal number.
TEST(KovcliLimits, AnIntervalThatIsNoTimeGivesFiguresPerSample) {
    const TempDir dir("kovcli-interval");
    const std::vector<double> x = HenonX(4096);
    HEADER h;
    h.FileName = (dir / "one.nld").string();
    h.Size = static_cast<int>(x.size());
    h.ndim = 1;
    h.t_sec = 1.0;
    ASSERT_EQ(SaveNLD(h, x), 0);
    const std::string text = slurp(dir / "one.nld");
    const std::string interval = "BYTE\n1\n";  // the interval line after the sample format
    ASSERT_NE(text.find(interval), std::string::npos);
    for (const char* line : {"abc", "1e-320"}) {
        std::string changed = text;
        changed.replace(text.find(interval), interval.size(), "BYTE\n" + std::string(line) + "\n");
        std::ofstream(dir / (std::string(line) + ".nld"), std::ios::binary) << changed;
    }
    const CliRun perSecond = RunKovcliIn(dir.path(), "lyapmax one.nld --delay 1 --dim 2");
    ASSERT_EQ(perSecond.status, 0) << perSecond.err;
    EXPECT_EQ(perSecond.err.find("warning:"), std::string::npos);
    for (const char* name : {"abc.nld", "1e-320.nld"}) {
        const CliRun r =
            RunKovcliIn(dir.path(), std::string("lyapmax ") + name + " --delay 1 --dim 2");
        EXPECT_EQ(r.status, 0) << name;
        EXPECT_EQ(r.out, perSecond.out) << name;
        EXPECT_NE(r.err.find("warning: the sampling interval"), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace kov::test
