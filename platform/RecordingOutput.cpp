#include "Output.h"

namespace kov {

std::vector<PrinterQueue> RecordingOutput::queues() {
    const std::lock_guard lock(m_queueMutex);
    return m_queues;
}

void RecordingOutput::setQueues(std::vector<PrinterQueue> queues) {
    const std::lock_guard lock(m_queueMutex);
    m_queues = std::move(queues);
}

std::optional<PageForm> RecordingOutput::firstForm(const PrinterQueue&) { return m_form; }

void RecordingOutput::paint() const {
    if (m_paint) {
        m_paint();
    }
}

bool RecordingOutput::print(const PrintJob& job) {
    m_calls.push_back({"print", job.copies, 0, job, {}});
    if (m_printOk) {
        paint();
    }
    return m_printOk;
}

SvgPicture RecordingOutput::svg(int cx, int cy) {
    m_calls.push_back({"svg", cx, cy, {}, {}});
    if (m_svg.painterBegun) {
        paint();
    }
    return m_svg;
}

bool RecordingOutput::copySvg(const std::string& bytes) {
    m_calls.push_back({"copySvg", 0, 0, {}, bytes});
    return true;
}

bool RecordingOutput::copyBitmap(int width, int height) {
    m_calls.push_back({"copyBitmap", width, height, {}, {}});
    paint();
    return true;
}

}  // namespace kov
