/*
 * Runs corrint on small series and holds its integrals, slopes, record fields and trace files to
 * references: the plain pair loop of PlainPairs.h, series whose slope is known beforehand, and
 * inputs it has to refuse. The tests share a fixture that fills the input fields of a record,
 * makes the call and keeps the trace files in a temporary directory. Results come back two ways,
 * as blocks in the outcome and as fields written to the record, so several tests check both.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>

#include "HenonSeries.h"
#include "PlainPairs.h"
#include "TempDir.h"
#include "dimension.h"

namespace kov {
namespace {

namespace fs = std::filesystem;

class CorrInt : public ::testing::Test {
protected:
    void SetUp() override { m_options.traceDir = m_dir; }

    // `rec` is both input and output: the three fields set here are read by corrint, and the
    // results land in the same record. `x` holds rows times `cols` values, row-major, so its size
    // is divided by `cols` to get the rows.
    CorrIntOutcome run(const std::vector<double>& x, int delay, int dims, int used,
                       CORDIMSTRUCT& rec, int cols = 1) {
        rec.delay = delay;
        rec.dim_E = dims;
        rec.used_dim_E = used;
        return corrint(x, static_cast<int>(x.size()) / cols, cols, rec, m_options, {}, {});
    }

    // A file that cannot be opened gives an empty string, so a test for "" accepts a missing file
    // as well as an empty one.
    std::string readTrace(const char* name) const {
        std::ifstream in(m_dir / name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Must stay declared before m_dir, which is initialised from its path.
    test::TempDir m_tmp{"cordim"};
    fs::path m_dir = m_tmp.path();
    CorrIntOptions m_options;
};

// A row has dims + 1 values: log10 of the radius in column 0, then dimensions 1 to dims. With dims
// = 4, row 2 and column 3 are element 2 * 5 + 3 = 13.
double at(const BlockPtr& m, int dims, int row, int col) {
    return (*m)[static_cast<std::size_t>(row) * (dims + 1) + col];
}

// Local slopes of dimension m over the bins whose radius lies in [rLo, rHi].
std::vector<double> slopesBetween(const BlockPtr& intMatrix, const CORDIMSTRUCT& rec, int m,
                                  double rLo, double rHi) {
    std::vector<double> slopes;
    for (int b = 0; b < rec.neps; ++b) {
        // Column 0 is a base-10 logarithm, while the limits are plain radii.
        const double r = std::pow(10.0, at(intMatrix, rec.dim_E, b, 0));
        if (r >= rLo && r <= rHi) {
            slopes.push_back(at(intMatrix, rec.dim_E, b, m));
        }
    }
    return slopes;
}

TEST_F(CorrInt, RefusesInputItCannotAnalyse) {
    std::vector<double> wave(64);
    for (std::size_t i = 0; i < wave.size(); ++i) {
        wave[i] = std::sin(0.3 * static_cast<double>(i));
    }
    std::vector<double> withNan = wave;
    withNan[5] = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> tiny = wave;
    // The sine now spans at most 2e-6, far below the smallest radius 1/8192, about 1.2e-4.
    for (double& v : tiny) {
        v *= 1e-6;
    }
    // Constant over the rows the pairs use, varying only in the last rows.
    std::vector<double> flatStart(64, 1.0);
    // With delay 2 and 3 dimensions there are 64 - 6 = 58 vectors, and the last one reads up to
    // row 57 + 2 * 2 = 61. Row 63 therefore widens the range of the series but enters no distance.
    flatStart[63] = 2.0;
    struct Case {
        const char* name;
        std::vector<double> x;
        int delay;
        int dims;
    };
    // The first two cases sit on the limit of the vector count: 64 - 8 * 8 = 0 vectors, and 64 - 9
    // * 7 = 1 vector, which has no partner to form a pair.
    const Case cases[] = {
        {"longer embedding than series", wave, 8, 8},
        {"a single vector", wave, 9, 7},
        {"zero delay", wave, 0, 3},
        {"constant", std::vector<double>(64, 3.0), 1, 2},
        {"not a number", withNan, 1, 2},
        {"range below the smallest radius", tiny, 1, 2},
        {"all used distances zero", flatStart, 2, 3},
    };
    for (const Case& c : cases) {
        CORDIMSTRUCT rec;
        // A marker value: a refusal has to leave it, while a finished run sets 2.
        rec.Crtl = 3;
        const CorrIntOutcome out = run(c.x, c.delay, c.dims, 1, rec);
        EXPECT_FALSE(out.done()) << c.name;
        EXPECT_FALSE(out.refusal.empty()) << c.name;
        EXPECT_FALSE(out.blocks.CORMatrix) << c.name;
        EXPECT_EQ(rec.Crtl, 3) << c.name;
        EXPECT_EQ(rec.neps, kCorrBins) << c.name;
    }
}

// The integral against the plain loop followed by the method's cumulation and smoothing.
TEST_F(CorrInt, IntegralIsTheSmoothedCumulativePlainCount) {
    std::mt19937_64 gen(3);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::vector<double> x(1200);
    double v = 0.0;
    for (double& e : x) {
        // Carrying over 0.9 of the previous value makes neighbours in time close in value too, so
        // the time window has close pairs to take out.
        v = 0.9 * v + normal(gen);
        e = v;
    }
    const int delay = 2;
    const int dims = 4;
    const int used = 3;
    CORDIMSTRUCT rec;
    const CorrIntOutcome out = run(x, delay, dims, used, rec);
    ASSERT_TRUE(out.done()) << out.refusal;

    // The values are narrowed to float before the range is taken, since the comparisons below are
    // exact and a range rounded differently would shift the scale.
    float lo = static_cast<float>(x[0]);
    float hi = lo;
    for (double e : x) {
        lo = std::min(lo, static_cast<float>(e));
        hi = std::max(hi, static_cast<float>(e));
    }
    const CorrBinScale scale = scaleFor(hi - lo, dims);
    // 1200 - 2 * 4 = 1192 vectors. The window is (3 - 1) * 2 = 4, so the second integral holds the
    // pairs more than 4 rows apart.
    const std::int64_t n = static_cast<std::int64_t>(x.size()) - delay * dims;
    const CorrPairCounts plain = plainCounts(x, n, delay, dims, (used - 1) * delay, scale);
    for (const auto& [counts, matrix] : {std::pair{&plain.all, out.blocks.CORMatrix},
                                         std::pair{&plain.far, out.blocks.CORTMatrix}}) {
        for (int k = 0; k < dims; ++k) {
            std::vector<float> c(kCorrBins);
            float sum = 0.0f;
            for (int b = 0; b < kCorrBins; ++b) {
                // The float sum is still exact here: 1192 * 1191 / 2 = 709836 pairs is far below
                // 2^24.
                sum += static_cast<float>((*counts)[b * dims + k]);
                c[b] = sum;
            }
            // Smoothing works in place from low to high, so c[b - 1] is already smoothed and c[b +
            // 1] is not. Cumulative counts 0, 0, 4, 4 become 0, 1, 3.25, 4; with the raw left
            // neighbour the third would be 3. The first and last bins keep their raw values.
            for (int b = 1; b <= kCorrBins - 2; ++b) {
                c[b] = static_cast<float>((c[b - 1] + 2.0 * c[b] + c[b + 1]) / 4.0);
            }
            for (int b = 0; b < kCorrBins; ++b) {
                ASSERT_EQ(at(matrix, dims, b, k + 1), c[b]) << b << " " << k;
                ASSERT_EQ(at(matrix, dims, b, 0), b * scale.delta + scale.logEpsmin);
            }
        }
    }
    const float largest = static_cast<float>(std::sqrt(plain.maxSquared));
    EXPECT_EQ(rec.epsmax, largest);
    EXPECT_LE(rec.neps, kCorrBins);
    EXPECT_NEAR(rec.neps, plainBin(plain.maxSquared, scale), 1);
    EXPECT_EQ(rec.int_Size, rec.neps);
    EXPECT_EQ(rec.int_dim, dims);
    EXPECT_EQ(rec.Crtl, 2);
    // offset: one past the last bin where some dimension still has no pair.
    ASSERT_GT(rec.offset, 1);
    bool zeroBefore = false;
    for (int k = 1; k <= dims; ++k) {
        zeroBefore = zeroBefore || at(out.blocks.CORMatrix, dims, rec.offset - 1, k) == 0.0;
        for (int b = rec.offset; b < kCorrBins; ++b) {
            ASSERT_GT(at(out.blocks.CORMatrix, dims, b, k), 0.0);
        }
    }
    EXPECT_TRUE(zeroBefore);
    EXPECT_TRUE(out.blocks.CORMatrix->isReadOnly());
    EXPECT_TRUE(out.blocks.INTTMatrix->isReadOnly());
}

TEST_F(CorrInt, WindowedPairsLeaveOnlyTheTemporallyCloseOnes) {
    const std::vector<double> x = test::HenonX(1500);
    // One used dimension makes the window (1 - 1) * 1 = 0. Any two different vectors are at least
    // one row apart, so both integrals must agree in each element.
    CORDIMSTRUCT same;
    const CorrIntOutcome noWindow = run(x, 1, 3, 1, same);
    ASSERT_TRUE(noWindow.done());
    for (std::size_t i = 0; i < noWindow.blocks.CORMatrix->size(); ++i) {
        ASSERT_EQ((*noWindow.blocks.CORMatrix)[i], (*noWindow.blocks.CORTMatrix)[i]);
    }
    EXPECT_EQ(same.offset, same.offset_T);

    // A window wider than the series leaves no pair for the windowed integral.
    CORDIMSTRUCT wide;
    // The window is 1999 rows, but the 1500 - 3 = 1497 vectors are at most 1496 apart.
    const CorrIntOutcome all = run(x, 1, 3, 2000, wide);
    ASSERT_TRUE(all.done());
    EXPECT_EQ(wide.offset_T, kCorrBins);
    for (int b = 0; b < kCorrBins; ++b) {
        for (int m = 1; m <= 3; ++m) {
            ASSERT_EQ(at(all.blocks.CORTMatrix, 3, b, m), 0.0);
            // The window must not leak into the integral over all pairs.
            ASSERT_EQ(at(all.blocks.CORMatrix, 3, b, m), at(noWindow.blocks.CORMatrix, 3, b, m));
        }
    }
    for (int b = 0; b < wide.neps; ++b) {
        // The slope of an empty integral has to come out as 0, not as the result of a logarithm of
        // zero.
        ASSERT_EQ(at(all.blocks.INTTMatrix, 3, b, 1), 0.0);
    }
}

// 2^24 + 1 pairs in single precision round back to 2^24; the counts must not.
TEST_F(CorrInt, CountsBeyondSinglePrecisionIntegers) {
    std::vector<double> x(6001);
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = static_cast<double>(i % 2);
    }
    CORDIMSTRUCT rec;
    const CorrIntOutcome out = run(x, 1, 1, 1, rec);
    ASSERT_TRUE(out.done());
    // 6001 rows give 6000 vectors and 17997000 pairs: 8997000 at distance 0 and 9000000 at
    // distance 1. The last bin is not smoothed, so it must hold the whole total.
    const double pairs = 6000.0 * 5999.0 / 2.0;
    EXPECT_GT(pairs, 16777216.0);
    EXPECT_EQ(at(out.blocks.CORMatrix, 1, kCorrBins - 1, 1), pairs);
}

// On a line or a closed curve the number of pairs within a small radius r grows in proportion to
// r, which is slope 1 in log-log terms. The radii stay well above the point spacing and well below
// the size of the set, where the proportion fails.
TEST_F(CorrInt, RampAndSineHaveSlopeOne) {
    std::vector<double> ramp(2048);
    for (std::size_t i = 0; i < ramp.size(); ++i) {
        ramp[i] = static_cast<double>(i) / 2048.0;
    }
    CORDIMSTRUCT rampRec;
    const CorrIntOutcome rampOut = run(ramp, 1, 1, 1, rampRec);
    ASSERT_TRUE(rampOut.done());
    const auto rampSlopes = slopesBetween(rampOut.blocks.INTMatrix, rampRec, 1, 0.005, 0.05);
    // Without a minimum number of slopes the loop below could pass on an empty list.
    ASSERT_GE(rampSlopes.size(), 4u);
    for (double s : rampSlopes) {
        EXPECT_NEAR(s, 1.0, 0.1);
    }

    std::vector<double> sine(4096);
    for (std::size_t i = 0; i < sine.size(); ++i) {
        sine[i] = std::sin(2.0 * M_PI * static_cast<double>(i) / 1000.0);
    }
    for (int dims : {2, 3}) {
        CORDIMSTRUCT rec;
        // A delay of 250 is a quarter of the period of 1000 rows, so the coordinates are a sine
        // and its cosine and the vectors trace a closed curve.
        const CorrIntOutcome out = run(sine, 250, dims, dims, rec);
        ASSERT_TRUE(out.done());
        const auto slopes = slopesBetween(out.blocks.INTMatrix, rec, dims, 0.05, 0.3);
        ASSERT_GE(slopes.size(), 4u);
        for (double s : slopes) {
            EXPECT_NEAR(s, 1.0, 0.1) << dims;
        }
    }
}

// Grassberger and Procaccia found 1.21 +- 0.01 for the Henon attractor.
TEST_F(CorrInt, HenonPlateau) {
    const std::vector<double> x = test::HenonX(1 << 14);
    CORDIMSTRUCT rec;
    const CorrIntOutcome out = run(x, 1, 4, 2, rec);
    ASSERT_TRUE(out.done());
    // Starts at 2 because a single coordinate cannot show a slope above 1 for long: the set it
    // fills is a line.
    for (int m = 2; m <= 4; ++m) {
        const auto slopes = slopesBetween(out.blocks.INTMatrix, rec, m, 0.01, 0.1);
        ASSERT_GE(slopes.size(), 4u);
        double mean = 0.0;
        for (double s : slopes) {
            mean += s / static_cast<double>(slopes.size());
        }
        RecordProperty("plateau_m" + std::to_string(m), std::to_string(mean));
        EXPECT_NEAR(mean, 1.22, 0.06) << m;
    }
}

TEST_F(CorrInt, AttractorDimNeedsTenDimensionsAndTracesEveryFit) {
    const std::vector<double> x = test::HenonX(1200);
    CORDIMSTRUCT low;
    // Nine dimensions are one too few for a fit, so A_dim and A_sigma stay at 1 and no fit is
    // traced, yet the time log is still written.
    ASSERT_TRUE(run(x, 1, 9, 2, low).done());
    EXPECT_EQ(low.A_dim, 1.0);
    EXPECT_EQ(low.A_sigma, 1.0);
    EXPECT_EQ(readTrace("cordim.txt"), "");
    const std::string time = readTrace("time.log");
    EXPECT_EQ(time.back(), '\n');
    EXPECT_NE(time.find('.'), std::string::npos);

    CORDIMSTRUCT high;
    ASSERT_TRUE(run(x, 1, 10, 2, high).done());
    EXPECT_NE(high.A_sigma, 1.0);
    EXPECT_GE(high.A_fitlen, 5);
    EXPECT_LE(high.A_fitlen, 14);
    EXPECT_GE(high.A_index, high.offset);
    const std::string trace = readTrace("cordim.txt");
    // rfind with position 0 matches at the very start only, so this asks whether the trace begins
    // with that text.
    EXPECT_EQ(trace.rfind("D2(5,9)\t= ", 0), 0u) << trace.substr(0, 40);
    EXPECT_NE(trace.find("\n\nD2("), std::string::npos);
}

TEST_F(CorrInt, ReadsColumnZeroOfAWiderSeries) {
    const std::vector<double> x = test::HenonX(800);
    std::vector<double> wide;
    for (double v : x) {
        // The other columns would change the outcome if they were read: one is 100 times larger,
        // the other constant.
        wide.insert(wide.end(), {v, 100.0 * v, -3.0});
    }
    CORDIMSTRUCT one;
    CORDIMSTRUCT three;
    const CorrIntOutcome a = run(x, 1, 3, 2, one);
    const CorrIntOutcome b = run(wide, 1, 3, 2, three, 3);
    ASSERT_TRUE(a.done() && b.done());
    for (std::size_t i = 0; i < a.blocks.INTMatrix->size(); ++i) {
        ASSERT_EQ((*a.blocks.INTMatrix)[i], (*b.blocks.INTMatrix)[i]);
    }
}

TEST_F(CorrInt, StopLeavesNoResult) {
    const std::vector<double> x = test::HenonX(3000);
    std::stop_source source;
    CORDIMSTRUCT rec;
    rec.delay = 1;
    rec.dim_E = 3;
    rec.used_dim_E = 2;
    rec.Crtl = 3;
    // Called directly because run() passes no callbacks. The first progress report requests the
    // stop, so it arrives while the work is under way.
    const CorrIntOutcome out = corrint(
        x, 3000, 1, rec, m_options, [&](int) { source.request_stop(); }, source.get_token());
    EXPECT_TRUE(out.stopped);
    EXPECT_FALSE(out.blocks.CORMatrix);
    EXPECT_EQ(rec.Crtl, 3);
}

}  // namespace
}  // namespace kov
