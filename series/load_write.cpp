// The writers: NLD files (workbench and converter forms) and commented text tables.
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "AtomicFile.h"
#include "TextNumbers.h"
#include "load.h"

namespace kov {
namespace {

// The matrix a writer may take: Size x ndim values, both counts not negative, all present.
bool ShapeFits(const HEADER& header, std::span<const double> values) {
    // Checked before the casts, since a negative count would turn into a huge unsigned one.
    if (header.Size < 0 || header.ndim < 0) {
        return false;
    }
    const std::size_t count =
        static_cast<std::size_t>(header.Size) * static_cast<std::size_t>(header.ndim);
    // More values than needed are accepted, so the writers must stop at Size x ndim and not at the
    // end of the span. Zero rows or columns also fit.
    return count <= values.size();
}

// The writers' status: 0 written, 1 cannot create, 2 a write failed.
int Status(WriteOutcome outcome) {
    switch (outcome) {
        case WriteOutcome::Written:
            return 0;
        case WriteOutcome::CannotCreate:
            return 1;
        case WriteOutcome::CannotWrite:
            break;
    }
    return 2;
}

// WriteNLD puts the samples directly after the QMX_NLD_BEGIN line, so nothing may be added behind
// it, and the sample type named here must match the form written there.
bool WriteNldHeader(std::FILE* f, const HEADER& header, const NLDWRITEOPTIONS& options) {
    std::string head = "QMX_ORB_TV\nV1.0\nROW\n";
    head += std::to_string(header.Size) + "\n1\n" + std::to_string(header.ndim) + "\n";
    head += "#%Label\n";
    head += options.Sample == NldSample::Byte ? "UCHAR/1BYTE\n" : "DOUBLE/8BYTE\n";
    head += ExactNumber(header.t_sec) + "\n";
    head += "#comment No 1\n#comment No 2\n#comment No 3\nQMX_NLD_BEGIN\n";
    return WriteAll(f, head);
}

// The low byte of the truncated product. Products outside the int range (a sample that is not a
// number, or infinite) are clamped rather than converted with undefined result.
unsigned char LowByte(float product) {
    if (std::isnan(product)) {
        return 0;
    }
    const float lo = static_cast<float>(std::numeric_limits<int>::min());
    const float hi = 2147483520.0f;  // largest float below 2^31
    const int v = static_cast<int>(std::clamp(product, lo, hi));
    // Keeps the low eight bits and does not saturate: 255.9 gives 255, 256 gives 0 and -1 gives
    // 255.
    return static_cast<unsigned char>(v & 0xFF);
}

}  // namespace

bool WriteASCII(std::FILE* f, const HEADER& header, std::span<const double> values,
                const std::string& title, bool withIndex) {
    if (!ShapeFits(header, values)) {
        return false;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    std::array<char, 64> date{};
    // asctime_r ends its text with a newline, so an empty line follows the date. If either call
    // fails, a lone newline keeps the line structure.
    if (!localtime_r(&now, &local) || !asctime_r(&local, date.data())) {
        date[0] = '\n';
    }
    std::string head = "#Current Title :  " + title + "\n";
    head += std::string("#Date and time :  ") + date.data() + "\n";
    head += "#Created by    :  Kovalin\n";
    bool ok = WriteAll(f, head);
    std::string row;
    const auto columns = static_cast<std::size_t>(header.ndim);
    // The ok in the condition stops at the first failed write. Values lie row by row: with 3
    // columns, i = 2 and j = 1 read element 7.
    for (int i = 0; ok && i < header.Size; ++i) {
        row.clear();
        if (withIndex) {
            row += std::to_string(i + 1) + "  ";
        }
        for (std::size_t j = 0; j < columns; ++j) {
            row += ExactNumber(values[static_cast<std::size_t>(i) * columns + j]) + "  ";
        }
        row += '\n';
        ok = WriteAll(f, row);
    }
    return ok;
}

namespace {

// A name as one CSV field: quoted when it holds a comma, a quote or a line break.
std::string CsvField(const std::string& name) {
    if (name.find_first_of(",\"\r\n") == std::string::npos) {
        return name;
    }
    std::string quoted = "\"";
    for (char c : name) {
        // A quote inside the name is doubled, so a"b becomes "a""b".
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return quoted + "\"";
}

}  // namespace

bool WriteCSV(std::FILE* f, const HEADER& header, std::span<const double> values, bool withIndex) {
    if (!ShapeFits(header, values)) {
        return false;
    }
    std::string row = withIndex ? "row" : "";
    const std::vector<std::string> names = ColumnNames(header);
    for (std::size_t j = 0; j < names.size(); ++j) {
        // With the index column even the first name needs a comma before it: c1 and c2 give
        // "row,c1,c2", or "c1,c2" without it. The value rows follow the same rule.
        row += (j > 0 || withIndex ? "," : "") + CsvField(names[j]);
    }
    row += '\n';
    bool ok = WriteAll(f, row);
    const auto columns = static_cast<std::size_t>(header.ndim);
    for (int i = 0; ok && i < header.Size; ++i) {
        row = withIndex ? std::to_string(i + 1) : "";
        for (std::size_t j = 0; j < columns; ++j) {
            if (j > 0 || withIndex) {
                row += ',';
            }
            row += ExactNumber(values[static_cast<std::size_t>(i) * columns + j]);
        }
        row += '\n';
        ok = WriteAll(f, row);
    }
    return ok;
}

namespace {

int WriteTable(const HEADER& header, std::span<const double> values, const std::string& title,
               bool withIndex) {
    // Refused before WriteFileAtomically is called, so a bad shape returns 1 without touching the
    // file. WriteASCII repeats the test because it can be called on its own.
    if (!ShapeFits(header, values)) {
        return 1;
    }
    return Status(WriteFileAtomically(header.FileName, [&](std::FILE* f) {
        return WriteASCII(f, header, values, title, withIndex);
    }));
}

}  // namespace

// Maps the smallest value to 0 and the largest to 255, cutting fractions: 2, 4 and 6 give a scale
// of 255 / 4 = 63.75 and the bytes 0, 127 and 255.
std::vector<unsigned char> ScaleToBytes(std::span<const double> values) {
    std::vector<unsigned char> bytes(values.size());
    if (values.empty()) {
        return bytes;
    }
    float min = static_cast<float>(values[0]);
    float max = static_cast<float>(values[0]);
    for (double x : values) {
        // A NaN after the first position fails both comparisons and leaves the range alone;
        // LowByte later turns it into 0.
        if (x < min) {
            min = static_cast<float>(x);
        }
        if (x > max) {
            max = static_cast<float>(x);
        }
    }
    // Avoids dividing by zero for a constant series: for 2, 2, 2 each shifted value is 0 and so is
    // each byte.
    const float scale = max == min ? 255.0f : 255.0f / (max - min);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const float shifted = static_cast<float>(values[i] - min);
        const float product = shifted * scale;
        bytes[i] = LowByte(product);
    }
    return bytes;
}

bool WriteNLD(std::FILE* f, const HEADER& header, std::span<const double> values,
              const NLDWRITEOPTIONS& options) {
    if (!ShapeFits(header, values) || !WriteNldHeader(f, header, options)) {
        return false;
    }
    const std::size_t count =
        static_cast<std::size_t>(header.Size) * static_cast<std::size_t>(header.ndim);
    if (options.Sample == NldSample::Byte) {
        // Only the first count values set the range, so surplus values at the end cannot alter the
        // scaling.
        const std::vector<unsigned char> bytes = ScaleToBytes(values.first(count));
        return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    }
    // The doubles go out in the machine's own byte order, straight from the span. A count of 0
    // succeeds with the header alone.
    return std::fwrite(values.data(), sizeof(double), count, f) == count;
}

int SaveNLD(const HEADER& header, std::span<const double> values, const NLDWRITEOPTIONS& options) {
    if (!ShapeFits(header, values)) {
        return 1;
    }
    const WriteOutcome outcome = WriteFileAtomically(
        header.FileName, [&](std::FILE* f) { return WriteNLD(f, header, values, options); });
    // Only a file that cannot be created is reported as text; a bad shape or a failed write shows
    // in the return value alone.
    if (outcome == WriteOutcome::CannotCreate && options.Report) {
        std::fputs("Cannot open specified file\n", options.Report);
    }
    return Status(outcome);
}

int SaveNLD(const HEADER& header, std::span<const double> values) {
    return SaveNLD(header, values, NLDWRITEOPTIONS{});
}

int Save(const HEADER& header, std::span<const double> values, const std::string& title) {
    return WriteTable(header, values, title, false);
}

int SaveCSV(const HEADER& header, std::span<const double> values, bool withIndex) {
    if (!ShapeFits(header, values)) {
        return 1;
    }
    return Status(WriteFileAtomically(
        header.FileName, [&](std::FILE* f) { return WriteCSV(f, header, values, withIndex); }));
}

std::vector<std::string> ColumnNames(const HEADER& header) {
    const auto columns = static_cast<std::size_t>(std::max(header.ndim, 0));
    // The labels are used only when there is exactly one per column; otherwise all are replaced,
    // so 2 labels for 3 columns give c1, c2, c3. A negative ndim counts as no columns.
    if (header.Labels.size() == columns) {
        return header.Labels;
    }
    std::vector<std::string> names;
    for (std::size_t j = 1; j <= columns; ++j) {
        names.push_back("c" + std::to_string(j));
    }
    return names;
}

int SaveWithIndex(const HEADER& header, std::span<const double> values, const std::string& title) {
    return WriteTable(header, values, title, true);
}

}  // namespace kov
