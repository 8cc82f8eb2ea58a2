#include "Kov_memory.h"

#include <cmath>

namespace kov {

namespace {

void markResultsUnavailable(SAVESTRUCT& s) {
    s.Ts = s.Acf = s.Entropy = s.FillFactor = s.Prediction = s.Mut_inf = s.Svd = s.Fft = s.Wave =
        s.Lja = s.Sqacf = s.Cordim = s.MaxLyap = s.CorrSum = s.MutualHist = s.Fnn =
        s.Rqa = 2;
}

}  // namespace

int FreeResizeMatrix(STORE& store, const JobStateReset& resetJobStates) {
    markResultsUnavailable(store.Saving);
    if (resetJobStates) {
        resetJobStates();
    }
    store.Emb.Recommended_delay = -1;
    store.Emb.Recommended_dim_E = -1;
    store.Emb.Used_delay = 1;
    store.Emb.Used_dim_E = 1;
    store.Rec.delay = 0;
    store.Rec.dim_E = 0;

    // WAVEMatrix and RANKMatrix belong to the wavelet and rank operations; the correlation
    // dimension keeps its matrices until it is run again.
    PTSSTR& p = store.Pts;
    p.DIMMatrix.reset();
    p.MUTMatrix.reset();
    p.ACFMatrix.reset();
    p.FFTMatrix.reset();
    p.SQACFMatrix.reset();
    p.SVDMatrix.reset();
    p.FNBMatrix.reset();
    p.KEMatrix.reset();
    p.RECMatrix.reset();
    p.LYAMatrix.reset();
    p.MAXLYAPMatrix.reset();
    p.CORRSUMMatrix.reset();
    p.MIHISTMatrix.reset();
    p.FNNMatrix.reset();
    p.RQAMatrix.reset();
    return 0;
}

int FreeMatrix(STORE& store, const JobStateReset& resetJobStates) {
    store.Pts.TSMatrix.reset();
    store.Pts.BAKMatrix.reset();  // the same block as loaded, released with it
    store.Header.Labels.clear();  // the names belong to the series released
    return FreeResizeMatrix(store, resetJobStates);
}

bool IsTimeInterval(double t_sec) { return std::isnormal(t_sec) && t_sec > 0.0; }

double TimeUnit(double t_sec) { return IsTimeInterval(t_sec) ? t_sec : 1.0; }

}  // namespace kov
