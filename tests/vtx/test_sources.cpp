#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <thread>
#include <mutex>
#include <string>

#include "FileSource.h"
#include "Heartbeat.h"
#include "Recording.h"
#include "TempDir.h"

namespace vtx {
namespace {

TEST(BlockRing, TenSlotsOneBlockApartAndTheEleventhNoticeOnTheFirst) {
    BlockRing ring;
    Block block{};
    for (int k = 0; k < kRingBlocks; ++k) {
        const BlockNotice notice = ring.fill(block);
        EXPECT_EQ(notice.slot, k);
        EXPECT_EQ(notice.sequence, static_cast<std::uint64_t>(k));
        EXPECT_EQ(ring.slotAddress(k) - ring.slotAddress(0), k * B);
    }
    // The ring has ten slots, so sequence 10 lands in slot 0 again and overwrites sequence 0.
    const BlockNotice eleventh = ring.fill(block);
    EXPECT_EQ(eleventh.slot, 0);
    EXPECT_EQ(eleventh.sequence, 10u);
    Block Samples;
    EXPECT_TRUE(ring.copyBlock(eleventh, 1, Samples));
    // The sequence tells which filling of a slot is meant. Slot 0 now holds sequence 10, so asking
    // for 0 fails; slot 1 still holds sequence 1, so asking for 11 fails. Both refusals count as
    // skipped, the successful copy does not.
    EXPECT_FALSE(ring.copyBlock({0, 0}, 1, Samples));   // refilled by the eleventh
    EXPECT_FALSE(ring.copyBlock({1, 11}, 1, Samples));  // not filled yet
    EXPECT_EQ(ring.skipped(), 2u);
}

// Bytes of a WAV file with a PCM format chunk and a data chunk of `dataSize` (as stated).
std::string Wav(int formatTag, int channels, int rate, int bits, const std::string& data,
                std::uint32_t dataSize) {
    // WAV numbers are stored with the lowest byte first: 4000 is 0x0FA0 and becomes A0 0F.
    auto le = [](std::uint32_t v, int n) {
        std::string s;
        for (int k = 0; k < n; ++k) {
            s.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
        }
        return s;
    };
    const int frame = channels * bits / 8;
    // The LIST chunk has an odd size of 3 and is followed by a padding byte, since RIFF chunks
    // start at even offsets. A reader that skips just the stated size would miss the data chunk.
    return "RIFF" + le(36 + dataSize, 4) + "WAVE" + "fmt " + le(16, 4) + le(formatTag, 2) +
           le(channels, 2) + le(rate, 4) + le(rate * frame, 4) + le(frame, 2) + le(bits, 2) +
           "LIST" + le(3, 4) + "abc" + '\0' + "data" + le(dataSize, 4) + data;
}

std::string Repeat(const std::string& frame, int times) {
    std::string s;
    for (int k = 0; k < times; ++k) {
        s += frame;
    }
    return s;
}

// An 8-bit mono WAV file in the extensible format with the PCM sample format.
std::string Extensible(const std::string& data) {
    std::string wav = Wav(0xFFFE, 1, 4000, 8, data, static_cast<std::uint32_t>(data.size()));
    const std::size_t fmt = wav.find("fmt ");
    // Writing the lowest byte is enough, as the other three bytes of the size 16 are already 0.
    wav[fmt + 4] = 40;  // the chunk grows by 24 bytes: extension size, bits, mask and GUID
    // The 24 bytes are the extension size (2), the valid bits (2), the channel mask (4) and the
    // GUID (16), so the GUID starts at offset 8.
    std::string extension(24, '\0');
    extension[0] = 22;
    extension[8] = 1;  // KSDATAFORMAT_SUBTYPE_PCM starts with 1
    // The extension goes behind the 8-byte chunk header and the 16 bytes of the basic format.
    wav.insert(fmt + 8 + 16, extension);
    return wav;
}

TEST(ReadRecording, WavAndRawFilesGiveWholeBlocksOfUnsignedBytes) {
    // 16-bit stereo: left 0x8000 (−32768) → 0, right ignored; then left 0x7FFF → 255.
    const std::string frames16 = Repeat(std::string("\x00\x80\x11\x22", 4), B) +
                                 Repeat(std::string("\xFF\x7F\x00\x00", 4), B);
    struct Case {
        const char* what;
        std::string bytes;
        std::size_t samples;
        int first;
        int last;
    };
    // Incomplete blocks are dropped: B + 5 samples give B, and 3·B − 1 raw bytes give 2·B. A
    // stated size of 9·B is cut to the 2·B bytes present. The raw case has the same file name as
    // the others, so the content decides how it is read.
    const std::vector<Case> cases = {
        {"8-bit mono", Wav(1, 1, 4000, 8, Repeat("\x40", B + 5), B + 5), B, 0x40, 0x40},
        {"16-bit stereo", Wav(1, 2, 4000, 16, frames16, 4 * 2 * B), 2 * B, 0, 255},
        {"data size past the end", Wav(1, 1, 4000, 8, Repeat("\x41", 2 * B), 9 * B), 2 * B, 0x41,
         0x41},
        {"raw bytes", Repeat("\x07", 3 * B - 1), 2 * B, 7, 7},
        {"extensible PCM", Extensible(Repeat("\x42", B)), B, 0x42, 0x42},
    };
    kov::test::TempDir dir("vtx");
    for (const Case& c : cases) {
        std::ofstream(dir / "in.wav", std::ios::binary) << c.bytes;
        const RecordingRead read = ReadRecording((dir / "in.wav").string());
        // The checks below call front() and back(), which are undefined on an empty vector, so a
        // failed read must stop the test.
        ASSERT_TRUE(read.ok()) << c.what << ": " << read.error;
        EXPECT_EQ(read.samples.size(), c.samples) << c.what;
        EXPECT_EQ(read.samples.front(), c.first) << c.what;
        EXPECT_EQ(read.samples.back(), c.last) << c.what;
    }
}

TEST(ReadRecording, RefusesWhatItCannotReadSayingWhatTheFileHolds) {
    struct Case {
        std::string bytes;
        const char* says;
    };
    const std::string data = Repeat("\x80", B);
    const std::vector<Case> cases = {
        {Wav(1, 1, 44100, 8, data, B), "44100 samples per second, not 4000"},
        {Wav(3, 1, 4000, 32, data, B), "format 3, not PCM"},
        {Wav(1, 1, 4000, 24, data, B), "24-bit samples"},
        {Wav(1, 1, 4000, 8, Repeat("\x80", B - 1), B - 1), "no whole block"},
        {"RIFF\x04\x00\x00\x00WAVX", "not a WAV file"},
        {Repeat("\x80", 100), "no whole block"},
    };
    kov::test::TempDir dir("vtx");
    for (const Case& c : cases) {
        std::ofstream(dir / "in.wav", std::ios::binary) << c.bytes;
        const RecordingRead read = ReadRecording((dir / "in.wav").string());
        // Searching for a part of the message leaves its wording free, and an empty error fails as
        // well.
        EXPECT_NE(read.error.find(c.says), std::string::npos) << read.error;
    }
    EXPECT_FALSE(ReadRecording((dir / "missing.wav").string()).ok());
}

// Sources that are not regular files: a folder or a file beyond the limit is refused as what it
// is, a FIFO is read until its writer goes, and one that stays silent is given up on.
TEST(ReadRecording, StreamsFifosAndRefusesOtherSources) {
    kov::test::TempDir dir("vtx");
    EXPECT_NE(ReadRecording(dir.path().string()).error.find("not a regular file, a FIFO"),
              std::string::npos);
    {
        std::ofstream(dir / "huge.raw", std::ios::binary) << "x";
        std::filesystem::resize_file(dir / "huge.raw", kMaxRecordingBytes + 1);
        EXPECT_NE(ReadRecording((dir / "huge.raw").string()).error.find("larger than"),
                  std::string::npos);
    }
    const std::filesystem::path fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const RecordingRead silent = ReadRecording(fifo.string(), std::chrono::milliseconds(200));
    EXPECT_NE(silent.error.find("nothing came from it"), std::string::npos) << silent.error;
    std::thread writer([&fifo] { std::ofstream(fifo, std::ios::binary) << Repeat("\x81", 2 * B); });
    const RecordingRead streamed = ReadRecording(fifo.string(), std::chrono::seconds(5));
    writer.join();
    EXPECT_TRUE(streamed.ok()) << streamed.error;
    EXPECT_EQ(streamed.samples.size(), 2u * B);
}

TEST(WriteWav8, WritesWhatReadRecordingReadsBack) {
    kov::test::TempDir dir("vtx");
    HEARTBEATPARAMS params;
    // 2.048 seconds at 4000 samples per second are 8192 samples, exactly four blocks, so the
    // reader drops no tail and the samples can be compared in full.
    params.seconds = 2.048;
    const HEARTBEAT beat = SynthesizeHeartbeat(params);
    ASSERT_TRUE(WriteWav8((dir / "beat.wav").string(), beat.samples));
    EXPECT_EQ(ReadRecording((dir / "beat.wav").string()).samples, beat.samples);
}

// A sink that queues notices for the test's thread, as the window's queued calls do.
class QueueSink : public BlockSink {
public:
    // Runs on the source's thread, so it just queues the notice under the lock and wakes next().
    void blockFilled(BlockNotice notice) override {
        const std::lock_guard lock(m_mutex);
        m_notices.push_back(notice);
        m_changed.notify_all();
    }
    // A failure is ignored and does not wake next(); a notice or the end of the capture does.
    void captureFailed(const std::string&) override {}
    void captureEnded() override {
        const std::lock_guard lock(m_mutex);
        m_ended = true;
        m_changed.notify_all();
    }
    // The next notice, or nothing once the capture ended with none left.
    std::optional<BlockNotice> next() {
        std::unique_lock lock(m_mutex);
        // The predicate is checked under the lock, so a notice or an end that came before the wait
        // is not missed.
        m_changed.wait(lock, [&] { return !m_notices.empty() || m_ended; });
        // The queue is looked at before the end is reported, so notices still queued when the
        // capture ended are handed out first.
        if (m_notices.empty()) {
            return std::nullopt;
        }
        const BlockNotice n = m_notices.front();
        m_notices.pop_front();
        return n;
    }

private:
    // Guards m_notices and m_ended, which the capture thread writes and the test's thread reads.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<BlockNotice> m_notices;
    bool m_ended = false;
};

// Samples whose block k is filled with the value k + 1.
std::vector<std::uint8_t> NumberedBlocks(int blocks) {
    std::vector<std::uint8_t> samples;
    for (int k = 0; k < blocks; ++k) {
        // Counting from 1 keeps the blocks apart from zeroed memory, and the values stay distinct
        // for up to 255 blocks.
        samples.insert(samples.end(), B, static_cast<std::uint8_t>(k + 1));
    }
    return samples;
}

TEST(FileSource, FastModeDeliversEveryBlockOnceAfterThePreviousWasHandled) {
    // 37 blocks go more than three times round the ring of ten, so a source that did not wait
    // would overwrite slots before they were read.
    constexpr int kBlocks = 37;
    std::vector<std::uint8_t> samples = NumberedBlocks(kBlocks);
    samples.resize(samples.size() + 100);  // a shorter tail: dropped
    FileSource source(samples, FileSource::Pace::Fast);
    QueueSink sink;
    source.start(sink);
    std::vector<int> seen;
    while (const auto notice = sink.next()) {
        Block Samples;
        ASSERT_TRUE(source.ring().copyBlock(*notice, 1, Samples));
        seen.push_back(Samples[0]);
        // Reporting the block as handled lets the source go on; it must come after the copy, as
        // the slot may be reused from then on.
        source.noticeHandled(notice->sequence);
    }
    source.stop();
    std::vector<int> expected(kBlocks);
    for (int k = 0; k < kBlocks; ++k) {
        expected[k] = k + 1;
    }
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(source.ring().skipped(), 0u);
}

// A clock whose waits end when the test lets them: it records every time asked for and jumps
// there.
class FakeClock : public SourceClock {
public:
    TimePoint now() override {
        const std::lock_guard lock(m_mutex);
        return m_now;
    }
    bool sleepUntil(TimePoint t, std::stop_token stop) override {
        std::unique_lock lock(m_mutex);
        // The time is recorded before the wait, so this wait's own entry is included in the size
        // compared below: the first wait needs one release, the second needs two.
        wakeups.push_back(t);
        // The wait returns false when a stop is requested before the release came, and the clock
        // then stays where it is. Waiting with a stop token needs condition_variable_any.
        if (!m_released.wait(lock, stop, [&] { return m_allowed >= wakeups.size(); })) {
            return false;
        }
        m_now = t;
        return true;
    }
    // Lets the next wait end.
    void release() {
        {
            const std::lock_guard lock(m_mutex);
            // Releases are counted, so one given before the source starts to wait is not lost.
            ++m_allowed;
        }
        m_released.notify_all();
    }
    std::vector<TimePoint> times() {
        const std::lock_guard lock(m_mutex);
        return wakeups;
    }

private:
    std::mutex m_mutex;
    std::condition_variable_any m_released;
    std::size_t m_allowed = 0;
    std::vector<TimePoint> wakeups;
    // An arbitrary start, which the test subtracts from the recorded times.
    TimePoint m_now = TimePoint(std::chrono::seconds(1000));
};

TEST(FileSource, RealTimeDeliversBlockKAtItsOwnTimeAndLoops) {
    constexpr int kDelivered = 25;
    FakeClock clock;
    FileSource source(NumberedBlocks(4), FileSource::Pace::RealTime, clock);
    QueueSink sink;
    source.start(sink);
    std::vector<int> values;
    for (int k = 0; k < kDelivered; ++k) {
        // One release lets through one block, so source and test advance in step. noticeHandled()
        // is not called here, since a source in real time goes by its clock.
        clock.release();
        const auto notice = sink.next();
        ASSERT_TRUE(notice);
        Block Samples;
        ASSERT_TRUE(source.ring().copyBlock(*notice, 1, Samples));
        values.push_back(Samples[0]);
    }
    source.stop();
    const auto times = clock.times();
    // The source may already have asked for the time of the next block when it was stopped, so
    // there can be more times than blocks delivered.
    ASSERT_GE(times.size(), static_cast<std::size_t>(kDelivered));
    const auto start = SourceClock::TimePoint(std::chrono::seconds(1000));
    for (int k = 0; k < kDelivered; ++k) {
        // A block is due when its last sample would have been recorded: 2048 / 4000 s is 512000
        // µs, so block 0 comes at 0.512 s and block 24 at 12.8 s.
        EXPECT_EQ(times[k] - start, (k + 1) * std::chrono::microseconds(512000)) << k;
        // The recording has four blocks, so k = 4 brings the value 1 again.
        EXPECT_EQ(values[k], k % 4 + 1);
    }
}

// Kilobytes of the process's resident memory.
long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:")) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// A recording of any size is streamed: a 4 GiB sparse file opens with its block count, its
// blocks come one by one through one read buffer, and the process does not grow with the file.
TEST(RecordingStream, StreamsAFileOfAnySizeThroughOneBuffer) {
    kov::test::TempDir dir("vtx");
    const std::filesystem::path huge = dir / "huge.raw";
    std::ofstream(huge, std::ios::binary) << "x";
    constexpr std::uint64_t kBytes = std::uint64_t{4} << 30;
    std::filesystem::resize_file(huge, kBytes);
    const long before = ResidentKiB();
    std::string error;
    const std::unique_ptr<RecordingStream> stream = RecordingStream::open(huge.string(), error);
    ASSERT_TRUE(stream) << error;
    EXPECT_EQ(stream->blockCount(), kBytes / B);
    Block block;
    for (int k = 0; k < 4096; ++k) {  // 8 MiB of samples
        ASSERT_TRUE(stream->next(block, {})) << k;
    }
    EXPECT_EQ(block[0], 0);
    EXPECT_LE(stream->heldBytes(), std::size_t{1} << 16);
    EXPECT_LT(ResidentKiB() - before, 16 * 1024);
    ASSERT_TRUE(stream->rewind());
    ASSERT_TRUE(stream->next(block, {}));
    EXPECT_EQ(block[0], 'x');

    std::unique_ptr<FileSource> source =
        FileSource::open(huge.string(), FileSource::Pace::Fast, error);
    ASSERT_TRUE(source) << error;
    EXPECT_EQ(source->blockCount(), kBytes / B);
}

// A WAV file spread over many reads of the buffer: 16-bit stereo frames after a chunk of odd
// size are read as the first channel, block after block, and again after a rewind.
TEST(RecordingStream, ReadsAWavFileAcrossItsReadsAndRewinds) {
    constexpr int kBlocks = 40;  // 320 KiB of frames
    std::string frames;
    for (int k = 0; k < kBlocks; ++k) {
        const char high = static_cast<char>(k - 128);  // v = (k − 128) · 256 gives k
        frames += Repeat(std::string{'\0', high, '\x11', '\x22'}, B);
    }
    kov::test::TempDir dir("vtx");
    std::ofstream(dir / "long.wav", std::ios::binary)
        << Wav(1, 2, 4000, 16, frames, static_cast<std::uint32_t>(frames.size()));
    std::string error;
    const std::unique_ptr<RecordingStream> stream =
        RecordingStream::open((dir / "long.wav").string(), error);
    ASSERT_TRUE(stream) << error;
    EXPECT_EQ(stream->blockCount(), static_cast<std::uint64_t>(kBlocks));
    for (int pass = 0; pass < 2; ++pass) {
        Block block;
        for (int k = 0; k < kBlocks; ++k) {
            ASSERT_TRUE(stream->next(block, {})) << k;
            EXPECT_EQ(block.front(), k);
            EXPECT_EQ(block.back(), k);
        }
        EXPECT_FALSE(stream->next(block, {}));
        ASSERT_TRUE(stream->rewind());
    }
}

// A FIFO cannot go back: in real time it ends with its writer, as the fast pace does.
TEST(FileSource, AFifoInRealTimeEndsWithItsWriter) {
    kov::test::TempDir dir("vtx");
    const std::filesystem::path fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&fifo] { std::ofstream(fifo, std::ios::binary) << Repeat("\x05", 2 * B); });
    FakeClock clock;
    std::string reason;
    std::unique_ptr<FileSource> source =
        FileSource::open(fifo.string(), FileSource::Pace::RealTime, reason, clock);
    writer.join();
    ASSERT_TRUE(source) << reason;
    EXPECT_EQ(source->blockCount(), 0u);
    QueueSink sink;
    source->start(sink);
    for (int k = 0; k < 3; ++k) {
        clock.release();
    }
    int blocks = 0;
    while (sink.next()) {
        ++blocks;
    }
    source->stop();
    EXPECT_EQ(blocks, 2);
}

TEST(FileSource, OpenRefusesABadRecordingWithItsReason) {
    std::string reason;
    // A refused recording gives a null source, and the reason is handed back through the last
    // argument.
    EXPECT_EQ(FileSource::open("/nonexistent/beat.wav", FileSource::Pace::Fast, reason), nullptr);
    EXPECT_EQ(reason, "the file cannot be opened");
}

}  // namespace
}  // namespace vtx
