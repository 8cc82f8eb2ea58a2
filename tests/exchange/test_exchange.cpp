/*
 * Checks how the plotted data is handed to other programs over a Unix domain socket, from the line
 * protocol up to kovcli as a client. ExchangeSession is fed text directly, while the server tests
 * run an ExchangeServer whose data comes from the fixture's workbench through ExchangeData. Server
 * work takes the fixture's mutex, which stands in for running on the main thread, so a test that
 * alters the records while a server runs must hold it too. Clients are either kovcli processes,
 * which find the socket through KOV_EXCHANGE, or raw sockets that misbehave on purpose. The last
 * test covers a double click on the plot, which starts a sibling program or opens a dialog.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "Exchange.h"
#include "ExchangeServer.h"
#include "HeadlessShell.h"
#include "Kovcli.h"
#include "PlotMouse.h"
#include "SiblingEditor.h"
#include "Slurp.h"
#include "TempDir.h"
#include "kovKernel.h"

namespace kov::test {
namespace {

namespace fs = std::filesystem;
using Block = std::optional<std::vector<std::uint8_t>>;

const std::string kAck(kExchangeAck);

// One conversation: output is all the session has written once the whole input is fed, and
// finished tells whether it wants to end the connection.
struct SessionCase {
    const char* name;
    std::string input;
    std::string output;
    bool finished;
};

TEST(ExchangeSession, SpeaksTheLineProtocol) {
    const std::vector<std::uint8_t> data{1, 2, 3};
    // An answer is a four-byte length, lowest byte first, followed by the data: here 3 and then
    // three bytes. The explicit count of 4 is needed because the literal holds zero bytes, at
    // which a plain conversion to std::string would stop.
    const std::string answer = std::string("\x03\0\0\0", 4) + "\x01\x02\x03";
    // An empty or absent name matches anything, while a wrong one ends the session without a word.
    // After the acknowledgement, an unknown verb ends it with nothing further written. The 1500
    // characters have no newline, so the length limit must hold for a line still being received,
    // not just for a complete one.
    const SessionCase cases[] = {
        {"both names", "INITIATE\tKovalin\tPlotWindow\n", kAck, false},
        {"any application", "INITIATE\t\tPlotWindow\n", kAck, false},
        {"any topic", "INITIATE\tKovalin\t\n", kAck, false},
        {"no names", "INITIATE\n", kAck, false},
        {"other application", "INITIATE\tOther\tPlotWindow\n", "", true},
        {"other topic", "INITIATE\tKovalin\tGraph\n", "", true},
        {"request first", "REQUEST\tx\n", "", true},
        {"other verb", "INITIATE\n" "POKE\tx\n", kAck, true},
        {"request", "INITIATE\nREQUEST\tPlotWindow\n", kAck + answer, false},
        {"two requests", "INITIATE\nREQUEST\ta\nREQUEST\tb\n", kAck + answer + answer, false},
        {"long line", "INITIATE\n" + std::string(1500, 'x'), kAck, true},
        {"long line ended", std::string(1100, 'x') + "\n", "", true},
    };
    for (const SessionCase& c : cases) {
        ExchangeSession s([&] { return Block(data); });
        // Byte by byte must read like one piece.
        for (char ch : c.input) {
            // The session has to keep an unfinished line between calls, because a stream socket
            // may split the input anywhere.
            s.feed(std::string_view(&ch, 1));
        }
        EXPECT_EQ(s.output(), c.output) << c.name;
        EXPECT_EQ(s.finished(), c.finished) << c.name;
    }
    // Without a block the answer is a length of zero, so a client can tell "no data" from a closed
    // connection. This input arrives in one piece, so a single feed must also handle several
    // lines.
    ExchangeSession none([] { return Block(); });
    none.feed("INITIATE\nREQUEST\tx\n");
    EXPECT_EQ(none.output(), kAck + std::string(4, '\0'));
}

class ExchangeTest : public ::testing::Test {
protected:
    // The variables are set before any kovcli process starts, as children inherit them.
    // KOV_SIBLING is cleared so that the caller's environment cannot change which program is
    // started. The folder is only named here, not created: the server or the test does that.
    ExchangeTest() : tmp("kov-exchange"), folder(tmp.path() / "run"), socket(folder / "PlotWindow") {
        ::setenv("KOV_EXCHANGE", socket.c_str(), 1);
        ::unsetenv("KOV_SIBLING");
    }
    ~ExchangeTest() override { ::unsetenv("KOV_EXCHANGE"); }

    // A series of rows x cols in the workbench, plotted as the series (1-D mode).
    void loadSeries(int rows, int cols) {
        // The values are 0, 0.5, 1 and so on, row after row. The loader makes them itself, so the
        // scripted name "s.nld" needs no file behind it.
        wb.setLoader([rows, cols](HEADER& h) {
            BlockPtr b = AllocateBlock(static_cast<std::size_t>(rows) * cols);
            for (std::size_t i = 0; i < b->size(); ++i) {
                (*b)[i] = 0.5 * static_cast<double>(i);
            }
            h.Size = rows;
            h.ndim = cols;
            h.t_sec = 1.0;
            return b;
        });
        shell.scriptFiles({std::string("s.nld")});
        // A failing ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(wb.command(102), CommandResult::Done);
        // With this flag and plot function ExchangeData has a block to give. Setting both on every
        // call also undoes what a test changed before.
        wb.records().PaintFlag = 1;
        wb.records().PlotData.PlotFkt_ID = kExchangeSeries;
    }

    // The test's thread stands for the main thread: the server's work runs under this lock, and
    // the test changes the records only while holding it.
    std::unique_ptr<ExchangeServer> serve() {
        // Both callbacks use the fixture, so the returned server must be destroyed before it; the
        // tests keep it in a local variable.
        auto server = std::make_unique<ExchangeServer>(
            [this] { return ExchangeData(wb); },
            [this](std::function<void()> work) {
                // The work is run at once by the calling thread, with the lock held for its whole
                // length.
                const std::lock_guard lock(mainThread);
                work();
            });
        std::string reason;
        EXPECT_TRUE(server->start(socket, reason)) << reason;
        return server;
    }

    sockaddr_un address() const {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, socket.c_str());
        return addr;
    }

    // A client of its own bytes connected to the socket; -1 when the connection fails.
    int connectRaw() const {
        // The caller owns the returned descriptor and closes it. Success means that the kernel has
        // queued the connection, not yet that the server has accepted it.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un addr = address();
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    // The order of these members matters: folder and socket are built from tmp, and wb is
    // constructed with shell.
    TempDir tmp;
    fs::path folder;
    fs::path socket;
    HeadlessShell shell;
    Workbench wb{shell};
    std::mutex mainThread;
};

TEST_F(ExchangeTest, BlockIsThePreparedDataOrNone) {
    loadSeries(64, 2);
    const KOVRECORDS& r = wb.records();
    const Block block = ExchangeData(wb);
    ASSERT_TRUE(block);
    EXPECT_EQ(*block, *KovPrepareData(kExchangeSeries, r.Store.Pts, 1, r.Store.Header));
    std::uint32_t cbData = 0;
    // For 64 rows of 2 columns the count is 130: one for each of the 128 values and 2 more.
    std::memcpy(&cbData, block->data(), 4);
    EXPECT_EQ(cbData, 64u * 2u + 2u);

    wb.records().PaintFlag = 2;  // a phase plot
    EXPECT_FALSE(ExchangeData(wb));
    // 8192 values of 8 bytes make 65536, one more than 16 bits can hold. loadSeries has set
    // PaintFlag back to 1, so the size alone causes this refusal.
    loadSeries(8192, 1);  // 64 KiB of values: beyond the 16-bit object size
    EXPECT_FALSE(ExchangeData(wb));
}

TEST_F(ExchangeTest, KovcliGetsTheBlockThroughTheSocket) {
    loadSeries(256, 3);
    const auto server = serve();
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    // The fixture did not create the folder, so these modes are the server's doing: folder and
    // socket are open to their owner only.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(socket.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    CliRun r = RunKovcliIn(tmp.path(), "exchange");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "title: Time Series\nrows: 256\ncolumns: 3\n");
    r = RunKovcliIn(tmp.path(), "exchange --application Kovalin --topic PlotWindow -o block.bin");
    EXPECT_EQ(r.status, 0) << r.err;
    const Block block = ExchangeData(wb);
    // The file holds the block alone, without the length that precedes it on the socket.
    EXPECT_EQ(slurp(tmp.path() / "block.bin"),
              std::string(block->begin(), block->end()));

    // kovcli exits with 2 when no conversation comes about and with 1 when the server answers but
    // has no data, as in the last check.
    EXPECT_EQ(RunKovcliIn(tmp.path(), "exchange --application Other").status, 2);
    {
        const std::lock_guard lock(mainThread);
        wb.records().PaintFlag = 0;
    }
    EXPECT_EQ(RunKovcliIn(tmp.path(), "exchange").status, 1);
}

TEST_F(ExchangeTest, NoServerOrAnUnsafeFolderMeansNoExchange) {
    EXPECT_EQ(RunKovcliIn(tmp.path(), "exchange").status, 2);
    fs::create_directory(folder);
    // This is mode 0750: read access for the group is already enough for the server to refuse the
    // folder.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    ExchangeServer server([] { return Block(); }, [](std::function<void()> w) { w(); });
    std::string reason;
    EXPECT_FALSE(server.start(socket, reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_FALSE(fs::exists(socket));
}

TEST_F(ExchangeTest, StaleSocketIsReplacedALiveOneKept) {
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::owner_all);
    {
        // A socket left by a program that ended.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un addr = address();
        // bind creates the socket file and close does not remove it. A later bind to the same path
        // would fail with "address in use" unless the server clears the leftover first.
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
        ::close(fd);
    }
    loadSeries(64, 1);
    const auto first = serve();
    ExchangeServer second([] { return Block(); }, [](std::function<void()> w) { w(); });
    EXPECT_FALSE(ServeExchange(second));  // KOV_EXCHANGE names the live socket
    // The second server has no block to give, so status 0 shows that the first one still answers.
    EXPECT_EQ(RunKovcliIn(tmp.path(), "exchange").status, 0);
}

TEST_F(ExchangeTest, MalformedClientIsClosed) {
    loadSeries(64, 1);
    const auto server = serve();
    const int fd = connectRaw();
    ASSERT_GE(fd, 0);
    const std::string junk(2048, 'x');
    // 2048 characters without a newline exceed the line limit before any valid request.
    ASSERT_EQ(::send(fd, junk.data(), junk.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(junk.size()));
    char buf[16];
    // The call blocks until the server acts; 0 is the orderly end of the connection.
    EXPECT_EQ(::recv(fd, buf, sizeof buf, 0), 0);  // closed, nothing answered
    ::close(fd);
    EXPECT_EQ(RunKovcliIn(tmp.path(), "exchange").status, 0);  // the server still serves
}

TEST_F(ExchangeTest, AClientThatDoesNotReadIsClosed) {
    // 8000 values take 64000 bytes, which stays below the size limit that 8192 would break, so
    // each request does get a large answer.
    loadSeries(8000, 1);  // about 64 KiB per answer
    const auto server = serve();
    const int fd = connectRaw();
    ASSERT_GE(fd, 0);
    std::string lines = "INITIATE\n";
    for (int i = 0; i < 40; ++i) {
        lines += "REQUEST\tx\n";
    }
    ASSERT_EQ(::send(fd, lines.data(), lines.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(lines.size()));
    // Nothing is read during this pause, so the answers fill the socket's buffer and the server
    // finds it cannot write on.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Less than the 40 answers arrive before the end of the connection.
    std::size_t received = 0;
    char buf[65536];
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) {
        received += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // All 40 answers would come to at least 2,560,000 bytes. What was buffered before the close
    // can still be read, so the test asks for less than that and not for nothing.
    EXPECT_LT(received, 40u * 64000u);
}

// Clients that trickle a byte now and then hold their conversations only until the deadline;
// meanwhile a further client is told the server is busy, and a burst of connects is taken whole.
TEST_F(ExchangeTest, BusyServerSaysSoAndConversationsEndOnTime) {
    loadSeries(64, 1);
    // Built here and not through serve(), because this test needs the short deadline of 1.5
    // seconds.
    auto server = std::make_unique<ExchangeServer>(
        [this] { return ExchangeData(wb); },
        [this](std::function<void()> work) {
            const std::lock_guard lock(mainThread);
            work();
        },
        std::chrono::milliseconds(1500));
    std::string reason;
    ASSERT_TRUE(server->start(socket, reason)) << reason;
    std::vector<int> holders;
    for (std::size_t i = 0; i < ExchangeServer::kMaxClients + 8; ++i) {
        holders.push_back(connectRaw());
        ASSERT_GE(holders.back(), 0);
    }
    // Sends the first letter of a line that never ends. Some holders are closed by then:
    // MSG_NOSIGNAL keeps the write from raising SIGPIPE, and MSG_DONTWAIT keeps it from blocking.
    const auto trickle = [&holders] {
        for (const int fd : holders) {
            ::send(fd, "I", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        }
    };
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    trickle();
    // The eight beyond the limit were answered BUSY and closed.
    int busy = 0;
    for (const int fd : holders) {
        char buf[8] = {};
        // Holders that were accepted have nothing to read; without MSG_DONTWAIT the first of them
        // would block the loop.
        if (::recv(fd, buf, sizeof buf, MSG_DONTWAIT) == 5 && std::string(buf, 5) == "BUSY\n") {
            ++busy;
        }
    }
    EXPECT_EQ(busy, 8);
    CliRun r = RunKovcliIn(tmp.path(), "exchange");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("server busy"), std::string::npos) << r.err;
    // Twenty rounds of 100 ms last 2 seconds, longer than the deadline. Bytes keep coming all the
    // while, so a limit that restarted with each byte would never free a place, and the kovcli run
    // below would still be told the server is busy.
    for (int i = 0; i < 20; ++i) {
        trickle();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    r = RunKovcliIn(tmp.path(), "exchange");
    EXPECT_EQ(r.status, 0) << r.err;
    for (const int fd : holders) {
        ::close(fd);
    }
}

TEST_F(ExchangeTest, SiblingStartsUnlessItHoldsItsLock) {
    fs::create_directories(folder);
    wb.records().PaintFlag = 1;
    wb.setSiblingStarter([this] { StartSibling(wb, folder); });
    PlotMouse mouse(wb);
    EXPECT_FALSE(mouse.doubleClick());
    ASSERT_EQ(shell.callsOf("startProgram").size(), 1u);
    EXPECT_EQ(shell.callsOf("startProgram")[0].caption, "kve");

    const fs::path lock = folder / "KVERUN";
    // A flock belongs to the open file description and not to the process, so a lock taken here
    // can play the part of a running sibling.
    const int fd = ::open(lock.c_str(), O_CREAT | O_RDWR, 0600);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_TRUE(SiblingRunning(folder));
    mouse.doubleClick();
    EXPECT_EQ(shell.callsOf("startProgram").size(), 1u);
    ::flock(fd, LOCK_UN);
    ::close(fd);
    // The file is still there; the lock, not the file, says whether the sibling runs.
    EXPECT_FALSE(SiblingRunning(folder));

    ::setenv("KOV_SIBLING", "my-editor", 1);
    mouse.doubleClick();
    EXPECT_EQ(shell.callsOf("startProgram").back().caption, "my-editor");
    ::unsetenv("KOV_SIBLING");

    wb.records().PaintFlag = 3;
    EXPECT_TRUE(mouse.doubleClick());
    // Still the two starts from before: with this PaintFlag the double click is handled by the
    // surface dialog and starts nothing.
    EXPECT_EQ(shell.callsOf("startProgram").size(), 2u);
    ASSERT_FALSE(shell.callsOf("dialog").empty());
    EXPECT_EQ(shell.callsOf("dialog").back().a, DLG_SURFACE);
}

}  // namespace
}  // namespace kov::test
