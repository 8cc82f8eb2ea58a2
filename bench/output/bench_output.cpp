// The raytracer scene of a 2^16-row series, and the largest exchange answer over the socket.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Exchange.h"
#include "ExchangeServer.h"
#include "PlotRenderCube.h"
#include "kovKernel.h"

namespace {

void BM_RenderCubeScene(benchmark::State& state) {
    const int rows = 1 << 16;
    // Values are stored row by row, three per time step, 196608 in all.
    std::vector<double> ts;
    for (int i = 0; i < rows; ++i) {
        const double t = 0.01 * i;
        ts.insert(ts.end(), {std::sin(t), std::cos(1.3 * t), std::sin(0.7 * t)});
    }
    kov::HEADER header;
    header.Size = rows;
    header.ndim = 3;
    kov::RGBSETTINGS view;
    kov::PLOTDATA pd;
    // pd keeps only pointers, so header and view must outlive the loop.
    pd.Header = &header;
    pd.Rgb = &view;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kov::RenderCubeScene(pd, ts, rows, 3));
    }
}
BENCHMARK(BM_RenderCubeScene)->Unit(benchmark::kMillisecond);

// One REQUEST and its whole answer, the largest block there is, through the local socket.
void BM_ExchangeAnswer(benchmark::State& state) {
    kov::PTSSTR pts;
    kov::HEADER header;
    header.ndim = 1;
    // The integer division rounds down, so the series never exceeds the limit after the 276 bytes
    // are set aside.
    header.Size = static_cast<int>((kov::kExchangeMaxBytes - 276) / 8);
    pts.TSMatrix = kov::AllocateBlock(static_cast<std::size_t>(header.Size));
    const auto block = kov::KovPrepareData(kov::kExchangeSeries, pts, 1, header);
    if (!block) {
        state.SkipWithError("no block");
        return;
    }
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/kov-bench-XXXXXX";
    if (!::mkdtemp(folder)) {
        state.SkipWithError("no folder");
        return;
    }
    const std::filesystem::path socket = std::filesystem::path(folder) / "run" / "PlotWindow";
    // The first callback hands out the block prepared above, so preparing it is not timed; the
    // second runs the work at once on the calling thread.
    kov::ExchangeServer server([&] { return block; }, [](std::function<void()> w) { w(); });
    std::string reason;
    if (!server.start(socket, reason)) {
        state.SkipWithError(reason.c_str());
        return;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, socket.c_str());
    ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    // The handshake and its acknowledgement are finished before the loop; unread acknowledgement
    // bytes would otherwise be taken for the start of the first answer.
    const std::string initiate = "INITIATE\tKovalin\tPlotWindow\n";
    ::send(fd, initiate.data(), initiate.size(), 0);
    std::vector<char> buf(1 << 17);
    ::recv(fd, buf.data(), kov::kExchangeAck.size(), MSG_WAITALL);
    const std::string request = "REQUEST\tPlotWindow\n";
    // The answer is four bytes longer than the block. A smaller count would leave bytes for the
    // next pass, a larger one would keep the receive waiting.
    const std::size_t answer = block->size() + 4;
    for (auto _ : state) {
        ::send(fd, request.data(), request.size(), 0);
        ::recv(fd, buf.data(), answer, MSG_WAITALL);
    }
    ::close(fd);
    // The server is stopped before the folder holding its socket is removed.
    server.stop();
    std::filesystem::remove_all(folder);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * answer));
}
BENCHMARK(BM_ExchangeAnswer)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
