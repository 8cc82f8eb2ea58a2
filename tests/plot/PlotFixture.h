#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "GuiEnvironment.h"
#include "LorenzEuler.h"
#include "Preferences.h"
#include "kov.h"

namespace kov::test {

// The records of a workbench with the plot settings at their start values and a client of
// 800 x 600; results are made by the tests.
class PlotFixture : public ::testing::Test {
protected:
    PlotFixture() : rec(std::make_unique<KOVRECORDS>()) {
        PrefInit(rec->Pref);
        pd().cxClient = 800;
        pd().cyClient = 600;
    }

    PLOTDATA& pd() { return rec->PlotData; }

    static BlockPtr block(int rows, int cols, const std::function<double(int, int)>& f) {
        BlockPtr b = AllocateBlock(static_cast<std::size_t>(rows) * cols);
        for (int i = 0; i < rows; ++i) {
            for (int c = 0; c < cols; ++c) {
                (*b)[static_cast<std::size_t>(i) * cols + c] = f(i, c);
            }
        }
        return b;
    }

    // A Lorenz trajectory (Euler steps of 0.005 from (1, 1, 20)) as the series.
    void lorenzSeries(int rows) {
        const std::vector<double> v = LorenzEuler(rows);
        rec->Store.Pts.TSMatrix =
            block(rows, 3, [&](int i, int c) { return v[static_cast<std::size_t>(i) * 3 + c]; });
        rec->Store.Header.Size = rows;
        rec->Store.Header.ndim = 3;
        rec->Store.Header.Kind = 1;
    }

    std::unique_ptr<KOVRECORDS> rec;
};

}  // namespace kov::test
