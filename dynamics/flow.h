#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>

#include "Kov_memory.h"
#include "PARSE.h"
#include "RKSUB.h"

namespace kov {

// Longest texts the dialogs accept for the fields of DEQ.
inline constexpr std::size_t kDeqFormulaMax = 89;
inline constexpr std::size_t kDeqSettingMax = 29;
inline constexpr std::size_t kDeqStartMax = 14;

// Message shown when the y' or z' formula is empty (MakeSure 2 or 3).
inline constexpr const char* kDeqOnly3Dim = "This version supports only 3 dim. flows - Sorry !!!";

// The three-dimensional autonomous system to integrate, with its settings as typed. The
// defaults are Roessler's system with a = b = 0.2, c = 5.7. The numeric start values always
// equal the conversion of the start texts.
struct DEQ {
    std::string xtext = "-(y+z)";
    std::string ytext = "x+0.2*y";
    std::string ztext = "0.2+z*(x-5.7)";
    std::string ndata = "2048";
    std::string accuracy = "0.0001";
    std::string time_step = "0.1";
    double startx = 0.1;
    double starty = 0.1;
    double startz = 0.0;
    std::string XStart = "0.1";
    std::string YStart = "0.1";
    std::string ZStart = "0.0";
};

// The parser and the integrator of flow generation. One instance lives as long as the program:
// the integrator's step size and the parser's LAST carry over from one run to the next.
struct FlowEngine {
    FormulaParser parser;
    EmbeddedRungeKutta rk;
    // End the run at the first state that is not a finite number (NotFinite) instead of
    // integrating on through infinities and NaNs.
    bool stopAtNonFinite = false;
};

// Value of the leading decimal number of a text after white space, 0 when there is none (the
// conversion the dialogs apply to their fields).
double TextToDouble(std::string_view text);

// Value of the leading integer of a text after white space (optional sign, digits), 0 when there
// is none, clamped to the int range: "12abc" is 12.
int TextToInt(std::string_view text);

// Stores the three start texts, each cut to kDeqStartMax characters, and their values.
void SetStartValues(DEQ& deq, std::string_view x, std::string_view y, std::string_view z);

// Input check before a run: 0 = valid; 1 = a formula does not evaluate at x = y = z = 1, or the
// sample count is not positive, or the tolerance or first step rounds to 0 in single precision
// (a negative tolerance is refused too); 2 = the y' formula is empty; 3 = the z' formula is
// empty. Leaves the parser's x, y, z at 1. `reason`, when given, receives a one-line account of
// a refusal.
int MakeSure(const DEQ& deq, FormulaParser& parser, std::string* reason = nullptr);

// Receives the text of one failed formula evaluation during a run (shown in a message box
// with caption "Kovalin:").
using FormulaMessage = std::function<void(const std::string& text)>;

// The text for a failed evaluation: "ERROR: (code) at column - message ".
std::string FormulaErrorText(int code, int column, const char* message);

// Right-hand side of the system: sets the parser's x, y, z to y(0..2) and evaluates the x', y'
// and z' formulas into ys(0..2). A formula that fails keeps its ys component and reports its
// text through `message`. t is not used (the system is autonomous).
void function(const DEQ& deq, FormulaParser& parser, double t, std::span<const double> y,
              std::span<double> ys, const FormulaMessage& message);

// Receives the percentage done after each sample.
using FlowProgress = std::function<void(int procent)>;

enum class FlowStatus {
    Done,              // series holds ndata rows
    Stopped,           // Stop was requested; no series
    NoSize,            // the sample count is not positive; no series
    NoMemory,          // the block for the series could not be allocated
    IntegratorFailed,  // the integrator gave up; failure holds its text
    NotFinite,         // a state left the finite numbers (stopAtNonFinite); no series
};

struct FlowResult {
    FlowStatus status = FlowStatus::NoSize;
    BlockPtr series;  // ndata rows x 3 columns (x, y, z) when Done
    int ndata = 0;
    std::string failure;
    int failedSample = 0;  // NotFinite: the sample whose state is not finite
};

// Integrates the system into a series of `ndata` samples: row 0 is the start point, row i the
// state after i accepted adaptive steps of tolerance `accuracy` (absolute, maximum norm),
// starting with the trial step `time_step`, towards the end time 4000. The samples are not
// equally spaced in time. Reports the percentage after each sample and stops at the next
// sample once `stop` is requested. Writes nothing but the engine's state.
FlowResult RungeKutta(const DEQ& deq, FlowEngine& engine, const FlowProgress& progress,
                      std::stop_token stop, const FormulaMessage& message = {});

// What a command says of a run that gave no series (empty when it is Done): the integrator's
// failure as "ERROR : " and its text, else why nothing was written; `ndata` is the sample count
// as it was typed.
std::string FlowFailureText(const FlowResult& result, const std::string& ndata);

// The header of a generated series of ndata rows: ndim 3, t_sec 0.1, FileName "Untitled".
HEADER FlowHeader(int ndata);

}  // namespace kov
