/*
 * Keeps the monitor's state and changes it on commands and block notices. A notice goes through
 * blockNotice, which copies the samples out of the ring, to process, which marks the beats,
 * extends the RR history and refreshes statistics and field texts. While recording is on, a
 * history that fills up is written to a numbered file in the middle of that pass. Button states
 * and field texts lie in maps keyed by id, which enabled and fieldText look up.
 */
#include "Monitor.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "QrsFile.h"
#include "vtxdefs.h"

namespace vtx {

Monitor::Monitor(MonitorHost& host) : m_host(host), StartTime(host.seconds()) {
    m_enabled = {
        {IDB_STOP, false}, {IDB_START, true}, {IDB_DELAY_UP, true}, {IDB_DELAY_DOWN, true}};
    m_fields = {{IDT_MIN_RR, "0"},  {IDT_AVG_RR, "0"}, {IDT_MAX_RR, "0"},
                {IDT_RUNTIME, "0"}, {IDT_DELAY, "0"},  {IDT_FILENAME, FileName}};
}

void Monitor::command(int id) {
    switch (id) {
        case IDM_PREFIX:
            if (const auto prefix = m_host.askFilePrefix(FilePrefix)) {
                // The current FileName stays; the new prefix takes effect when numberedName is
                // next called.
                setFilePrefix(*prefix);
            }
            break;
        case IDB_CLEAR:
            m_history.clear();
            break;
        case IDB_STOP:
            m_processing = false;
            m_enabled[IDB_STOP] = false;
            m_enabled[IDB_START] = true;
            break;
        case IDB_START:
            m_processing = true;
            m_enabled[IDB_STOP] = true;
            m_enabled[IDB_START] = false;
            // The field reads "0" until the first start or delay change puts the real value there.
            m_fields[IDT_DELAY] = std::to_string(Delay);
            break;
        case IDB_RECORD:
            switchRecording();
            break;
        case IDB_POINCARE:
            PoincareOn = !PoincareOn;
            break;
        case IDB_SWAP:
            Polarity = -Polarity;
            break;
        case IDB_MARK:
            MarkOn = !MarkOn;
            break;
        case IDB_DELAY_UP:
            changeDelay(+1);
            break;
        case IDB_DELAY_DOWN:
            changeDelay(-1);
            break;
        default:
            break;
    }
}

void Monitor::changeDelay(int step) {
    // The delay stays within 1 and 9, so the last triple, at i = 6143, reads entry 6143 + 18 =
    // 6161 at most, inside the 6174 entries.
    const int limit = step > 0 ? Capacity - 1 : 1;
    if (Delay == limit) {
        m_host.beep(100, 100);
    } else {
        Delay += step;
        m_fields[IDT_DELAY] = std::to_string(Delay);
    }
    m_enabled[IDB_DELAY_UP] = Delay < Capacity - 1;
    m_enabled[IDB_DELAY_DOWN] = Delay > 1;
}

bool Monitor::enabled(int id) const {
    const auto it = m_enabled.find(id);
    return it == m_enabled.end() || it->second;
}

std::string Monitor::fieldText(int id) const {
    const auto it = m_fields.find(id);
    return it == m_fields.end() ? std::string() : it->second;
}

void Monitor::setFilePrefix(const std::string& prefix) {
    FilePrefix = prefix.substr(0, kPrefixLength);
}

std::string Monitor::numberedName() const {
    // Concatenated, not formatted: a '%' in the prefix is just a character.
    return FilePrefix + std::to_string(FileNumber) + ".qrs";
}

void Monitor::switchRecording() {
    RecordOn = !RecordOn;
    if (RecordOn) {
        std::error_code ignored;
        // If the check itself fails, exists returns false, so the loop ends and any trouble shows
        // up at the write.
        while (std::filesystem::exists(numberedName(), ignored)) {
            ++FileNumber;
        }
        FileName = numberedName();
    } else {
        FileName = "None";
    }
    m_fields[IDT_FILENAME] = FileName;
}

bool Monitor::blockNotice(BlockRing& ring, const BlockNotice& notice) {
    // A notice that repeats the last processed sequence is ignored, so its distances do not enter
    // the history twice.
    if (!m_processing || (LastBlock && *LastBlock == notice.sequence)) {
        return false;
    }
    if (!ring.copyBlock(notice, Polarity, Samples)) {
        return false;
    }
    // Set only after a successful copy, so a failed one does not count as processed.
    LastBlock = notice.sequence;
    process();
    return true;
}

void Monitor::process() {
    std::uint8_t Level = kLevel;
    DetectQrs(Samples, Marks, Level);
    SuppressMarks(Samples, Marks, Level);
    // The callback runs while the history is full, before the write position returns to 0, so the
    // file gets the complete history.
    CollectRR(Marks, m_history, [this] {
        if (RecordOn) {
            writeHistory();
        }
    });
    ++m_processedBlocks;
    m_stats = RRStatistics(m_history);
    showStatistics();
}

void Monitor::writeHistory() {
    QrsWrite result = WriteQrsFile(FileName, m_history, Delay);
    // A file of this name may have appeared since the name was chosen; if File3.qrs exists,
    // File4.qrs is tried, and so on.
    while (result == QrsWrite::Exists) {
        ++FileNumber;
        FileName = numberedName();
        result = WriteQrsFile(FileName, m_history, Delay);
    }
    if (result == QrsWrite::Written) {
        m_writtenFiles.push_back(FileName);
    } else {
        m_host.reportError("Unable to write the file '" + FileName + "'.");
        m_host.beep(100, 100);
        ++m_failedWrites;
    }
    // The number advances after a failure too, so the next full history goes to a new name.
    ++FileNumber;
    FileName = numberedName();
    m_fields[IDT_FILENAME] = FileName;
}

void Monitor::showStatistics() {
    m_fields[IDT_MIN_RR] = std::to_string(static_cast<int>(m_stats.MinRR));
    m_fields[IDT_AVG_RR] = std::to_string(m_stats.AvgRR);
    m_fields[IDT_MAX_RR] = std::to_string(static_cast<int>(m_stats.MaxRR));
    refreshRunningTime();
}

void Monitor::refreshRunningTime() {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", m_host.seconds() - StartTime);
    m_fields[IDT_RUNTIME] = text;
}

}  // namespace vtx
