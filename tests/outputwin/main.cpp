// The suite's own main: one application object on Qt's offscreen platform (unless the caller
// names another), alive for every test and gone before the process ends.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "TsanQt.h"

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
