#include "ThreadMailbox.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cstdint>
#include <system_error>

namespace {

int OpenWakeup() {
    const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0) {
        throw std::system_error(errno, std::generic_category(), "eventfd");
    }
    return fd;
}

}  // namespace

ThreadMailbox::ThreadMailbox()
    : m_wakeup(OpenWakeup()),
      m_notifier(std::make_unique<QSocketNotifier>(m_wakeup, QSocketNotifier::Read)) {
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                     [this] { runPosted(); });
}

ThreadMailbox::~ThreadMailbox() {
    m_notifier.reset();
    ::close(m_wakeup);
}

void ThreadMailbox::post(std::function<void()> work) {
    {
        const std::lock_guard lock(m_mutex);
        m_work.push_back(std::move(work));
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wakeup, &one, sizeof one);
}

// Runs the work posted up to now, one piece at a time: what is posted meanwhile waits for the
// event loop's next turn, so a steady stream cannot starve the window. The wake-up is taken back
// only once nothing is left, so a nested event loop opened by one piece goes on with the next.
void ThreadMailbox::runPosted() {
    std::size_t due = 0;
    {
        const std::lock_guard lock(m_mutex);
        due = m_work.size();
    }
    for (; due > 0; --due) {
        std::function<void()> work;
        {
            const std::lock_guard lock(m_mutex);
            if (m_work.empty()) {
                break;
            }
            work = std::move(m_work.front());
            m_work.pop_front();
        }
        work();
    }
    const std::lock_guard lock(m_mutex);
    if (m_work.empty()) {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t read = ::read(m_wakeup, &count, sizeof count);
    }
}
