#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Slurp.h"
#include "TempDir.h"

namespace kov::testing {

using TempDir = kov::test::TempDir;

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::string& path) { return kov::test::slurp(path); }

inline void PutLe(std::string& s, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
}

// A canonical 44-byte WAV header of 8-bit samples followed by `data`; `dataLength` is what the
// header claims (the data's size unless a test wants a short or long chunk).
inline std::string MakeWav(int channels, std::uint32_t rate, const std::string& data,
                           std::int64_t dataLength = -1) {
    const auto claimed = static_cast<std::uint32_t>(dataLength < 0 ? data.size() : dataLength);
    std::string s = "RIFF";
    PutLe(s, 36 + claimed, 4);
    s += "WAVEfmt ";
    PutLe(s, 16, 4);
    PutLe(s, 1, 2);
    PutLe(s, static_cast<std::uint32_t>(channels), 2);
    PutLe(s, rate, 4);
    PutLe(s, rate * static_cast<std::uint32_t>(channels), 4);
    PutLe(s, static_cast<std::uint32_t>(channels), 2);
    PutLe(s, 8, 2);
    s += "data";
    PutLe(s, claimed, 4);
    return s + data;
}

// The header lines of an NLD file from the magic to the begin marker.
inline std::string NldHead(const std::string& rows, const std::string& cols,
                           const std::string& type = "DOUBLE/8BYTE",
                           const std::string& interval = "1.000000",
                           const std::string& extra = "") {
    return "QMX_ORB_TV\nV1.0\nROW\n" + rows + "\n1\n" + cols + "\n" + extra + "#%Label\n" + type +
           "\n" + interval + "\n#comment No 1\nQMX_NLD_BEGIN\n";
}

inline std::string Doubles(const std::vector<double>& v) {
    return std::string(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(double));
}

}  // namespace kov::testing
