#pragma once

#include <gtest/gtest.h>

#include <QtGlobal>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "TsanQt.h"

namespace kov::test {

// One application of type App (QGuiApplication, QApplication) for the whole test binary on the
// offscreen platform, made before the first test and ended after the last; Qt's own messages are
// silenced. Register it with ::testing::AddGlobalTestEnvironment.
template <class App>
class OffscreenEnvironment : public ::testing::Environment {
public:
    explicit OffscreenEnvironment(std::string programName) : m_name(std::move(programName)) {}

    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        SuppressQtRacesInChildren();
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        m_app = std::make_unique<App>(m_argc, m_argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::string m_name;
    int m_argc = 1;
    char* m_argv[2] = {m_name.data(), nullptr};
    std::unique_ptr<App> m_app;
};

}  // namespace kov::test
