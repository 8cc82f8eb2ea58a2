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
#include "FiniteSeries.h"
#include "Subcommand.h"
#include "TextNumbers.h"
#include "load.h"

namespace kovcli {

bool VerbOptions::parse(std::span<char* const> args,
                        std::initializer_list<std::string_view> names) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        if (a == "--csv") {
            m_csv = true;
        } else if (a == "--sample-time") {
            if (m_sampleTime || i + 1 >= args.size() ||
                !(m_sampleTime = ParseSampleTime(args[++i]))) {
                return false;
            }
        } else if (a.starts_with("-") && a != "-") {
            bool known = false;
            for (std::string_view n : names) {
                known = known || n == a;
            }
            if (!known || i + 1 >= args.size() || has(a)) {
                return false;
            }
            m_values[std::string(a)] = args[++i];
        } else if (m_series.empty()) {
            m_series = a;
        } else {
            return false;
        }
    }
    return !m_series.empty();
}

const std::string& VerbOptions::text(std::string_view name) const {
    static const std::string kNone;
    const auto it = m_values.find(std::string(name));
    return it == m_values.end() ? kNone : it->second;
}

bool VerbOptions::readInt(std::string_view name, int& out) const {
    if (!has(name)) {
        return true;
    }
    const std::optional<int> v = ParseIntArgument(text(name));
    if (v) {
        out = *v;
    }
    return v.has_value();
}

namespace {

std::optional<double> parseDouble(std::string_view s) {
    double v = 0.0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) {
        return std::nullopt;
    }
    return v;
}

}  // namespace

bool VerbOptions::readDouble(std::string_view name, double& out) const {
    if (!has(name)) {
        return true;
    }
    const std::optional<double> v = parseDouble(text(name));
    if (v) {
        out = *v;
    }
    return v.has_value();
}

bool VerbOptions::readRange(std::string_view name,
                            std::optional<std::pair<double, double>>& out) const {
    if (!has(name)) {
        return true;
    }
    const std::string_view s = text(name);
    const std::size_t colon = s.find(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    const std::optional<double> a = parseDouble(s.substr(0, colon));
    const std::optional<double> b = parseDouble(s.substr(colon + 1));
    if (!a || !b || !(*a < *b)) {
        return false;
    }
    out = std::make_pair(*a, *b);
    return true;
}

kov::BlockPtr VerbOptions::loadSeries(std::string_view verb, kov::HEADER& header) const {
    SeriesInput input;
    input.workbenchCut = false;
    input.sampleTime = m_sampleTime;
    kov::BlockPtr series = LoadSeriesArgument(m_series, header, input);
    if (!series) {
        return nullptr;
    }
    if (const std::string why = kov::NonFiniteRefusal(std::as_const(*series).values(), header.ndim);
        !why.empty()) {
        RefuseVerb(verb, why);
        return nullptr;
    }
    return series;
}

std::FILE* VerbOptions::summary() const {
    return has("-o") && IsStandardOutput(text("-o")) ? stderr : stdout;
}

bool ParseRepeatableOptions(std::span<char* const> args, std::string& series,
                            const PairReader& read) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        if (!a.starts_with("-") || a == "-") {
            if (!series.empty()) {
                return false;
            }
            series = a;
        } else if (i + 1 >= args.size() || !read(a, args[++i])) {
            return false;
        }
    }
    return true;
}

bool ParseRepeatableOptions(std::span<char* const> args, std::string& series, SeriesInput& input,
                            const PairReader& read) {
    return ParseRepeatableOptions(args, series, [&](std::string_view name, const char* value) {
        if (name == "--sample-time") {
            input.sampleTime = ParseSampleTime(value);
            return input.sampleTime.has_value();
        }
        return read(name, value);
    });
}

bool ReadIntValue(const char* value, std::optional<int>& out) {
    out = ParseIntArgument(value);
    return out.has_value();
}

bool IsStandardOutput(const std::string& path) {
    if (path == "-") {
        return true;
    }
    struct stat named {};
    struct stat out {};
    return stat(path.c_str(), &named) == 0 && fstat(STDOUT_FILENO, &out) == 0 &&
           named.st_dev == out.st_dev && named.st_ino == out.st_ino;
}

bool WriteOutput(const std::string& path, const std::function<bool(std::FILE*)>& write) {
    if (IsStandardOutput(path)) {
        return write(stdout) && std::fflush(stdout) == 0;
    }
    return kov::WriteFileAtomically(path, write) == kov::WriteOutcome::Written;
}

bool WriteColumns(const VerbOptions& o, const std::string& header,
                  const std::function<bool(std::size_t row, std::string& line)>& rows) {
    const char separator = o.csv() ? ',' : '\t';
    return WriteOutput(o.text("-o"), [&](std::FILE* f) {
        std::string line = header;
        std::replace(line.begin(), line.end(), ' ', separator);
        bool ok = std::fputs(line.c_str(), f) >= 0 && std::fputc('\n', f) != EOF;
        line.clear();
        for (std::size_t row = 0; ok && rows(row, line); ++row) {
            if (o.csv()) {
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
    const std::optional<double> v = parseDouble(text);
    return v && *v > 0.0 ? v : std::nullopt;
}

std::string CurveNumber(double v) { return kov::ExactNumber(v); }

}  // namespace kovcli

namespace kovcli {

int RefuseVerb(std::string_view verb, std::string_view why) {
    std::fprintf(stderr, "kovcli %.*s: %.*s\n", static_cast<int>(verb.size()), verb.data(),
                 static_cast<int>(why.size()), why.data());
    return 1;
}

int RefuseWrite(std::string_view verb, const std::string& path) {
    return RefuseVerb(verb, "cannot write " + path);
}

int VerbUsage(std::string_view verb) {
    for (const Subcommand& s : subcommands()) {
        if (s.name == verb) {
            std::fprintf(stderr, "usage: kovcli %.*s\n", static_cast<int>(s.usage.size()),
                         s.usage.data());
        }
    }
    return 2;
}

std::string FormatNumber(double v) {
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 10);
    return ec == std::errc() ? std::string(buf, end) : std::string("nan");
}

}  // namespace kovcli
