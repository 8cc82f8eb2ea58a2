#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace kovcli {

// The command line of an estimator verb: one SERIES and "--name value" pairs from a fixed set.
// Values are read on request; a reader returns false for a value that is present and malformed
// (the verb then answers with its usage).
class VerbOptions {
public:
    // False for an unknown option, an option without a value, a repeated option, a second
    // series or none.
    bool parse(std::span<char* const> args, std::initializer_list<std::string_view> names);

    const std::string& series() const { return m_series; }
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
};

// Walks the command line of a verb whose options may repeat (the last one counts): each argument
// starting with "-" is a name taken with the argument after it by `read`, which returns false
// for an unknown name or a malformed value; any other argument is the series. False for such a
// refusal, a name without a value or a second series; the series may be left empty.
using PairReader = std::function<bool(std::string_view name, const char* value)>;
bool ParseRepeatableOptions(std::span<char* const> args, std::string& series,
                            const PairReader& read);

// Reads a whole decimal int into `out`; false (and `out` empty) when malformed.
bool ReadIntValue(const char* value, std::optional<int>& out);

// Writes a header line and rows of columns, tab-separated; false when the file cannot be written.
bool WriteColumns(const std::string& path, const std::string& header,
                  const std::function<bool(std::size_t row, std::string& line)>& rows);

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
