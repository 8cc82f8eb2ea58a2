#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "MatrixBlock.h"

namespace kov {

// Longest file name the records hold (a 256-byte field with its terminator).
inline constexpr std::size_t kFileNameMax = 255;
// A longer name is refused, never cut: a cut name would name another file.
inline constexpr const char* kFileNameTooLongText =
    "The file name is longer than 255 bytes, the most a file name may have here";
inline bool FileNameFits(std::string_view name) { return name.size() <= kFileNameMax; }

// Per-result availability and save selection: 2 = not available, 1 = selected, 0 = not selected.
struct SAVESTRUCT {
    int Ts = 2;
    int Acf = 2;
    int Entropy = 2;
    int FillFactor = 2;
    int Prediction = 2;
    int Mut_inf = 2;
    int Svd = 2;
    int Fft = 2;
    int Wave = 2;
    int Lja = 2;
    int Sqacf = 2;
    int Cordim = 2;
    // The reference estimators' curves.
    int MaxLyap = 2;
    int CorrSum = 2;
    int MutualHist = 2;
    int Fnn = 2;
    int Rqa = 2;
    int Format = 0;  // 0 = NLD, 1 = text, 2 = comma-separated values with a header row
};

// Running-job count and the thread ids of the job kinds.
struct THREADSTRUCT {
    unsigned long ThreadRunning = 0;
    unsigned long PriorityClass = 0;
    int PriorityDelta = 0;
    std::uint32_t tidacf = 0;
    std::uint32_t tidsqacf = 0;
    std::uint32_t tidFillFactor = 0;
    std::uint32_t tidcordim = 0;
    std::uint32_t tidPredictionError = 0;
    std::uint32_t tidMutualInformation = 0;
    std::uint32_t tidSvd = 0;
    std::uint32_t tidDeq = 0;
    std::uint32_t tidLyapunov = 0;
    std::uint32_t tidLyapunovBif = 0;
    std::uint32_t tidEntropy = 0;
    std::uint32_t tidRecurrence = 0;
};

// The current series.
struct HEADER {
    std::string FileName;  // at most kFileNameMax characters
    int Size = 0;          // rows (time steps)
    int Size_Org = 0;
    bool Song = false;
    double t_sec = 0.0;  // sampling interval in seconds
    int ndim = 0;        // columns
    int CalcFlag = 0;
    unsigned int Kind = 0;  // 0 = empty, 1 = loaded or generated
    SAVESTRUCT* Saving = nullptr;
    THREADSTRUCT* pThreadStruct = nullptr;
    // The columns' names from a text table's header row or an EDF file's signal labels; empty
    // when the file names none.
    std::vector<std::string> Labels;
};

// The one rule for figures "per time unit" (exponents, entropies, time columns): the unit is the
// sampling interval when that is a positive normal number, else one sample. An interval of 0 (a
// header line of letters gives it), a subnormal one or any other that no time can be divided by
// thus gives figures per sample, and kovcli says so with a warning.
bool IsTimeInterval(double t_sec);
double TimeUnit(double t_sec);

// One slot per matrix; an empty pointer means "not computed".
struct PTSSTR {
    BlockPtr TSMatrix;
    BlockPtr BAKMatrix;  // the series as loaded; shares TSMatrix's block at load time
    BlockPtr RANKMatrix;
    BlockPtr ACFMatrix;
    BlockPtr WAVEMatrix;
    BlockPtr DIMMatrix;
    BlockPtr MUTMatrix;
    BlockPtr SVDMatrix;
    BlockPtr FNBMatrix;
    BlockPtr KEMatrix;
    BlockPtr RECMatrix;
    BlockPtr LYAMatrix;
    BlockPtr FFTMatrix;
    std::shared_ptr<std::vector<std::int16_t>> PMMatrix;
    BlockPtr CORMatrix;
    BlockPtr CORTMatrix;
    BlockPtr INTTMatrix;
    BlockPtr INTMatrix;
    BlockPtr SQACFMatrix;
    // The reference estimators' curves as the export writes them.
    BlockPtr MAXLYAPMatrix;  // S(k) and pairs per step k
    BlockPtr CORRSUMMatrix;  // eps, C_1 ... C_(m_max+1), D_1 ... D_m_max, K2_1 ... K2_m_max
    BlockPtr MIHISTMatrix;   // I(tau) in nats
    BlockPtr FNNMatrix;      // per m: FNN share, by distance growth, by size, E1, E2
    BlockPtr RQAMatrix;      // per window: centre time, RR ... MRT (the whole series: one row)
};

// Wall-clock run time in seconds of the most recent run of each analysis.
struct STATPARAMS {
    float Acf_time = 0;
    float FFT_time = 0;
    float WAVE_time = 0;
    float Fill_time = 0;
    float Fnb_time = 0;
    float KE_time = 0;
    float Lya_time = 0;
    float Sqacf_time = 0;
    float CorDim_time = 0;
    float Svd_time = 0;
    float Mutinf_time = 0;
};

// The embedding in force; -1 = no recommendation yet.
struct MAIN_EMB_PARAMETERS {
    int Recommended_delay = -1;
    int Recommended_dim_E = -1;
    int Used_delay = 0;
    int Used_max_delay = 0;
    int Used_dim_E = 0;
};

// The delay-embedded series held in RECMatrix.
struct RECPARAMETER {
    int delay = 0;
    int dim_E = 0;
    int dim_E_old = 0;  // dimension of the block currently allocated
    int Size = 0;       // rows of the embedded series
};

// Marked special points: five slots of ndim values each.
struct PTLSPECIAL {
    int ShowFlag = 0;
    bool ValidFlag = false;
    int MarkerStyle = 7;
    int Color = -4;
    int Index = 0;  // 1-based slot being computed
    int Count = 0;  // highest slot computed so far
    std::vector<double> PointList;
    int WhichSpecialPoint = 0;  // 1 = centre of gravity
};

// The one series in memory with its records. HEADER's two pointers lead back into this object,
// so it is neither copied nor moved.
struct STORE {
    STORE() {
        Header.Saving = &Saving;
        Header.pThreadStruct = &Threads;
    }
    STORE(const STORE&) = delete;
    STORE& operator=(const STORE&) = delete;

    HEADER Header;
    PTSSTR Pts;
    SAVESTRUCT Saving;
    THREADSTRUCT Threads;
    STATPARAMS Stat;
    MAIN_EMB_PARAMETERS Emb;
    RECPARAMETER Rec;
    PTLSPECIAL Special;
};

// Resets the state words of the analysis records (they live with their analyses) and releases
// the recurrence picture; FreeResizeMatrix calls it at its step 2 and 5.
using JobStateReset = std::function<void()>;

// Discards every result derived from the current series while keeping the series. Returns 0.
int FreeResizeMatrix(STORE& store, const JobStateReset& resetJobStates);

// Releases the series, then every result. Returns 0.
int FreeMatrix(STORE& store, const JobStateReset& resetJobStates);

}  // namespace kov
