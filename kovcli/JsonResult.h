#pragma once

// The results a verb prints: "key: value" lines, or with --json one JSON object with the same
// keys (numbers in full precision), the warnings and the program's version. Both forms are
// printed from the same entries.

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace kovcli {

class Result {
public:
    // A number; `text` is its text form (the verb's own format), shortest round trip if empty.
    void number(const std::string& key, double value, std::string text = {});
    void integer(const std::string& key, long long value);
    void text(const std::string& key, const std::string& value);
    // A value of the JSON form only (arrays, objects); the text form prints it otherwise.
    void jsonOnly(const std::string& key, nlohmann::ordered_json value);
    // A value of several parts ("fit: 22 69"): `value` (an array of the parts) in the JSON form,
    // `text` in the text form.
    void parts(const std::string& key, nlohmann::ordered_json value, const std::string& text);
    // A warning of `verb`: "kovcli VERB: warning: TEXT" on standard error in the text form, TEXT
    // in "warnings" in the JSON form; nothing when the text is empty.
    void warn(std::string_view verb, const std::string& text);

    // Prints the text form or the JSON object on `out` (standard error where the verb's curve
    // goes to standard output).
    void print(bool json, std::FILE* out = stdout) const;

private:
    nlohmann::ordered_json m_values = nlohmann::ordered_json::object();
    std::string m_text;
    std::string m_verb;
    nlohmann::ordered_json m_warnings = nlohmann::ordered_json::array();
};

// "%.*f": `digits` digits after the point.
std::string FixedDigits(double v, int digits);

// "%.17g": seventeen significant digits.
std::string SeventeenDigits(double v);

// The shortest text that reads back as the same double ("nan", "inf" for the others).
std::string ShortestNumber(double v);

}  // namespace kovcli
