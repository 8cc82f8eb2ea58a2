#include "SinkBridge.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cstdint>

namespace vtx {

SinkBridge::SinkBridge(Handlers handlers, QObject* parent)
    : QObject(parent),
      m_handlers(std::move(handlers)),
      m_wakeup(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      m_notifier(new QSocketNotifier(m_wakeup, QSocketNotifier::Read, this)) {
    connect(m_notifier, &QSocketNotifier::activated, this, &SinkBridge::deliver);
}

SinkBridge::~SinkBridge() {
    delete m_notifier;
    ::close(m_wakeup);
}

void SinkBridge::blockFilled(BlockNotice notice) { post(notice); }
void SinkBridge::captureFailed(const std::string& reason) { post(reason); }
void SinkBridge::captureEnded() { post(Ended{}); }

void SinkBridge::post(Call call) {
    {
        const std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(call));
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wakeup, &one, sizeof one);
}

void SinkBridge::deliver() {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(m_wakeup, &count, sizeof count);
    std::deque<Call> calls;
    {
        const std::lock_guard lock(m_mutex);
        calls.swap(m_calls);
    }
    for (const Call& call : calls) {
        if (const auto* notice = std::get_if<BlockNotice>(&call)) {
            m_handlers.blockFilled(*notice);
        } else if (const auto* reason = std::get_if<std::string>(&call)) {
            m_handlers.captureFailed(*reason);
        } else {
            m_handlers.captureEnded();
        }
    }
}

}  // namespace vtx
