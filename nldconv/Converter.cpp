/*
 * Loads a series into a CONVERTER, checks the chosen destination settings, writes the leading rows
 * as NLD and words the outcome for the user. LoadSource has to come first: it fills the source
 * header, the series and a derived destination name, after which the caller sets rows, interval
 * and format in the same struct. Convert then tests those settings one by one and writes only when
 * all pass. The text parsers turn unusable input into 0, which Convert refuses later, so they need
 * no error channel of their own.
 */
#include "Converter.h"

#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "TextNumbers.h"

namespace kov {

namespace {

// Compares the files themselves, so two spellings of one path or a link to it still match. An
// error, such as a destination that does not exist yet, counts as different.
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

// The byte form scales in single precision: every value must be finite there.
bool FitsSinglePrecision(std::span<const double> values) {
    const double largest = std::numeric_limits<float>::max();
    for (double v : values) {
        // The negated comparison also catches NaN, for which every ordered comparison is false;
        // 1e39 fails because the float maximum is about 3.4e38.
        if (!(std::fabs(v) <= largest)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool LoadSource(CONVERTER& conv, const READEROPTIONS& options) {
    conv.SaveHeader.FileName = ConverterDestinationName(conv.Header.FileName);
    // Dropping the old series before reading keeps two from being held at once, and a failed read
    // cannot leave the previous one behind.
    conv.Ts.reset();
    SeriesFormat format = SeriesFormat::Nld;
    conv.Ts = LoadNLD(conv.Header, format, options);
    // Set even when the read gave nothing, so it records an attempt; the pointer in Ts tells
    // whether there is a series.
    conv.Loaded = true;
    return conv.Ts != nullptr;
}

// The column count is always the source's; only rows, interval, format and name are the caller's
// choice. The checks run from cheap to costly, and the first that fails decides the result.
ConvertResult Convert(CONVERTER& conv) {
    conv.SaveHeader.ndim = conv.Header.ndim;
    if (!conv.Loaded || !conv.Ts) {
        return ConvertResult::NoSeries;
    }
    // Written as a negation so that NaN is refused along with zero and negatives; infinity passes
    // that half and is stopped by isfinite.
    if (!(conv.SaveHeader.t_sec > 0.0) || !std::isfinite(conv.SaveHeader.t_sec)) {
        return ConvertResult::BadInterval;
    }
    if (conv.SaveHeader.Size < 1 || conv.SaveHeader.Size > conv.Header.Size) {
        return ConvertResult::BadSize;
    }
    if (SameFile(conv.Header.FileName, conv.SaveHeader.FileName)) {
        return ConvertResult::SameFile;
    }
    // The row check above bounds this count: 100 rows of 3 columns take the first 300 values.
    // Widening before the multiplication keeps a large product from overflowing int.
    const std::size_t count = static_cast<std::size_t>(conv.SaveHeader.Size) *
                              static_cast<std::size_t>(conv.SaveHeader.ndim);
    const std::span<const double> values = std::as_const(*conv.Ts).values().first(count);
    if (conv.format == 0 && !FitsSinglePrecision(values)) {
        return ConvertResult::NotByteRange;
    }
    NLDWRITEOPTIONS options;
    options.Sample = conv.format == 0 ? NldSample::Byte : NldSample::Double;
    options.Report = stdout;
    switch (SaveNLD(conv.SaveHeader, values, options)) {
        case 0:
            return ConvertResult::Written;
        case 1:
            return ConvertResult::CannotCreate;
        default:
            return ConvertResult::CannotWrite;
    }
}

std::string ByteFormatWarning(const CONVERTER& conv) {
    if (conv.format != 0 || !conv.Ts) {
        return {};
    }
    // Size is clamped here because this function does not rely on Convert's checks: a negative
    // size counts as 0 rows, and a too large one stops at the values present.
    const std::size_t count = std::min(std::as_const(*conv.Ts).values().size(),
                                       static_cast<std::size_t>(std::max(conv.SaveHeader.Size, 0)) *
                                           static_cast<std::size_t>(conv.Header.ndim));
    const std::span<const double> values = std::as_const(*conv.Ts).values().first(count);
    const std::vector<unsigned char> bytes = ScaleToBytes(values);
    // Equality with the scaled bytes means that every value survives as it is, so there is nothing
    // to warn about.
    if (std::equal(values.begin(), values.end(), bytes.begin())) {
        return {};
    }
    // Works on a copy because sorting would reorder the series. After sorting, equal values are
    // adjacent, so 0.5, 2, 0.5 counts as 2 distinct levels.
    std::vector<double> levels(values.begin(), values.end());
    std::sort(levels.begin(), levels.end());
    const auto distinct = std::unique(levels.begin(), levels.end()) - levels.begin();
    const std::set<unsigned char> byteLevels(bytes.begin(), bytes.end());
    return "'" + std::string(FormatText[0]) + "' changes the values: " + std::to_string(distinct) +
           " distinct values become " + std::to_string(byteLevels.size()) +
           "; --format 64 keeps them";
}

std::string LoadFailureMessage(const CONVERTER& conv, const std::string& refusal) {
    std::string text =
        "no series in '" + conv.Header.FileName + "': " + std::string(kDamagedSourceText);
    if (!refusal.empty()) {
        text += ": " + refusal;
    }
    return text;
}

int LeadingSize(std::string_view text) {
    // Tested first because strtol would stop at the letter and read "1e3" as 1.
    if (InExponentForm(text)) {
        return ExponentFormInt(text).value_or(0);
    }
    const std::string s(text);
    // strtol sets errno on overflow but never clears it, so an older ERANGE would spoil a good
    // number. The int limits matter where long is wider than int. "12abc" gives 12 and "abc" gives
    // 0.
    errno = 0;
    const long v = std::strtol(s.c_str(), nullptr, 10);
    return errno == ERANGE || v < INT_MIN || v > INT_MAX ? 0 : static_cast<int>(v);
}

double LeadingInterval(std::string_view text) {
    // Created once and kept for the life of the process; it fixes the decimal point as a dot, so
    // "0.5" is not cut to 0 under a locale that uses a comma.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    const std::string s(text);
    return strtod_l(s.c_str(), nullptr, cLocale);
}

std::string IntervalText(double t_sec) { return FieldNumber(t_sec); }

std::string ConvertMessage(ConvertResult result, const CONVERTER& conv) {
    const std::string& dest = conv.SaveHeader.FileName;
    switch (result) {
        case ConvertResult::Written:
            // format indexes FormatText directly, so it must be 0 or 1 here.
            return dest + ": " + std::to_string(conv.SaveHeader.Size) + " rows x " +
                   std::to_string(conv.SaveHeader.ndim) + " columns, " +
                   std::string(FormatText[static_cast<std::size_t>(conv.format)]);
        case ConvertResult::NoSeries:
            return "no series loaded";
        case ConvertResult::BadInterval:
            return std::isfinite(conv.SaveHeader.t_sec) ? "the sample time must be greater than 0"
                                                        : "the sample time must be a finite number";
        case ConvertResult::BadSize:
            return "the size must be between 1 and " + std::to_string(conv.Header.Size);
        case ConvertResult::SameFile:
            return "the destination '" + dest + "' is the source file";
        case ConvertResult::NotByteRange:
            return "'8 Bit Integer' holds only finite values within single precision; choose '" +
                   std::string(FormatText[1]) + "'";
        case ConvertResult::CannotCreate:
            return "cannot create '" + dest + "'";
        case ConvertResult::CannotWrite:
            return "cannot write '" + dest + "'";
    }
    return {};
}

}  // namespace kov
