#pragma once

#include <QObject>
#include <functional>
#include <string>

#include "BlockSource.h"
#include "ThreadMailbox.h"

namespace vtx {

// Carries a source's calls from its thread to the user-interface thread through a mailbox: the
// capture thread never touches a Qt object.
class SinkBridge : public QObject, public BlockSink {
    Q_OBJECT
public:
    struct Handlers {
        std::function<void(BlockNotice)> blockFilled;
        std::function<void(const std::string&)> captureFailed;
        std::function<void()> captureEnded;
    };

    SinkBridge(Handlers handlers, QObject* parent);

    // BlockSink, called on the source's thread.
    void blockFilled(BlockNotice notice) override;
    void captureFailed(const std::string& reason) override;
    void captureEnded() override;

private:
    Handlers m_handlers;
    ThreadMailbox m_mailbox;
};

}  // namespace vtx
