#pragma once

// ALSA capture as block source: 8-bit unsigned mono samples at exactly 4000 per second (the
// plug layer may resample) from a capture device, assembled into whole blocks on a thread.

#include <memory>
#include <string>
#include <thread>

#include "BlockSource.h"

struct _snd_pcm;

namespace vtx {

// Why the capture could not be set up, by the step that failed.
struct ALSAFAILURE {
    enum class Step {
        Open,    // the device could not be opened
        Setup,   // the sample format, channels or rate were refused
        Record,  // the capture could not be started
    };
    Step step = Step::Open;
    std::string reason;  // ALSA's reason
};

class AlsaSource : public BlockSource {
public:
    // Opens the capture device `device`, sets the sample format up, switches capture on at 90 %
    // on a "Capture" mixer element if the card has one, and starts capturing. ALSA's own
    // messages are silenced; a failure comes back in `failure`.
    static std::unique_ptr<AlsaSource> open(const std::string& device, ALSAFAILURE& failure);
    ~AlsaSource() override;

    BlockRing& ring() override { return m_ring; }
    void start(BlockSink& sink) override;
    void stop() override;

private:
    explicit AlsaSource(_snd_pcm* pcm) : m_pcm(pcm) {}
    void run(std::stop_token stop, BlockSink& sink);

    _snd_pcm* m_pcm;
    BlockRing m_ring;
    std::jthread m_thread;
};

}  // namespace vtx
