/*
 * Turns command-line words into numbers and a file name into a loaded series. The parsers accept a
 * word only as a whole and return empty otherwise. LoadSeriesArgument builds on ReadSeriesFile and
 * then adjusts the header, while LoadStartupSeries goes through the workbench's own message
 * handling.
 */
#include "Arguments.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "TextNumbers.h"
#include "Workbench.h"
#include "kovKernel.h"
#include "load.h"

namespace kovcli {

std::optional<int> ParseIntArgument(std::string_view text) {
    if (kov::InExponentForm(text)) {
        return kov::ExponentFormInt(text);
    }
    const std::string s(text);
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    // The lower bound leaves out -2147483648, so a result can be negated without overflow.
    if (end == s.c_str() || *end != '\0' || v < -2147483647L || v > 2147483647L) {
        return std::nullopt;
    }
    return static_cast<int>(v);
}

std::optional<double> ParseNumberArgument(std::string_view text) {
    // from_chars takes no leading plus, so it is removed here; "+-2" keeps its plus and is thereby
    // refused instead of being read as -2.
    if (text.starts_with('+') && !text.starts_with("+-")) {
        text.remove_prefix(1);
    }
    double v = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars also reads "inf" and "nan", which the finite test turns away.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(v)) {
        return std::nullopt;
    }
    return v;
}

kov::BlockPtr ReadSeriesFile(kov::HEADER& header, kov::SeriesFormat& format) {
    kov::READEROPTIONS options;
    options.Notice = [](const std::string& what) { std::fprintf(stderr, "%s\n", what.c_str()); };
    kov::SeriesRead read = kov::ReadSeries(header, options);
    if (!read.series) {
        std::fprintf(stderr, "%s\n", read.failure.c_str());
    }
    format = read.format;
    return std::move(read.series);
}

kov::BlockPtr LoadSeriesArgument(const std::string& file, kov::HEADER& header,
                                 const SeriesInput& input) {
    header.FileName = file;
    kov::SeriesFormat format = kov::SeriesFormat::Nld;
    kov::BlockPtr series = ReadSeriesFile(header, format);
    if (!series) {
        return series;
    }
    if (input.workbenchCut) {
        kov::CheckHeaderRexx(header);
    }
    // Set before the interval check, so a usable value given here also silences the warning.
    if (input.sampleTime) {
        header.t_sec = *input.sampleTime;
    }
    if (!kov::IsTimeInterval(header.t_sec)) {
        std::fprintf(stderr,
                     "warning: the sampling interval %g is no length of time; figures per "
                     "time unit are per sample\n",
                     header.t_sec);
    }
    return series;
}

bool LoadStartupSeries(kov::Workbench& wb, const std::string& file,
                       std::optional<double> sampleTime) {
    if (file.size() > kov::kFileNameMax) {
        std::fprintf(stderr, "kovcli: %s\n", kov::kFileNameTooLongText);
        return false;
    }
    wb.startupArguments({file});
    // The start-up argument is handled in here, so only afterwards does TSMatrix tell whether
    // loading worked.
    wb.processMessages();
    if (sampleTime && wb.store().Pts.TSMatrix) {
        wb.store().Header.t_sec = *sampleTime;
    }
    return wb.store().Pts.TSMatrix != nullptr;
}

}  // namespace kovcli
