#pragma once

// The window program's plot output: the devices of PlotDevices (bitmap, clipboard, SVG, the PDF
// file) and the system's printer queues through QPrinter.

#include <mutex>

#include "PlotDevices.h"

namespace kov {

class QtOutput : public PlotDevices {
public:
    using PlotDevices::PlotDevices;

    std::vector<PrinterQueue> queues() override;
    std::optional<PageForm> firstForm(const PrinterQueue& queue) override;
    bool print(const PrintJob& job) override;

private:
    std::mutex m_spoolerMutex;  // the macro thread lists the queues too
};

}  // namespace kov
