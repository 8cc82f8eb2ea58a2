#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "HeadlessShell.h"
#include "Workbench.h"

namespace kov::test {

// How long a test waits for jobs: generous, because sanitizer builds on a loaded machine run
// the analyses many times slower; ctest's own timeout still ends a real hang.
inline constexpr std::chrono::seconds kJobWait{300};

// A series generator: value of column c at row i.
using Generator = std::function<double(int i, int c)>;

inline double sineValue(int i, int c) {
    return std::sin(2.0 * 3.14159265358979 * i / 16.0) + c * std::cos(0.37 * i);
}

// The x component of the Henon map (a = 1.4, b = 0.3) from (0, 0), 100 steps in; every column
// alike.
inline double henonValue(int i, int) {
    double u = 0.0;
    double v = 0.0;
    for (int k = 0; k <= i + 100; ++k) {
        const double next = 1.0 - 1.4 * u * u + v;
        v = 0.3 * u;
        u = next;
    }
    return u;
}

// A headless workbench whose loader serves the "files" a test adds.
class CoreFixture : public ::testing::Test {
protected:
    struct File {
        int rows;
        int cols;
        Generator value;
    };

    CoreFixture() : wb(std::make_unique<Workbench>(shell)) { installLoader(); }

    void installLoader() {
        wb->setLoader([this](HEADER& h) -> BlockPtr {
            const auto it = files.find(h.FileName);
            if (it == files.end()) {
                return {};
            }
            const File& f = it->second;
            BlockPtr b = AllocateBlock(static_cast<std::size_t>(f.rows) * f.cols);
            for (int i = 0; i < f.rows; ++i) {
                for (int c = 0; c < f.cols; ++c) {
                    (*b)[static_cast<std::size_t>(i) * f.cols + c] = f.value(i, c);
                }
            }
            h.Size = f.rows;
            h.ndim = f.cols;
            h.t_sec = 1.0;
            return b;
        });
    }

    void addFile(const std::string& name, int rows, int cols, Generator value = sineValue) {
        files[name] = {rows, cols, std::move(value)};
    }

    // Opens a file through command 102 and its file dialog.
    CommandResult open(const std::string& name) {
        shell.scriptFiles({name});
        return wb->command(102);
    }

    void loadSeries(int rows, int cols, Generator value = sineValue) {
        const std::string name =
            "/data/series-" + std::to_string(rows) + "x" + std::to_string(cols);
        addFile(name, rows, cols, std::move(value));
        ASSERT_EQ(open(name), CommandResult::Done);
        wb->processMessages();
        shell.clearCalls();
    }

    bool idle() { return wb->runUntilIdle(kJobWait); }

    KOVRECORDS& rec() { return wb->records(); }
    unsigned long running() { return wb->store().Threads.ThreadRunning; }

    HeadlessShell shell;
    std::map<std::string, File> files;
    std::unique_ptr<Workbench> wb;
};

}  // namespace kov::test
