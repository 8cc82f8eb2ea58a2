#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace kov::test {

// A fresh directory of its own under the system's temporary directory, removed with its
// contents at the end of the scope. Unique per process and call, so suites built in several
// trees can run at the same time.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "kov") {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) != nullptr) {
            m_path = pattern;
        }
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }
    std::string file(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

}  // namespace kov::test
