#pragma once

#include <array>
#include <functional>
#include <span>

namespace kov {

// Right-hand side of y' = f(t, y): reads the state y (nvar values) at time t and writes the
// derivatives to ys.
using RkFunction = std::function<void(double t, std::span<const double> y, std::span<double> ys)>;

// Return codes of the integrator.
inline constexpr int kRkOk = 0;
inline constexpr int kRkStepFailed = 1;     // six failed trials in one step
inline constexpr int kRkSigmaFailed = 2;    // dense output asked outside the last step
inline constexpr int kRkBadComponents = 3;  // nvar not in 1..4

// The German text of a failure code ("Schrittweite 5 mal erfolglos verkleinert",
// "sigma außerhalb Bereich 0...1"); empty for kRkOk.
const char* rkerrtext(int code);

// Explicit embedded Runge-Kutta pair with adaptive step size and dense output, generic over its
// coefficient table; rkcoeff loads the Dormand-Prince pair RK5(4)7M. The fifth-order solution
// is propagated, the difference to the fourth-order one controls the step. Up to 4 components.
// One object carries one integration at a time; the step size h carries over between runs.
class EmbeddedRungeKutta {
public:
    static constexpr int kMaxStages = 16;
    static constexpr int kMaxComponents = 4;
    static constexpr int kMaxDegree = 8;

    // Clears the tables and loads RK5(4)7M with Shampine's continuous extension. Idempotent.
    void rkcoeff();

    // Begins a run: right-hand side, autonomy flag (non-zero: stage times are not computed),
    // components (1..4), absolute tolerance in the maximum norm, end time and first step. A first
    // step below twice the machine epsilon in size leaves the previous step size in force.
    // Returns kRkOk or kRkBadComponents.
    int rkinit(RkFunction f_p, int autonom_p, int nvar_p, double eps_p, double tend_p, double h_p);

    // One accepted step from (t, y): writes the new state to yneu and the new time t + h0 to tneu.
    // Returns kRkOk, or kRkStepFailed after six failed trials (yneu and tneu are then undefined).
    // y and yneu must not overlap.
    int rkstep(double t, std::span<const double> y, std::span<double> yneu, double& tneu);

    // Dense output at ts inside the last accepted step [tt, tt + h0], written to ys. Returns kRkOk,
    // or kRkSigmaFailed when ts lies outside the step (ys unchanged).
    int rkipol(double ts, std::span<double> ys);

    double stepSize() const { return h; }
    double acceptedStep() const { return h0; }
    double stepStart() const { return tt; }
    // Derivative of stage i, component l, of the last step.
    double stage(int i, int l) const { return k[i][l]; }

private:
    void evaluateStages(double t, std::span<const double> y, double step, int from, int to);

    std::array<std::array<double, kMaxStages - 1>, kMaxStages> a{};
    std::array<double, kMaxStages> b{};
    std::array<double, kMaxStages> bdach{};
    std::array<double, kMaxStages> berr{};
    std::array<double, kMaxStages> c{};
    std::array<std::array<double, kMaxStages>, kMaxDegree> beta{};
    int s = 0;
    int ss = 0;
    int q = 0;
    int p = 0;
    int d = 0;
    int fsal = 0;
    double potenz = 0.0;

    RkFunction f;
    int nvar = 0;
    int autonom = 0;
    double eps = 0.0;
    double tend = 0.0;
    double h = 0.0;
    double h0 = 0.0;
    double tt = 0.0;
    std::array<double, kMaxComponents> ybeg{};
    std::array<std::array<double, kMaxComponents>, kMaxStages> k{};
    double tlast = 1.7976931348623157e308;
    int neu = 0;
    std::array<std::array<double, kMaxComponents>, kMaxDegree> aa{};
};

}  // namespace kov
