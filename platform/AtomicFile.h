#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kov {

// Writes `bytes` to a new file beside `target` and renames it over `target`, so a reader sees
// either the old file or the whole new one and a failed write keeps the old file. On failure
// returns false and puts the system's reason into `reason`.
bool WriteFileReplacing(const std::filesystem::path& target, std::string_view bytes,
                        std::string& reason);

}  // namespace kov
