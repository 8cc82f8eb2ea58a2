/*
 * Turns received bytes into answers without touching a socket: feed() gathers bytes, cuts them
 * into lines and hands each to line(), which adds to the output or ends the conversation. Once
 * finished, a session takes no more input. Around this stands file system work: choosing the
 * socket's path, checking its folder and probing the sibling's lock.
 */
#include "Exchange.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kov {

namespace {

std::string envValue(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// Splits a line at tabs.
std::vector<std::string_view> fields(std::string_view text) {
    // A tab at the end gives an empty last field, and empty text gives one empty field, so f[0] in
    // line() exists for every line.
    std::vector<std::string_view> out;
    for (;;) {
        const std::size_t tab = text.find('\t');
        out.push_back(text.substr(0, tab));
        if (tab == std::string_view::npos) {
            return out;
        }
        text.remove_prefix(tab + 1);
    }
}

bool nameMatches(std::string_view asked, std::string_view ours) {
    return asked.empty() || asked == ours;
}

}  // namespace

std::filesystem::path ExchangeSocketPath() {
    if (const std::string named = envValue("KOV_EXCHANGE"); !named.empty()) {
        return named;
    }
    const std::string runtime = envValue("XDG_RUNTIME_DIR");
    const std::filesystem::path folder =
        runtime.empty() ? std::filesystem::path("/tmp/kovalin-" + std::to_string(::getuid()))
                        : std::filesystem::path(runtime) / "kovalin";
    return folder / std::string(kExchangeTopic);
}

bool PrepareExchangeFolder(const std::filesystem::path& folder, std::string& reason) {
    // Creates only the last level of the path, so the parent must exist. A folder already there
    // passes on to the checks below.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        reason = std::strerror(errno);
        return false;
    }
    struct stat st {};
    // lstat() does not follow a symbolic link, so a link to a folder is refused too.
    if (::lstat(folder.c_str(), &st) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        reason = "not a folder";
        return false;
    }
    if (st.st_uid != ::getuid()) {
        reason = "the folder belongs to another user";
        return false;
    }
    // One permission bit for group or others is enough to refuse: 0750 & 077 is 050.
    if ((st.st_mode & 077) != 0) {
        reason = "the folder is open to other users";
        return false;
    }
    return true;
}

std::string ExchangeAnswer(const std::optional<std::vector<std::uint8_t>>& block) {
    // No block and an empty block look alike to the client: a bare zero length.
    const std::uint32_t n = block ? static_cast<std::uint32_t>(block->size()) : 0;
    std::string out;
    // Lowest byte first: 300 bytes (0x12C) give 2C 01 00 00.
    for (int i = 0; i < 4; ++i) {
        out += static_cast<char>((n >> (8 * i)) & 0xFFu);
    }
    if (block) {
        out.append(reinterpret_cast<const char*>(block->data()), block->size());
    }
    return out;
}

void ExchangeSession::feed(std::string_view bytes) {
    if (m_finished) {
        return;
    }
    m_pending.append(bytes);
    for (std::size_t end = m_pending.find('\n'); !m_finished && end != std::string::npos;
         end = m_pending.find('\n')) {
        // Leaves the long line in m_pending, where the size check below ends the conversation. A
        // line of exactly 1024 bytes still counts.
        if (end > kExchangeMaxLine) {
            break;
        }
        // A copy, because erase() would invalidate a view into m_pending.
        const std::string text = m_pending.substr(0, end);
        m_pending.erase(0, end + 1);
        line(text);
    }
    if (m_pending.size() > kExchangeMaxLine) {
        m_finished = true;
    }
}

void ExchangeSession::line(std::string_view text) {
    const std::vector<std::string_view> f = fields(text);
    if (f[0] == "INITIATE" && f.size() <= 3) {
        const std::string_view application = f.size() > 1 ? f[1] : std::string_view();
        const std::string_view topic = f.size() > 2 ? f[2] : std::string_view();
        if (nameMatches(application, kExchangeApplication) && nameMatches(topic, kExchangeTopic)) {
            m_initiated = true;
            m_output += kExchangeAck;
            return;
        }
    } else if (f[0] == "REQUEST" && f.size() == 2 && m_initiated) {
        m_output += ExchangeAnswer(m_provider ? m_provider() : std::nullopt);
        return;
    }
    // Reached by whatever did not return above, such as an unknown command, a wrong name or a
    // REQUEST before INITIATE.
    m_finished = true;
}

bool SiblingRunning(const std::filesystem::path& folder) {
    const std::filesystem::path lock = folder / std::string(kSiblingLock);
    const int fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return false;
    }
    // While another holder has the lock, the attempt fails at once with EWOULDBLOCK. When it
    // succeeds, closing fd gives the lock up again.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

}  // namespace kov
