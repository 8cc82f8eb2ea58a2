/*
 * Exercises the embedded Runge-Kutta integrator on a chaotic, a linear and a few made-up systems,
 * checking step control, evaluation counts, dense output and error codes. An integrator needs
 * rkcoeff, then rkinit, before rkstep can advance the state by one accepted step. rkipol
 * afterwards interpolates inside that last step, so it depends on the rkstep call before it. The
 * state belongs to the caller: a test that continues copies ynew into y between steps. Tests that
 * expect exact equality use step sizes and tolerances chosen so that the result is predictable.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "RKSUB.h"

namespace kov {
namespace {

// Roessler's system with a = b = 0.2, c = 5.7 (the default flow).
void roessler(double, std::span<const double> y, std::span<double> ys) {
    ys[0] = -(y[1] + y[2]);
    ys[1] = y[0] + 0.2 * y[1];
    ys[2] = 0.2 + y[2] * (y[0] - 5.7);
}

// A damped rotation y' = A y; its exact solution is exp(-t/10) times a rotation by t.
void rotation(double, std::span<const double> y, std::span<double> ys) {
    ys[0] = -0.1 * y[0] - y[1];
    ys[1] = y[0] - 0.1 * y[1];
}

std::array<double, 2> rotationExact(double t, std::array<double, 2> y0) {
    const double damp = std::exp(-0.1 * t);
    return {damp * (std::cos(t) * y0[0] - std::sin(t) * y0[1]),
            damp * (std::sin(t) * y0[0] + std::cos(t) * y0[1])};
}

// Counts the right-hand-side evaluations of `rhs`.
struct Counted {
    RkFunction rhs;
    int calls = 0;
    // The returned function captures this, so the Counted object must stay alive and in place as
    // long as the integrator that holds the function.
    RkFunction wrap() {
        return [this](double t, std::span<const double> y, std::span<double> ys) {
            ++calls;
            rhs(t, y, ys);
        };
    }
};

// Uses EXPECT rather than ASSERT because a fatal assertion can only stand in a function returning
// void. A failed rkinit is therefore recorded, and the integrator is returned all the same.
EmbeddedRungeKutta makeIntegrator(RkFunction f, int nvar, double eps, double tend, double h,
                                  int autonom = 1) {
    EmbeddedRungeKutta rk;
    rk.rkcoeff();
    EXPECT_EQ(rk.rkinit(std::move(f), autonom, nvar, eps, tend, h), kRkOk);
    return rk;
}

TEST(RkStep, FirstSameAsLastReusedOnlyWhenContinuing) {
    Counted counted{rotation};
    // The loose tolerance of 1e-2 lets the first trial pass. A rejected trial would add
    // evaluations and spoil the exact counts below.
    EmbeddedRungeKutta rk = makeIntegrator(counted.wrap(), 2, 1e-2, 100.0, 0.1);
    std::array<double, 2> y = {1.0, 0.0};
    std::array<double, 2> ynew{};
    double t = 0.0;
    ASSERT_EQ(rk.rkstep(0.0, y, ynew, t), kRkOk);
    EXPECT_EQ(counted.calls, 7);
    // Stage 6 is evaluated at the propagated result itself, so calling rotation at ynew must give
    // the same numbers exactly, not just nearly.
    const std::array<double, 2> last = {rk.stage(6, 0), rk.stage(6, 1)};
    std::array<double, 2> atNew{};
    rotation(t, ynew, atNew);
    EXPECT_EQ(last, atNew);

    counted.calls = 0;
    y = ynew;
    ASSERT_EQ(rk.rkstep(t, y, ynew, t), kRkOk);
    // Continuing from the end of the last step takes its stage 6 over as the new stage 0, which
    // saves one of the seven evaluations.
    EXPECT_EQ(counted.calls, 6);
    EXPECT_EQ(rk.stage(0, 0), last[0]);
    EXPECT_EQ(rk.stage(0, 1), last[1]);

    counted.calls = 0;
    y = ynew;
    // The state still matches the end of the last step, but the start time is 1.0 later. That
    // alone must prevent the reuse, hence seven evaluations again.
    ASSERT_EQ(rk.rkstep(t + 1.0, y, ynew, t), kRkOk);
    EXPECT_EQ(counted.calls, 7);
}

TEST(RkInit, TinyFirstStepKeepsTheStepInForce) {
    EmbeddedRungeKutta fresh = makeIntegrator(roessler, 3, 1e-4, 4000.0, 1e-20);
    // A first step as small as 1e-20 is not taken over, and a new integrator has only 0.0 to fall
    // back on. The step then succeeds without moving: t comes back as the start time, which the
    // initial -1.0 makes visible, and ynew equals y.
    EXPECT_EQ(fresh.stepSize(), 0.0);
    const std::array<double, 3> y = {0.1, 0.1, 0.0};
    std::array<double, 3> ynew{};
    double t = -1.0;
    ASSERT_EQ(fresh.rkstep(0.0, y, ynew, t), kRkOk);
    EXPECT_EQ(t, 0.0);
    EXPECT_EQ(ynew, y);
    EXPECT_EQ(fresh.stepSize(), 0.0);

    EmbeddedRungeKutta rk = makeIntegrator(roessler, 3, 1e-4, 4000.0, 0.1);
    ASSERT_EQ(rk.rkstep(0.0, y, ynew, t), kRkOk);
    const double carried = rk.stepSize();
    // If the step had stayed at 0.1, the check after the second rkinit could not tell a carried
    // step from the first one given.
    ASSERT_NE(carried, 0.1);
    ASSERT_EQ(rk.rkinit(roessler, 1, 3, 1e-4, 4000.0, 1e-20), kRkOk);
    EXPECT_EQ(rk.stepSize(), carried);
    // A negative step is large enough by its magnitude and is taken with its sign.
    ASSERT_EQ(rk.rkinit(roessler, 1, 3, 1e-4, 4000.0, -0.25), kRkOk);
    EXPECT_EQ(rk.stepSize(), -0.25);
}

TEST(RkStep, StepIsShortenedToEndAtTend) {
    // A full step of 0.5 from 1.0 would end at 1.5, past tend at 1.25, so it is cut to 0.25. All
    // these numbers are exact in binary, which permits EXPECT_EQ.
    EmbeddedRungeKutta rk = makeIntegrator(rotation, 2, 1.0, 1.25, 0.5);
    const std::array<double, 2> y = {1.0, 0.0};
    std::array<double, 2> ynew{};
    double t = 0.0;
    ASSERT_EQ(rk.rkstep(1.0, y, ynew, t), kRkOk);
    EXPECT_EQ(t, 1.25);
    EXPECT_EQ(rk.acceptedStep(), 0.25);
}

TEST(RkStep, ZeroErrorGrowsTheStepFivefoldAtMost) {
    EmbeddedRungeKutta rk =
        makeIntegrator([](double, std::span<const double>, std::span<double> ys) { ys[0] = 0.0; },
                       1, 1e-6, 4000.0, 0.125);
    const std::array<double, 1> y = {3.0};
    std::array<double, 1> ynew{};
    double t = 0.0;
    ASSERT_EQ(rk.rkstep(0.0, y, ynew, t), kRkOk);
    // A zero derivative makes the error estimate zero, which on its own would set no limit to
    // growth. The cap gives 5 * 0.125 = 0.625.
    EXPECT_EQ(rk.stepSize(), 0.625);
    EXPECT_EQ(ynew[0], 3.0);
}

TEST(RkStep, NoGrowthAfterARejection) {
    Counted counted{roessler};
    EmbeddedRungeKutta rk = makeIntegrator(counted.wrap(), 3, 1e-4, 4000.0, 3.0);
    std::array<double, 3> y = {0.1, 0.1, 0.0};
    std::array<double, 3> ynew{};
    int rejectedSteps = 0;
    for (int i = 0; i < 3000; ++i) {
        counted.calls = 0;
        double t = 0.0;
        ASSERT_EQ(rk.rkstep(0.0, y, ynew, t), kRkOk);
        // A step whose first trial passes takes at most 7 evaluations, and each further trial adds
        // 6, so a count above 7 means that at least one trial was rejected.
        if (counted.calls > 7) {
            ++rejectedSteps;
            EXPECT_LE(std::fabs(rk.stepSize()), std::fabs(rk.acceptedStep())) << "step " << i;
        }
        y = ynew;
    }
    // One rejection could come from the large initial step of 3.0 alone; asking for more shows
    // that the rule also holds later in the run.
    EXPECT_GT(rejectedSteps, 1);
}

TEST(RkStep, ErrorEstimateOfEveryStepWithinTolerance) {
    // Embedded minus propagated weights of RK5(4)7M.
    const double berr[7] = {5179.0 / 57600 - 35.0 / 384,
                            0.0,
                            7571.0 / 16695 - 500.0 / 1113,
                            393.0 / 640 - 125.0 / 192,
                            -92097.0 / 339200 + 2187.0 / 6784,
                            187.0 / 2100 - 11.0 / 84,
                            1.0 / 40};
    EmbeddedRungeKutta rk = makeIntegrator(roessler, 3, 1e-4, 4000.0, 0.1);
    std::array<double, 3> y = {0.1, 0.1, 0.0};
    std::array<double, 3> ynew{};
    double worst = 0.0;
    for (int step = 0; step < 4000; ++step) {
        double t = 0.0;
        ASSERT_EQ(rk.rkstep(0.0, y, ynew, t), kRkOk);
        for (int l = 0; l < 3; ++l) {
            double sum = 0.0;
            for (int i = 0; i < 7; ++i) {
                sum += berr[i] * rk.stage(i, l);
            }
            // Rebuilds the error estimate from the stages and the size of the accepted step, so
            // the step control is checked from outside rather than by its own figures.
            worst = std::max(worst, std::fabs(rk.acceptedStep() * sum));
        }
        y = ynew;
    }
    // The factor 1 + 1e-9 absorbs rounding differences between this sum and the integrator's own.
    // The lower bound that follows catches a control that meets the tolerance merely by taking
    // needlessly small steps.
    EXPECT_LE(worst, 1e-4 * (1 + 1e-9));
    EXPECT_GT(worst, 1e-5);
}

TEST(RkIpol, DenseOutputMeetsBothEndsOfTheStep) {
    EmbeddedRungeKutta rk = makeIntegrator(roessler, 3, 1e-4, 4000.0, 0.1);
    const std::array<double, 3> y = {0.1, 0.1, 0.0};
    std::array<double, 3> ynew{};
    double t = 0.0;
    ASSERT_EQ(rk.rkstep(0.0, y, ynew, t), kRkOk);
    std::array<double, 3> ys{};
    ASSERT_EQ(rk.rkipol(0.0, ys), kRkOk);
    // At the start of the step the interpolation adds nothing to y, so equality is exact. At the
    // end the weights only sum up to those of the step within rounding, so a tolerance is needed.
    EXPECT_EQ(ys, y);
    ASSERT_EQ(rk.rkipol(t, ys), kRkOk);
    for (int l = 0; l < 3; ++l) {
        EXPECT_NEAR(ys[l], ynew[l], 1e-15 * (1 + std::fabs(ynew[l])));
    }
}

TEST(RkIpol, OutsideTheStepIsReportedNotFatal) {
    EmbeddedRungeKutta rk = makeIntegrator(rotation, 2, 1e-6, 4000.0, 0.1);
    const std::array<double, 2> y = {1.0, 0.0};
    std::array<double, 2> ynew{};
    double t = 0.0;
    ASSERT_EQ(rk.rkstep(0.0, y, ynew, t), kRkOk);
    // The value 7.0 is a marker: a refused call must leave the output as it was.
    std::array<double, 2> ys = {7.0, 7.0};
    EXPECT_EQ(rk.rkipol(-1e-3, ys), kRkSigmaFailed);
    EXPECT_EQ(rk.rkipol(t * 1.01, ys), kRkSigmaFailed);
    EXPECT_EQ(ys[0], 7.0);
    // The literal is split because the e that follows would otherwise be read as a further hex
    // digit of \x9f.
    EXPECT_EQ(std::string(rkerrtext(kRkSigmaFailed)),
              "sigma au\xc3\x9f"
              "erhalb Bereich 0...1");
    // A refusal does not spoil the stored step; a point inside it can still be interpolated.
    EXPECT_EQ(rk.rkipol(t / 2, ys), kRkOk);
}

TEST(RkIpol, ExactForCubicQuadrature) {
    // y' = 4 t^3 has y = t^4; the fourth-order continuous extension reproduces it at every point.
    EmbeddedRungeKutta rk = makeIntegrator(
        [](double t, std::span<const double>, std::span<double> ys) { ys[0] = 4 * t * t * t; }, 1,
        1.0, 4000.0, 0.5, 0);
    const std::array<double, 1> y = {1.0};
    std::array<double, 1> ynew{};
    double t = 0.0;
    ASSERT_EQ(rk.rkstep(1.0, y, ynew, t), kRkOk);
    ASSERT_EQ(t, 1.5);
    EXPECT_NEAR(ynew[0], std::pow(1.5, 4), 1e-13);
    // A theta of 0.5 means t = 1.25, where the exact value is 1.25^4 = 2.44140625.
    for (double theta : {0.125, 0.4, 0.5, 0.9}) {
        std::array<double, 1> ys{};
        ASSERT_EQ(rk.rkipol(1.0 + 0.5 * theta, ys), kRkOk);
        EXPECT_NEAR(ys[0], std::pow(1.0 + 0.5 * theta, 4), 1e-13) << theta;
    }
}

// Error of the dense output at the middle of one step of size h for the damped rotation.
double midpointError(double h) {
    EmbeddedRungeKutta rk = makeIntegrator(rotation, 2, 1.0, 4000.0, h);
    const std::array<double, 2> y = {1.0, 0.0};
    std::array<double, 2> ynew{};
    double t = 0.0;
    EXPECT_EQ(rk.rkstep(0.0, y, ynew, t), kRkOk);
    // The comparison of two step sizes means something only if neither was shortened; the
    // tolerance of 1.0 is there to ensure this.
    EXPECT_EQ(rk.acceptedStep(), h);
    std::array<double, 2> ys{};
    EXPECT_EQ(rk.rkipol(h / 2, ys), kRkOk);
    const std::array<double, 2> exact = rotationExact(h / 2, y);
    return std::hypot(ys[0] - exact[0], ys[1] - exact[1]);
}

TEST(RkIpol, LocalErrorOfOrderFive) {
    const double coarse = midpointError(0.4);
    const double fine = midpointError(0.2);
    // With a local error of order five, halving h divides the error by about 2^5 = 32. The bounds
    // 24 and 40 leave room for the higher-order terms.
    EXPECT_GT(coarse / fine, 24.0);
    EXPECT_LT(coarse / fine, 40.0);
}

TEST(RkStep, LinearSystemFollowsItsExactSolution) {
    const double tend = 20.0;
    EmbeddedRungeKutta rk = makeIntegrator(rotation, 2, 1e-9, tend, 0.1);
    const std::array<double, 2> y0 = {1.0, 0.5};
    std::array<double, 2> y = y0;
    std::array<double, 2> ynew{};
    double t = 0.0;
    int steps = 0;
    double worstDense = 0.0;
    // The last step is shortened to end at tend, so t reaches it exactly and the loop ends without
    // overshooting.
    while (t < tend) {
        ASSERT_EQ(rk.rkstep(t, y, ynew, t), kRkOk);
        y = ynew;
        ++steps;
        std::array<double, 2> ys{};
        // A third of the way in lies away from both ends, where the interpolation would merely
        // repeat known states.
        const double mid = rk.stepStart() + rk.acceptedStep() / 3;
        ASSERT_EQ(rk.rkipol(mid, ys), kRkOk);
        const std::array<double, 2> exact = rotationExact(mid, y0);
        worstDense = std::max(worstDense, std::hypot(ys[0] - exact[0], ys[1] - exact[1]));
    }
    EXPECT_EQ(t, tend);
    const std::array<double, 2> exact = rotationExact(tend, y0);
    EXPECT_NEAR(y[0], exact[0], 1e-7);
    EXPECT_NEAR(y[1], exact[1], 1e-7);
    EXPECT_LT(worstDense, 1e-7);
    EXPECT_GT(steps, 20);
}

TEST(RkStep, SixFailedTrialsAreReportedToTheCaller) {
    Counted counted{rotation};
    // No error magnitude can be below a negative tolerance, so each trial is rejected.
    EmbeddedRungeKutta rk = makeIntegrator(counted.wrap(), 2, -1.0, 4000.0, 0.1);
    const std::array<double, 2> y = {1.0, 0.0};
    std::array<double, 2> ynew{};
    double t = 0.0;
    EXPECT_EQ(rk.rkstep(0.0, y, ynew, t), kRkStepFailed);
    // Stage 0 is evaluated once and kept, as the start point does not change between trials. The
    // first trial and five reduced ones take six evaluations each: 1 + 36 = 37.
    EXPECT_EQ(counted.calls, 1 + 6 * 6);
    EXPECT_STREQ(rkerrtext(kRkStepFailed), "Schrittweite 5 mal erfolglos verkleinert");
}

TEST(RkStep, NaNErrorIsAcceptedAndSpreads) {
    EmbeddedRungeKutta rk = makeIntegrator(
        [](double, std::span<const double>, std::span<double> ys) {
            ys[0] = 1.0;
            ys[1] = std::numeric_limits<double>::quiet_NaN();
        },
        2, 1e-6, 4000.0, 0.1);
    const std::array<double, 2> y = {1.0, 0.0};
    std::array<double, 2> ynew{};
    double t = 0.0;
    // A NaN error does not count as a rejection, so kRkOk alone does not tell the caller that the
    // state is finite. The next step size becomes NaN as well.
    ASSERT_EQ(rk.rkstep(0.0, y, ynew, t), kRkOk);
    EXPECT_TRUE(std::isnan(ynew[1]));
    EXPECT_TRUE(std::isnan(rk.stepSize()));
}

TEST(RkInit, RefusesComponentCountsOutsideOneToFour) {
    EmbeddedRungeKutta rk;
    rk.rkcoeff();
    EXPECT_EQ(rk.rkinit(rotation, 1, 0, 1e-4, 1.0, 0.1), kRkBadComponents);
    EXPECT_EQ(rk.rkinit(rotation, 1, 5, 1e-4, 1.0, 0.1), kRkBadComponents);
    EXPECT_EQ(rk.rkinit(rotation, 1, 4, 1e-4, 1.0, 0.1), kRkOk);
}

}  // namespace
}  // namespace kov
