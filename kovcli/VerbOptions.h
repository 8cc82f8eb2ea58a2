#pragma once

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "Kov_memory.h"

namespace kovcli {

struct SeriesInput;

// The command line of an estimator verb: one SERIES ("-" for standard input) and "--name value"
// pairs from a fixed set, besides the options every such verb takes: "--sample-time S" (the
// sampling interval in seconds, overriding the file's) and "--csv" (curves as comma-separated
// values). Values are read on request; a reader returns false for a value that is present and
// malformed (the verb then answers with its usage).
class VerbOptions {
public:
    // False for an unknown option, an option without a value, a repeated option, a sample time
    // that is not a finite number above 0, a second series or none.
    bool parse(std::span<char* const> args, std::initializer_list<std::string_view> names);

    const std::string& series() const { return m_series; }
    bool csv() const { return m_csv; }
    const std::optional<double>& sampleTime() const { return m_sampleTime; }

    // Reads the series with every row of the file (no cut to a power of two), with the sample
    // time given, and refuses one that holds a value that is not finite, naming its row and
    // column. Empty after the refusal has been printed.
    kov::BlockPtr loadSeries(std::string_view verb, kov::HEADER& header) const;

    // Where the verb's summary lines go: standard error when "-o" writes to standard output,
    // else standard output.
    std::FILE* summary() const;
    bool has(std::string_view name) const { return m_values.count(std::string(name)) != 0; }
    const std::string& text(std::string_view name) const;

    // Leave `out` unchanged when the option is absent.
    bool readInt(std::string_view name, int& out) const;
    bool readDouble(std::string_view name, double& out) const;
    // "A:B" with A < B.
    bool readRange(std::string_view name, std::optional<std::pair<double, double>>& out) const;

private:
    std::string m_series;
    std::map<std::string, std::string> m_values;
    std::optional<double> m_sampleTime;
    bool m_csv = false;
};

// Reads the series file `series` as VerbOptions::loadSeries does.
kov::BlockPtr LoadEstimatorSeries(std::string_view verb, const std::string& series,
                                  std::optional<double> sampleTime, kov::HEADER& header);

// Walks the command line of a verb whose options may repeat (the last one counts): each argument
// starting with "-" is a name taken with the argument after it by `read`, which returns false
// for an unknown name or a malformed value; any other argument is the series. False for such a
// refusal, a name without a value or a second series; the series may be left empty.
using PairReader = std::function<bool(std::string_view name, const char* value)>;
bool ParseRepeatableOptions(std::span<char* const> args, std::string& series,
                            const PairReader& read);

// The same for a verb that reads a series: "--sample-time S" goes into input.sampleTime.
bool ParseRepeatableOptions(std::span<char* const> args, std::string& series, SeriesInput& input,
                            const PairReader& read);

// Reads a whole decimal int into `out`; false (and `out` empty) when malformed.
bool ReadIntValue(const char* value, std::optional<int>& out);

// Whether an output name means standard output: "-", or a name of the file standard output
// already writes (so "-o /dev/stdout > f" never opens f a second time).
bool IsStandardOutput(const std::string& path);

// Runs `write` on standard output (IsStandardOutput) or on the named file, which it replaces
// whole or not at all (AtomicFile); the output is opened once. False when a write failed.
bool WriteOutput(const std::string& path, const std::function<bool(std::FILE*)>& write);

// Writes the curve file named by "-o": one header line of the column names, then the rows. The
// names in `header` are separated by blanks, the values in a row by tabs; both come out
// tab-separated, or comma-separated with --csv. False when the file cannot be written.
bool WriteColumns(const VerbOptions& o, const std::string& header,
                  const std::function<bool(std::size_t row, std::string& line)>& rows);
bool WriteColumns(const std::string& path, bool csv, const std::string& header,
                  const std::function<bool(std::size_t row, std::string& line)>& rows);

// Writes a series to `path` (standard output for IsStandardOutput) in a SAVESTRUCT format: 0 NLD,
// 1 the commented text table ("Main time series"), 2 comma-separated values with a header row.
// False when it cannot be written.
bool WriteSeriesOutput(const std::string& path, int format, const kov::HEADER& header,
                       std::span<const double> values);

// A sampling interval given on the command line: a finite number of seconds above 0.
std::optional<double> ParseSampleTime(std::string_view text);

// A curve value at full precision: the shortest text that reads back to the same double.
std::string CurveNumber(double v);

}  // namespace kovcli

namespace kovcli {

// Prints "kovcli VERB: WHY" on standard error and returns the refusal status 1.
int RefuseVerb(std::string_view verb, std::string_view why);

// Refuses with "cannot write PATH".
int RefuseWrite(std::string_view verb, const std::string& path);

// Prints the verb's usage line from the verb table on standard error and returns the usage
// status 2.
int VerbUsage(std::string_view verb);

// "%.10g" with a decimal point whatever the locale.
std::string FormatNumber(double v);

}  // namespace kovcli
