#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "Kov_memory.h"

namespace kovcli {

class VerbCli;

// What every estimator verb reads besides its own options: one SERIES ("-" for standard input),
// "--sample-time S" (the sampling interval in seconds, overriding the file's), the curve file
// "-o FILE" ("-" for standard output), "--csv" (curves as comma-separated values) and "--json".
struct VerbOptions {
    std::string series;
    std::optional<double> sampleTime;
    std::string output;  // empty: no curve file
    bool csv = false;
    bool json = false;

    // Declares them on `cli`; `curve` says what -o writes, empty for a verb without curves (no -o
    // and no --csv).
    void describe(VerbCli& cli, const std::string& curve, bool outputRequired = false);

    // Reads the series with every row of the file (no cut to a power of two), with the sample
    // time given, and refuses one that holds a value that is not finite, naming its row and
    // column. Empty after the refusal has been printed.
    kov::BlockPtr loadSeries(std::string_view verb, kov::HEADER& header) const;

    // Where the verb's summary lines go: standard error when "-o" writes to standard output,
    // else standard output.
    std::FILE* summary() const;
};

// "A:B" with A < B, both finite numbers; empty otherwise.
std::optional<std::pair<double, double>> ParseRange(std::string_view text);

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

// "%.10g" with a decimal point whatever the locale.
std::string FormatNumber(double v);

}  // namespace kovcli
