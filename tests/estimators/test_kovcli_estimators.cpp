// The estimator verbs of kovcli end to end: what they print, write and exit with.
#include <gtest/gtest.h>

#include <regex>

#include "Kovcli.h"
#include "Slurp.h"
#include "Systems.h"
#include "TempDir.h"
#include "load.h"

namespace kov {
namespace {

using namespace kov::test;

// The checks here are EXPECT and not ASSERT because ASSERT needs a function returning void, and
// the returned path is also used to initialise a fixture member. A failed save is recorded and the
// path is returned all the same.
std::string writeSeries(const TempDir& dir, const std::string& name, const std::vector<double>& x,
                        double t_sec) {
    HEADER h;
    h.FileName = (dir / name).string();
    h.Size = static_cast<int>(x.size());
    h.ndim = 1;
    h.t_sec = t_sec;
    EXPECT_EQ(SaveNLD(h, x), 0);
    return h.FileName;
}

// Searches for the first "name: number" in the output. The pattern takes digits and points but no
// exponent, so 1e-05 would read as 1. A missing field fails the test and yields 0.0, since
// std::stod would throw on the empty match.
double field(const std::string& out, const std::string& name) {
    std::smatch m;
    const std::regex re(name + ": (-?[0-9.]+)");
    EXPECT_TRUE(std::regex_search(out, m, re)) << out;
    return m.empty() ? 0.0 : std::stod(m[1]);
}

class EstimatorVerbs : public ::testing::Test {
protected:
    // Must stay declared before henon: members are initialised in this order, and writing the
    // series needs the directory to exist.
    TempDir dir{"kov-estim"};
    std::string henon = writeSeries(dir, "henon.nld", HenonX(1 << 14), 1.0);
};

TEST_F(EstimatorVerbs, PrintTheEstimatesAndWriteTheCurves) {
    const std::string curve = (dir / "s.txt").string();
    CliRun r = RunKovcli("lyapmax " + henon + " --delay 1 --dim 2 -o " + curve);
    ASSERT_EQ(r.status, 0);
    EXPECT_NEAR(field(r.out, "lambda_max_nats"), 0.419, 0.02);
    // The same exponent in bits: 0.419 / ln 2 is about 0.604, and the tolerance of 0.02 nats grows
    // to about 0.03 in the same way.
    EXPECT_NEAR(field(r.out, "lambda_max_bits"), 0.419 / std::log(2.0), 0.03);
    EXPECT_TRUE(std::regex_search(r.out, std::regex("fit: [0-9]+ [0-9]+\n")));
    EXPECT_GT(field(r.out, "fit_r2"), 0.99);
    // At the expected 0.419 this bounds the slope error by about 0.105.
    EXPECT_LT(field(r.out, "fit_slope_error"), 0.25 * field(r.out, "lambda_max_nats"));
    // The curve file starts its rows at k = 0, directly below the column names.
    EXPECT_NE(slurp(curve).find("k\ttime\tS(k)\tpairs\n0\t0\t"), std::string::npos);

    r = RunKovcliIn(dir.path(), "lyapmax " + henon + " --delay 1 --dim 2 --fit 2:9");
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("fit: 2 9\n"), std::string::npos);
    EXPECT_EQ(r.err, "");
    // A range over the saturated curve is obeyed, with a warning.
    r = RunKovcliIn(dir.path(), "lyapmax " + henon + " --delay 1 --dim 2 --fit 40:60");
    // A warning leaves the exit status at 0; it shows only on standard error, so scripts that look
    // at the status alone do not notice it.
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("fit: 40 60\n"), std::string::npos);
    EXPECT_NE(r.err.find("warning: the slope over the fit range is not significantly above 0"),
              std::string::npos)
        << r.err;

    r = RunKovcli("d2 " + henon + " --delay 1 --dim-max 6");
    ASSERT_EQ(r.status, 0);
    EXPECT_NEAR(field(r.out, "d2"), 1.22, 0.04);
    EXPECT_GT(field(r.out, "k2_nats"), 0.3);
    EXPECT_TRUE(std::regex_search(r.out, std::regex("plateau: [0-9.e-]+ [0-9.e-]+\n")));

    r = RunKovcli("d2 " + henon + " --delay 1 --dim-max 6 --plateau 0.01:0.1");
    ASSERT_EQ(r.status, 0);
    // A range given by hand need not be the one the program picks, so the tolerance is twice that
    // of the run above.
    EXPECT_NEAR(field(r.out, "d2"), 1.22, 0.08);

    r = RunKovcli("fnn " + henon + " --delay 1 --dim-max 5");
    ASSERT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.starts_with("fnn_dim: 2\ncao_dim: 2\ncao_e2_min: ")) << r.out;

    const std::string lorenz = writeSeries(dir, "lorenz.nld", LorenzX(1 << 14), 0.01);
    // Writes to the same path as the lyapmax run. The mi run on the Henon series below has no -o,
    // so the header checked at the end comes from this Lorenz run.
    r = RunKovcli("mi " + lorenz + " -o " + curve);
    ASSERT_EQ(r.status, 0);
    const double minimum = field(r.out, "first_minimum");
    EXPECT_GE(minimum, 16);
    EXPECT_LE(minimum, 20);
    EXPECT_GT(field(r.out, "mi_floor"), 0.0);
    r = RunKovcliIn(dir.path(), "mi " + henon);
    ASSERT_EQ(r.status, 0);
    // -1 stands for no usable first minimum; decay_delay still offers a positive delay in that
    // case.
    EXPECT_NE(r.out.find("first_minimum: -1\n"), std::string::npos);
    EXPECT_GT(field(r.out, "decay_delay"), 0);
    EXPECT_NE(r.err.find("warning: the first minimum lies within the noise floor"),
              std::string::npos);
    EXPECT_NE(slurp(curve).find("delay\ttime\tI(nats)\n0\t0\t"), std::string::npos);
}

TEST_F(EstimatorVerbs, SurrogateIsWrittenAsASeries) {
    const std::string out = (dir / "s.nld").string();
    const std::string shorter = writeSeries(dir, "short.nld", HenonX(1 << 12), 1.0);
    CliRun r = RunKovcli("surrogate " + shorter + " --method iaaft --seed 3 --test 39 -o " + out);
    ASSERT_EQ(r.status, 0);
    // For 39 surrogates the expected value equals 2 / (39 + 1) = 0.05.
    EXPECT_NEAR(field(r.out, "significance"), 0.05, 1e-9);
    HEADER h;
    h.FileName = out;
    // Only the file name is set beforehand; LoadNLD fills in the size and dimension that are
    // checked next.
    const BlockPtr s = LoadNLD(h);
    ASSERT_TRUE(s);
    EXPECT_EQ(h.Size, 1 << 12);
    EXPECT_EQ(h.ndim, 1);
    std::vector<double> a(s->values().begin(), s->values().end());
    std::vector<double> b = HenonX(1 << 12);
    // An iaaft surrogate reorders the values of its series. Once sorted, both must agree exactly,
    // which also shows that writing and reading the file lose no digits.
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b);
}

TEST_F(EstimatorVerbs, UsageAndRefusals) {
    const std::string noise = writeSeries(dir, "noise.nld", WhiteNoise(1 << 12), 1.0);
    const std::string out = (dir / "x.nld").string();
    struct Case {
        std::string args;
        int status;
    };
    // Status 2 marks a command line that cannot be used: an argument missing, unknown or
    // malformed. Status 1 marks a well-formed command refused for its values or its data, such as
    // "--bins 1", a missing file or a column the series does not have. A new refusal has to go on
    // the matching side.
    const Case cases[] = {
        {"lyapmax " + henon + " --dim 2", 2},
        {"lyapmax " + henon + " --delay x --dim 2", 2},
        {"lyapmax " + henon + " --delay 1 --dim 2 --fit 5", 2},
        {"lyapmax " + henon + " --delay 1 --dim 2 --bogus 1", 2},
        {"lyapmax " + henon + " --delay 1 --dim 2 --column 1", 1},
        {"lyapmax " + noise + " --delay 1 --dim 2", 1},
        {"d2 " + noise + " --delay 1 --dim-max 20", 1},
        {"lyapmax " + (dir / "missing.nld").string() + " --delay 1 --dim 2", 1},
        {"d2 " + henon + " --delay 1", 2},
        {"d2 " + henon + " --delay 1 --dim-max 6 --plateau 1e6:1e7", 1},
        {"mi " + henon + " --bins 1", 1},
        {"mi", 2},
        {"fnn " + henon, 2},
        {"fnn " + henon + " --delay 0", 1},
        {"surrogate " + henon + " --method shuffle -o " + out, 2},
        {"surrogate " + henon + " --method phase", 2},
        {"surrogate " + henon + " --method phase --test 19 --statistic bogus -o " + out, 2},
        {"surrogate " + henon + " --method phase --test 19 --stat-dim 0 -o " + out, 1},
        {"surrogate " + henon + " --method phase --column 3 -o " + out, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunKovcli(c.args).status, c.status) << c.args;
    }
    // The refusals and warnings say why.
    EXPECT_NE(RunKovcliIn(dir.path(), "lyapmax " + noise + " --delay 1 --dim 2")
                  .err.find("does not rise linearly"),
              std::string::npos);
    // Noise has no embedding dimension to find: fnn still prints its fields, with cao_dim 0, and
    // explains it in a warning.
    const CliRun fnn = RunKovcliIn(dir.path(), "fnn " + noise + " --delay 1");
    EXPECT_NE(fnn.out.find("cao_dim: 0\n"), std::string::npos);
    EXPECT_NE(fnn.err.find("warning: E2 stays within 0.1 of 1"), std::string::npos);
}

}  // namespace
}  // namespace kov
