/*
 * Packs each sink call with its arguments into a closure for the mailbox, which later runs the
 * matching handler.
 */
#include "SinkBridge.h"

namespace vtx {

SinkBridge::SinkBridge(Handlers handlers, QObject* parent)
    : QObject(parent), m_handlers(std::move(handlers)) {}

void SinkBridge::blockFilled(BlockNotice notice) {
    m_mailbox.post([this, notice] { m_handlers.blockFilled(notice); });
}

void SinkBridge::captureFailed(const std::string& reason) {
    // The reason is captured by value, since the caller's string may be gone when the closure
    // runs.
    m_mailbox.post([this, reason] { m_handlers.captureFailed(reason); });
}

void SinkBridge::captureEnded() {
    m_mailbox.post([this] { m_handlers.captureEnded(); });
}

}  // namespace vtx
