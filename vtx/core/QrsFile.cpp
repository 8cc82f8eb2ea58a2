/*
 * Writes the RR history as a text file of delay triples and reads such files back strictly.
 * Writing goes from QrsLines to WriteQrsLines, which creates the file exclusively and removes it
 * again if it cannot be completed. ReadQrsFile limits the size, splits the text at newlines and
 * has ParseQrsLine and CanonicalInt accept only the form of the writer's format string. A read
 * that is not refused therefore holds exactly kQrsLines triples.
 */
#include "QrsFile.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string_view>

namespace vtx {

std::vector<QrsLine> QrsLines(const RRHISTORY& history, int Delay) {
    std::vector<QrsLine> lines(kQrsLines);
    const auto& r = history.RRHistory;
    for (int i = 0; i < kQrsLines; ++i) {
        // With Delay 2, line index 10 holds entries 10, 12 and 14. The index i + 2 · Delay must
        // stay inside the history for the last line too.
        lines[i] = {r[i], r[i + Delay], r[i + 2 * Delay]};
    }
    return lines;
}

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

bool WriteLines(std::FILE* file, const std::vector<QrsLine>& lines) {
    for (const QrsLine& l : lines) {
        if (std::fprintf(file, " %d\t%d\t%d\n", l[0], l[1], l[2]) < 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

QrsWrite WriteQrsLines(const std::string& FileName, const std::vector<QrsLine>& lines) {
    // "x": exclusive create, so a restarted monitor never overwrites an earlier run's file.
    std::FILE* raw = std::fopen(FileName.c_str(), "wx");
    if (raw == nullptr) {
        // Only an existing file is reported as Exists, which lets the caller go on to another
        // name; other errors would only repeat.
        return errno == EEXIST ? QrsWrite::Exists : QrsWrite::Failed;
    }
    std::unique_ptr<std::FILE, FileCloser> file(raw);
    const bool written = WriteLines(file.get(), lines);
    // Buffered output may fail only when it is flushed at closing, so the result of fclose counts.
    // release keeps the deleter from closing the file a second time.
    const bool closed = std::fclose(file.release()) == 0;
    if (written && closed) {
        return QrsWrite::Written;
    }
    // This point is reached only after the call created the file itself, so no earlier recording
    // is removed, and no partial one stays behind.
    std::remove(FileName.c_str());
    return QrsWrite::Failed;
}

QrsWrite WriteQrsFile(const std::string& FileName, const RRHISTORY& history, int Delay) {
    return WriteQrsLines(FileName, QrsLines(history, Delay));
}

namespace {

// An integer in its shortest decimal form ("0", "-5"; no '+', no leading zeros, no "-0") that
// fits int16_t.
std::optional<std::int16_t> CanonicalInt(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    const std::string_view digits = negative ? text.substr(1) : text;
    // At most five digits keep the value below 100000, so the sum cannot overflow an int. "007"
    // and "-0" are refused here, while "40000" passes and fails the range test below.
    if (digits.empty() || digits.size() > 5 || (digits.front() == '0' && digits.size() > 1) ||
        (negative && digits == "0")) {
        return std::nullopt;
    }
    int value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    value = negative ? -value : value;
    if (value < INT16_MIN || value > INT16_MAX) {
        return std::nullopt;
    }
    return static_cast<std::int16_t>(value);
}

std::optional<QrsLine> ParseQrsLine(std::string_view line) {
    if (line.empty() || line.front() != ' ') {
        return std::nullopt;
    }
    line.remove_prefix(1);
    QrsLine values{};
    for (int k = 0; k < 3; ++k) {
        const std::size_t tab = line.find('\t');
        const bool last = k == 2;
        // The first two values need a tab after them and the third must have none: "1\t2" fails at
        // k = 1 and "1\t2\t3\t4" at k = 2.
        if (last != (tab == std::string_view::npos)) {
            return std::nullopt;
        }
        const auto value = CanonicalInt(line.substr(0, tab));
        if (!value) {
            return std::nullopt;
        }
        values[k] = *value;
        line = last ? std::string_view{} : line.substr(tab + 1);
    }
    return values;
}

QrsRead Refuse(std::string error, int line) {
    QrsRead read;
    read.error = std::move(error);
    read.line = line;
    return read;
}

}  // namespace

QrsRead ReadQrsFile(const std::string& FileName) {
    // Binary mode leaves the bytes unconverted, so a carriage return before the newline stays and
    // makes the line refused.
    std::ifstream in(FileName, std::ios::binary);
    if (!in) {
        return Refuse("cannot open the file", 0);
    }
    // The longest line is " -32768\t-32768\t-32768\n"; more than that many bytes is no .qrs file,
    // and is not read into memory.
    constexpr std::size_t kLongestFile = kQrsLines * 22;
    // The one extra byte reveals a file that is too long without reading the rest of it.
    std::string text(kLongestFile + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A shorter file puts the stream into a failed state, which is expected here; gcount gives the
    // bytes really read.
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kLongestFile) {
        return Refuse("longer than any .qrs file", 0);
    }
    QrsRead read;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const int number = static_cast<int>(read.lines.size()) + 1;
        if (number > kQrsLines) {
            return Refuse("more than " + std::to_string(kQrsLines) + " lines", number);
        }
        const std::size_t newline = text.find('\n', pos);
        if (newline == std::string::npos) {
            return Refuse("the line does not end with a newline", number);
        }
        const auto line = ParseQrsLine(std::string_view(text).substr(pos, newline - pos));
        if (!line) {
            return Refuse("not a blank and three tab-separated integers", number);
        }
        read.lines.push_back(*line);
        pos = newline + 1;
    }
    if (read.lines.size() != static_cast<std::size_t>(kQrsLines)) {
        return Refuse("only " + std::to_string(read.lines.size()) + " of " +
                          std::to_string(kQrsLines) + " lines",
                      static_cast<int>(read.lines.size()) + 1);
    }
    return read;
}

}  // namespace vtx
