/*
 * Holds what the estimator verbs have in common: declaring the shared options, loading the series,
 * writing results and reporting refusals. The declared options are bound to the struct's fields,
 * which the later loading and writing steps then read. The curve and series writers only supply a
 * callback; WriteOutput decides whether it runs on standard output or on an atomically replaced
 * file. The summary stream is chosen by the same standard-output test, so summary lines stay out
 * of data sent there.
 */
#include "VerbOptions.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <utility>

#include "Arguments.h"
#include "AtomicFile.h"
#include "Cli.h"
#include "FiniteSeries.h"
#include "TextNumbers.h"
#include "load.h"

namespace kovcli {

// The options refer to this object's fields, so it must stay in place until parsing is done.
void VerbOptions::describe(VerbCli& cli, const std::string& curve, bool outputRequired) {
    cli.series(series);
    cli.sampleTime(sampleTime);
    if (!curve.empty()) {
        CLI::Option* o = cli.value("-o", output, "FILE", curve + " ('-': standard output)");
        if (outputRequired) {
            o->required();
        }
        cli.flag("--csv", csv, "-o writes comma-separated values");
    }
    cli.jsonFlag(json);
}

std::optional<std::pair<double, double>> ParseRange(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<double> a = ParseNumberArgument(text.substr(0, colon));
    const std::optional<double> b = ParseNumberArgument(text.substr(colon + 1));
    // Written as a negated less-than so that equal bounds are refused along with reversed ones:
    // "1:5" passes, "5:1" and "3:3" do not.
    if (!a || !b || !(*a < *b)) {
        return std::nullopt;
    }
    return std::make_pair(*a, *b);
}

kov::BlockPtr VerbOptions::loadSeries(std::string_view verb, kov::HEADER& header) const {
    SeriesInput input;
    input.workbenchCut = false;
    input.sampleTime = sampleTime;
    kov::BlockPtr loaded = LoadSeriesArgument(series, header, input);
    if (!loaded) {
        return nullptr;
    }
    if (const std::string why = kov::NonFiniteRefusal(std::as_const(*loaded).values(), header.ndim);
        !why.empty()) {
        RefuseVerb(verb, why);
        return nullptr;
    }
    return loaded;
}

std::FILE* VerbOptions::summary() const {
    return !output.empty() && IsStandardOutput(output) ? stderr : stdout;
}

bool IsStandardOutput(const std::string& path) {
    // Tested before any file lookup, so a file really named "-" has to be given as "./-".
    if (path == "-") {
        return true;
    }
    struct stat named {};
    struct stat out {};
    // Device and inode together identify a file whatever name it is reached by. A path that does
    // not exist yet fails the first stat and counts as an ordinary file.
    return stat(path.c_str(), &named) == 0 && fstat(STDOUT_FILENO, &out) == 0 &&
           named.st_dev == out.st_dev && named.st_ino == out.st_ino;
}

bool WriteOutput(const std::string& path, const std::function<bool(std::FILE*)>& write) {
    if (IsStandardOutput(path)) {
        // The flush forces buffered text out now, so a full disk turns into a false result instead
        // of going unnoticed until exit.
        return write(stdout) && std::fflush(stdout) == 0;
    }
    return kov::WriteFileAtomically(path, write) == kov::WriteOutcome::Written;
}

bool WriteColumns(const VerbOptions& o, const std::string& header,
                  const std::function<bool(std::size_t row, std::string& line)>& rows) {
    const char separator = o.csv ? ',' : '\t';
    return WriteOutput(o.output, [&](std::FILE* f) {
        std::string line = header;
        // Every blank becomes a separator, so a column name must not contain one: "a b" comes out
        // as two columns.
        std::replace(line.begin(), line.end(), ' ', separator);
        bool ok = std::fputs(line.c_str(), f) >= 0 && std::fputc('\n', f) != EOF;
        line.clear();
        // The callback fills an emptied line and returns false when there are no more rows;
        // whatever it left in the line is then dropped. Testing ok first stops the calls after a
        // failed write.
        for (std::size_t row = 0; ok && rows(row, line); ++row) {
            if (o.csv) {
                std::replace(line.begin(), line.end(), '\t', ',');
            }
            ok = std::fputs(line.c_str(), f) >= 0 && std::fputc('\n', f) != EOF;
            line.clear();
        }
        return ok;
    });
}

bool WriteSeriesOutput(const std::string& path, int format, const kov::HEADER& header,
                       std::span<const double> values) {
    return WriteOutput(path, [&](std::FILE* f) {
        switch (format) {
            case 1:
                return kov::WriteASCII(f, header, values, "Main time series", false);
            case 2:
                return kov::WriteCSV(f, header, values, false);
            default:
                return kov::WriteNLD(f, header, values);
        }
    });
}

std::optional<double> ParseSampleTime(std::string_view text) {
    const std::optional<double> v = ParseNumberArgument(text);
    // The test for a value comes first, so text that is no number is never compared; "0" and "-1"
    // are refused as well.
    return v && *v > 0.0 ? v : std::nullopt;
}

std::string CurveNumber(double v) { return kov::ExactNumber(v); }

}  // namespace kovcli

namespace kovcli {

int RefuseVerb(std::string_view verb, std::string_view why) {
    // A string_view need not end in a null character, so the precision limits what is read, and
    // printf requires it as an int.
    std::fprintf(stderr, "kovcli %.*s: %.*s\n", static_cast<int>(verb.size()), verb.data(),
                 static_cast<int>(why.size()), why.data());
    return 1;
}

int RefuseWrite(std::string_view verb, const std::string& path) {
    return RefuseVerb(verb, "cannot write " + path);
}

std::string FormatNumber(double v) {
    char buf[64];
    // Ten significant digits turn 1.0 / 3 into 0.3333333333. to_chars writes no terminating null,
    // so the string is built from the returned end.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 10);
    return ec == std::errc() ? std::string(buf, end) : std::string("nan");
}

}  // namespace kovcli
