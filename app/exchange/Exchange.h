#pragma once

// The data exchange with the sibling editor: where the local socket lives, the line protocol of
// one conversation, and the sibling's lock. Plain C++ on POSIX; ExchangeServer serves it.
//
//   client: INITIATE\t<application>\t<topic>\n   (an empty name stands for any)
//   server: ACK\tKovalin\tPlotWindow\t1\t49\t850\n  (else the connection is closed)
//   client: REQUEST\t<item>\n
//   server: uint32 little-endian length, then the data block (length 0: no data)
// A server that holds its most conversations answers BUSY\n at once and closes.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kov {

inline constexpr std::string_view kExchangeApplication = "Kovalin";
inline constexpr std::string_view kExchangeTopic = "PlotWindow";
inline constexpr std::string_view kExchangeAck = "ACK\tKovalin\tPlotWindow\t1\t49\t850\n";
inline constexpr std::string_view kExchangeBusy = "BUSY\n";
// A longer line ends the conversation.
inline constexpr std::size_t kExchangeMaxLine = 1024;
// The sibling's lock file in the exchange folder.
inline constexpr std::string_view kSiblingLock = "KVERUN";

// The socket: $KOV_EXCHANGE, else $XDG_RUNTIME_DIR/kovalin/PlotWindow, else
// /tmp/kovalin-<uid>/PlotWindow.
std::filesystem::path ExchangeSocketPath();

// Makes the socket's folder (0700) when missing and checks that it is a folder of ours that no
// one else may enter. False with `reason` when it is not.
bool PrepareExchangeFolder(const std::filesystem::path& folder, std::string& reason);

// One conversation's protocol. feed() takes the bytes received; answers go to output(). The
// data block of a request comes from the provider (empty = no data).
class ExchangeSession {
public:
    using Provider = std::function<std::optional<std::vector<std::uint8_t>>()>;

    explicit ExchangeSession(Provider provider) : m_provider(std::move(provider)) {}

    void feed(std::string_view bytes);
    // Bytes to send; the caller removes what it has sent.
    std::string& output() { return m_output; }
    bool hasOutput() const { return !m_output.empty(); }
    // The conversation is over (refused, malformed); close after sending output().
    bool finished() const { return m_finished; }

private:
    void line(std::string_view text);

    Provider m_provider;
    std::string m_pending;
    std::string m_output;
    bool m_initiated = false;
    bool m_finished = false;
};

// The length prefix and the block as the server sends them.
std::string ExchangeAnswer(const std::optional<std::vector<std::uint8_t>>& block);

// True when some process holds a lock on `folder`/KVERUN (the sibling runs).
bool SiblingRunning(const std::filesystem::path& folder);

}  // namespace kov
