// kovcli exchange [--application NAME] [--topic NAME] [-o FILE] [--json]
// Asks a running kov for the data block of what it shows, as the sibling editor does.
// Exit 0: printed or written; 1: no data; 2: no server, the server busy, or the names were
// refused.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "AtomicFile.h"
#include "Cli.h"
#include "Exchange.h"
#include "JsonResult.h"
#include "VerbOptions.h"

namespace {

// Limits each single wait of receiveUpTo in milliseconds, not a whole answer: the wait starts anew
// after every chunk, so a long block may take more than ten seconds in total.
constexpr int kWaitMs = 10000;

struct ExchangeOptions {
    std::string application{kov::kExchangeApplication};
    std::string topic{kov::kExchangeTopic};
    std::string output;
    bool json = false;
};

// A request is one line with its fields parted by tabs, so a tab in a name would add a field and a
// line end would cut the request in two.
bool plainName(std::string_view name) { return name.find_first_of("\t\n") == std::string::npos; }

void describe(kovcli::VerbCli& cli, ExchangeOptions& o) {
    // The check answers with empty text to accept a value; other text is the reason for turning it
    // down.
    const auto plain = [](const std::string& name) {
        return plainName(name) ? std::string() : "a name without tabs or line ends";
    };
    cli.value("--application", o.application, "NAME", "the server's application name",
              std::string(kov::kExchangeApplication))
        ->check(plain);
    cli.value("--topic", o.topic, "NAME", "the conversation's topic",
              std::string(kov::kExchangeTopic))
        ->check(plain);
    cli.value("-o", o.output, "FILE", "writes the data block", "print title, rows and columns")
        ->check(plain);
    cli.jsonFlag(o.json);
    cli.lastValueCounts();
}

// A connected socket, closed with the scope.
class Connection {
public:
    // Leaves m_fd at -1 when the path is too long, no socket can be made or nobody accepts the
    // connection, so open() is the one test needed before send or receive.
    explicit Connection(const std::string& path) {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // The address must hold the ending zero as well, hence >= and not >. With the 108 bytes
        // Linux gives sun_path, the longest path that fits has 107 characters.
        if (path.size() >= sizeof addr.sun_path) {
            return;
        }
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd >= 0 && ::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~Connection() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    // The destructor closes the descriptor, so a copy would close it a second time, perhaps after
    // the number has been given to another file.
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool open() const { return m_fd >= 0; }

    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            // A stream socket may take only part of the bytes, so the loop drops what was sent and
            // goes on with the rest. MSG_NOSIGNAL turns a connection closed by the server into a
            // failed send; without it SIGPIPE would end the program before it could read or report
            // anything.
            const ssize_t n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) {
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    // Exactly n bytes, or none when the server closes or goes silent.
    std::optional<std::string> receive(std::size_t n) {
        std::string out = receiveUpTo(n);
        return out.size() == n ? std::optional<std::string>(std::move(out)) : std::nullopt;
    }

    // Up to n bytes: fewer when the server closes or goes silent first.
    std::string receiveUpTo(std::size_t n) {
        std::string out;
        while (out.size() < n) {
            pollfd p{m_fd, POLLIN, 0};
            // Zero is a timeout and a negative value an error; both end the loop and keep the
            // bytes that came so far.
            if (::poll(&p, 1, kWaitMs) <= 0) {
                break;
            }
            char buf[4096];
            // Never asks for more than is still missing, so the bytes after n stay in the socket
            // for the next call: reading the 4-byte length doesn't swallow the start of the block.
            const ssize_t got = ::recv(m_fd, buf, std::min(sizeof buf, n - out.size()), 0);
            if (got <= 0) {
                break;
            }
            out.append(buf, static_cast<std::size_t>(got));
        }
        return out;
    }

private:
    int m_fd = -1;
};

// Puts the number together from its least significant byte first, whatever the host's own byte
// order: the bytes 0, 1, 0, 0 give 256. The caller must make sure that four bytes exist at that
// place. The cast to unsigned char keeps a byte of 128 or more from being sign-extended over the
// others.
std::int32_t readInt32(const std::string& block, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = (v << 8) | static_cast<unsigned char>(block[at + static_cast<std::size_t>(i)]);
    }
    return static_cast<std::int32_t>(v);
}

// The block's title, rows and columns (header 12 bytes, title 256, then two int32).
bool printBlock(const std::string& block, bool json) {
    constexpr std::size_t kTitleAt = 12;
    constexpr std::size_t kTitleSize = 256;
    // 12 + 256 + 8 = 276 bytes are the least that hold all three entries; the reads at 268 and 272
    // below rely on this test.
    if (block.size() < kTitleAt + kTitleSize + 8) {
        std::fputs("kovcli exchange: the data block is too short\n", stderr);
        return false;
    }
    const std::string title = block.substr(kTitleAt, kTitleSize);
    kovcli::Result result;
    // Going through c_str() ends the title at its first zero byte, so the rest of the fixed
    // 256-byte field isn't printed.
    result.text("title", title.c_str());
    result.integer("rows", readInt32(block, kTitleAt + kTitleSize));
    result.integer("columns", readInt32(block, kTitleAt + kTitleSize + 4));
    result.print(json);
    return true;
}

}  // namespace

namespace kovcli {

std::unique_ptr<VerbCli> makeExchangeCli() {
    return MakeVerbCli<ExchangeOptions>("exchange", describe);
}

int runExchange(std::span<char* const> args) {
    const auto cli = MakeVerbCli<ExchangeOptions>("exchange", describe);
    if (const std::optional<int> status = cli->parse(args)) {
        return *status;
    }
    const ExchangeOptions* o = &cli->options;
    const std::string path = kov::ExchangeSocketPath().string();
    Connection c(path);
    if (!c.open()) {
        std::fprintf(stderr, "kovcli exchange: no Kovalin serves %s\n", path.c_str());
        return 2;
    }
    const std::string ack{kov::kExchangeAck};
    // A busy server may have answered and closed before the request was sent.
    const bool sent = c.send("INITIATE\t" + o->application + "\t" + o->topic + "\n");
    // An answer shorter than the acknowledgement must still be compared with the busy text;
    // receive would throw it away.
    const std::string answer = c.receiveUpTo(ack.size());
    if (answer == kov::kExchangeBusy) {
        std::fputs("kovcli exchange: server busy\n", stderr);
        return 2;
    }
    if (!sent || answer != ack) {
        std::fputs("kovcli exchange: the conversation was refused\n", stderr);
        return 2;
    }
    std::optional<std::string> length;
    // The length is read only after the request went out; either failure ends the conversation in
    // the same way.
    if (!c.send("REQUEST\t" + o->topic + "\n") || !(length = c.receive(4))) {
        std::fputs("kovcli exchange: the server closed the conversation\n", stderr);
        return 2;
    }
    const auto n = static_cast<std::uint32_t>(readInt32(*length, 0));
    if (n == 0) {
        std::fputs("kovcli exchange: no data for what is shown\n", stderr);
        return 1;
    }
    // The whole block is in memory before anything is printed or written, so a transfer cut short
    // leaves an existing output file as it was.
    const std::optional<std::string> block = c.receive(n);
    if (!block) {
        std::fputs("kovcli exchange: the data block was cut short\n", stderr);
        return 2;
    }
    if (o->output.empty()) {
        return printBlock(*block, o->json) ? 0 : 1;
    }
    std::string reason;
    if (!kov::WriteFileReplacing(o->output, *block, reason)) {
        std::fprintf(stderr, "Can't write %s: %s\n", o->output.c_str(), reason.c_str());
        return 1;
    }
    return 0;
}

}  // namespace kovcli
