/*
 * Turns numeric ids into the words shown around a plot: headings and axis labels, the three status
 * texts, and the main window's title. Ids from 9000 up are split by arithmetic into a table and a
 * position in it, while menu ids are looked up first among the registry's providers and then in
 * the built-in cases here. The functions keep no changing state and only read the records passed
 * in, so the status texts reflect those records at the moment of the call. An id that nothing
 * matches gives empty texts, not an error.
 */
#include "ControlText.h"

#include <array>
#include <map>

#include "TextNumbers.h"

namespace kov {

namespace {

// Counted in bytes, without a terminator.
constexpr std::size_t kFieldMax = 63;

// The position is the last two digits of the id, so entry k here, case k in xLabel and entry k of
// kYLabels describe the same plot. Inserting a title in the middle would shift the later ones away
// from their axis labels.
constexpr std::array<const char*, 25> kTitles = {"1-dimensional Plot x(t)",
                                                 "1-dimensional Plot y(t)",
                                                 "1-dimensional Plot z(t)",
                                                 "Autocorrelation of x(t)",
                                                 "Autocorrelation of y(t)",
                                                 "Autocorrelation of z(t)",
                                                 "2-dimensional Plot x(t),y(t)",
                                                 "2-dimensional Plot x(t),z(t)",
                                                 "2-dimensional Plot y(t),z(t)",
                                                 "Wavelet Spectrum of x(t)",
                                                 "Wavelet Spectrum of y(t)",
                                                 "Wavelet Spectrum of z(t)",
                                                 "Mutual Information",
                                                 "Singular Value Decomposition",
                                                 "Fill Factor",
                                                 "Prediction Error",
                                                 "Kolmogorov Entropy",
                                                 "Recurrence Plot",
                                                 "Lyapunov Exponents",
                                                 "Power Spectrum",
                                                 "Correlation Dimension",
                                                 "Correlation Integral",
                                                 "Quadratic Autocorrelation",
                                                 "Lyapunov Convergence",
                                                 "3-dimensional Plot"};

// Horizontal axis label for plot k. Plot 8 draws y(t) against z(t), hence y(t) here and z(t) in
// kYLabels. The default serves the plots without a case of their own.
std::string xLabel(int k) {
    switch (k) {
        case 6:
        case 7:
            return "x(t) Values";
        case 8:
        case 24:
            return "y(t) Values";
        case 12:
        case 14:
            return "Delay Time";
        case 13:
            return "Dimension";
        case 15:
            return "Dimension";
        case 20:
            return "Distance log(r)";
        case 23:
            return "Time";
        default:
            return "Number of Points";
    }
}

// Must stay as long as kTitles, because TitleString checks k against the size of kTitles alone
// before indexing either table.
constexpr std::array<const char*, 25> kYLabels = {
    "x(t) Values", "y(t) Values",      "z(t) Values",    "C(x(t))",
    "C(y(t))",     "C(z(t))",          "y(t) Values",    "z(t) Values",
    "z(t) Values", "W(x(t)) Values",   "W(y(t)) Values", "W(z(t)) Values",
    "P(t)",        "SVD(t)",           "FF(t)",          "Error",
    "Entropy",     "Number of Points", "Exponents",      "P(w(t))",
    "Dimension",   "Integral",         "SQ(t)",          "Time Step",
    "z(t) Values"};

// Rows whose added texts are both "None".
const std::map<int, const char*>& fixedRows() {
    // Built on the first call and kept afterwards, so the returned reference stays valid and
    // iterators from separate calls belong to the same map.
    static const std::map<int, const char*> rows = {
        {203, "Clear Screen"},
        {402, "1-dimensional Plot of Time Series"},
        {407, "2-dimensional Plot of Time Series"},
        {411, "3-dimensional RGB-Plot of Time Series"},
        {412, "3-dimensional Model of Time Series"},
        {414, "Autocorrelation Function"},
        {418, "Fill Factor Spectrum"},
        {421, "Wavelet spectrum"},
        {425, "Mutual Information"},
        {428, "Singular Value Decomposition"},
        {430, "Kolmogorov Entropy"},
        {433, "Correlation Integral"},
        {434, "Quadratic Autocorrelation"},
        {431, "Recurrence Plot"},
        {312, "Poincare Map of Time Series"},
        {313, "Poincare Map of Attractor"},
    };
    return rows;
}

}  // namespace

// The hundreds choose the table: 90 titles, 91 horizontal labels, 92 vertical labels. For example,
// 9112 gives group 91 and k 12, so "Delay Time", while 9012 gives "Mutual Information".
std::string TitleString(int id) {
    const int group = id / 100;
    const int k = id % 100;
    // Testing id first also keeps negative ids, whose remainder could be negative, away from the
    // tables. The limit on k covers group 91 too, so 9130 is empty instead of getting xLabel's
    // default.
    if (id < 9000 || group > 92 || k >= static_cast<int>(kTitles.size())) {
        return {};
    }
    switch (group) {
        case 90:
            return kTitles[k];
        case 91:
            return xLabel(k);
        default:
            return kYLabels[k];
    }
}

// Cuts at a byte count: a text of 70 bytes keeps its first 63, and shorter ones pass unchanged.
std::string FieldText(std::string text) {
    if (text.size() > kFieldMax) {
        text.resize(kFieldMax);
    }
    return text;
}

CTRLTEXT ControlTextFor(int menuId, const Registry& registry, const KOVRECORDS& records) {
    // A registered provider wins over the built-in cases below, even for an id they also handle.
    // Its texts can have any length, so they are clipped, whereas the built-in ones are short
    // enough already.
    if (const StatusTextFn* provider = registry.statusText(menuId)) {
        CTRLTEXT t = (*provider)(records);
        return {FieldText(t.ControlText), FieldText(t.AddText_2), FieldText(t.AddText_1)};
    }
    // Both attractor plots report the embedding stored with the series; the prediction error plot
    // below takes its dimension and delay from the Fnb record instead.
    if (menuId == 435 || menuId == 440) {
        const MAIN_EMB_PARAMETERS& e = records.Store.Emb;
        CTRLTEXT t;
        t.ControlText = menuId == 435 ? "3-dimensional RGB-Plot of Attractor"
                                      : "3-dimensional Model of Attractor";
        t.AddText_1 = Formatted("Dimension = %d", e.Used_dim_E);
        t.AddText_2 = Formatted("Used Delay = %d", e.Used_delay);
        return t;
    }
    if (menuId == 429) {
        CTRLTEXT t;
        t.ControlText = "Prediction Error";
        t.AddText_1 = Formatted("Dimension = %d", records.Fnb.final_dim_E);
        t.AddText_2 = Formatted("Used Delay = %d", records.Fnb.final_delay);
        return t;
    }
    const auto it = fixedRows().find(menuId);
    // An unlisted id leaves the added texts empty, which differs from the word "None" that listed
    // rows show.
    if (it == fixedRows().end()) {
        return {};
    }
    CTRLTEXT t;
    t.ControlText = it->second;
    t.AddText_1 = "None";
    t.AddText_2 = "None";
    return t;
}

// Shortens a path to its first three characters and the file name: "/data/runs/a.dat" becomes
// "Kovalin - /da.../a.dat". The slash before the name comes from the tail, which starts at the
// last slash. A name without a slash is shown whole.
std::string WindowTitle(const std::string& fileName) {
    if (fileName.empty()) {
        return "Kovalin - None";
    }
    const std::size_t slash = fileName.rfind('/');
    if (slash == std::string::npos) {
        return "Kovalin - " + fileName;
    }
    return "Kovalin - " + fileName.substr(0, 3) + "..." + fileName.substr(slash);
}

}  // namespace kov
