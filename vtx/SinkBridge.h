#pragma once

#include <QObject>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <variant>

#include "BlockSource.h"

class QSocketNotifier;

namespace vtx {

// Carries a source's calls from its thread to the user-interface thread. The capture thread only
// queues a copy under a lock and writes to an eventfd; no Qt object is touched off the
// user-interface thread, so the hand-over stays visible to the thread sanitizer.
class SinkBridge : public QObject, public BlockSink {
    Q_OBJECT
public:
    struct Handlers {
        std::function<void(BlockNotice)> blockFilled;
        std::function<void(const std::string&)> captureFailed;
        std::function<void()> captureEnded;
    };

    SinkBridge(Handlers handlers, QObject* parent);
    ~SinkBridge() override;

    // BlockSink, called on the source's thread.
    void blockFilled(BlockNotice notice) override;
    void captureFailed(const std::string& reason) override;
    void captureEnded() override;

private:
    struct Ended {};
    using Call = std::variant<BlockNotice, std::string, Ended>;

    void post(Call call);
    void deliver();

    Handlers m_handlers;
    int m_wakeup;
    QSocketNotifier* m_notifier;
    std::mutex m_mutex;
    std::deque<Call> m_calls;
};

}  // namespace vtx
