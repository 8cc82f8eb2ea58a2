#pragma once

// The local socket server of the data exchange: one thread that accepts conversations of the
// same user, speaks ExchangeSession's protocol and fetches each data block on the main thread,
// so the main thread never waits on a client.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "Exchange.h"

namespace kov {

class ExchangeServer {
public:
    // Runs the work on the main thread (a queued call in the window program).
    using MainThread = std::function<void(std::function<void()>)>;

    // A conversation is closed this long after it was accepted, however busy, or when this much
    // of our answer lies unread; beyond kMaxClients at once a client is answered BUSY.
    static constexpr int kConversationMs = 10000;
    static constexpr std::size_t kMaxUnread = 1u << 20;
    static constexpr std::size_t kMaxClients = 16;

    ExchangeServer(ExchangeSession::Provider provider, MainThread runOnMain,
                   std::chrono::milliseconds conversation =
                       std::chrono::milliseconds(kConversationMs));
    ~ExchangeServer();
    ExchangeServer(const ExchangeServer&) = delete;
    ExchangeServer& operator=(const ExchangeServer&) = delete;

    // Listens at `socket` (its folder made private first). A stale socket is replaced; a live
    // one is left to the program that serves it. False with `reason` when not serving.
    bool start(const std::filesystem::path& socket, std::string& reason);
    void stop();
    bool serving() const { return m_listen >= 0; }

private:
    void run();
    std::optional<std::vector<std::uint8_t>> fetch();

    ExchangeSession::Provider m_provider;
    MainThread m_runOnMain;
    std::chrono::milliseconds m_conversation;
    std::filesystem::path m_path;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

// Starts the server at ExchangeSocketPath(); when it cannot serve (another Kovalin serves, the
// folder is not private, ...) says why in one line on standard error. True when serving.
bool ServeExchange(ExchangeServer& server);

}  // namespace kov
