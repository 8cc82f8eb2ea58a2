// The plot output, the macro output window, the help window and the data exchange as kov
// connects them.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <thread>

#include "Exchange.h"
#include "HelpBrowser.h"
#include "PlotMouse.h"
#include "RexxOutputWindow.h"
#include "Slurp.h"
#include "WindowFixture.h"

namespace kov::test {
namespace {

// Adds to the window fixture a plotted starting state and a search for open windows. The plot
// itself comes from menu item 402, so the tests take the same path as a user.
class OutputTest : public WindowFixture {
protected:
    // A series plotted over time.
    void plotted() {
        load(256, 1);
        main().action(402)->trigger();
        settle();
        // A fatal assertion leaves only this helper: the calling test is marked as failed but runs
        // on.
        ASSERT_EQ(rec().PaintFlag, 1);
    }
    // Finds an open window by object name and type. Hidden windows and those of another type are
    // passed over, and null means not open yet, so callers can poll with it.
    template <class T>
    static T* topLevel(const QString& name) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == name && w->isVisible()) {
                if (auto* t = qobject_cast<T*>(w)) {
                    return t;
                }
            }
        }
        return nullptr;
    }
};

TEST_F(OutputTest, PrintScreenWritesTheChosenPdfFileAndPrintscreenTheNamedOne) {
    plotted();
    const std::filesystem::path chosen = dir / "chosen.pdf";
    // The PDF is read as soon as the trigger returns, so both dialogs have to be answered while it
    // runs. That is why both handlers are registered before it.
    whenModal(
        [](QWidget* d) {
            auto* queues = Child<QComboBox>(d, 3501);
            ASSERT_NE(queues, nullptr);
            ASSERT_EQ(queues->itemText(queues->count() - 1), "PDF file");
            // The PDF entry is taken by position, as the last of the list; the check above makes
            // sure of its text first.
            queues->setCurrentIndex(queues->count() - 1);
            Child<QPushButton>(d, 1)->click();
        },
        "3500");
    whenModal(
        [chosen](QWidget* d) {
            auto* files = qobject_cast<QFileDialog*>(d);
            ASSERT_NE(files, nullptr);
            EXPECT_EQ(files->windowTitle(), "Print to PDF file");
            files->selectFile(QString::fromStdString(chosen.string()));
            // QFileDialog::accept is protected, so it is called by name through the meta-object.
            QMetaObject::invokeMethod(files, "accept");
        },
        "fileDialog");
    main().action(107)->trigger();
    EXPECT_EQ(slurp(chosen).substr(0, 5), "%PDF-");

    // The macro's print goes to KOV_PRINT_PDF through the same "PDF file" entry.
    const std::filesystem::path named = dir / "named.pdf";
    // The variable has to be set while the command runs and is removed afterwards, so that it does
    // not reach later tests in this process.
    setenv("KOV_PRINT_PDF", named.c_str(), 1);
    rec().KovRexx.ipar_1 = rec().Printer.PrinterNum;
    EXPECT_EQ(wb().command(1004), CommandResult::Done);
    unsetenv("KOV_PRINT_PDF");
    const std::string pdf = slurp(named);
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    // The match stops after the page width, in PDF points, so a fraction or any page height may
    // follow.
    EXPECT_NE(pdf.find("/MediaBox [0 0 595"), std::string::npos);
}

TEST_F(OutputTest, CopiesPutThePlotOnTheClipboard) {
    plotted();
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Emptied first, so that content left by an earlier copy cannot satisfy the checks.
    clipboard->clear();
    main().action(201)->trigger();
    const QByteArray svg = clipboard->mimeData()->data("image/svg+xml");
    EXPECT_TRUE(svg.contains("<svg"));
    EXPECT_TRUE(svg.contains("1-dimensional Plot x(t)"));

    main().action(202)->trigger();
    const QImage image = clipboard->image();
    // The bitmap leaves out two pixels of the client in each direction: a client 800 wide gives an
    // image 798 wide.
    EXPECT_EQ(image.width(), rec().PlotData.cxClient - 2);
    EXPECT_EQ(image.height(), rec().PlotData.cyClient - 2);
    // The plot's black lines are on the white bitmap.
    bool dark = false;
    // Both loops end at the first pixel with a grey value below 64.
    for (int y = 0; y < image.height() && !dark; ++y) {
        for (int x = 0; x < image.width() && !dark; ++x) {
            dark = qGray(image.pixel(x, y)) < 64;
        }
    }
    EXPECT_TRUE(dark);
}

TEST_F(OutputTest, SayWithVisualModeOnShowsTheOutputWindow) {
    load(256, 1);
    const std::filesystem::path macro = dir / "say.rex";
    std::ofstream(macro) << "/* */\n'VISUALMODE ON'\nsay 'hello from the macro'\nreturn 0\n";
    ASSERT_TRUE(program->startMacro(macro.string()));
    QPlainTextEdit* text = nullptr;
    // Each poll looks the window up again, since it may not exist until the macro has said
    // something. The pointer from the successful poll is the one used below.
    ASSERT_TRUE(waitFor([&] {
        auto* window = topLevel<QDialog>(QString::number(kRexxOutputWindow));
        text = window ? Child<QPlainTextEdit>(window, 3101) : nullptr;
        return text && text->toPlainText().contains("hello from the macro");
    }));
    EXPECT_TRUE(text->isReadOnly());
    ASSERT_TRUE(waitFor([this] { return !program->macroRunning(); }));
}

TEST_F(OutputTest, ClosingHaltsAMacroInATightLoop) {
    load(256, 1);
    const std::filesystem::path macro = dir / "loop.rex";
    // The loop has no way out of its own, so the macro can end only by being halted.
    std::ofstream(macro) << "/* */\nn = 0\ndo forever\n  n = n + 1\nend\n";
    ASSERT_TRUE(program->startMacro(macro.string()));
    ASSERT_TRUE(program->macroRunning());
    EXPECT_EQ(wb().command(617), CommandResult::Started);  // refused while it runs
    EXPECT_TRUE(beeped("beep 100 100"));
    // The next check does not wait, so the macro must have stopped by the time close() returns.
    main().close();
    EXPECT_FALSE(program->macroRunning());
}

TEST_F(OutputTest, F1OpensTheHelpWindowAtThePanelsAnchor) {
    QTest::keyClick(&main(), Qt::Key_F1);
    HelpBrowser* help = nullptr;
    ASSERT_TRUE(waitFor([&] { return (help = topLevel<HelpBrowser>("help")) != nullptr; }));
    EXPECT_EQ(help->windowTitle(), "Help of Kovalin");
    EXPECT_EQ(help->browser()->source().fileName(), "general.html");
    EXPECT_EQ(help->browser()->source().fragment(), "30000");

    // The same window is expected to change its page, and at once: the old pointer is read without
    // polling.
    main().action(704)->trigger();
    EXPECT_EQ(help->browser()->source().fileName(), "reference.html");
}

// Connects to the test's exchange socket, initiates and requests; what came back.
std::string Converse(const std::filesystem::path& socketPath) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // One byte less than the field is copied into a zeroed struct, so the path stays terminated
    // even when it is cut.
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    std::string received;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        // Both commands go out in one write, each ended by a newline with tabs between its fields.
        const std::string request = "INITIATE\t\t\nREQUEST\tdata\n";
        if (::write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
            // Four bytes of length follow the acknowledgement. Reading stops once they are in,
            // though a read may bring more, and the end of the stream or an error leaves a shorter
            // answer for the caller to notice.
            const std::size_t wanted = kExchangeAck.size() + 4;
            char buffer[4096];
            ssize_t n = 0;
            while (received.size() < wanted && (n = ::read(fd, buffer, sizeof buffer)) > 0) {
                received.append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
    ::close(fd);
    return received;
}

TEST_F(OutputTest, TheExchangeAnswersAClientAndADoubleClickStartsTheSibling) {
    plotted();
    std::atomic<bool> done = false;
    std::string answer;
    // The client blocks in its reads, so it gets a thread of its own while the main thread goes on
    // handling events.
    std::thread client([&] {
        answer = Converse(dir / "exchange" / "PlotWindow");
        done = true;
    });
    // The data block is fetched on the main thread.
    EXPECT_TRUE(waitFor([&] { return done.load(); }));
    // Reached even when the wait failed, because that is an EXPECT: returning early would destroy
    // a joinable thread and end the process. After the join the answer can be read without a lock.
    client.join();
    ASSERT_GE(answer.size(), kExchangeAck.size() + 4);
    EXPECT_EQ(answer.substr(0, kExchangeAck.size()), kExchangeAck);
    std::uint32_t length = 0;
    // Copied bytewise because the length may lie unaligned in the string; it is read in the
    // machine's own byte order.
    std::memcpy(&length, answer.data() + kExchangeAck.size(), 4);
    EXPECT_GT(length, 0u);

    const std::filesystem::path started = dir / "sibling-started";
    const std::filesystem::path sibling = dir / "sibling.sh";
    std::ofstream(sibling) << "#!/bin/sh\ntouch '" << started.string() << "'\n";
    // The script can be started only once it has the execute permission.
    std::filesystem::permissions(sibling, std::filesystem::perms::owner_all);
    setenv("KOV_SIBLING", sibling.c_str(), 1);
    PlotMouse mouse(wb());
    // The return value is false although the sibling is started; the marker file is the proof of
    // the start.
    EXPECT_FALSE(mouse.doubleClick());
    unsetenv("KOV_SIBLING");
    EXPECT_TRUE(waitFor([&] { return std::filesystem::exists(started); }));
}

}  // namespace
}  // namespace kov::test
