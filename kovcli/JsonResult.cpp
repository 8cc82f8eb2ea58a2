/*
 * Collects a verb's results and prints them in one of two forms. Each added entry goes into a JSON
 * object and, unless it is for JSON alone, becomes a line of text, both in the order of the calls.
 * Warnings wait in their own list until print, which leaves the object unchanged.
 */
#include "JsonResult.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "EstimatorReport.h"
#include "KovVersion.h"

namespace kovcli {

std::string ShortestNumber(double v) {
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string("nan");
}

std::string FixedDigits(double v, int digits) {
    // Sign, 309 digits, point and ending zero take 312 bytes, which leaves room for 40 digits
    // after the point.
    char buf[352];  // the longest double in %f
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return buf;
}

std::string SeventeenDigits(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

void Result::number(const std::string& key, double value, std::string text) {
    // JSON has no NaN or infinity: such a number is null.
    m_values[key] = std::isfinite(value) ? nlohmann::ordered_json(value) : nullptr;
    m_text += key + ": " + (text.empty() ? ShortestNumber(value) : text) + "\n";
}

void Result::integer(const std::string& key, long long value) {
    m_values[key] = value;
    m_text += key + ": " + std::to_string(value) + "\n";
}

void Result::text(const std::string& key, const std::string& value) {
    m_values[key] = value;
    m_text += key + ": " + value + "\n";
}

void Result::jsonOnly(const std::string& key, nlohmann::ordered_json value) {
    m_values[key] = value;
}

void Result::parts(const std::string& key, nlohmann::ordered_json value, const std::string& text) {
    m_values[key] = std::move(value);
    m_text += key + ": " + text + "\n";
}

void Result::warn(std::string_view verb, const std::string& text) {
    if (!text.empty()) {
        // One verb is kept for all warnings; the latest call sets it.
        m_verb = verb;
        m_warnings.push_back(text);
    }
}

void Result::print(bool json, std::FILE* out) const {
    if (!json) {
        for (const auto& w : m_warnings) {
            WarnVerb(m_verb, w.get<std::string>());
        }
        std::fputs(m_text.c_str(), out);
        return;
    }
    // Works on a copy, so the two closing keys don't enter the stored values.
    nlohmann::ordered_json o = m_values;
    o["warnings"] = m_warnings;
    o["version"] = kov::kVersion;
    std::fprintf(out, "%s\n", o.dump(2).c_str());
}

}  // namespace kovcli
