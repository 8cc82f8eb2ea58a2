#pragma once

// ".qrs" files: 4096 lines " %d\t%d\t%d\n" holding the delay triples (r_i, r_(i+d), r_(i+2d))
// of a full RR history.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Qrs.h"

namespace vtx {

// Lines of a ".qrs" file.
inline constexpr int kQrsLines = 2 * B;

using QrsLine = std::array<std::int16_t, 3>;

enum class QrsWrite {
    Written,
    Exists,  // a file of that name is there already; nothing was touched
    Failed,  // creating, writing or closing failed; no partial file is left
};

// The lines of a history with delay d.
std::vector<QrsLine> QrsLines(const RRHISTORY& history, int Delay);

// Creates the file `FileName` (never overwriting one) and writes the lines; checks every write
// and the close, and removes a partial file.
QrsWrite WriteQrsLines(const std::string& FileName, const std::vector<QrsLine>& lines);

// WriteQrsLines of the history's delay triples.
QrsWrite WriteQrsFile(const std::string& FileName, const RRHISTORY& history, int Delay);

// What ReadQrsFile found: the lines, or why the file was refused (`line` is the 1-based line
// number, 0 for the file as a whole).
struct QrsRead {
    std::vector<QrsLine> lines;
    std::string error;
    int line = 0;
    bool ok() const { return error.empty(); }
};

// Reads a ".qrs" file of exactly the written format: kQrsLines lines, each a blank and three
// tab-separated integers in their shortest form, ended by a newline. Writing what it read gives
// the same bytes.
QrsRead ReadQrsFile(const std::string& FileName);

}  // namespace vtx
