#pragma once

#include <filesystem>

namespace kov {

// The folder of the programs' data (help pages, example series and macros): the first
// "share/kovalin" in the program's own folder or one of its three parents. An installed
// program finds bin/../share/kovalin, a program anywhere in a build tree finds the data the
// build staged in build/share/kovalin; nothing is looked up in the source tree. Empty when
// there is none.
std::filesystem::path FindDataDir(const std::filesystem::path& program);

// FindDataDir for the running program (/proc/self/exe).
std::filesystem::path DataDir();

}  // namespace kov
