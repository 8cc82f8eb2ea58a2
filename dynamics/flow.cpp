/*
 * Turns the typed formulas and settings of a three-component system into a series of states, one
 * row per accepted integrator step. MakeSure checks the texts but RungeKutta does not call it, so
 * the caller runs it first. During a run the integrator calls back into function, which evaluates
 * the formulas with the engine's single parser; nothing else may use that parser meanwhile. The
 * block of rows passes to the result only after the last row, so an early exit returns a status
 * without a series.
 */
#include "flow.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "TextNumbers.h"

namespace kov {

namespace {

constexpr int kComponents = 3;
constexpr double kEndTime = 4000.0;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view skipSpace(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i])) {
        ++i;
    }
    return text.substr(i);
}

// Single precision cannot hold the value: it rounds to 0 (or is 0).
bool roundsToZeroInFloat(double v) { return std::fabs(v) < 1.0 && static_cast<float>(v) == 0.0f; }

// Evaluates one formula at the parser's current variables; on failure describes it in `reason`.
bool evaluates(FormulaParser& parser, const char* label, const std::string& text,
               std::string* reason) {
    double value = 0.0;
    char err[kParseErrLen] = {};
    const int rc = parser.parse(&value, text.c_str(), err);
    // The column belongs to the parser's last evaluation, so it has to be read before another
    // formula is parsed.
    if (rc != 0 && reason != nullptr) {
        *reason =
            std::string(label) + text + ": " + FormulaErrorText(rc, parser.parse_errpos(), err);
    }
    return rc == 0;
}

// Returns 1, the general refusal code, so a check can refuse in one statement; callers with a code
// of their own ignore it.
int refuse(std::string* reason, std::string text) {
    if (reason != nullptr) {
        *reason = std::move(text);
    }
    return 1;
}

}  // namespace

double TextToDouble(std::string_view text) {
    // DecimalPrefix reads a terminated string, which a string_view need not be, hence the copy.
    // What follows the number is ignored: "0.1abc" gives 0.1.
    const std::string copy(skipSpace(text));
    const char* end = nullptr;
    return DecimalPrefix(copy.c_str(), &end);
}

int TextToInt(std::string_view text) { return ReadDecimalInt(text); }

void SetStartValues(DEQ& deq, std::string_view x, std::string_view y, std::string_view z) {
    deq.XStart = std::string(x.substr(0, kDeqStartMax));
    deq.YStart = std::string(y.substr(0, kDeqStartMax));
    deq.ZStart = std::string(z.substr(0, kDeqStartMax));
    // Converted from the cut text, not from the argument, so number and text agree:
    // "0.12345678901234" is kept, and read, as "0.123456789012".
    deq.startx = TextToDouble(deq.XStart);
    deq.starty = TextToDouble(deq.YStart);
    deq.startz = TextToDouble(deq.ZStart);
}

// Checks in field order and stops at the first refusal, so a bad x' formula is reported before an
// empty y' one. For a formula only the parser's return code counts; its value at 1 is discarded.
int MakeSure(const DEQ& deq, FormulaParser& parser, std::string* reason) {
    parser.parse_init();
    parser.parse_setvar_x(1.0);
    parser.parse_setvar_y(1.0);
    parser.parse_setvar_z(1.0);
    if (deq.xtext.empty()) {
        return refuse(reason, "X'(t) = is empty");
    }
    if (!evaluates(parser, "X'(t) = ", deq.xtext, reason)) {
        return 1;
    }
    if (deq.ytext.empty()) {
        // The 1 from refuse is dropped here, because 2 and 3 tell the caller which formula is
        // empty.
        refuse(reason, kDeqOnly3Dim);
        return 2;
    }
    if (!evaluates(parser, "Y'(t) = ", deq.ytext, reason)) {
        return 1;
    }
    if (deq.ztext.empty()) {
        refuse(reason, kDeqOnly3Dim);
        return 3;
    }
    if (!evaluates(parser, "Z'(t) = ", deq.ztext, reason)) {
        return 1;
    }
    if (TextToInt(deq.ndata) <= 0) {
        return refuse(reason, "Size = " + deq.ndata + ": not a positive number of samples");
    }
    const double accuracy = TextToDouble(deq.accuracy);
    // "1e-50" is positive as a double but 0 as a float, so it is refused, as is a text without a
    // number.
    if (roundsToZeroInFloat(accuracy)) {
        return refuse(reason, "Accuracy = " + deq.accuracy + ": 0 in single precision");
    }
    // A negative tolerance would make the integrator reject every trial step.
    if (accuracy < 0) {
        return refuse(reason, "Accuracy = " + deq.accuracy + ": negative tolerance");
    }
    if (roundsToZeroInFloat(TextToDouble(deq.time_step))) {
        return refuse(reason, "dt = " + deq.time_step + ": 0 in single precision");
    }
    return 0;
}

std::string FormulaErrorText(int code, int column, const char* message) {
    // The fixed characters take 17 and two ints at most 22, so 64 leaves room beside a full parser
    // message; snprintf would cut anything longer.
    char text[64 + kParseErrLen];
    std::snprintf(text, sizeof text, "ERROR: (%d) at %d - %s ", code, column, message);
    return text;
}

void function(const DEQ& deq, FormulaParser& parser, double /*t*/, std::span<const double> y,
              std::span<double> ys, const FormulaMessage& message) {
    parser.parse_init();
    parser.parse_setvar_x(y[0]);
    parser.parse_setvar_y(y[1]);
    parser.parse_setvar_z(y[2]);
    const std::string* texts[kComponents] = {&deq.xtext, &deq.ytext, &deq.ztext};
    for (int i = 0; i < kComponents; ++i) {
        char err[kParseErrLen] = {};
        // A failure ends neither the loop nor the run: the remaining formulas are still evaluated,
        // so one call can send up to three messages.
        const int rc = parser.parse(&ys[i], texts[i]->c_str(), err);
        if (rc != 0 && message) {
            message(FormulaErrorText(rc, parser.parse_errpos(), err));
        }
    }
}

FlowResult RungeKutta(const DEQ& deq, FlowEngine& engine, const FlowProgress& progress,
                      std::stop_token stop, const FormulaMessage& message) {
    FlowResult result;
    const int ndata = TextToInt(deq.ndata);
    const double dt = TextToDouble(deq.time_step);
    if (ndata <= 0) {
        result.status = FlowStatus::NoSize;
        return result;
    }
    // The cast makes the product a size_t; as an int it would overflow above 715827882 samples.
    BlockPtr block = AllocateBlock(static_cast<std::size_t>(kComponents) * ndata);
    if (!block) {
        result.status = FlowStatus::NoMemory;
        return result;
    }
    const double eps = TextToDouble(deq.accuracy);
    EmbeddedRungeKutta& rk = engine.rk;
    rk.rkcoeff();
    // The integrator keeps this callable, which refers to the parameters of this call, so after
    // the return rk must not step again before another rkinit. The result needs no check: the only
    // failure code is for a component count outside 1 to 4, and it is 3 here.
    rk.rkinit(
        [&deq, &engine, &message](double t, std::span<const double> y, std::span<double> ys) {
            function(deq, engine.parser, t, y, ys, message);
        },
        1, kComponents, eps, kEndTime, dt);

    double* rows = block->data();
    std::array<double, kComponents> y = {deq.startx, deq.starty, deq.startz};
    std::array<double, kComponents> ynew{};
    for (int l = 0; l < kComponents; ++l) {
        rows[l] = y[l];
    }
    // Looks at y by reference, so it must run after y has taken the new state. It sets status and
    // sample itself; the caller only returns.
    const auto leftTheFiniteNumbers = [&](int sample) {
        if (!engine.stopAtNonFinite ||
            std::all_of(y.begin(), y.end(), [](double v) { return std::isfinite(v); })) {
            return false;
        }
        result.status = FlowStatus::NotFinite;
        result.failedSample = sample;
        return true;
    };
    if (leftTheFiniteNumbers(0)) {
        return result;
    }
    // With 2048 samples the reported percentage runs from 1 (0.05 + 1, truncated) to 100 (99.95 +
    // 1, truncated), never 101.
    const double step = 100.0 / ndata;
    // Row 0 is already filled with the start point, so 2048 samples take 2047 steps.
    for (int i = 1; i < ndata; ++i) {
        double tneu = 0.0;
        // Each step may start at time 0 because the formulas do not depend on t; tneu is not used.
        // The new state goes to a separate array since rkstep forbids y and yneu to overlap.
        const int rc = rk.rkstep(0.0, y, ynew, tneu);
        if (rc != kRkOk) {
            result.status = FlowStatus::IntegratorFailed;
            result.failure = rkerrtext(rc);
            return result;
        }
        y = ynew;
        if (leftTheFiniteNumbers(i)) {
            return result;
        }
        for (int l = 0; l < kComponents; ++l) {
            rows[static_cast<std::size_t>(i) * kComponents + l] = y[l];
        }
        // Asked once per accepted step, so a stop waits for the step in progress, and the rows
        // computed so far are dropped.
        if (stop.stop_requested()) {
            result.status = FlowStatus::Stopped;
            return result;
        }
        if (progress) {
            progress(static_cast<int>(i * step + 1.0));
        }
    }
    result.status = FlowStatus::Done;
    result.series = std::move(block);
    result.ndata = ndata;
    return result;
}

HEADER FlowHeader(int ndata) {
    HEADER header;
    header.FileName = "Untitled";
    header.Size = ndata;
    header.ndim = kComponents;
    header.t_sec = 0.1;
    return header;
}

// The sample count comes as typed text because result.ndata is set only when the run is Done.
// Stopped and NoSize share the default text.
std::string FlowFailureText(const FlowResult& result, const std::string& ndata) {
    switch (result.status) {
        case FlowStatus::Done:
            return {};
        case FlowStatus::IntegratorFailed:
            return "ERROR : " + result.failure;
        case FlowStatus::NotFinite:
            return "the state at sample " + std::to_string(result.failedSample) +
                   " is not a finite number; no series written";
        case FlowStatus::NoMemory:
            return "no memory for " + ndata + " samples";
        default:
            return "no series generated";
    }
}

}  // namespace kov
