/*
 * Serves the data exchange on a Unix socket from one background thread. start() claims the socket
 * path and launches run(), which polls a wake pipe, the listening socket and the open
 * conversations, feeds received bytes to each session and sends what the session answers. When a
 * session wants data it calls fetch(), which queues the provider on the main thread and waits,
 * holding up the other conversations meanwhile. stop() raises m_stop, wakes the poll and joins the
 * thread before it closes the descriptors that thread uses.
 */
#include "ExchangeServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <list>
#include <memory>

namespace kov {

namespace {

using Clock = std::chrono::steady_clock;

// The path must fit with its terminating zero, so a length equal to the array is refused too: of
// Linux's 108 bytes, 107 are usable.
bool socketAddress(const std::filesystem::path& path, sockaddr_un& addr) {
    addr = {};
    addr.sun_family = AF_UNIX;
    const std::string s = path.string();
    if (s.size() >= sizeof addr.sun_path) {
        return false;
    }
    std::memcpy(addr.sun_path, s.c_str(), s.size() + 1);
    return true;
}

// Something answers at `path`: another program serves there.
bool liveSocket(const sockaddr_un& addr) {
    // A connect succeeds only while some process listens. A socket file left by a program that
    // ended refuses it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const bool live =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return live;
}

// The kernel supplies these credentials, not the client. If they can't be read, the peer counts as
// another user.
bool samePeer(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

// run() owns fd and closes it when the client is dropped or the loop ends. The deadline is set
// once at accept and not extended by traffic.
struct Client {
    int fd;
    ExchangeSession session;
    Clock::time_point deadline;
};

// Accepts every connection waiting: a burst of connects is taken in one pass, not one per pass.
// Another user's is closed; beyond `room` conversations a client is told BUSY and closed.
void acceptWaiting(int listen, std::list<Client>& clients, std::size_t room,
                   const std::function<ExchangeSession()>& session, Clock::duration conversation) {
    for (;;) {
        // The listening socket is non-blocking, so an empty queue makes accept4 fail and ends the
        // loop. Clients are non-blocking as well, so one that doesn't read can't stall the thread
        // in send.
        const int fd = ::accept4(listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            return;
        }
        if (!samePeer(fd)) {
            ::close(fd);
        } else if (clients.size() >= room) {
            // The result doesn't matter, as the connection closes next. MSG_NOSIGNAL turns a
            // vanished peer into an error instead of a SIGPIPE that would end the process.
            [[maybe_unused]] const ssize_t n =
                ::send(fd, kExchangeBusy.data(), kExchangeBusy.size(), MSG_NOSIGNAL);
            ::close(fd);
        } else {
            clients.push_back({fd, session(), Clock::now() + conversation});
        }
    }
}

}  // namespace

ExchangeServer::ExchangeServer(ExchangeSession::Provider provider, MainThread runOnMain,
                               std::chrono::milliseconds conversation)
    : m_provider(std::move(provider)),
      m_runOnMain(std::move(runOnMain)),
      m_conversation(conversation) {}

ExchangeServer::~ExchangeServer() { stop(); }

bool ExchangeServer::start(const std::filesystem::path& socket, std::string& reason) {
    if (serving()) {
        reason = "already serving";
        return false;
    }
    if (!PrepareExchangeFolder(socket.parent_path(), reason)) {
        return false;
    }
    sockaddr_un addr;
    if (!socketAddress(socket, addr)) {
        reason = "the socket path is too long";
        return false;
    }
    // lstat doesn't follow a symbolic link, so a link under the socket's name is refused as a file
    // of another kind.
    struct stat st {};
    if (::lstat(socket.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            reason = "a file of another kind has the socket's name";
            return false;
        }
        if (liveSocket(addr)) {
            reason = "another Kovalin serves the exchange";
            return false;
        }
        ::unlink(socket.c_str());
    }
    // The chain stops at the first failure. bind creates the file, and its mode is narrowed before
    // listen, so no client can connect while the wider mode holds.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
        ::chmod(socket.c_str(), 0600) != 0 || ::listen(fd, 8) != 0 ||
        ::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        // Taken before close, which may change errno.
        reason = std::strerror(errno);
        if (fd >= 0) {
            ::close(fd);
        }
        return false;
    }
    // serving() turns true only here, after every step has succeeded. The members are set before
    // the thread starts because run() reads them, and m_stop is cleared so that a server can start
    // again after stop().
    m_listen = fd;
    m_path = socket;
    m_stop = false;
    m_thread = std::thread([this] { run(); });
    return true;
}

void ExchangeServer::stop() {
    if (!serving()) {
        return;
    }
    // The flag goes up before the byte is written, so the loop finds it set when the byte wakes
    // it.
    m_stop = true;
    const char byte = 0;
    [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &byte, 1);
    m_thread.join();
    ::close(m_listen);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
    // Makes serving() false, so a second stop(), such as the destructor's, returns at once.
    m_listen = -1;
    ::unlink(m_path.c_str());
}

std::optional<std::vector<std::uint8_t>> ExchangeServer::fetch() {
    using Block = std::optional<std::vector<std::uint8_t>>;
    // Shared with the queued work, which may run after fetch() has given up. It holds its own
    // promise and provider and so needs nothing of this server.
    auto promise = std::make_shared<std::promise<Block>>();
    std::future<Block> answer = promise->get_future();
    m_runOnMain([promise, provider = m_provider] { promise->set_value(provider()); });
    // A main thread that does not come back in time gets the client no data.
    while (answer.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        // If stop() is called on the main thread, the queued work can't run while stop() joins.
        // Looking at the flag every 100 ms ends that wait.
        if (m_stop.load()) {
            return std::nullopt;
        }
    }
    return answer.get();
}

void ExchangeServer::run() {
    std::list<Client> clients;
    while (!m_stop.load()) {
        // Rebuilt each pass: the two fixed entries, then one per client in list order. POLLOUT is
        // asked for only with output pending, as an idle writable socket would otherwise make poll
        // return at once every time.
        std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}, {m_listen, POLLIN, 0}};
        for (const Client& c : clients) {
            const short events = c.session.hasOutput() ? POLLIN | POLLOUT : POLLIN;
            fds.push_back({c.fd, events, 0});
        }
        ::poll(fds.data(), fds.size(), 500);
        // i moves on with every client, erased or not, since fds still mirrors the list as it was
        // at the poll. The 500 ms timeout lets deadlines be checked without traffic.
        std::size_t i = 2;
        for (auto it = clients.begin(); it != clients.end(); ++i) {
            Client& c = *it;
            bool drop = (fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
            if (!drop && (fds[i].revents & POLLIN)) {
                char buf[2048];
                const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
                // 0 means the peer closed its end.
                drop = n <= 0;
                if (n > 0) {
                    c.session.feed({buf, static_cast<std::size_t>(n)});
                }
            }
            std::string& out = c.session.output();
            if (!drop && !out.empty()) {
                // Tried straight after feed() without waiting for POLLOUT. A partial send removes
                // only what went out, and a full socket buffer leaves the rest for a later pass.
                const ssize_t n = ::send(c.fd, out.data(), out.size(), MSG_NOSIGNAL);
                if (n > 0) {
                    out.erase(0, static_cast<std::size_t>(n));
                } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                    drop = true;
                }
            }
            // A finished session stays until its last answer has been sent, unless the deadline or
            // the unread limit comes first.
            drop = drop || out.size() > kMaxUnread || Clock::now() > c.deadline ||
                   (c.session.finished() && out.empty());
            if (drop) {
                ::close(c.fd);
                it = clients.erase(it);
            } else {
                ++it;
            }
        }
        // Accepted after the clients above, whose poll entries are fds[2...].
        if (fds[1].revents & POLLIN) {
            acceptWaiting(
                m_listen, clients, kMaxClients,
                [this] { return ExchangeSession([this] { return fetch(); }); }, m_conversation);
        }
    }
    for (const Client& c : clients) {
        ::close(c.fd);
    }
}

bool ServeExchange(ExchangeServer& server) {
    const std::filesystem::path socket = ExchangeSocketPath();
    std::string reason;
    if (server.start(socket, reason)) {
        return true;
    }
    std::fprintf(stderr, "kov: no data exchange at %s: %s\n", socket.c_str(), reason.c_str());
    return false;
}

}  // namespace kov
