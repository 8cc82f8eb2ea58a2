/*
 * Integrates small systems of ordinary differential equations with an embedded Runge-Kutta pair
 * whose step size follows the error estimate, and interpolates inside the step last accepted.
 * rkcoeff has to fill the tables first, then rkinit sets up the run, then rkstep is called
 * repeatedly with its own outputs fed back in. The stage derivatives k are shared: rkstep fills
 * them, the following step can take its first stage from them, and rkipol turns them into a
 * polynomial, so interpolation belongs between two steps.
 */
#include "RKSUB.h"

#include <cmath>

namespace kov {

namespace {

constexpr double kTwoEpsilon = 2 * 2.220446049250313e-16;

}  // namespace

const char* rkerrtext(int code) {
    switch (code) {
        case kRkStepFailed:
            return "Schrittweite 5 mal erfolglos verkleinert";
        case kRkSigmaFailed:
            // The literal is split because a hex escape takes in every hex digit that follows, and
            // the e of the next part would be read as one.
            return "sigma au\xc3\x9f"
                   "erhalb Bereich 0...1";
        case kRkBadComponents:
            return "nvar au\xc3\x9f"
                   "erhalb Bereich 1...4";
        default:
            return "";
    }
}

void EmbeddedRungeKutta::rkcoeff() {
    a = {};
    b = {};
    bdach = {};
    berr = {};
    c = {};
    beta = {};
    s = 7;
    ss = 7;
    q = 5;
    p = 4;
    d = 5;
    fsal = 1;

    a[1][0] = 1.0 / 5;
    a[2][0] = 3.0 / 40;
    a[2][1] = 9.0 / 40;
    a[3][0] = 44.0 / 45;
    a[3][1] = -56.0 / 15;
    a[3][2] = 32.0 / 9;
    a[4][0] = 19372.0 / 6561;
    a[4][1] = -25360.0 / 2187;
    a[4][2] = 64448.0 / 6561;
    a[4][3] = -212.0 / 729;
    a[5][0] = 9017.0 / 3168;
    a[5][1] = -355.0 / 33;
    a[5][2] = 46732.0 / 5247;
    a[5][3] = 49.0 / 176;
    a[5][4] = -5103.0 / 18656;
    a[6][0] = 35.0 / 384;
    a[6][1] = 0.0;
    a[6][2] = 500.0 / 1113;
    a[6][3] = 125.0 / 192;
    a[6][4] = -2187.0 / 6784;
    a[6][5] = 11.0 / 84;
    // The last stage row equals the fifth-order weights, so stage 7 is evaluated at the new state
    // itself; fsal relies on this to reuse it as stage 1 of the next step.
    for (int i = 0; i < 6; ++i) {
        b[i] = a[6][i];
    }
    b[6] = 0.0;

    bdach[0] = 5179.0 / 57600;
    bdach[1] = 0.0;
    bdach[2] = 7571.0 / 16695;
    bdach[3] = 393.0 / 640;
    bdach[4] = -92097.0 / 339200;
    bdach[5] = 187.0 / 2100;
    bdach[6] = 1.0 / 40;

    // Shampine's continuous extension: b_i(theta) = theta^2 (3 - 2 theta) b_i
    //   + theta^2 (theta - 1)^2 (alpha_i - gamma_i theta) m_i / D_i,
    // plus theta (theta - 1)^2 for the first stage and theta^2 (theta - 1) for the last.
    // Expanded in powers theta^1 ... theta^5 (rows 0 to 4 of beta).
    struct Correction {
        double m, alpha, gamma, D;
    };
    // Stage 2 has weight 0, so its m is 0, and D is 1 to keep the division below defined.
    const Correction corr[7] = {
        {-5.0, 2558722523.0, 31403016.0, 11282082432.0},
        {0.0, 0.0, 0.0, 1.0},
        {100.0, 882725551.0, 15701508.0, 32700410799.0},
        {-25.0, 443332067.0, 31403016.0, 1880347072.0},
        {32805.0, 23143187.0, 3489224.0, 199316789632.0},
        {-55.0, 29972135.0, 7076736.0, 822651844.0},
        {10.0, 7414447.0, 829305.0, 29380423.0},
    };
    for (int i = 0; i < 7; ++i) {
        const double A = corr[i].m * corr[i].alpha / corr[i].D;
        const double G = corr[i].m * corr[i].gamma / corr[i].D;
        // At theta = 1 the five rows add up to b[i] because A and G cancel, so the interpolant
        // meets the new state; the extra terms below also cancel (1 - 2 + 1 and -1 + 1).
        beta[0][i] = 0.0;
        beta[1][i] = 3.0 * b[i] + A;
        beta[2][i] = -2.0 * b[i] - 2.0 * A - G;
        beta[3][i] = A + 2.0 * G;
        beta[4][i] = -G;
    }
    beta[0][0] += 1.0;
    beta[1][0] -= 2.0;
    beta[2][0] += 1.0;
    beta[1][6] -= 1.0;
    beta[2][6] += 1.0;

    for (int i = 0; i < ss; ++i) {
        double sum = 0.0;
        for (int j = 0; j < i; ++j) {
            sum += a[i][j];
        }
        // A stage's time fraction is its row sum, for example 3/40 + 9/40 = 0.3 for stage 3.
        c[i] = sum;
    }
    for (int i = 0; i < s; ++i) {
        berr[i] = bdach[i] - b[i];
    }
    potenz = 1.0 / (1 + p);
}

int EmbeddedRungeKutta::rkinit(RkFunction f_p, int autonom_p, int nvar_p, double eps_p,
                               double tend_p, double h_p) {
    // Checked before anything is stored, so a refused call keeps the earlier settings.
    if (nvar_p < 1 || nvar_p > kMaxComponents) {
        return kRkBadComponents;
    }
    f = std::move(f_p);
    autonom = autonom_p;
    nvar = nvar_p;
    eps = eps_p;
    tend = tend_p;
    if (std::fabs(h_p) >= kTwoEpsilon) {
        h = h_p;
    }
    return kRkOk;
}

// Stages from..to-1 of a step of size `step` from (t, y); k(0) .. k(from-1) must be known.
void EmbeddedRungeKutta::evaluateStages(double t, std::span<const double> y, double step, int from,
                                        int to) {
    std::array<double, kMaxComponents> ytemp{};
    for (int i = from; i < to; ++i) {
        for (int l = 0; l < nvar; ++l) {
            double sum = 0.0;
            for (int j = 0; j < i; ++j) {
                sum += a[i][j] * k[j][l];
            }
            ytemp[l] = y[l] + step * sum;
        }
        const double stageTime = autonom ? 0.0 : t + c[i] * step;
        f(stageTime, std::span<const double>(ytemp.data(), nvar),
          std::span<double>(k[i].data(), nvar));
    }
}

int EmbeddedRungeKutta::rkstep(double t, std::span<const double> y, std::span<double> yneu,
                               double& tneu) {
    tt = t;
    for (int l = 0; l < nvar; ++l) {
        ybeg[l] = y[l];
    }
    int failures = 0;
    // tlast starts at the largest double, which makes the very first step evaluate f. A step that
    // begins where the last one ended copies the final stage and saves one call.
    if (fsal == 0 || std::fabs(t - tlast) > kTwoEpsilon) {
        f(t, y.first(nvar), std::span<double>(k[0].data(), nvar));
    } else {
        k[0] = k[s - 1];
    }
    bool failed = false;
    do {
        // Shortens the step to land on tend; the test assumes integration towards larger t.
        if (t + h > tend) {
            h = tend - t;
        }
        evaluateStages(t, y, h, 1, s);
        double err = 0.0;
        for (int l = 0; l < nvar; ++l) {
            double sum = 0.0;
            double errsum = 0.0;
            for (int i = 0; i < s; ++i) {
                sum += b[i] * k[i][l];
                errsum += berr[i] * k[i][l];
            }
            yneu[l] = y[l] + h * sum;
            const double e = std::fabs(h * errsum);
            if (!(err > e)) {
                err = e;
            }
        }
        failed = err > eps;
        if (failed) {
            ++failures;
        }
        if (failures > 5) {
            return kRkStepFailed;
        }
        // The exponent is 1/5: with err = 32 eps the factor is 0.9 * 0.5 = 0.45, with err = eps /
        // 32 it is 1.8. The limits 0.1 and 5 also catch the infinite quotient of a zero error.
        double hfakt = 0.9 * std::pow(eps / err, potenz);
        if (hfakt < 0.1) {
            hfakt = 0.1;
        }
        if (hfakt > 5.0) {
            hfakt = 5.0;
        }
        // h0 keeps the size just tried, because h now becomes the proposal for the next trial or
        // step. After a failure in this call h may shrink but not grow.
        h0 = h;
        if (failures == 0 || hfakt < 1.0) {
            h = h * hfakt;
        }
    } while (failed);
    neu = 1;
    tlast = t + h0;
    tneu = tlast;
    return kRkOk;
}

int EmbeddedRungeKutta::rkipol(double ts, std::span<double> ys) {
    // The polynomial is built once per accepted step, on the first request; later requests only
    // evaluate it. With s equal to ss no additional stages are computed.
    if (neu) {
        evaluateStages(tt, std::span<const double>(ybeg.data(), nvar), h0, s, ss);
        for (int l = 0; l < nvar; ++l) {
            aa[0][l] = ybeg[l];
            for (int j = 1; j <= d; ++j) {
                double sum = 0.0;
                for (int i = 0; i < ss; ++i) {
                    sum += beta[j - 1][i] * k[i][l];
                }
                aa[j][l] = h0 * sum;
            }
        }
        neu = 0;
    }
    const double sigma = (ts - tt) / h0;
    if (sigma < 0 || sigma > 1) {
        return kRkSigmaFailed;
    }
    for (int l = 0; l < nvar; ++l) {
        // Horner's scheme from the highest power down; sigma = 0 gives the old state exactly.
        double value = aa[d][l];
        for (int j = d - 1; j >= 0; --j) {
            value = value * sigma + aa[j][l];
        }
        ys[l] = value;
    }
    return kRkOk;
}

}  // namespace kov
