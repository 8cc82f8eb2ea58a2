// The workbench's REXX functions. Each reads or writes the shared records directly, or posts a
// main-window command and waits for its completion (RexxSupport.cpp).

#include <cmath>
#include <string>
#include <string_view>

#include "RexxRecords.h"
#include "RexxSupport.h"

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
    kCmdPlotX = 402,
    kCmdPlot3DReal = 411,
    kCmdPlot3DModell = 412,
    kCmdPlotAcfX = 414,
    kCmdMaxLyap = 341,
    kCmdCorrSum = 342,
    kCmdFnn = 344,
    kCmdSurrogate = 345,
};

constexpr int kMaxSaveMask = 8192;
constexpr int kCentreOfGravity = 1;

REXXSTRUCT& record() { return *Host(); }

// The loaded series' header, or null when no series is loaded.
const HEADER* loadedHeader() {
    const HEADER* h = record().pHeader;
    return h != nullptr && h->Size > 0 ? h : nullptr;
}

Reply positive(int value) {
    if (value <= 0) {
        return std::nullopt;
    }
    return FormatInt(value);
}

// The arguments of a direct job request, read as numbers into ipar_1, ipar_2, ... in order.
void storeIntegers(Args a) {
    REXXSTRUCT& r = record();
    int* const slots[] = {&r.ipar_1, &r.ipar_2, &r.ipar_3, &r.ipar_4};
    for (std::size_t i = 0; i < a.size() && i < std::size(slots); ++i) {
        *slots[i] = ReadNumber(a[i]);
    }
}

Reply jobRequest(Args a, int command) {
    if (!a.empty()) {
        return std::nullopt;
    }
    return Status(Request(command));
}

// Plot requests: RexxPaint is 1 from the post until the repaint has been reported.
Reply paintRequest(int command) {
    record().RexxPaint = 1;
    const bool done = Request(command);
    record().RexxPaint = 0;
    return Status(done);
}

Reply plotComponent(Args a, int firstCommand) {
    if (a.size() != 1) {
        return std::nullopt;
    }
    const int n = ReadNumber(a[0]);
    const HEADER* h = record().pHeader;
    if (n <= 0 || h == nullptr || n > h->ndim) {
        return std::nullopt;
    }
    if (n > 3) {
        return Status(true);
    }
    return paintRequest(firstCommand + n - 1);
}

Reply CalcAutocorrelation(Args a) { return jobRequest(a, kCmdAcf); }
Reply CalcLyapunov(Args a) { return jobRequest(a, kCmdLyapunov); }
Reply CalcPredictionError(Args a) { return jobRequest(a, kCmdPrediction); }
Reply CalcKolmogorov(Args a) { return jobRequest(a, kCmdEntropy); }
Reply CalcWavelet(Args a) { return jobRequest(a, kCmdWavelet); }
Reply CalcCorrelationDim(Args a) { return jobRequest(a, kCmdCorDim); }
Reply CalcLyapunovBifurcation(Args a) { return jobRequest(a, kCmdLyapunovBif); }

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
    if (record().ipar_3 < 1 || record().ipar_3 > 100) {
        return std::nullopt;
    }
    return Status(Request(kRexxCmdFillFactorDirect));
}

// The first lag of the x autocorrelation that meets the method's criterion; 0 when none does.
int acfLag(const MatrixBlock& acf, int w, int size, int method) {
    const auto a = [&](int i) { return acf[static_cast<std::size_t>(i) * w]; };
    const long rows = static_cast<long>(acf.size() / w);
    const double invE = 1.0 / std::exp(1.0);
    for (int i = 1; i < size - 2 && i + 1 < rows; ++i) {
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
    if (method < 1 || method > 3 || h == nullptr || h->ndim <= 0 || ts == nullptr ||
        !ts->ACFMatrix || ts->ACFMatrix->size() < static_cast<std::size_t>(h->ndim)) {
        return std::nullopt;
    }
    const int lag = acfLag(*ts->ACFMatrix, h->ndim, h->Size, method);
    if (flag != 0) {
        return FormatInt(lag);
    }
    return FormatFixed((*ts->ACFMatrix)[static_cast<std::size_t>(lag) * h->ndim]);
}

Reply GetTsLength(Args a) {
    const HEADER* h = record().pHeader;
    if (!a.empty() || h == nullptr) {
        return std::nullopt;
    }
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
    return positive(ReadNumber(a[0]) != 0 ? e->Recommended_dim_E : e->Used_dim_E);
}

Reply GetDelay(Args a) {
    const MAIN_EMB_PARAMETERS* e = record().pEmbPar;
    if (a.size() != 1 || e == nullptr) {
        return std::nullopt;
    }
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
    h->FileName.assign(file.substr(0, kFileNameMax));
    return Status(Request(kRexxCmdLoadFile));
}

Reply Plot1D(Args a) { return plotComponent(a, kCmdPlotX); }
Reply PlotAcf(Args a) { return plotComponent(a, kCmdPlotAcfX); }

Reply Plot3D(Args a) {
    if (a.size() != 1) {
        return std::nullopt;
    }
    const std::string_view view = Text(a[0]);
    if (view != "3D" && view != "MODELL") {
        return std::nullopt;
    }
    const HEADER* h = record().pHeader;
    if (h == nullptr || h->ndim <= 2) {
        return std::nullopt;
    }
    return paintRequest(view == "3D" ? kCmdPlot3DReal : kCmdPlot3DModell);
}

// The index of the last application-default queue, or -1 when there is none.
int defaultPrinterQueue() {
    const REXXSTRUCT& r = record();
    if (!r.EnumPrinterQueues) {
        return -1;
    }
    int chosen = -1;
    const std::vector<PRQINFO3> queues = r.EnumPrinterQueues();
    for (std::size_t i = 0; i < queues.size(); ++i) {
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
    record().ipar_1 = queue;
    return Status(Request(kRexxCmdPrintQueue));
}

// Selects for saving every result of the mask that is available; clears earlier selections.
void selectResults(SAVESTRUCT& s, int mask) {
    int* const flags[] = {&s.Ts,  &s.Acf, &s.Entropy, &s.FillFactor, &s.Prediction, &s.Mut_inf,
                          &s.Svd, &s.Fft, &s.Wave,    &s.Lja,        &s.Sqacf,      &s.Cordim};
    // The estimators' curves have no mask bit: a masked save leaves them out.
    int* const unmasked[] = {&s.MaxLyap, &s.CorrSum, &s.MutualHist, &s.Fnn};
    const auto unselect = [](int* flag) { *flag = *flag == 1 ? 0 : *flag; };
    for (int* flag : flags) {
        unselect(flag);
    }
    for (int* flag : unmasked) {
        unselect(flag);
    }
    for (std::size_t bit = 0; bit < std::size(flags); ++bit) {
        if ((mask & (1 << bit)) != 0 && *flags[bit] != 2) {
            *flags[bit] = 1;
        }
    }
}

Reply SaveTs(Args a) {
    if (a.empty()) {
        return Status(Request(kCmdSave));
    }
    if (a.size() != 3) {
        return Status(true);
    }
    const int mask = ReadNumber(a[0]);
    const int format = ReadNumber(a[1]);
    REXXSTRUCT& r = record();
    if (mask > kMaxSaveMask || format > 1 || r.pHeader == nullptr || r.pSaving == nullptr) {
        return std::nullopt;
    }
    r.pHeader->FileName.assign(Text(a[2]).substr(0, kFileNameMax));
    selectResults(*r.pSaving, mask);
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
    CopyField(record().MleText, Text(a[0]));
    return Status(Request(kRexxCmdMetaFile));
}

// SETDELAY and SETEMBEDDINGDIM: the value is stored whatever it is; "1" flags a value <= 0.
Reply setEmbedding(Args a, int MAIN_EMB_PARAMETERS::*field) {
    MAIN_EMB_PARAMETERS* e = record().pEmbPar;
    if (a.size() != 1 || e == nullptr) {
        return std::nullopt;
    }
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
    if (Text(a[0]) != "CENTRE_OF_GRAVITY" || index < 1 || index > 5) {
        if (record().pShell != nullptr) {
            record().pShell->beep(100, 100);
        }
        return std::nullopt;
    }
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
    return Status(Request(kRexxCmdShowSpecialPoints, mode == "ON" ? 1 : 0));
}

Reply GetLyapunovExponents(Args) {
    const std::optional<std::vector<double>> exponents = FinalLyapunovExponents(record());
    if (!exponents) {
        return std::string("0");
    }
    std::string out = FormatInt(static_cast<long>(exponents->size())) + " ";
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
    CopyField(r.RxText, a.size() == 2 ? Text(a[1]) : std::string_view());
    Request(kRexxCmdInputDialog);
    return std::string(r.MleText);
}

// PLOTFUNCTION's codes and the plot commands they select.
struct PlotCode {
    int code;
    int command;
};
constexpr PlotCode kPlotCodes[] = {
    {2, 414},   {4, 430},   {8, 418},    {16, 429},   {32, 425},   {64, 428},   {128, 419},
    {256, 421}, {512, 427}, {1024, 434}, {2048, 433}, {4096, 432}, {8192, 437},
};

Reply PlotFunction(Args a) {
    if (a.size() != 1) {
        return std::nullopt;
    }
    const int code = ReadNumber(a[0]);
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

Reply outputWindowRequest(Args a, int command) {
    if (!a.empty()) {
        return std::nullopt;
    }
    return Status(RequestOutputWindow(kRexxWmCommand, command));
}

Reply CopyOutput(Args a) { return outputWindowRequest(a, kRexxWinCopy); }
Reply SaveOutput(Args a) { return outputWindowRequest(a, kRexxWinSave); }

Reply SetTitleText(Args a) {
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
    r.ipar_4 = flag == 0 ? 0 : 1;
    r.RexxPaint = 1;
    r.hev->reset();
    r.Queue->post({r.hwnd, kRexxWmPaint, 0, 0});
    r.hev->wait();
    r.RexxPaint = 0;
    return Status(r.ReturnFlag != 0);
}

Reply SetViewPort(Args a) {
    if (a.size() != 2) {
        return std::nullopt;
    }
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
    return FormatInt(ViewAngleToDegrees(which == 0 ? angles->first : angles->second));
}

// Rows of a block of the series' width; 0 for none.
long rowsOf(const BlockPtr& block, int width) {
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
    if (n < 1 || n > rowsOf(ts->TSMatrix, h->ndim)) {
        return std::nullopt;
    }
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
    const long held = std::min<long>(rowsOf(ts->BAKMatrix, h->ndim), h->Size_Org);
    if (n < 0 || static_cast<long>(n) + h->Size > held) {
        return std::nullopt;
    }
    record().ipar_1 = n;
    return Status(Request(kRexxCmdTsOffset));
}

Reply SetMaxDimension(Args a) {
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
        return Status(true);
    }
    REXXSTRUCT& r = record();
    const int operation = ReadNumber(a[0]);
    const int scaling = ReadNumber(a[1]);
    r.ipar_1 = operation < 0 || operation > 4 ? 4 : operation;
    r.ipar_2 = scaling < 0 || scaling > 3 ? 3 : scaling;
    return Status(Request(kRexxCmdRankDirect));
}


// The estimator requests: no argument opens the parameter window; otherwise the integer
// arguments go to ipar_1 ... in order, after the optional ones are set to "default" (-1).
Reply estimatorRequest(Args a, std::size_t least, std::size_t most, int withDialog, int direct) {
    if (a.empty()) {
        return Status(Request(withDialog));
    }
    if (a.size() < least || a.size() > most) {
        return std::nullopt;
    }
    REXXSTRUCT& r = record();
    r.ipar_2 = r.ipar_3 = r.ipar_4 = -1;
    storeIntegers(a);
    if (r.ipar_1 < 1 || (a.size() > 1 && r.ipar_2 < 1)) {
        return std::nullopt;
    }
    return Status(Request(direct));
}

Reply CalcMaxLyapunov(Args a) {
    return estimatorRequest(a, 2, 4, kCmdMaxLyap, kRexxCmdMaxLyapDirect);
}

Reply GetMaxLyapunov(Args a) {
    const std::optional<MaxLyapunovValues> v = MaxLyapunovEstimate(record());
    if (!a.empty() || !v) {
        return std::nullopt;
    }
    return FormatFixed(v->nats) + " " + FormatFixed(v->bits) + " " + FormatInt(v->first) + " " +
           FormatInt(v->last);
}

Reply CalcCorrSum(Args a) { return estimatorRequest(a, 2, 3, kCmdCorrSum, kRexxCmdCorrSumDirect); }

Reply GetD2(Args a) {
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
    return FormatFixed(v->k2);
}

// "0 FNN CAO" once carried out (each dimension 0 when none is accepted), "1" otherwise.
Reply CalcFnn(Args a) {
    const Reply status = estimatorRequest(a, 1, 2, kCmdFnn, kRexxCmdFnnDirect);
    if (status != std::string("0")) {
        return status;
    }
    const std::optional<std::pair<int, int>> dims = FnnDimensions(record());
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
    if (a.size() != 3 || Text(a[2]).empty()) {
        return std::nullopt;
    }
    const std::string_view method = Text(a[0]);
    if (method != "PHASE" && method != "IAAFT") {
        return std::nullopt;
    }
    REXXSTRUCT& r = record();
    if (Text(a[2]).size() >= sizeof r.RxText) {
        return std::nullopt;
    }
    r.ipar_1 = method == "PHASE" ? 0 : 1;
    r.ipar_2 = ReadNumber(a[1]);
    CopyField(r.RxText, Text(a[2]));
    return Status(Request(kRexxCmdSurrogateDirect));
}

constexpr RexxFunction kFunctions[] = {
    {"CALCAUTOCORRELATION", CalcAutocorrelation},
    {"CALCLYAPUNOV", CalcLyapunov},
    {"CALCPREDICTIONERROR", CalcPredictionError},
    {"CALCMUTUALINFORMATION", CalcMutualInformation},
    {"CALCSINGULARVALUES", CalcSingularValues},
    {"CALCKOLMOGOROV", CalcKolmogorov},
    {"CALCFILLFACTOR", CalcFillFactor},
    {"CALCWAVELET", CalcWavelet},
    {"CALCCORRELATIONDIM", CalcCorrelationDim},
    {"GETACFMIN", GetAcfMin},
    {"GETTSLENGTH", GetTsLength},
    {"GETTSDIM", GetTsDim},
    {"GETEMBEDDINGDIM", GetEmbeddingDim},
    {"GETDELAY", GetDelay},
    {"LOADTS", LoadTs},
    {"PLOT1D", Plot1D},
    {"PLOT3D", Plot3D},
    {"PLOTACF", PlotAcf},
    {"PRINTSCREEN", PrintScreen},
    {"SAVETS", SaveTs},
    {"GETENTROPYVALUES", GetEntropyValues},
    {"SAVEMETAFILE", SaveMetaFile},
    {"SETDELAY", SetDelay},
    {"SETEMBEDDINGDIM", SetEmbeddingDim},
    {"ADDSPECIALPOINTS", AddSpecialPoints},
    {"SHOWSPECIALPOINTS", ShowSpecialPoints},
    {"GETLYAPUNOVEXPONENTS", GetLyapunovExponents},
    {"CALCLYAPUNOVBIFURCATION", CalcLyapunovBifurcation},
    {"GETCORRELATIONDIM", GetCorrelationDim},
    {"QUERY", Query},
    {"PLOTFUNCTION", PlotFunction},
    {"COPYOUTPUT", CopyOutput},
    {"SAVEOUTPUT", SaveOutput},
    {"SETTITLETEXT", SetTitleText},
    {"SETLABELTEXT", SetLabelText},
    {"UPDATESCREEN", UpdateScreen},
    {"SETVIEWPORT", SetViewPort},
    {"GETVIEWPORT", GetViewPort},
    {"SETTSLENGTH", SetTsLength},
    {"SETTSOFFSET", SetTsOffset},
    {"SETMAXDIMENSION", SetMaxDimension},
    {"GETMAXDIMENSION", GetMaxDimension},
    {"RANKTS", RankTs},
    {"CALCMAXLYAPUNOV", CalcMaxLyapunov},
    {"GETMAXLYAPUNOV", GetMaxLyapunov},
    {"CALCCORRSUM", CalcCorrSum},
    {"GETD2", GetD2},
    {"GETK2", GetK2},
    {"CALCFNN", CalcFnn},
    {"MAKESURROGATE", MakeSurrogate},
};
static_assert(std::size(kFunctions) == 50);

}  // namespace

std::span<const RexxFunction> Functions() { return kFunctions; }

}  // namespace kov::rexx

double kov::ViewAngleToRadians(int degrees) { return degrees * 3.1415 / 180.0; }

int kov::ViewAngleToDegrees(double radians) {
    const float degrees = static_cast<float>(radians / 3.1415 * 180.0);
    return static_cast<int>(std::trunc(degrees));
}
