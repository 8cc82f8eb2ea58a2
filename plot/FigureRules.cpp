/*
 * Holds the rules that give a plot its axis meanings, tick texts, curve colours and dashes, colour
 * ramp and figure size, without drawing anything itself. The axis rules read the function number,
 * labels and sampling interval from PLOTDATA; ApplyFigureSize is the one function here that writes
 * to it. CycleColour and CycleDashes must be given the same curve number, as both count through
 * the palette of CurveCycle. Colours are compared in Lab space, where distance follows perceived
 * difference better than in RGB.
 */
#include "FigureRules.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>

#include "PlotStyle.h"

namespace kov {

namespace {

constexpr const char* kGenericLabel = "Number of Points";

// A designed label that only names the index of the rows gives way to the axis' meaning.
QString meaningful(const std::string& designed, const QString& physical,
                   std::initializer_list<const char*> generic = {kGenericLabel}) {
    for (const char* g : generic) {
        if (designed == g) {
            return physical;
        }
    }
    // A null string tells the caller that the designed label is a specific one.
    return {};
}

// Returns 0 for a missing header and for a zero, negative or non-finite interval; callers take 0
// as "count in samples".
double samplingInterval(const PLOTDATA& pd) {
    const double t = pd.Header ? pd.Header->t_sec : 0.0;
    return std::isfinite(t) && t > 0 ? t : 0.0;
}

QString lagText(double t) {
    return t > 0 ? QString::fromUtf8("Lag \u03c4 [s] (1 sample = %1 s)").arg(t, 0, 'g', 4)
                 : QString::fromUtf8("Lag \u03c4 [samples]");
}

}  // namespace

bool LogYFor(const PLOTDATA& pd, int fkt) {
    // The correlation integral is drawn as log10 C already, its slopes are no magnitudes.
    if (fkt == 13 || fkt == 14) {
        return false;
    }
    // A setting of 2 or more makes any remaining function logarithmic, while 1 does so for
    // function 11 alone.
    return pd.LogY >= 2 || (pd.LogY == 1 && fkt == 11);
}

AxisMeaning CurveAxes(const PLOTDATA& pd, bool phase) {
    AxisMeaning a;
    const double t = samplingInterval(pd);
    const std::string& x = pd.PlotxLabel;
    const std::string& y = pd.PlotyLabel;
    if (phase) {
        switch (pd.PlotFkt_ID) {
            case 13:
            case 14:
                a.x = meaningful(x, QString::fromUtf8("log\u2081\u2080 \u03b5"),
                                 {kGenericLabel, "Distance log(r)"});
                if (pd.PlotFkt_ID == 14) {
                    a.y = meaningful(y, QString::fromUtf8("log\u2081\u2080 C(\u03b5)"),
                                     {kGenericLabel, "Integral"});
                }
                break;
            default:
                break;
        }
        // Phase plots leave here, so their logY, x0 and dx keep the defaults of AxisMeaning.
        return a;
    }
    a.logY = LogYFor(pd, pd.PlotFkt_ID);
    switch (pd.PlotFkt_ID) {
        case 1:
            a.x = meaningful(x, t > 0 ? "Time t [s]" : "Time [samples]");
            // Label and step depend on the same test, so the unit shown fits the numbers: with t =
            // 0.01, row 250 lies at 2.5 s, without an interval at 250 samples.
            a.dx = t > 0 ? t : 1.0;
            break;
        case 2:
        case 15:
            a.x = meaningful(x, lagText(t));
            a.dx = t > 0 ? t : 1.0;
            break;
        case 6:
            a.x = meaningful(x, "Singular value index");
            a.x0 = 1.0;
            break;
        case 10:
            a.x = meaningful(x, "Iteration");
            break;
        case 11: {
            // Row k of the power spectrum of N = 2 rows values is the frequency k / (N t_sec).
            const int rows = pd.Header ? pd.Header->Size : 0;
            // At least one row is assumed, which keeps the division below finite. For 512 rows and
            // t = 0.01, n is 1024 and the rows are 1 / 10.24, about 0.098 Hz, apart.
            const double n = 2.0 * std::max(1, rows);
            a.x = meaningful(x, t > 0 ? "Frequency f [Hz]" : "Frequency [1/sample]");
            a.dx = 1.0 / (n * (t > 0 ? t : 1.0));
            break;
        }
        default:
            break;
    }
    return a;
}

QStringList TickLabels(const std::vector<double>& values, double step) {
    QStringList out;
    double largest = 0;
    for (double v : values) {
        largest = std::max(largest, std::fabs(v));
    }
    // The logarithm below needs a positive finite step; anything else counts as 1.
    const double safeStep = step > 0 && std::isfinite(step) ? step : 1.0;
    // The small addend keeps a step that rounding left just under a power of ten from dropping a
    // whole decade.
    const int stepExp = static_cast<int>(std::floor(std::log10(safeStep) + 1e-9));
    if (largest >= 1e6 || (largest > 0 && largest < 1e-3) || stepExp < -6) {
        // One exponent notation: the mantissa digits the step needs at the largest value's
        // exponent, the same for every label.
        const int topExp = largest > 0 ? static_cast<int>(std::floor(std::log10(largest))) : 0;
        // For a largest value of 2.5e6 and a step of 5e5 the exponents are 6 and 5, so one
        // mantissa digit is kept: 2.5e+06.
        const int digits = std::clamp(topExp - stepExp, 0, 8);
        for (double v : values) {
            out << QString::number(v, 'e', digits);
        }
        return out;
    }
    // A step of 0.02 has exponent -2 and gives two decimals; steps of 1 or more give none.
    const int decimals = std::max(0, -stepExp);
    for (double v : values) {
        // A tick meant to be zero may carry a tiny rounding residue, which would otherwise print
        // as a negative zero.
        const double r = std::fabs(v) < safeStep * 1e-6 ? 0.0 : v;
        out << QString::number(r, 'f', decimals);
    }
    return out;
}

// The sign is set apart and the digits of the absolute value are mapped one by one, so k = -12
// gives 10 with a raised minus, 1 and 2.
QString DecadeLabel(int k) {
    static const std::array<const char*, 10> kSuper = {"\u2070", "\u00b9", "\u00b2", "\u00b3",
                                                       "\u2074", "\u2075", "\u2076", "\u2077",
                                                       "\u2078", "\u2079"};
    QString digits;
    for (const QChar c : QString::number(std::abs(k))) {
        digits += QString::fromUtf8(kSuper[static_cast<std::size_t>(c.digitValue())]);
    }
    return QString("10") + (k < 0 ? QString::fromUtf8("\u207b") : QString()) + digits;
}

const std::vector<QColor>& CurveCycle() {
    static const std::vector<QColor> kCycle = {
        QColor(0x00, 0x72, 0xB2),  // blue
        QColor(0xD5, 0x5E, 0x00),  // vermilion
        QColor(0x00, 0x9E, 0x73),  // bluish green
        QColor(0xCC, 0x79, 0xA7),  // reddish purple
        QColor(0xE6, 0x9F, 0x00),  // orange
        QColor(0x56, 0xB4, 0xE9),  // sky blue
        QColor(0x00, 0x00, 0x00),  // black
        QColor(0x88, 0x22, 0x55),  // wine
        QColor(0x99, 0x99, 0x33),  // olive
        QColor(0x33, 0x22, 0x88),  // indigo
    };
    return kCycle;
}

QColor CycleColour(int chosenIndex, int n) {
    const QColor chosen = ClassicColour(chosenIndex);
    // The first curve keeps the user's colour unchanged, even if it is not in the cycle.
    if (n <= 0) {
        return chosen;
    }
    const std::vector<QColor>& cycle = CurveCycle();
    std::size_t nearest = 0;
    for (std::size_t i = 1; i < cycle.size(); ++i) {
        if (ColourDistance(cycle[i], chosen) < ColourDistance(cycle[nearest], chosen)) {
            nearest = i;
        }
    }
    // Curve n >= 1 takes entry (n - 1) mod 9 of the cycle without the nearest one; with the
    // chosen colour that gives ten colours before they repeat (dashed).
    const std::size_t k = static_cast<std::size_t>(n - 1) % (cycle.size() - 1);
    // Indices from the nearest entry on move up by one to skip it: with nearest = 2, k = 1 takes
    // entry 1, k = 2 takes entry 3 and k = 8 takes entry 9.
    return cycle[k < nearest ? k : k + 1];
}

QList<qreal> CycleDashes(int n) {
    static const std::array<QList<qreal>, 3> kDashes = {QList<qreal>{5, 2.5}, QList<qreal>{1.2, 2},
                                                        QList<qreal>{6, 2, 1.2, 2}};
    // Integer division gives round 0 for curves 0 to 9, which stay solid. Curves 10 to 19 take the
    // first pattern, 20 to 29 the second, 30 to 39 the third, and 40 starts again with the first.
    const int round = n / static_cast<int>(CurveCycle().size());
    if (round <= 0) {
        return {};
    }
    return kDashes[static_cast<std::size_t>(round - 1) % kDashes.size()];
}

namespace {

struct Lab {
    double L, a, b;
};

// Undoes the sRGB transfer curve for a component of 0 to 255, since the matrix in toLab holds for
// linear light only.
double linear(double c) {
    c /= 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double labF(double t) {
    // Near zero a straight line replaces the cube root, whose slope would grow without bound
    // there.
    return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
}

Lab toLab(const QColor& c) {
    const double r = linear(c.red()), g = linear(c.green()), b = linear(c.blue());
    // Dividing by the white point brings X, Y and Z of white to about 1, so white has L near 100
    // and a and b near 0.
    const double X = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double Y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double Z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    const double fx = labF(X), fy = labF(Y), fz = labF(Z);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

}  // namespace

double ColourDistance(const QColor& a, const QColor& b) {
    const Lab p = toLab(a), q = toLab(b);
    return std::hypot(p.L - q.L, p.a - q.a, p.b - q.b);
}

double Lightness(const QColor& c) { return toLab(c).L; }

QColor MapColour(double t) {
    // Control points from dark blue-violet over blue, teal and green to yellow; each brighter
    // than the one before, so the ramp reads in grey too.
    struct Stop {
        double t;
        int r, g, b;
    };
    static constexpr std::array<Stop, 7> kStops = {{{0.00, 50, 16, 90},
                                                    {0.17, 62, 58, 140},
                                                    {0.33, 45, 102, 150},
                                                    {0.50, 30, 142, 140},
                                                    {0.67, 50, 180, 110},
                                                    {0.83, 140, 208, 60},
                                                    {1.00, 250, 230, 35}}};
    // NaN and both infinities take the darkest colour, so positive infinity does not end up at the
    // bright end.
    const double x = std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 0.0;
    std::size_t i = 1;
    // Stopping at the last entry leaves a stop on either side of x. For x = 0.4 these are 0.33 and
    // 0.50, f is about 0.41 and the colour is (39, 118, 146).
    while (i + 1 < kStops.size() && kStops[i].t < x) {
        ++i;
    }
    const Stop& a = kStops[i - 1];
    const Stop& b = kStops[i];
    const double f = (x - a.t) / (b.t - a.t);
    auto mix = [f](int u, int v) { return static_cast<int>(std::lround(u + (v - u) * f)); };
    return QColor(mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b));
}

// Overwrites the client size, offsets and text size in pd, so a caller that still needs the old
// values must copy them first.
FigureLayout ApplyFigureSize(PLOTDATA& pd, const FigureSize& size) {
    constexpr double kPointsPerMm = 72.0 / 25.4;
    FigureLayout l;
    // The upper limit also keeps the rounded width within the short that stores it.
    const double wPt = std::clamp(size.widthMm * kPointsPerMm, 20.0, 3000.0);
    const double hPt = std::clamp(size.heightMm * kPointsPerMm, 20.0, 3000.0);
    const double dpi = std::clamp(size.dpi, 10.0, 2400.0);
    pd.cxClient = static_cast<short>(std::lround(wPt));
    // The status strip is added to the client height and taken off again in l.units, so the
    // figure's own height does not include it.
    pd.cyClient = static_cast<short>(std::lround(hPt) + kStatusStrip);
    pd.Pagexoffset = 0;
    pd.Pageyoffset = kStatusStrip;
    pd.UnitsPerPt = 1.0;
    pd.TextPt = std::clamp(size.fontPt, 3.0, 72.0);
    l.units = QSizeF(pd.cxClient, pd.cyClient - kStatusStrip);
    l.scale = dpi / 72.0;
    // Pixels come from the unrounded points: 90 mm is 255.12 points, stored as 255 units, and at
    // 300 dpi becomes 1063 pixels.
    l.pixels = QSize(static_cast<int>(std::lround(wPt * l.scale)),
                     static_cast<int>(std::lround(hPt * l.scale)));
    return l;
}

}  // namespace kov
