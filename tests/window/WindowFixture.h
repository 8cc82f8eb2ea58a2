#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "OffscreenApplication.h"
#include "QtShell.h"
#include "SeriesFiles.h"
#include "TempDir.h"
#include "WindowProgram.h"

namespace kov::test {

// One application for every test, on the offscreen platform.
inline QApplication& TestApplication() { return OffscreenApplication<QApplication>("window_tests"); }

// The window program on a temporary KOV.INI with a silent, recording beeper.
class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        TestApplication();
        unsetenv("KOV_BEEP_LOG");
        setenv("KOV_INI", ini().c_str(), 1);
        clearExitRequest();
        // The data exchange of the test's own: never the socket of a kov the user runs.
        setenv("KOV_EXCHANGE", (dir / "exchange" / "PlotWindow").c_str(), 1);
        create();
    }
    void TearDown() override {
        qDeleteAll(m_timers.children());
        destroy();
    }

    void create() {
        shell = std::make_unique<QtShell>(Beeper::Output::Silent);
        program = std::make_unique<WindowProgram>(*shell, ini());
    }
    void destroy() {
        program.reset();
        shell.reset();
    }

    // A program closed in an earlier test asked the application to exit while no loop ran;
    // until a loop has run again, every modal dialog would return at once. A short exec()
    // clears the request.
    static void clearExitRequest() {
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }

    std::filesystem::path ini() const { return dir / "KOV.INI"; }
    Workbench& wb() { return program->workbench(); }
    KOVRECORDS& rec() { return wb().records(); }
    MainWindow& main() { return shell->mainWindow(); }

    // A sine series file of rows x cols in the test's folder.
    std::string seriesFile(int rows, int cols, const std::string& name = "sine.nld") {
        return WriteSineSeries(dir / name, rows, cols);
    }
    // Loads a series as the start-up argument and handles what follows.
    void load(int rows, int cols) {
        program->start({seriesFile(rows, cols)});
        settle();
    }

    // Handles events until `done` holds or the time is up; returns `done()`.
    bool waitFor(const std::function<bool()>& done, int ms = 10000) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // Handles the events now due.
    void settle() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    }
    bool idle() {
        return waitFor([this] { return !wb().jobsRunning() && wb().queue().empty(); }, 120000);
    }

    // Runs `act` on the next modal window that opens over the current one (dialogs run their
    // own event loop, so the test acts from a timer).
    // With `name`, only a window of that objectName counts. A test's pending waits end with it.
    void whenModal(std::function<void(QWidget*)> act, const QString& name = {}) {
        // Held weakly: a new window may take the address of the one below once that is gone.
        QPointer<QWidget> below = QApplication::activeModalWidget();
        auto* timer = new QTimer(&m_timers);
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [timer, below, act, name] {
            QWidget* top = QApplication::activeModalWidget();
            if (top == nullptr || top == below.data() || !top->isVisible() ||
                (!name.isEmpty() && top->objectName() != name)) {
                return;
            }
            timer->stop();
            timer->deleteLater();
            act(top);
        });
        timer->start();
    }

    // The beeps and alarms so far.
    std::vector<std::string> sounds() const { return shell->beeper().calls(); }
    bool beeped(const std::string& line) const {
        for (const std::string& s : sounds()) {
            if (s == line) {
                return true;
            }
        }
        return false;
    }

    QObject m_timers;
    TempDir dir{"kovwin"};
    std::unique_ptr<QtShell> shell;
    std::unique_ptr<WindowProgram> program;
};

// A child of `w` by id (objectName).
template <class T>
T* Child(QWidget* w, int id) {
    return w->findChild<T*>(QString::number(id));
}

}  // namespace kov::test
