#pragma once

#include <filesystem>
#include <string_view>

namespace kov {

// The folder of the programs' data (help pages, example series and macros): the first
// "share/kovalin" in the program's own folder or one of its three parents. An installed
// program finds bin/../share/kovalin, a program anywhere in a build tree finds the data the
// build staged in build/share/kovalin; nothing is looked up in the source tree. Empty when
// there is none.
std::filesystem::path FindDataDir(const std::filesystem::path& program);

// FindDataDir for the running program (/proc/self/exe).
std::filesystem::path DataDir();

// The folder of the trace files the jobs and macros leave (time.log, cordim.txt, recur.txt,
// metafile.txt, KOV.LOG): $KOV_TRACE_DIR when set, else $XDG_STATE_HOME/kovalin, else
// ~/.local/state/kovalin; never the working folder. Made (mode 0700) when missing; read anew on
// every call, so a changed environment counts at once.
std::filesystem::path TraceDir();

// TraceDir() / name.
std::filesystem::path TracePath(std::string_view name);

}  // namespace kov
