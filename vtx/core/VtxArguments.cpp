#include "VtxArguments.h"

namespace vtx {

const char* const kVtxUsage =
    "usage: vtx [--device NAME | --source FILE [--fast]] [--start] [--record] [--prefix P]\n"
    "  --device NAME  ALSA capture device (default \"default\")\n"
    "  --source FILE  a recording (WAV at 4000 Hz, or raw unsigned bytes) in place of the device\n"
    "  --fast         the recording once through as fast as it is processed, then exit\n"
    "  --start        start processing at once\n"
    "  --record       switch file recording on at once\n"
    "  --prefix P     file name prefix of the \".qrs\" files (default \"File\")\n"
    "  --help (also -h), --version\n"
    "  an option's value follows it or an equals sign: --prefix P or --prefix=P\n";

std::optional<VTXARGUMENTS> ParseVtxArguments(const std::vector<std::string>& args) {
    VTXARGUMENTS parsed;
    bool deviceGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i];
        // "--name=value" reads as "--name value".
        std::optional<std::string> given;
        if (const std::size_t equals = a.find('='); a.starts_with("--") && equals != a.npos) {
            given = a.substr(equals + 1);
            a.resize(equals);
        }
        const bool hasValue = given || i + 1 < args.size();
        const auto value = [&]() { return given ? *given : args[++i]; };
        if (a == "--device" && hasValue) {
            parsed.device = value();
            deviceGiven = true;
        } else if (a == "--source" && hasValue) {
            parsed.source = value();
        } else if (a == "--prefix" && hasValue) {
            parsed.prefix = value();
        } else if (given) {
            return std::nullopt;
        } else if (a == "--fast") {
            parsed.fast = true;
        } else if (a == "--start") {
            parsed.start = true;
        } else if (a == "--record") {
            parsed.record = true;
        } else if (a == "--help" || a == "-h") {
            parsed.help = true;
        } else if (a == "--version") {
            parsed.version = true;
        } else {
            return std::nullopt;
        }
    }
    const bool hasSource = !parsed.source.empty();
    if ((deviceGiven && hasSource) || (parsed.fast && !hasSource)) {
        return std::nullopt;
    }
    return parsed;
}

}  // namespace vtx
