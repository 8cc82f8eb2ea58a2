/*
 * Checks the path from a flow described in text to a finished series. A DEQ holds formulas and
 * numbers as strings, MakeSure judges them, and RungeKutta integrates them with the parser and
 * integrator kept in a FlowEngine, returning a status and, on success, rows of x, y and z.
 * RungeKutta does not depend on MakeSure having been called, and several tests use that to reach
 * its own error paths. An engine may be reused, but its integrator keeps the last step size from
 * one run to the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stop_token>
#include <string>
#include <vector>

#include "flow.h"

namespace kov {
namespace {

// Takes the size as text because malformed sizes are tested as well; the other settings keep their
// defaults.
DEQ withSize(const char* ndata) {
    DEQ deq;
    deq.ndata = ndata;
    return deq;
}

TEST(RungeKutta, DefaultFlowGives2048RowsFromTheStartPoint) {
    FlowEngine engine;
    DEQ deq;
    ASSERT_EQ(MakeSure(deq, engine.parser), 0);
    std::vector<int> percents;
    const FlowResult r = RungeKutta(deq, engine, [&](int p) { percents.push_back(p); }, {});
    ASSERT_EQ(r.status, FlowStatus::Done);
    ASSERT_EQ(r.ndata, 2048);
    ASSERT_TRUE(r.series);
    ASSERT_EQ(r.series->size(), 2048u * 3);
    const double* s = r.series->data();
    EXPECT_EQ(s[0], 0.1);
    EXPECT_EQ(s[1], 0.1);
    EXPECT_EQ(s[2], 0.0);
    // Roessler's attractor stays within a bounded box; the samples move every step.
    for (int i = 1; i < 2048; ++i) {
        EXPECT_LT(std::fabs(s[3 * i]), 15.0);
        EXPECT_LT(std::fabs(s[3 * i + 1]), 15.0);
        EXPECT_LT(std::fabs(s[3 * i + 2]), 30.0);
        // Index 3 * i - 3 is the x value of the previous row.
        EXPECT_NE(s[3 * i], s[3 * i - 3]);
    }
    // Row 0 is the start point and needs no step, so 2048 rows give 2047 reports. Percentages
    // repeat, and a receiver must cope with that.
    ASSERT_EQ(percents.size(), 2047u);
    EXPECT_EQ(percents.front(), 1);
    EXPECT_EQ(percents.back(), 100);
}

TEST(RungeKutta, SamplesAreTheIntegratorsAcceptedSteps) {
    FlowEngine engine;
    DEQ deq = withSize("50");
    const FlowResult r = RungeKutta(deq, engine, {}, {});
    ASSERT_EQ(r.status, FlowStatus::Done);
    EmbeddedRungeKutta rk;
    rk.rkcoeff();
    // Mirrors the default formulas, tolerance and first step. The samples are compared for exact
    // equality, so the order of the arithmetic here has to match the formula texts; an
    // algebraically equal rewrite could differ in the last digit.
    rk.rkinit(
        [](double, std::span<const double> y, std::span<double> ys) {
            ys[0] = -(y[1] + y[2]);
            ys[1] = y[0] + 0.2 * y[1];
            ys[2] = 0.2 + y[2] * (y[0] - 5.7);
        },
        1, 3, 1e-4, 4000.0, 0.1);
    std::array<double, 3> y = {0.1, 0.1, 0.0};
    std::array<double, 3> ynew{};
    for (int i = 1; i < 50; ++i) {
        // Starting each step at time 0.0 keeps the end time of 4000 out of reach, however many
        // rows are computed.
        double t = 0.0;
        ASSERT_EQ(rk.rkstep(0.0, y, ynew, t), kRkOk);
        y = ynew;
        for (int l = 0; l < 3; ++l) {
            ASSERT_EQ((*r.series)[3 * i + l], y[l]) << i;
        }
    }
}

// The result is 0 for accepted input, 1 for a bad number, a formula that does not parse or an
// empty x formula, and 2 or 3 for an empty y or z formula.
TEST(MakeSure, RefusesWhatCannotRun) {
    struct Check {
        const char* field;
        const char* text;
        int expected;
    };
    // Formulas are judged by whether they parse, not by their value: 1/0 and sqrt(-x) pass, while
    // "2 z" lacks an operator. A time step may be negative or tiny but not zero, whereas an
    // accuracy must be positive and 1e-50 is already too small.
    const Check checks[] = {
        {"ndata", "0", 1},         {"ndata", "-5", 1},        {"ndata", "abc", 1},
        {"ndata", "12abc", 0},     {"ndata", " +7", 0},       {"accuracy", "0", 1},
        {"accuracy", "1e-50", 1},  {"accuracy", "-1e-4", 1},  {"accuracy", "abc", 1},
        {"accuracy", "1e-40", 0},  {"time_step", "0", 1},     {"time_step", "-0.1", 0},
        {"time_step", "1e-20", 0}, {"time_step", "1e300", 0}, {"xtext", "", 1},
        {"xtext", "-(y+z", 1},     {"ytext", "", 2},          {"ztext", "", 3},
        {"ztext", "2 z", 1},       {"ytext", "1/0", 0},       {"xtext", "sqrt(-x)", 0},
    };
    for (const Check& c : checks) {
        DEQ deq;
        // Names not listed in this chain end up at ztext, so a case for another field needs its
        // own branch.
        std::string DEQ::*field = std::string(c.field) == "ndata"       ? &DEQ::ndata
                                  : std::string(c.field) == "accuracy"  ? &DEQ::accuracy
                                  : std::string(c.field) == "time_step" ? &DEQ::time_step
                                  : std::string(c.field) == "xtext"     ? &DEQ::xtext
                                  : std::string(c.field) == "ytext"     ? &DEQ::ytext
                                                                        : &DEQ::ztext;
        deq.*field = c.text;
        FormulaParser parser;
        std::string reason;
        EXPECT_EQ(MakeSure(deq, parser, &reason), c.expected) << c.field << " = " << c.text;
        EXPECT_EQ(reason.empty(), c.expected == 0) << c.field << " = " << c.text;
        if (c.expected == 2 || c.expected == 3) {
            EXPECT_EQ(reason, "This version supports only 3 dim. flows - Sorry !!!");
        }
    }
}

TEST(MakeSure, SizeCountsItsLeadingDigits) {
    FlowEngine engine;
    const FlowResult r = RungeKutta(withSize("12abc"), engine, {}, {});
    ASSERT_EQ(r.status, FlowStatus::Done);
    // Reading stops at the first character that is not a digit, so "12abc" means 12 rows and 12 *
    // 3 = 36 values.
    EXPECT_EQ(r.ndata, 12);
    EXPECT_EQ(r.series->size(), 36u);
    // Values outside the range of int are clamped to its limits instead of wrapping round. The
    // lower limit is written as a subtraction because 2147483648 does not fit an int literal.
    EXPECT_EQ(TextToInt("99999999999"), 2147483647);
    EXPECT_EQ(TextToInt("-99999999999"), -2147483647 - 1);
}

TEST(MakeSure, FormulaRefusalNamesTheParserError) {
    DEQ deq;
    deq.ytext = "x+0.2*";
    FormulaParser parser;
    std::string reason;
    ASSERT_EQ(MakeSure(deq, parser, &reason), 1);
    // The text has six characters, so the missing operand is reported at position 7, counted from
    // 1. The trailing blank belongs to the parser's message.
    EXPECT_EQ(reason, "Y'(t) = x+0.2*: ERROR: (3) at 7 - Eingabefehler: Zahl erwartet ");
    // The check sets the parser's variables for a trial evaluation, and x is still 1.0 afterwards.
    EXPECT_EQ(parser.parse_getvar_x(), 1.0);
}

TEST(RungeKutta, StopLeavesNoSeriesAndTheNextRunWorks) {
    FlowEngine engine;
    const DEQ deq;
    std::stop_source source;
    int last = 0;
    const FlowResult stopped = RungeKutta(
        deq, engine,
        [&](int p) {
            last = p;
            if (p == 10) {
                source.request_stop();
            }
        },
        source.get_token());
    EXPECT_EQ(stopped.status, FlowStatus::Stopped);
    EXPECT_FALSE(stopped.series);
    // Had the run gone on after the request, a report of 11 or more would have replaced the 10.
    EXPECT_EQ(last, 10);

    // The temporary stop source is gone after this statement and never asked for a stop, so this
    // token cannot end the run.
    const FlowResult again = RungeKutta(deq, engine, {}, std::stop_source().get_token());
    ASSERT_EQ(again.status, FlowStatus::Done);
    EXPECT_EQ(again.ndata, 2048);
    EXPECT_EQ((*again.series)[0], 0.1);
}

TEST(RungeKutta, TinyFirstStepUsesTheStepLeftByTheLastRun) {
    DEQ tiny = withSize("5");
    tiny.time_step = "1e-20";
    FlowEngine fresh;
    // A new engine has no earlier step to fall back on, so its step is 0.0 and the rows repeat the
    // start point.
    const FlowResult still = RungeKutta(tiny, fresh, {}, {});
    ASSERT_EQ(still.status, FlowStatus::Done);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ((*still.series)[3 * i], 0.1);
        EXPECT_EQ((*still.series)[3 * i + 2], 0.0);
    }

    FlowEngine used;
    ASSERT_EQ(RungeKutta(withSize("100"), used, {}, {}).status, FlowStatus::Done);
    // Has to be read before the next run, which changes the engine's step size.
    const double left = used.rk.stepSize();
    const FlowResult moving = RungeKutta(tiny, used, {}, {});
    ASSERT_EQ(moving.status, FlowStatus::Done);
    EXPECT_NE((*moving.series)[3], 0.1);
    EXPECT_NE(left, 0.0);
}

TEST(RungeKutta, NegativeTimeStepIntegratesBackwards) {
    FlowEngine engine;
    DEQ deq = withSize("3");
    deq.time_step = "-0.1";
    const FlowResult r = RungeKutta(deq, engine, {}, {});
    ASSERT_EQ(r.status, FlowStatus::Done);
    // x' = -(y + z) = -0.1 at the start, so x grows when time runs backwards.
    EXPECT_GT((*r.series)[3], 0.1);
    EXPECT_LT(engine.rk.acceptedStep(), 0.0);
}

TEST(RungeKutta, IntegratorFailureIsReturnedWithItsText) {
    FlowEngine engine;
    DEQ deq;
    // MakeSure refuses negative accuracies, but RungeKutta is called directly here, so the
    // tolerance reaches the integrator and no trial can meet it.
    deq.accuracy = "-1";
    const FlowResult r = RungeKutta(deq, engine, {}, {});
    EXPECT_EQ(r.status, FlowStatus::IntegratorFailed);
    EXPECT_EQ(r.failure, "Schrittweite 5 mal erfolglos verkleinert");
    EXPECT_FALSE(r.series);
    // The engine is still usable.
    EXPECT_EQ(RungeKutta(withSize("10"), engine, {}, {}).status, FlowStatus::Done);
}

TEST(RungeKutta, SizeThatIsNotPositiveGivesNoSeries) {
    FlowEngine engine;
    for (const char* size : {"0", "-5", "abc"}) {
        const FlowResult r = RungeKutta(withSize(size), engine, {}, {});
        EXPECT_EQ(r.status, FlowStatus::NoSize) << size;
        EXPECT_FALSE(r.series);
    }
    // A single row is just the start point, so no step is needed.
    const FlowResult one = RungeKutta(withSize("1"), engine, {}, {});
    ASSERT_EQ(one.status, FlowStatus::Done);
    EXPECT_EQ(one.series->size(), 3u);
}

TEST(Function, FailedFormulaKeepsItsComponentAndReports) {
    DEQ deq;
    deq.ytext = "x y";
    FormulaParser parser;
    std::vector<std::string> messages;
    const std::array<double, 3> y = {1.0, 2.0, 3.0};
    std::array<double, 3> ys = {0.0, 42.0, 0.0};
    // The second formula lacks an operator. Its slot keeps the marker 42.0 and one message is
    // sent, while the formulas before and after it are still evaluated.
    function(deq, parser, 0.0, y, ys, [&](const std::string& m) { messages.push_back(m); });
    EXPECT_EQ(ys[0], -(2.0 + 3.0));
    EXPECT_EQ(ys[1], 42.0);
    EXPECT_EQ(ys[2], 0.2 + 3.0 * (1.0 - 5.7));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "ERROR: (3) at 3 - Eingabefehler: Kein Operator ");
}

TEST(Function, LastCarriesTheValueOfThePreviousFormula) {
    DEQ deq;
    deq.xtext = "LAST + 1";
    deq.ytext = "LAST * 2";
    deq.ztext = "LAST";
    FormulaParser parser;
    const std::array<double, 3> y = {0.0, 0.0, 0.0};
    std::array<double, 3> ys{};
    // The formulas run in the order x, y, z and LAST starts at 0: 0 + 1 = 1, 1 * 2 = 2, then 2.
    // The parser keeps LAST between calls, so the second call starts from 2 and gives 3, 6, 6.
    function(deq, parser, 0.0, y, ys, {});
    EXPECT_EQ(ys, (std::array<double, 3>{1.0, 2.0, 2.0}));
    function(deq, parser, 0.0, y, ys, {});
    EXPECT_EQ(ys, (std::array<double, 3>{3.0, 6.0, 6.0}));
}

TEST(StartValues, TextsAreCutTo14Characters) {
    DEQ deq;
    SetStartValues(deq, "0.123456789012345678", "-2", "abc");
    // The cut keeps "0." and twelve digits, and the number is read from the shortened text. A text
    // without a number stays as it is and counts as 0.0.
    EXPECT_EQ(deq.XStart, "0.123456789012");
    EXPECT_EQ(deq.startx, 0.123456789012);
    EXPECT_EQ(deq.starty, -2.0);
    EXPECT_EQ(deq.ZStart, "abc");
    EXPECT_EQ(deq.startz, 0.0);
}

TEST(FlowHeader, DescribesAGeneratedSeries) {
    const HEADER h = FlowHeader(2048);
    EXPECT_EQ(h.FileName, "Untitled");
    EXPECT_EQ(h.Size, 2048);
    EXPECT_EQ(h.ndim, 3);
    EXPECT_EQ(h.t_sec, 0.1);
}

}  // namespace
}  // namespace kov
