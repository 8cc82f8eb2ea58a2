#pragma once

// The heartbeat monitor without its window: the program state, the commands of the main client
// (500 … 508, 201), the processing of each announced block and the texts of the value fields.
// The window renders it and forwards what the user does.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "BlockRing.h"
#include "Qrs.h"

namespace vtx {

// What the monitor asks of its surroundings.
class MonitorHost {
public:
    virtual ~MonitorHost() = default;
    // DosBeep: plays the pitch (Hz) for the duration (ms).
    virtual void beep(int frequencyHz, int durationMs) = 0;
    // Dialog 12500 showing the prefix; the entered prefix on OK, nothing on Cancel.
    virtual std::optional<std::string> askFilePrefix(const std::string& FilePrefix) = 0;
    // One line for standard error.
    virtual void reportError(const std::string& text) = 0;
    // Seconds of a steady clock.
    virtual double seconds() = 0;
};

// Longest file name prefix kept from dialog 12500.
inline constexpr std::size_t kPrefixLength = 256;

class Monitor {
public:
    explicit Monitor(MonitorHost& host);

    // Carries out a command of the main client or its menu; other ids do nothing.
    void command(int id);
    // Whether a button is enabled (501, 502, 507, 508 change; all others always are).
    bool enabled(int id) const;
    // Text of a value field (12013, 12014, 12015, 12017, 12019, 12021).
    std::string fieldText(int id) const;
    // Whether the file name field shows in red (recording on).
    bool fileNameRed() const { return RecordOn; }

    // The capture notice: while processing is on, copies the announced block out of the ring and
    // processes it, once. False when nothing was processed.
    bool blockNotice(BlockRing& ring, const BlockNotice& notice);
    // Shows the running time again (as each redraw of the STAT panel does).
    void refreshRunningTime();
    // Stores a new file name prefix, cut to kPrefixLength characters.
    void setFilePrefix(const std::string& prefix);

    int delay() const { return Delay; }
    bool poincareOn() const { return PoincareOn; }
    bool markOn() const { return MarkOn; }
    int polarity() const { return Polarity; }
    bool recordOn() const { return RecordOn; }
    bool processingOn() const { return m_processing; }
    int fileNumber() const { return FileNumber; }
    const std::string& filePrefix() const { return FilePrefix; }
    const std::string& fileName() const { return FileName; }

    // Whether a block has been processed since the start; before, the panels show nothing.
    bool hasBlock() const { return m_processedBlocks > 0; }
    const Block& samples() const { return Samples; }
    const Block& marks() const { return Marks; }
    const RRHISTORY& history() const { return m_history; }
    const RRSTATS& stats() const { return m_stats; }

    std::uint64_t processedBlocks() const { return m_processedBlocks; }
    // ".qrs" files written, and files that could not be written.
    const std::vector<std::string>& writtenFiles() const { return m_writtenFiles; }
    int failedWrites() const { return m_failedWrites; }

private:
    void process();
    void writeHistory();
    void switchRecording();
    void changeDelay(int step);
    std::string numberedName() const;
    void showStatistics();

    MonitorHost& m_host;
    int Delay = 2;
    bool PoincareOn = false;
    bool MarkOn = false;
    int Polarity = 1;
    bool RecordOn = false;
    int FileNumber = 0;
    std::string FilePrefix = "File";
    std::string FileName = "None";
    double StartTime;

    bool m_processing = false;
    std::map<int, bool> m_enabled;
    std::map<int, std::string> m_fields;

    Block Samples{};
    Block Marks{};
    RRHISTORY m_history;
    RRSTATS m_stats;
    std::optional<std::uint64_t> LastBlock;
    std::uint64_t m_processedBlocks = 0;
    std::vector<std::string> m_writtenFiles;
    int m_failedWrites = 0;
};

}  // namespace vtx
