/*
 * Builds small folder trees in temporary roots and checks which share/kovalin folder is found for
 * a program path inside them. A table row names the folders, an optional plain file and the
 * program to create, with the expected result relative to the root. The last test asks for the
 * data folder of the running test program, so it depends on the build having staged the examples.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "DataDir.h"
#include "TempDir.h"

namespace kov {
namespace {

namespace fs = std::filesystem;

// Makes a small file at root/name, with its folders.
void Touch(const fs::path& root, const char* name) {
    const fs::path p = root / name;
    // The parents come first because opening an ofstream does not create folders.
    fs::create_directories(p.parent_path());
    std::ofstream(p).put('\n');
}

TEST(DataDir, FoundBesideInstalledAndBuiltPrograms) {
    const struct {
        const char* what;
        std::initializer_list<const char*> dirs;
        const char* file;  // a plain file made as well, or nullptr
        const char* program;
        const char* expected;  // relative to the root; nullptr: none
    } cases[] = {
        {"installed", {"P/share/kovalin"}, nullptr, "P/bin/kov", "P/share/kovalin"},
        {"build tree, two folders down", {"b/share/kovalin"}, nullptr, "b/app/window/kov",
         "b/share/kovalin"},
        {"nearest wins", {"b/share/kovalin", "b/app/share/kovalin"}, nullptr,
         "b/app/window/kov", "b/app/share/kovalin"},
        {"a plain file is no data folder", {}, "P/share/kovalin", "P/bin/kov", nullptr},
        {"beyond three parents", {"b/share/kovalin"}, nullptr, "b/1/2/3/4/kov", nullptr},
        {"none", {}, nullptr, "P/bin/kov", nullptr},
    };
    for (const auto& c : cases) {
        // A fresh root for each row keeps the folders of one case from being found in the next.
        const test::TempDir root;
        for (const char* d : c.dirs) {
            fs::create_directories(root / d);
        }
        if (c.file) {
            Touch(root.path(), c.file);
        }
        Touch(root.path(), c.program);
        const fs::path program = root / c.program;
        // A null expectation becomes an empty path, the result for nothing found. In the row
        // "beyond three parents" the program's folder is b/1/2/3/4, so b is its fourth parent and
        // out of reach.
        const fs::path expected = c.expected ? root.path() / c.expected : fs::path{};
        EXPECT_EQ(FindDataDir(program), expected) << c.what;
    }
}

TEST(DataDir, TheBuildTreeStagesTheExamplesBesideItsPrograms) {
    const fs::path dir = DataDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_TRUE(fs::exists(dir / "examples" / "acf.cmd")) << dir;
}

}  // namespace
}  // namespace kov
