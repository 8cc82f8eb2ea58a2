#include <gtest/gtest.h>
#include <stdlib.h>

#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>
#include <optional>

#include "AlsaSource.h"
#include "FileSource.h"
#include "Heartbeat.h"
#include "TempDir.h"

namespace vtx {
namespace {

// Collects the blocks a source delivers, copied out of its ring at once and handled (as the
// window does).
class CollectingSink : public BlockSink {
public:
    explicit CollectingSink(BlockSource& source) : m_source(source) {}
    void blockFilled(BlockNotice notice) override {
        Block block;
        const bool copied = m_source.ring().copyBlock(notice, 1, block);
        m_source.noticeHandled(notice.sequence);
        const std::lock_guard lock(m_mutex);
        if (copied) {
            m_blocks.push_back(block);
        }
        m_changed.notify_all();
    }
    void captureFailed(const std::string& reason) override {
        const std::lock_guard lock(m_mutex);
        m_failure = reason;
        m_changed.notify_all();
    }
    void captureEnded() override {}

    // The first `count` blocks, or fewer when the capture failed or they took too long.
    std::vector<Block> first(std::size_t count) {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(20),
                           [&] { return m_blocks.size() >= count || m_failure; });
        return {m_blocks.begin(), m_blocks.begin() + std::min(count, m_blocks.size())};
    }

private:
    BlockSource& m_source;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Block> m_blocks;
    std::optional<std::string> m_failure;
};

// A home whose .asoundrc defines the capture PCM "vtxfile": alsa-lib's file plugin reading a raw
// fixture over the null device. ALSA reads its configuration once per process, so every test of
// this file shares the one home.
class AlsaFileDevice : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_home = std::make_unique<kov::test::TempDir>("vtxalsa");
        HEARTBEATPARAMS params;
        params.seconds = 5 * B / 4000.0;
        const std::vector<std::uint8_t> samples = SynthesizeHeartbeat(params).samples;
        const auto raw = s_home->path() / "fixture.raw";
        std::ofstream(raw, std::ios::binary)
            .write(reinterpret_cast<const char*>(samples.data()),
                   static_cast<std::streamsize>(samples.size()));
        s_fixture = raw.string();
        std::ofstream(s_home->path() / ".asoundrc")
            << "pcm.vtxfile {\n  type file\n  slave.pcm \"null\"\n  file \"/dev/null\"\n"
            << "  infile \"" << raw.string() << "\"\n  format \"raw\"\n}\n";
        setenv("HOME", s_home->path().c_str(), 1);
    }
    static void TearDownTestSuite() { s_home.reset(); }

    static std::unique_ptr<kov::test::TempDir> s_home;
    static std::string s_fixture;
};

std::unique_ptr<kov::test::TempDir> AlsaFileDevice::s_home;
std::string AlsaFileDevice::s_fixture;

std::vector<Block> FirstBlocks(BlockSource& source, std::size_t count) {
    CollectingSink sink(source);
    source.start(sink);
    std::vector<Block> blocks = sink.first(count);
    source.stop();
    return blocks;
}

TEST_F(AlsaFileDevice, DeliversTheSameFirstBlocksAsTheFileSource) {
    ALSAFAILURE failure;
    std::unique_ptr<AlsaSource> alsa = AlsaSource::open("vtxfile", failure);
    ASSERT_NE(alsa, nullptr) << failure.reason;
    std::string reason;
    std::unique_ptr<FileSource> file = FileSource::open(s_fixture, FileSource::Pace::Fast, reason);
    ASSERT_NE(file, nullptr) << reason;
    const std::vector<Block> captured = FirstBlocks(*alsa, 4);
    ASSERT_EQ(captured.size(), 4u);
    EXPECT_TRUE(captured == FirstBlocks(*file, 4));
}

TEST_F(AlsaFileDevice, AMissingDeviceGivesTheOpenFailure) {
    ALSAFAILURE failure;
    EXPECT_EQ(AlsaSource::open("vtx_no_such_device", failure), nullptr);
    EXPECT_EQ(failure.step, ALSAFAILURE::Step::Open);
    EXPECT_FALSE(failure.reason.empty());
}

}  // namespace
}  // namespace vtx
