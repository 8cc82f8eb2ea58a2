// The workbench's REXX functions. Each reads or writes the shared records directly, or posts a
// main-window command and waits for its completion (RexxSupport.cpp).

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "RexxRecords.h"
#include "RexxReference.h"
#include "RexxSupport.h"
#include "TextNumbers.h"
#include "rqa.h"

namespace kov::rexx {

namespace {

// Menu commands of the main window that macros send.
enum MenuCommand : int {
    kCmdOpen = 102,
    kCmdSave = 103,
    kCmdAcf = 301,
    kCmdCorDim = 305,
    kCmdPrediction = 307,
    kCmdMutualInfo = 308,
    kCmdSvd = 309,
    kCmdFillFactor = 310,
    kCmdWavelet = 314,
    kCmdLyapunov = 316,
    kCmdEntropy = 317,
    kCmdLyapunovBif = 318,
    kCmdRankDialog = 319,
    // PLOT1D adds n - 1 to this number, so 402, 403 and 404 must stay the commands for x, y and z
    // in that order.
    kCmdPlotX = 402,
    kCmdPlot3DReal = 411,
    kCmdPlot3DModell = 412,
    // PLOTACF counts on from here in the same way: 414, 415 and 416 for x, y and z. Code 2 of
    // PLOTFUNCTION sends 414 as well.
    kCmdPlotAcfX = 414,
    kCmdMaxLyap = 341,
    kCmdCorrSum = 342,
    kCmdFnn = 344,
    kCmdSurrogate = 345,
    kCmdRqa = 347,
};

// The twelve entries of kSaveBits add up to 4095, so a mask using the bits 4096 or 8192 can pass
// this limit without those bits selecting anything.
constexpr int kMaxSaveMask = 8192;
// The point kind that ADDSPECIALPOINTS puts into the high 16 bits of its request's parameter.
constexpr int kCentreOfGravity = 1;

// Host() is dereferenced without a test, so the host record has to exist before a macro calls one
// of these functions. The fields reached through it are shared: what one call writes stays there
// for the next.
REXXSTRUCT& record() { return *Host(); }

// The loaded series' header, or null when no series is loaded.
const HEADER* loadedHeader() {
    // A header can exist while no series is loaded; a Size of 0 marks that state, so the pointer
    // alone does not answer the question.
    const HEADER* h = record().pHeader;
    return h != nullptr && h->Size > 0 ? h : nullptr;
}

// An empty Reply stands for an incorrect call, as opposed to the status texts "0" and "1". Here a
// length, dimension or delay that is not set yet ends the macro's call that way instead of
// returning 0.
Reply positive(int value) {
    if (value <= 0) {
        return std::nullopt;
    }
    return FormatInt(value);
}

// The arguments of a direct job request, read as numbers into ipar_1, ipar_2, ... in order.
void storeIntegers(Args a) {
    REXXSTRUCT& r = record();
    // ipar_5 is not among the slots; CALCRQA fills it itself. Arguments past the fourth are
    // dropped, and a slot without an argument keeps the value of an earlier call, which is why
    // estimatorRequest writes its defaults before calling this.
    int* const slots[] = {&r.ipar_1, &r.ipar_2, &r.ipar_3, &r.ipar_4};
    for (std::size_t i = 0; i < a.size() && i < std::size(slots); ++i) {
        *slots[i] = ReadNumber(a[i]);
    }
}

// Serves the functions that take no argument. Request returns once the main window has completed
// the command, and Status turns its outcome into "0" for success or "1" for failure.
Reply jobRequest(Args a, int command) {
    if (!a.empty()) {
        return std::nullopt;
    }
    return Status(Request(command));
}

// Plot requests: RexxPaint is 1 from the post until the repaint has been reported.
Reply paintRequest(int command) {
    // Set before the post, so that the window already finds it set when it handles the command. It
    // is cleared whether or not the plot succeeded, since a value left at 1 would also mark later
    // repaints.
    record().RexxPaint = 1;
    const bool done = Request(command);
    record().RexxPaint = 0;
    return Status(done);
}

// Maps component n to a run of consecutive commands: with firstCommand 402, n = 2 sends 403. n
// must lie in 1..ndim, otherwise the call is incorrect.
Reply plotComponent(Args a, int firstCommand) {
    if (a.size() != 1) {
        return std::nullopt;
    }
    const int n = ReadNumber(a[0]);
    const HEADER* h = record().pHeader;
    if (n <= 0 || h == nullptr || n > h->ndim) {
        return std::nullopt;
    }
    // A fourth or higher component exists in the series but has no plot command; going on would
    // send an unrelated number, for example 405 for n = 4. The macro gets "0" and nothing is
    // drawn.
    if (n > 3) {
        return Status(true);
    }
    return paintRequest(firstCommand + n - 1);
}

// These seven differ only in the menu command they send. An argument makes the call incorrect
// before anything is posted.
Reply CalcAutocorrelation(Args a) { return jobRequest(a, kCmdAcf); }
Reply CalcLyapunov(Args a) { return jobRequest(a, kCmdLyapunov); }
Reply CalcPredictionError(Args a) { return jobRequest(a, kCmdPrediction); }
Reply CalcKolmogorov(Args a) { return jobRequest(a, kCmdEntropy); }
Reply CalcWavelet(Args a) { return jobRequest(a, kCmdWavelet); }
Reply CalcCorrelationDim(Args a) { return jobRequest(a, kCmdCorDim); }
Reply CalcLyapunovBifurcation(Args a) { return jobRequest(a, kCmdLyapunovBif); }

// With no argument the macro triggers the same command as the menu. With four, the direct command
// finds them in ipar_1 to ipar_4 in call order. Other counts are refused before the shared record
// is touched.
Reply CalcMutualInformation(Args a) {
    if (a.empty()) {
        return Status(Request(kCmdMutualInfo));
    }
    if (a.size() != 4) {
        return std::nullopt;
    }
    storeIntegers(a);
    return Status(Request(kRexxCmdMutualInfoDirect));
}

// Same pattern as CALCMUTUALINFORMATION, but with three values: ipar_4 is not written and keeps
// whatever an earlier call left there.
Reply CalcSingularValues(Args a) {
    if (a.empty()) {
        return Status(Request(kCmdSvd));
    }
    if (a.size() != 3) {
        return std::nullopt;
    }
    storeIntegers(a);
    return Status(Request(kRexxCmdSvdDirect));
}

Reply CalcFillFactor(Args a) {
    if (a.empty()) {
        return Status(Request(kCmdFillFactor));
    }
    if (a.size() != 3) {
        return std::nullopt;
    }
    storeIntegers(a);
    // The percentage is tested in the record, after the conversion. A refused call, for example
    // with 0 or 101, has therefore already replaced ipar_1 to ipar_3, but no command is sent.
    if (record().ipar_3 < 1 || record().ipar_3 > 100) {
        return std::nullopt;
    }
    return Status(Request(kRexxCmdFillFactorDirect));
}

// The first lag of the x autocorrelation that meets the method's criterion; 0 when none does.
int acfLag(const MatrixBlock& acf, int w, int size, int method) {
    // The block is stored row by row, one row per lag and w values per row, and x is the first
    // column. With w = 3, a(2) reads element 6.
    const auto a = [&](int i) { return acf[static_cast<std::size_t>(i) * w]; };
    const long rows = static_cast<long>(acf.size() / w);
    const double invE = 1.0 / std::exp(1.0);
    // Lag 0 is skipped because method 1 looks back at i - 1. The upper limits keep i + 1 inside
    // both the series length and the rows really held, as methods 1 and 3 look one row ahead.
    for (int i = 1; i < size - 2 && i + 1 < rows; ++i) {
        // Method 1 wants a strict minimum, so a flat bottom of two equal values does not count.
        // Method 2 compares with 1/e, about 0.368, as an absolute value. Method 3 accepts an exact
        // zero or a sign change towards the next lag and reports the lag before the change: 0.3 at
        // lag 4 and -0.1 at lag 5 give 4.
        const bool found = (method == 1 && a(i - 1) > a(i) && a(i + 1) > a(i)) ||
                           (method == 2 && a(i) < invE) ||
                           (method == 3 && (a(i) == 0.0 || a(i) * a(i + 1) < 0.0));
        if (found) {
            return i;
        }
    }
    return 0;
}

Reply GetAcfMin(Args a) {
    if (a.size() != 2) {
        return std::nullopt;
    }
    const int method = ReadNumber(a[0]);
    const int flag = ReadNumber(a[1]);
    const HEADER* h = loadedHeader();
    const PTSSTR* ts = record().pTs;
    // The size test demands at least one complete row. Lag 0 can then be read below even when the
    // search finds nothing, and ndim > 0 keeps acfLag from dividing by zero.
    if (method < 1 || method > 3 || h == nullptr || h->ndim <= 0 || ts == nullptr ||
        !ts->ACFMatrix || ts->ACFMatrix->size() < static_cast<std::size_t>(h->ndim)) {
        return std::nullopt;
    }
    const int lag = acfLag(*ts->ACFMatrix, h->ndim, h->Size, method);
    if (flag != 0) {
        return FormatInt(lag);
    }
    // When no lag meets the criterion, lag is 0 and this returns the first x value of the block. A
    // macro that has to notice that case must ask with a nonzero flag, which then gives 0.
    return FormatFixed((*ts->ACFMatrix)[static_cast<std::size_t>(lag) * h->ndim]);
}

Reply GetTsLength(Args a) {
    const HEADER* h = record().pHeader;
    if (!a.empty() || h == nullptr) {
        return std::nullopt;
    }
    // Reports the current Size, which SETTSLENGTH can change, and not the length originally
    // loaded.
    return positive(h->Size);
}

Reply GetTsDim(Args a) {
    const HEADER* h = record().pHeader;
    if (!a.empty() || h == nullptr) {
        return std::nullopt;
    }
    return positive(h->ndim);
}

Reply GetEmbeddingDim(Args a) {
    const MAIN_EMB_PARAMETERS* e = record().pEmbPar;
    if (a.size() != 1 || e == nullptr) {
        return std::nullopt;
    }
    // Any nonzero flag, negative ones included, asks for the recommended dimension. Flag 0 gives
    // the value in use, the one SETEMBEDDINGDIM stores.
    return positive(ReadNumber(a[0]) != 0 ? e->Recommended_dim_E : e->Used_dim_E);
}

Reply GetDelay(Args a) {
    const MAIN_EMB_PARAMETERS* e = record().pEmbPar;
    if (a.size() != 1 || e == nullptr) {
        return std::nullopt;
    }
    // Same flag rule as GETEMBEDDINGDIM; SETDELAY writes the value that flag 0 returns.
    return positive(ReadNumber(a[0]) != 0 ? e->Recommended_delay : e->Used_delay);
}

Reply LoadTs(Args a) {
    if (a.empty()) {
        return Status(Request(kCmdOpen));
    }
    HEADER* h = record().pHeader;
    if (a.size() != 1 || h == nullptr) {
        return std::nullopt;
    }
    const std::string_view file = Text(a[0]);
    // The request itself carries no text, so the name travels in the shared header. It replaces
    // the former name before the outcome of the load is known, and SAVETS uses the same field for
    // its target.
    h->FileName.assign(file);
    return Status(Request(kRexxCmdLoadFile));
}

Reply Plot1D(Args a) { return plotComponent(a, kCmdPlotX); }
Reply PlotAcf(Args a) { return plotComponent(a, kCmdPlotAcfX); }

Reply Plot3D(Args a) {
    if (a.size() != 1) {
        return std::nullopt;
    }
    const std::string_view view = Text(a[0]);
    // The comparison is exact: "3d" in lower case makes the call incorrect.
    if (view != "3D" && view != "MODELL") {
        return std::nullopt;
    }
    const HEADER* h = record().pHeader;
    // Both views need three components, so a series with ndim of 1 or 2 is refused before
    // RexxPaint is touched.
    if (h == nullptr || h->ndim <= 2) {
        return std::nullopt;
    }
    return paintRequest(view == "3D" ? kCmdPlot3DReal : kCmdPlot3DModell);
}

// The index of the last application-default queue, or -1 when there is none.
int defaultPrinterQueue() {
    const REXXSTRUCT& r = record();
    // The enumerator is an optional callback. Without one the answer is the same as for a system
    // without a default queue, and PRINTSCREEN returns "1" without sending a request.
    if (!r.EnumPrinterQueues) {
        return -1;
    }
    int chosen = -1;
    const std::vector<PRQINFO3> queues = r.EnumPrinterQueues();
    for (std::size_t i = 0; i < queues.size(); ++i) {
        // The loop does not stop at a match: with the flag set on queues 1 and 2, the result is 2.
        if ((queues[i].fsType & PRQ3_TYPE_APPDEFAULT) != 0) {
            chosen = static_cast<int>(i);
        }
    }
    return chosen;
}

Reply PrintScreen(Args a) {
    if (!a.empty()) {
        return std::nullopt;
    }
    const int queue = defaultPrinterQueue();
    if (queue < 0) {
        return Status(false);
    }
    // The print command gets the queue as a position in the list EnumPrinterQueues returned,
    // counted from 0.
    record().ipar_1 = queue;
    return Status(Request(kRexxCmdPrintQueue));
}

// The bits of SAVETS's mask, lowest first, and the result each selects.
struct SaveBit {
    // A pointer to member, so that the table can be constant and is applied to whichever
    // SAVESTRUCT selectResults receives.
    int SAVESTRUCT::*flag;
    const char* result;
};
// The position of an entry is its bit: the series is 1, the fill factor 8, the correlation
// dimension 2048. Inserting or reordering entries changes what existing macros save, and
// RexxSaveTsBits documents the new order at once.
constexpr SaveBit kSaveBits[] = {
    {&SAVESTRUCT::Ts, "series"},
    {&SAVESTRUCT::Acf, "autocorrelation"},
    {&SAVESTRUCT::Entropy, "Kolmogorov entropy"},
    {&SAVESTRUCT::FillFactor, "fill factor"},
    {&SAVESTRUCT::Prediction, "prediction error"},
    {&SAVESTRUCT::Mut_inf, "mutual information"},
    {&SAVESTRUCT::Svd, "singular values"},
    {&SAVESTRUCT::Fft, "Fourier spectrum"},
    {&SAVESTRUCT::Wave, "wavelet spectrum"},
    {&SAVESTRUCT::Lja, "Lyapunov exponents"},
    {&SAVESTRUCT::Sqacf, "quadratic autocorrelation"},
    {&SAVESTRUCT::Cordim, "correlation dimension"},
};

// Selects for saving every result of the mask that is available; clears earlier selections.
void selectResults(SAVESTRUCT& s, int mask) {
    // A flag is 1 when the result is selected, 0 when it is not, and 2 when there is nothing to
    // select. Only 1 is reset, so the mark 2 survives and still blocks the selection below.
    for (const SaveBit& b : kSaveBits) {
        if (s.*b.flag == 1) {
            s.*b.flag = 0;
        }
    }
    // The estimators' curves have no mask bit: a masked save leaves them out.
    for (int* flag : {&s.MaxLyap, &s.CorrSum, &s.MutualHist, &s.Fnn, &s.Rqa}) {
        if (*flag == 1) {
            *flag = 0;
        }
    }
    for (std::size_t bit = 0; bit < std::size(kSaveBits); ++bit) {
        int& flag = s.*kSaveBits[bit].flag;
        // Mask 5 has bits 0 and 2 set and asks for the series and the Kolmogorov entropy. If the
        // entropy's flag is 2, only the series is selected, and the macro is not told about the
        // other.
        if ((mask & (1 << bit)) != 0 && flag != 2) {
            flag = 1;
        }
    }
}

Reply SaveTs(Args a) {
    if (a.empty()) {
        return Status(Request(kCmdSave));
    }
    if (a.size() != 3) {
        // A wrong number of arguments is answered with "0" although nothing was done, while a
        // value out of range below makes the call incorrect.
        return Status(true);
    }
    const int mask = ReadNumber(a[0]);
    const int format = ReadNumber(a[1]);
    REXXSTRUCT& r = record();
    // The mask has no lower limit here. In -1 each bit is set, so it selects every available
    // result of the table.
    if (mask > kMaxSaveMask || format > 1 || r.pHeader == nullptr || r.pSaving == nullptr) {
        return std::nullopt;
    }
    r.pHeader->FileName.assign(Text(a[2]));
    selectResults(*r.pSaving, mask);
    // A negative format is turned away only at this point. The file name and the new selection are
    // already in the shared records and stay there, while Format keeps its old value and no save
    // is requested.
    if (format < 0) {
        return std::nullopt;
    }
    r.pSaving->Format = format;
    return Status(Request(kRexxCmdSaveSelected));
}

Reply GetEntropyValues(Args a) {
    if (a.size() != 1) {
        return std::nullopt;
    }
    const int which = ReadNumber(a[0]);
    // The range test comes first, so EntropyValue is asked for 0, 1 or 2 and nothing else. An
    // empty answer from it makes the call incorrect too.
    if (which < 0 || which > 2) {
        return std::nullopt;
    }
    const std::optional<double> value = EntropyValue(record(), which);
    if (!value) {
        return std::nullopt;
    }
    return FormatFixed(*value);
}

Reply SaveMetaFile(Args a) {
    if (a.size() != 1) {
        return std::nullopt;
    }
    // MleText is also the field in which QUERY sends its prompt and receives its answer, so the
    // file name overwrites whatever that call left.
    CopyField(record().MleText, Text(a[0]));
    return Status(Request(kRexxCmdMetaFile));
}

// SETDELAY and SETEMBEDDINGDIM: the value is stored whatever it is; "1" flags a value <= 0.
Reply setEmbedding(Args a, int MAIN_EMB_PARAMETERS::*field) {
    MAIN_EMB_PARAMETERS* e = record().pEmbPar;
    if (a.size() != 1 || e == nullptr) {
        return std::nullopt;
    }
    // The member pointer chooses between Used_delay and Used_dim_E. The value is stored before it
    // is judged, so SETDELAY(0) returns "1" and GETDELAY with flag 0 is an incorrect call from
    // then on.
    e->*field = ReadNumber(a[0]);
    return Status(e->*field > 0);
}

Reply SetDelay(Args a) { return setEmbedding(a, &MAIN_EMB_PARAMETERS::Used_delay); }
Reply SetEmbeddingDim(Args a) { return setEmbedding(a, &MAIN_EMB_PARAMETERS::Used_dim_E); }

Reply AddSpecialPoints(Args a) {
    if (a.size() != 2) {
        return std::nullopt;
    }
    const int index = ReadNumber(a[1]);
    // Kind and index are judged together: a wrong text and an index outside 1..5 give the same
    // beep and the same incorrect call.
    if (Text(a[0]) != "CENTRE_OF_GRAVITY" || index < 1 || index > 5) {
        // The shell is optional; without one the call fails silently.
        if (record().pShell != nullptr) {
            record().pShell->beep(100, 100);
        }
        return std::nullopt;
    }
    // Both numbers share the one parameter a request can carry. Kind 1 with index 3 gives 65536 +
    // 3 = 65539; since the index is at most 5, it cannot run into the kind's bits.
    const std::intptr_t packed = (static_cast<std::intptr_t>(kCentreOfGravity) << 16) | index;
    return Status(Request(kRexxCmdAddSpecialPoint, packed));
}

Reply ShowSpecialPoints(Args a) {
    if (a.size() != 1) {
        return std::nullopt;
    }
    const std::string_view mode = Text(a[0]);
    if (mode != "ON" && mode != "OFF") {
        return std::nullopt;
    }
    // The mode goes along as the request's parameter and not through the ipar fields, so those
    // keep their values.
    return Status(Request(kRexxCmdShowSpecialPoints, mode == "ON" ? 1 : 0));
}

// Arguments are ignored here. A missing result is not an incorrect call either: the macro reads
// "0", which fits the format as a count of zero exponents.
Reply GetLyapunovExponents(Args) {
    const std::optional<std::vector<double>> exponents = FinalLyapunovExponents(record());
    if (!exponents) {
        return std::string("0");
    }
    std::string out = FormatInt(static_cast<long>(exponents->size())) + " ";
    // A blank follows each number, the last one included: two exponents come out as "2 0.500000
    // -1.250000 ". The leading count tells the macro how many words to read.
    for (double value : *exponents) {
        out += FormatFixed(value) + " ";
    }
    return out;
}

Reply GetCorrelationDim(Args a) {
    if (!a.empty()) {
        return std::nullopt;
    }
    const std::optional<std::pair<double, double>> dim = CorrelationDimension(record());
    // A dimension of exactly 0.0 is treated like a missing result, so a macro never receives it as
    // a value.
    if (!dim || dim->first == 0.0) {
        return std::nullopt;
    }
    return FormatFixed(dim->first) + " " + FormatFixed(dim->second);
}

Reply Query(Args a) {
    if (a.empty()) {
        return std::nullopt;
    }
    REXXSTRUCT& r = record();
    CopyField(r.MleText, Text(a[0]));
    // The default text is taken with exactly two arguments. A third one is not refused, but it
    // makes the default empty; writing the empty text also clears what MAKESURROGATE or an earlier
    // QUERY left in RxText.
    CopyField(r.RxText, a.size() == 2 ? Text(a[1]) : std::string_view());
    // The outcome of the request is not looked at. The dialog hands its answer back in MleText,
    // the field that carried the prompt, so the text must be read after this wait.
    Request(kRexxCmdInputDialog);
    return std::string(r.MleText);
}

// PLOTFUNCTION's codes and the plot commands they select.
struct PlotCode {
    // Compared as a whole number and not bit by bit: 6 is not "2 and 4" but an unknown code.
    int code;
    int command;
    const char* plot;
};
// From 2 to 1024 the codes name the same results as the bits of SAVETS's mask. At 2048 they part:
// the mask means the correlation dimension, while here it is the correlation integral and the
// dimension has 4096. Code 1 has no entry.
constexpr PlotCode kPlotCodes[] = {
    {2, 414, "autocorrelation"},
    {4, 430, "Kolmogorov entropy"},
    {8, 418, "fill factor"},
    {16, 429, "prediction error"},
    {32, 425, "mutual information"},
    {64, 428, "singular values"},
    {128, 419, "Fourier spectrum"},
    {256, 421, "wavelet spectrum"},
    {512, 427, "Lyapunov exponents"},
    {1024, 434, "quadratic autocorrelation"},
    {2048, 433, "correlation integral"},
    {4096, 432, "correlation dimension"},
    {8192, 437, "Lyapunov convergence"},
};

Reply PlotFunction(Args a) {
    if (a.size() != 1) {
        return std::nullopt;
    }
    const int code = ReadNumber(a[0]);
    // Zero and negative codes are an incorrect call, whereas an unknown positive code, such as 3,
    // falls through the table and returns "0" with nothing drawn.
    if (code <= 0) {
        return std::nullopt;
    }
    for (const PlotCode& p : kPlotCodes) {
        if (p.code == code) {
            return paintRequest(p.command);
        }
    }
    return Status(true);
}

// Counterpart of jobRequest for the output window: the window gets a command message, with the
// command number as its parameter.
Reply outputWindowRequest(Args a, int command) {
    if (!a.empty()) {
        return std::nullopt;
    }
    return Status(RequestOutputWindow(kRexxWmCommand, command));
}

Reply CopyOutput(Args a) { return outputWindowRequest(a, kRexxWinCopy); }
Reply SaveOutput(Args a) { return outputWindowRequest(a, kRexxWinSave); }

Reply SetTitleText(Args a) {
    // An empty text is refused, so a macro cannot clear the title through this function.
    if (a.size() != 1 || Text(a[0]).empty()) {
        return std::nullopt;
    }
    if (!SetPlotTitle(record(), Text(a[0]))) {
        return std::nullopt;
    }
    return std::string("0");
}

Reply SetLabelText(Args a) {
    if (a.size() != 2) {
        return std::nullopt;
    }
    const int axis = ReadNumber(a[0]);
    // The setter is reached for axis 0 or 1 alone. Other axes skip it and return "0" with no label
    // changed; an incorrect call follows only when the setter itself fails.
    if ((axis == 0 || axis == 1) && !SetPlotLabel(record(), axis, Text(a[1]))) {
        return std::nullopt;
    }
    return std::string("0");
}

Reply UpdateScreen(Args a) {
    if (a.size() > 1) {
        return std::nullopt;
    }
    REXXSTRUCT& r = record();
    const int flag = a.empty() ? 1 : ReadNumber(a[0]);
    // Any number other than 0 counts as 1, so the window sees two values only. Without an argument
    // the flag is 1.
    r.ipar_4 = flag == 0 ? 0 : 1;
    r.RexxPaint = 1;
    // The reset has to come before the post. Done afterwards, it could wipe out a completion
    // already signalled, and the wait below would not end.
    r.hev->reset();
    r.Queue->post({r.hwnd, kRexxWmPaint, 0, 0});
    r.hev->wait();
    r.RexxPaint = 0;
    // Meaningful only after the wait; before it, the field can still hold the outcome of an
    // earlier request.
    return Status(r.ReturnFlag != 0);
}

Reply SetViewPort(Args a) {
    if (a.size() != 2) {
        return std::nullopt;
    }
    // Both angles are converted before the record is touched, and they are stored together by one
    // call. Nothing is repainted; a macro calls UPDATESCREEN to see the new view.
    const double phi = ViewAngleToRadians(ReadNumber(a[0]));
    const double theta = ViewAngleToRadians(ReadNumber(a[1]));
    if (!SetViewAngles(record(), phi, theta)) {
        return std::nullopt;
    }
    return std::string("0");
}

Reply GetViewPort(Args a) {
    if (a.size() != 1) {
        return std::nullopt;
    }
    const int which = ReadNumber(a[0]);
    const std::optional<std::pair<double, double>> angles = ViewAngles(record());
    if ((which != 0 && which != 1) || !angles) {
        return std::nullopt;
    }
    // Whole degrees go back to the macro, with the fraction cut off: a stored angle of 44.9
    // degrees reads as 44.
    return FormatInt(ViewAngleToDegrees(which == 0 ? angles->first : angles->second));
}

// Rows of a block of the series' width; 0 for none.
long rowsOf(const BlockPtr& block, int width) {
    // Counts complete rows: 13 values at width 3 give 4. The width test also prevents a division
    // by zero.
    return block && width > 0 ? static_cast<long>(block->size() / width) : 0;
}

// Refuses lengths beyond the rows held from the current start of the series.
Reply SetTsLength(Args a) {
    if (a.size() != 1) {
        return std::nullopt;
    }
    HEADER* h = record().pHeader;
    const PTSSTR* ts = record().pTs;
    if (h == nullptr || h->Size <= 0 || ts == nullptr) {
        return std::nullopt;
    }
    const int n = ReadNumber(a[0]);
    // The limit is the number of rows held in TSMatrix and not the current Size, so a series that
    // was shortened can be lengthened again.
    if (n < 1 || n > rowsOf(ts->TSMatrix, h->ndim)) {
        return std::nullopt;
    }
    // Only the header changes. No command is sent, so the window does not redraw because of this
    // call.
    h->Size = n;
    return std::string("0");
}

// The main window moves the start (command 111 with the offset in ipar_1): the series then
// starts n rows after the loaded start. Refuses offsets that leave fewer than Size rows.
Reply SetTsOffset(Args a) {
    if (a.size() != 1) {
        return std::nullopt;
    }
    const HEADER* h = loadedHeader();
    const PTSSTR* ts = record().pTs;
    if (h == nullptr || ts == nullptr) {
        return std::nullopt;
    }
    const int n = ReadNumber(a[0]);
    // Offsets count from the loaded start, so the limit comes from BAKMatrix and Size_Org and not
    // from the current TSMatrix. With 1000 rows held and a Size of 400, offsets 0 to 600 are
    // accepted and 601 is refused.
    const long held = std::min<long>(rowsOf(ts->BAKMatrix, h->ndim), h->Size_Org);
    if (n < 0 || static_cast<long>(n) + h->Size > held) {
        return std::nullopt;
    }
    record().ipar_1 = n;
    return Status(Request(kRexxCmdTsOffset));
}

Reply SetMaxDimension(Args a) {
    // The qualification is needed: inside the unnamed namespace the plain name would find this
    // function itself and not the one declared in kov::rexx that stores the value.
    if (a.size() != 1 || !kov::rexx::SetMaxDimension(record(), ReadNumber(a[0]))) {
        return std::nullopt;
    }
    return std::string("0");
}

Reply GetMaxDimension(Args a) {
    const std::optional<int> value = MaxDimension(record());
    if (!a.empty() || !value) {
        return std::nullopt;
    }
    return FormatInt(*value);
}

Reply RankTs(Args a) {
    if (a.empty()) {
        return Status(Request(kCmdRankDialog));
    }
    if (a.size() != 2) {
        // As with SAVETS, a wrong number of arguments returns "0" without doing anything.
        return Status(true);
    }
    REXXSTRUCT& r = record();
    const int operation = ReadNumber(a[0]);
    const int scaling = ReadNumber(a[1]);
    // Values out of range are replaced and not refused: operation 7 or -1 becomes 4, and on the
    // next line scaling 9 becomes 3.
    r.ipar_1 = operation < 0 || operation > 4 ? 4 : operation;
    r.ipar_2 = scaling < 0 || scaling > 3 ? 3 : scaling;
    return Status(Request(kRexxCmdRankDirect));
}


// The estimator requests: no argument opens the parameter window; otherwise the integer
// arguments go to ipar_1 ... in order, after the optional ones are set to "default" (-1).
Reply estimatorRequest(Args a, std::size_t least, std::size_t most, int withDialog, int direct) {
    // Shared by CALCMAXLYAPUNOV, CALCCORRSUM and CALCFNN, which pass the argument counts they
    // allow and their two commands.
    if (a.empty()) {
        return Status(Request(withDialog));
    }
    if (a.size() < least || a.size() > most) {
        return std::nullopt;
    }
    REXXSTRUCT& r = record();
    // Without this reset an omitted argument would inherit the value of the previous call. ipar_1
    // needs no default because each caller demands at least one argument.
    r.ipar_2 = r.ipar_3 = r.ipar_4 = -1;
    storeIntegers(a);
    // The second value is tested only when it was given; otherwise the default -1 would make
    // CALCFNN(1) an incorrect call. The third and fourth values go on unchecked.
    if (r.ipar_1 < 1 || (a.size() > 1 && r.ipar_2 < 1)) {
        return std::nullopt;
    }
    return Status(Request(direct));
}

Reply CalcMaxLyapunov(Args a) {
    // CALCMAXLYAPUNOV(1, 3) arrives at the direct command as ipar 1, 3, -1, -1.
    return estimatorRequest(a, 2, 4, kCmdMaxLyap, kRexxCmdMaxLyapDirect);
}

Reply GetMaxLyapunov(Args a) {
    const std::optional<MaxLyapunovValues> v = MaxLyapunovEstimate(record());
    if (!a.empty() || !v) {
        return std::nullopt;
    }
    // Macros pick the four values by position, so their order and the single blanks between them
    // are part of the interface.
    return FormatFixed(v->nats) + " " + FormatFixed(v->bits) + " " + FormatInt(v->first) + " " +
           FormatInt(v->last);
}

// At most three arguments are allowed, so ipar_4 stays at -1 in this request.
Reply CalcCorrSum(Args a) { return estimatorRequest(a, 2, 3, kCmdCorrSum, kRexxCmdCorrSumDirect); }

Reply GetD2(Args a) {
    // GETD2 and GETK2 read the same estimate, so one CALCCORRSUM serves both.
    const std::optional<CorrSumValues> v = CorrSumEstimate(record());
    if (!a.empty() || !v) {
        return std::nullopt;
    }
    return FormatFixed(v->d2) + " " + FormatFixed(v->lo) + " " + FormatFixed(v->hi);
}

Reply GetK2(Args a) {
    const std::optional<CorrSumValues> v = CorrSumEstimate(record());
    if (!a.empty() || !v) {
        return std::nullopt;
    }
    // A single number: the plateau it belongs to is the one GETD2 returns as lo and hi.
    return FormatFixed(v->k2);
}

// "0 FNN CAO" once carried out (each dimension 0 when none is accepted), "1" otherwise.
Reply CalcFnn(Args a) {
    const Reply status = estimatorRequest(a, 1, 2, kCmdFnn, kRexxCmdFnnDirect);
    // An empty Reply differs from "0" as well, so both an incorrect call and a failed request are
    // passed on unchanged. Only a completed request goes on to fetch the dimensions.
    if (status != std::string("0")) {
        return status;
    }
    const std::optional<std::pair<int, int>> dims = FnnDimensions(record());
    // Completion alone is not enough: if no dimensions can be read afterwards, the macro still
    // gets "1".
    if (!dims) {
        return std::string("1");
    }
    return "0 " + FormatInt(dims->first) + " " + FormatInt(dims->second);
}

// MAKESURROGATE("PHASE" | "IAAFT", seed, file): writes a surrogate of the first column.
Reply MakeSurrogate(Args a) {
    if (a.empty()) {
        return Status(Request(kCmdSurrogate));
    }
    // An empty file name is refused here, so the direct command always has a target.
    if (a.size() != 3 || Text(a[2]).empty()) {
        return std::nullopt;
    }
    const std::string_view method = Text(a[0]);
    if (method != "PHASE" && method != "IAAFT") {
        return std::nullopt;
    }
    REXXSTRUCT& r = record();
    // The name must fit RxText together with its terminating zero. It is refused and not
    // shortened, because a cut name would point to a different file.
    if (Text(a[2]).size() >= sizeof r.RxText) {
        return std::nullopt;
    }
    // PHASE is passed as 0 and IAAFT as 1, with the seed next to it in ipar_2 and the file name in
    // RxText. These fields are shared with other functions, so they are filled directly before the
    // request.
    r.ipar_1 = method == "PHASE" ? 0 : 1;
    r.ipar_2 = ReadNumber(a[1]);
    CopyField(r.RxText, Text(a[2]));
    return Status(Request(kRexxCmdSurrogateDirect));
}

// CALCRQA(delay, dim, radius [, theiler, lmin, vmin]): the integers go to ipar_1 ... ipar_5
// (an omitted one keeps its default), the radius to dpar_1.
Reply CalcRqa(Args a) {
    if (a.empty()) {
        return Status(Request(kCmdRqa));
    }
    if (a.size() < 3 || a.size() > 6) {
        return std::nullopt;
    }
    // The radius is the one argument that is not an integer. It is checked before the record is
    // touched, so a bad radius leaves earlier parameters in place.
    const std::optional<double> radius = ReadReal(a[2]);
    if (!radius || *radius < 0.0) {
        return std::nullopt;
    }
    REXXSTRUCT& r = record();
    const RqaParams defaults;
    // An argument that is missing at the end or left empty in the middle takes the fallback.
    // CALCRQA(1, 3, 0.5, , 4) keeps the default Theiler window and sets lmin to 4.
    const auto given = [&a](std::size_t i, int fallback) {
        return i < a.size() && !Text(a[i]).empty() ? ReadNumber(a[i]) : fallback;
    };
    r.ipar_1 = ReadNumber(a[0]);
    r.ipar_2 = ReadNumber(a[1]);
    // The index jumps from 1 to 3 because argument 2 is the radius, which goes to dpar_1; from
    // here on, slot and argument numbers are the same when counted from 0.
    r.ipar_3 = given(3, defaults.theiler);
    r.ipar_4 = given(4, defaults.lmin);
    r.ipar_5 = given(5, defaults.vmin);
    r.dpar_1 = *radius;
    // Delay and dimension are the only integers tested here. The fields are already overwritten at
    // this point, but without a request no quantification starts.
    if (r.ipar_1 < 1 || r.ipar_2 < 1) {
        return std::nullopt;
    }
    return Status(Request(kRexxCmdRqaDirect));
}

Reply GetRqa(Args a) {
    // The eleven values are written in array order, which has to match the list of names in this
    // function's table entry.
    const std::optional<std::array<double, 11>> v = RqaMeasureEstimate(record());
    if (!a.empty() || !v) {
        return std::nullopt;
    }
    std::string out;
    for (double value : *v) {
        // The blank goes in front of each value but the first, so the text has no trailing blank,
        // unlike that of GETLYAPUNOVEXPONENTS.
        out += (out.empty() ? "" : " ") + ExactNumber(value);
    }
    return out;
}

// Each row joins the name a macro uses and its handler with three texts: arguments, action and
// result. RexxFunctionDocs passes these texts on as documentation. They repeat command numbers and
// limits by hand, so a change to a handler or a constant has to be carried over here.
constexpr RexxFunction kFunctions[] = {
    {"CALCAUTOCORRELATION", CalcAutocorrelation,
     "none",
     "Command 301: autocorrelation and Fourier spectrum job. Fails when no series is "
     "loaded or the autocorrelation is already computed.",
     "Status"},
    {"CALCLYAPUNOV", CalcLyapunov,
     "none",
     "Command 316: Lyapunov exponents.",
     "Status"},
    {"CALCPREDICTIONERROR", CalcPredictionError,
     "none",
     "Command 307: prediction error.",
     "Status"},
    {"CALCMUTUALINFORMATION", CalcMutualInformation,
     "none, or (start delay, end delay, points, random)",
     "None: command 308. Four: ipar_1..ipar_4, command 1001. Other count: incorrect "
     "call.",
     "Status"},
    {"CALCSINGULARVALUES", CalcSingularValues,
     "none, or (delay, dimension, points)",
     "None: command 309. Three: ipar_1..ipar_3, command 1002. Other count: incorrect "
     "call.",
     "Status"},
    {"CALCKOLMOGOROV", CalcKolmogorov,
     "none",
     "Command 317: Kolmogorov entropy.",
     "Status"},
    {"CALCFILLFACTOR", CalcFillFactor,
     "none, or (column, max dimension, percent)",
     "None: command 310 (dialogs of the menu command). Three: ipar_1..ipar_3 = the "
     "arguments; percent must be 1..100, else incorrect call; command 1000. Any other"
     " count: incorrect call.",
     "Status"},
    {"CALCWAVELET", CalcWavelet,
     "none",
     "Command 314: wavelet spectrum, computed on the main thread; fails when no "
     "series is loaded or it is already computed.",
     "Status"},
    {"CALCCORRELATIONDIM", CalcCorrelationDim,
     "none",
     "Command 305: correlation-dimension analysis; needs a series and nonzero "
     "Used_delay and Used_dim_E.",
     "Status"},
    {"GETACFMIN", GetAcfMin,
     "(method 1..3, flag)",
     "Searches the autocorrelation of component x . Method outside 1..3: incorrect "
     "call.",
     "flag 0: the autocorrelation value at the lag found, \"%f\"; flag ≠ 0: the lag, "
     "\"%d\""},
    {"GETTSLENGTH", GetTsLength,
     "none",
     "—",
     "HEADER.Size, \"%d\"; incorrect call when ≤ 0"},
    {"GETTSDIM", GetTsDim,
     "none",
     "—",
     "HEADER.ndim, \"%d\"; incorrect call when ≤ 0"},
    {"GETEMBEDDINGDIM", GetEmbeddingDim,
     "(flag)",
     "flag ≠ 0: Recommended_dim_E; 0: Used_dim_E.",
     "\"%d\"; incorrect call when ≤ 0"},
    {"GETDELAY", GetDelay,
     "(flag)",
     "flag ≠ 0: Recommended_delay; 0: Used_delay.",
     "\"%d\"; incorrect call when ≤ 0"},
    {"LOADTS", LoadTs,
     "none, or (file)",
     "None: command 102 (file dialog \"Open Time Series\"). One: HEADER.FileName = "
     "file, command 1003. Two or more: incorrect call.",
     "Status"},
    {"PLOT1D", Plot1D,
     "(n)",
     "n ≤ 0 or n > HEADER.ndim: incorrect call. n = 1, 2, 3: command 402, 403, 404 "
     "(x(t), y(t), z(t) over time); other n: nothing; RexxPaint = 0.",
     "Status"},
    {"PLOT3D", Plot3D,
     "(\"3D\" or \"MODELL\")",
     "Other text: incorrect call. HEADER.ndim ≤ 2: incorrect call. \"3D\": command "
     "411 (real 3-D view of the series); \"MODELL\": command 412 (normal view, "
     "modelling); RexxPaint = 0.",
     "Status"},
    {"PLOTACF", PlotAcf,
     "(n)",
     "As PLOT1D with requests 414, 415, 416 (autocorrelation of x, y, z).",
     "Status"},
    {"PRINTSCREEN", PrintScreen,
     "none",
     "Finds the default printer queue ; none: \"1\" without request. Else ipar_1 = "
     "its index, command 1004.",
     "Status"},
    {"SAVETS", SaveTs,
     "none, or (mask, format, file)",
     "None: command 103 (save dialog of the menu). Three: command 1005. Mask > 8192 "
     "or format > 1 or format < 0: incorrect call. Other counts: nothing is done.",
     "Status"},
    {"GETENTROPYVALUES", GetEntropyValues,
     "(n 0..2)",
     "0: KESTRUCT.Entropy_exact; 1: plain_standard; 2: standard. Other n: incorrect "
     "call.",
     "\"%f\""},
    {"SAVEMETAFILE", SaveMetaFile,
     "(file)",
     "MleText = file, command 1006.",
     "Status"},
    {"SETDELAY", SetDelay,
     "(n)",
     "Used_delay = n (stored in any case).",
     "\"1\" when n ≤ 0, else \"0\""},
    {"SETEMBEDDINGDIM", SetEmbeddingDim,
     "(n)",
     "Used_dim_E = n (stored in any case).",
     "\"1\" when n ≤ 0, else \"0\""},
    {"ADDSPECIALPOINTS", AddSpecialPoints,
     "(kind, index)",
     "kind must be \"CENTRE_OF_GRAVITY\" (point kind 1) and index 1..5; otherwise a "
     "beep (100 Hz, 100 ms) and incorrect call. Command 1007 with mp2 = index in the "
     "low 16 bits and kind in the high 16 bits.",
     "\"0\" / \"1\""},
    {"SHOWSPECIALPOINTS", ShowSpecialPoints,
     "(\"ON\" or \"OFF\")",
     "Other text: incorrect call. Command 1008 with mp2 = 1 (\"ON\") or 0 (\"OFF\").",
     "\"0\" / \"1\""},
    {"GETLYAPUNOVEXPONENTS", GetLyapunovExponents,
     "any",
     "If LYASTRUCT.Crtl is 2 (job finished): the count dim_E followed by the dim_E "
     "values of the final row of LYAMatrix (row index LYASTRUCT.Size; the block holds"
     " Size + 1 rows).",
     "\"0\" when not finished; else \"%d \" of the count, then \"%f \" per value "
     "(each followed by one blank)"},
    {"CALCLYAPUNOVBIFURCATION", CalcLyapunovBifurcation,
     "none",
     "Command 318: Lyapunov convergence.",
     "Status"},
    {"GETCORRELATIONDIM", GetCorrelationDim,
     "none",
     "—",
     "\"%f %f\" of CORDIMSTRUCT.A_dim and A_sigma; incorrect call when A_dim is 0.0"},
    {"QUERY", Query,
     "(prompt) or (prompt, default)",
     "No argument: incorrect call. MleText = prompt, RxText = the second argument "
     "when exactly two are given, else empty; command 619.",
     "The text the user entered; empty when the dialog was cancelled"},
    {"PLOTFUNCTION", PlotFunction,
     "(code)",
     "code ≤ 0: incorrect call. Draws the plot of the code (see the codes of "
     "PLOTFUNCTION below); any other code: nothing.",
     "Status"},
    {"COPYOUTPUT", CopyOutput,
     "none",
     "Command 3103 to the output window: the whole output is copied to the clipboard.",
     "Status"},
    {"SAVEOUTPUT", SaveOutput,
     "none",
     "Command 3102 to the output window, waiting on \"\\SEM32\\REXXMLE\": the output "
     "is written to \"KOV.LOG\".",
     "Status"},
    {"SETTITLETEXT", SetTitleText,
     "(text)",
     "Empty text: incorrect call. Copies the text into PLOTDATA.PlotTitle (a 64-byte "
     "field: at most 63 characters and the terminating zero). No repaint.",
     "\"0\""},
    {"SETLABELTEXT", SetLabelText,
     "(axis, text)",
     "axis 0: PLOTDATA.PlotxLabel; 1: PlotyLabel; other: nothing. No repaint.",
     "\"0\""},
    {"UPDATESCREEN", UpdateScreen,
     "none or (flag)",
     "ipar_4 = flag (none: 1; a value other than 0 or 1 becomes 1). invalidates the "
     "whole client window (WinInvalidateRect) instead of posting a command; waits for"
     " the repaint; RexxPaint = 0.",
     "Status"},
    {"SETVIEWPORT", SetViewPort,
     "(phi, theta) in whole degrees",
     "RGBSETTINGS.phi = phi·3.1415/180, theta = theta·3.1415/180 (the record "
     "PLOTDATA.Rgb points to). No repaint.",
     "\"0\""},
    {"GETVIEWPORT", GetViewPort,
     "(0 or 1)",
     "0: phi; 1: theta; converted to degrees as value/3.1415·180, held as a "
     "single-precision float, truncated toward zero.",
     "\"%d\""},
    {"SETTSLENGTH", SetTsLength,
     "(n)",
     "HEADER.Size = n; no request. Incorrect call when no series is loaded (Size ≤ "
     "0).",
     "\"0\""},
    {"SETTSOFFSET", SetTsOffset,
     "(n)",
     "Incorrect call when no series is loaded. Otherwise TSMatrix = BAKMatrix + "
     "n·ndim values (the series now starts n rows after the loaded start), then "
     "command 111.",
     "Status"},
    {"SETMAXDIMENSION", SetMaxDimension,
     "(n)",
     "PREFERENCES.Max_Dim_E = n.",
     "\"0\""},
    {"GETMAXDIMENSION", GetMaxDimension,
     "none",
     "—",
     "PREFERENCES.Max_Dim_E, \"%d\""},
    {"RANKTS", RankTs,
     "none, or (operation, scaling)",
     "Two: operation outside 0..4 becomes 4, scaling outside 0..3 becomes 3; ipar_1, "
     "ipar_2; command 320. None: command 319 (rank dialog). Other counts: nothing.",
     "Status"},    {"CALCMAXLYAPUNOV", CalcMaxLyapunov,
     "none, or (delay, dimension[, Theiler window[, steps]])",
     "None: the parameter window of the largest Lyapunov exponent. Two to four: ipar_1.. "
     "(omitted ones -1 = default), divergence curve and fit of the first column. Delay or "
     "dimension below 1: incorrect call.",
     "Status"},
    {"GETMAXLYAPUNOV", GetMaxLyapunov,
     "none",
     "—",
     "\"nats bits first last\": the exponent per time unit and the fit range of k; "
     "incorrect call without a result"},
    {"CALCCORRSUM", CalcCorrSum,
     "none, or (delay, maximum dimension[, Theiler window])",
     "None: the parameter window. Two or three: correlation sums, local slopes, D2 and K2 "
     "over the plateau of the first column.",
     "Status"},
    {"GETD2", GetD2,
     "none",
     "—",
     "\"d2 lo hi\": the correlation dimension and its plateau (data units); incorrect call "
     "without a result"},
    {"GETK2", GetK2,
     "none",
     "—",
     "K2 in nats per time unit over the plateau; incorrect call without a result"},
    {"CALCFNN", CalcFnn,
     "none, or (delay[, maximum dimension])",
     "None: the parameter window. One or two: false nearest neighbours and Cao's E1/E2.",
     "\"0 fnn cao\" (a dimension 0 when none is accepted), or \"1\""},
    {"MAKESURROGATE", MakeSurrogate,
     "none, or (\"PHASE\" | \"IAAFT\", seed, file)",
     "None: the parameter window. Three: writes a surrogate of the first column as a new "
     "series file.",
     "Status"},
    {"CALCRQA", CalcRqa,
     "none, or (delay, dimension, radius[, Theiler window[, lmin[, vmin]]])",
     "None: the parameter window of the recurrence quantification. Three to six: the "
     "recurrence matrix of the first column at the radius (data units, maximum norm), pairs "
     "with |i - j| below the Theiler window (default 1) left out, lines of at least lmin and "
     "vmin (default 2) points. An omitted argument keeps its default. Delay or dimension below "
     "1, or a radius that is no number or negative: incorrect call.",
     "Status"},
    {"GETRQA", GetRqa,
     "none",
     "—",
     "\"RR DET L L_max DIV ENTR LAM TT V_max RTE MRT\": the measures of the last "
     "quantification (defined as kovcli rqa --help states, lines cut by the matrix edge "
     "counted), blank-separated, each the shortest text that reads back to its value "
     "(\"nan\" where no line is counted); incorrect call without a result"},
};
// Pins the number of functions: a row added or lost stops the build until the count is changed on
// purpose.
static_assert(std::size(kFunctions) == 52);

}  // namespace

// The span refers to a constant table that lives as long as the program, so callers may keep it.
std::span<const RexxFunction> Functions() { return kFunctions; }

}  // namespace kov::rexx

std::vector<kov::RexxFunctionDoc> kov::RexxFunctionDocs() {
    std::vector<RexxFunctionDoc> docs;
    for (const rexx::RexxFunction& f : rexx::Functions()) {
        // The handler is left out, so users of the documentation need no REXX types. The order is
        // that of the table.
        docs.push_back({f.name, f.arguments, f.action, f.result});
    }
    return docs;
}

std::vector<kov::RexxCodeDoc> kov::RexxSaveTsBits() {
    std::vector<RexxCodeDoc> bits;
    for (std::size_t bit = 0; bit < std::size(rexx::kSaveBits); ++bit) {
        // The value is computed with the same shift that selectResults tests, so documentation and
        // behaviour cannot drift apart: entry 0 gives 1, entry 11 gives 2048.
        bits.push_back({1 << bit, rexx::kSaveBits[bit].result});
    }
    return bits;
}

std::vector<kov::RexxCodeDoc> kov::RexxPlotFunctionCodes() {
    std::vector<RexxCodeDoc> codes;
    for (const rexx::PlotCode& p : rexx::kPlotCodes) {
        // Gives the code a macro passes and the name of the plot; the menu command behind it is
        // not exposed.
        codes.push_back({p.code, p.plot});
    }
    return codes;
}

// Uses 3.1415 and not a closer value of pi: 90 degrees become 1.57075. ViewAngleToDegrees divides
// by the same number, and the two must stay equal for a set angle to read back unchanged.
double kov::ViewAngleToRadians(int degrees) { return degrees * 3.1415 / 180.0; }

int kov::ViewAngleToDegrees(double radians) {
    // The rounding to single precision comes before the truncation on purpose. A quotient such as
    // 28.999999999999996 becomes 29 as a float, where truncating the double would give 28.
    const double degrees = std::trunc(static_cast<float>(radians / 3.1415 * 180.0));
    // NaN would pass through the clamp below, and converting it to int is undefined, so it is
    // answered with 0 first.
    if (std::isnan(degrees)) {
        return 0;
    }
    // An angle set from the extremes of the int range can round beyond them in single precision.
    return static_cast<int>(std::clamp<double>(degrees, std::numeric_limits<int>::min(),
                                               std::numeric_limits<int>::max()));
}
