#pragma once

// The command line of vtx:
//   vtx [--device NAME | --source FILE [--fast]] [--start] [--record] [--prefix P]

#include <optional>
#include <string>
#include <vector>

namespace vtx {

struct VTXARGUMENTS {
    std::string device = "default";     // ALSA capture device
    std::string source;                 // a recording in place of the device; empty: capture
    bool fast = false;                  // the recording once through, as fast as it is processed
    bool start = false;                 // command 502 before the first block
    bool record = false;                // command 503 before the first block
    std::optional<std::string> prefix;  // dialog 12500's answer before the first block
    bool help = false;
    bool version = false;
};

extern const char* const kVtxUsage;

// The arguments after the program name; nothing when they do not fit the synopsis.
std::optional<VTXARGUMENTS> ParseVtxArguments(const std::vector<std::string>& args);

}  // namespace vtx
