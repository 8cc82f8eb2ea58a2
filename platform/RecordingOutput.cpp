/*
 * Stands in for real output devices by logging requests and returning preset results. Requests
 * that would draw also run the paint callback, after their call has been logged, so the callback
 * can already see it in calls().
 */
#include "Output.h"

namespace kov {

namespace {

// Built field by field: an aggregate with a temporary PrintJob trips GCC 12's
// maybe-uninitialized analysis at -O3.
RecordingOutput::Call MakeCall(const char* kind, int a, int b) {
    RecordingOutput::Call call;
    call.kind = kind;
    call.a = a;
    call.b = b;
    return call;
}

}  // namespace

std::vector<PrinterQueue> RecordingOutput::queues() {
    // The mutex guards just the queue list, which is returned as a copy so callers hold no
    // reference into it. The call list and the other settings are unguarded.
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
    RecordingOutput::Call call = MakeCall("print", job.copies, 0);
    call.job = job;
    m_calls.push_back(std::move(call));
    // A preset failure skips the paint, but the attempt is still logged with its full job.
    if (m_printOk) {
        paint();
    }
    return m_printOk;
}

SvgPicture RecordingOutput::svg(int cx, int cy) {
    m_calls.push_back(MakeCall("svg", cx, cy));
    // Painting depends on painterBegun alone; deviceOpened is returned unchanged and not consulted
    // here. The SVG bytes are the preset ones whatever the callback does.
    if (m_svg.painterBegun) {
        paint();
    }
    return m_svg;
}

bool RecordingOutput::copySvg(const std::string& bytes) {
    RecordingOutput::Call call = MakeCall("copySvg", 0, 0);
    call.bytes = bytes;
    m_calls.push_back(std::move(call));
    return true;
}

bool RecordingOutput::copyBitmap(int width, int height) {
    m_calls.push_back(MakeCall("copyBitmap", width, height));
    paint();
    return true;
}

}  // namespace kov
