/*
 * Captures samples from an ALSA device and hands them on in whole blocks. open() takes the device
 * through format, level and start, and returns either a running source or the step that failed.
 * start() then launches a thread that collects samples until a block is full, copies it into the
 * ring and announces it to the sink. The PCM handle is used by that thread without a lock, so
 * stop() must join it before the handle is closed.
 */
#include "AlsaSource.h"

#include <alsa/asoundlib.h>

#include <array>
#include <cerrno>
#include <mutex>

#include "Recording.h"

namespace vtx {

namespace {

// ALSA prints its own lines to standard error; the program reports failures in its own words.
void SilentErrors(const char*, int, const char*, int, const char*, ...) {}

// The handler applies to the whole process, so setting it once is enough however many devices are
// opened.
void SilenceAlsa() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(SilentErrors); });
}

// Closes the device on each early return in open(), until release() hands it to the AlsaSource.
struct PcmCloser {
    void operator()(snd_pcm_t* pcm) const { snd_pcm_close(pcm); }
};
using PcmHandle = std::unique_ptr<snd_pcm_t, PcmCloser>;

// Sets interleaved access, 8-bit unsigned mono at exactly `rate`, and a buffer of about two
// seconds; "" on success, else what was refused and why.
std::string SetFormat(snd_pcm_t* pcm, unsigned rate) {
    snd_pcm_hw_params_t* params = nullptr;
    snd_pcm_hw_params_alloca(&params);
    snd_pcm_uframes_t buffer = 2 * rate;
    auto refused = [](const char* what, int err) {
        return std::string(what) + ": " + snd_strerror(err);
    };
    // Starts from all configurations the device offers. Each call below narrows what is left, and
    // nothing is applied until snd_pcm_hw_params().
    int err = snd_pcm_hw_params_any(pcm, params);
    if (err < 0) {
        return refused("no configuration", err);
    }
    if ((err = snd_pcm_hw_params_set_access(pcm, params, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0) {
        return refused("interleaved access", err);
    }
    if ((err = snd_pcm_hw_params_set_format(pcm, params, SND_PCM_FORMAT_U8)) < 0) {
        return refused("8-bit unsigned samples", err);
    }
    if ((err = snd_pcm_hw_params_set_channels(pcm, params, 1)) < 0) {
        return refused("one channel", err);
    }
    // Lets the plug layer convert from another hardware rate. The direction 0 in the next call
    // still demands exactly `rate` on this side.
    snd_pcm_hw_params_set_rate_resample(pcm, params, 1);
    if ((err = snd_pcm_hw_params_set_rate(pcm, params, rate, 0)) < 0) {
        return refused("4000 samples per second", err);
    }
    // Asks for 8000 frames at 4000 per second and accepts the nearest size on offer. The result is
    // not tested, so the buffer size is a wish and not a condition.
    snd_pcm_hw_params_set_buffer_size_near(pcm, params, &buffer);
    if ((err = snd_pcm_hw_params(pcm, params)) < 0) {
        return refused("the hardware parameters", err);
    }
    return {};
}

// Capture switch on and volume 90 % on the card's "Capture" element, where there is one. A card
// without one (or without a mixer) is no failure.
void SetCaptureLevel(snd_pcm_t* pcm) {
    snd_pcm_info_t* info = nullptr;
    snd_pcm_info_alloca(&info);
    // The card number is negative for a PCM that belongs to no hardware card, and then there is no
    // mixer to look for.
    if (snd_pcm_info(pcm, info) < 0 || snd_pcm_info_get_card(info) < 0) {
        return;
    }
    const std::string card = "hw:" + std::to_string(snd_pcm_info_get_card(info));
    snd_mixer_t* mixer = nullptr;
    if (snd_mixer_open(&mixer, 0) < 0) {
        return;
    }
    // The order is fixed: elements can be found only after the card is attached, the simple
    // element class registered and the elements loaded.
    if (snd_mixer_attach(mixer, card.c_str()) == 0 &&
        snd_mixer_selem_register(mixer, nullptr, nullptr) == 0 && snd_mixer_load(mixer) == 0) {
        snd_mixer_selem_id_t* id = nullptr;
        snd_mixer_selem_id_alloca(&id);
        snd_mixer_selem_id_set_name(id, "Capture");
        if (snd_mixer_elem_t* elem = snd_mixer_find_selem(mixer, id)) {
            if (snd_mixer_selem_has_capture_switch(elem)) {
                snd_mixer_selem_set_capture_switch_all(elem, 1);
            }
            long low = 0;
            long high = 0;
            if (snd_mixer_selem_has_capture_volume(elem) &&
                snd_mixer_selem_get_capture_volume_range(elem, &low, &high) == 0) {
                // Multiplies before dividing to keep precision in whole numbers: a range of 0 to
                // 63 gives 567 / 10 = 56.
                snd_mixer_selem_set_capture_volume_all(elem, low + (high - low) * 9 / 10);
            }
        }
    }
    snd_mixer_close(mixer);
}

}  // namespace

std::unique_ptr<AlsaSource> AlsaSource::open(const std::string& device, ALSAFAILURE& failure) {
    SilenceAlsa();
    snd_pcm_t* raw = nullptr;
    // Non-blocking mode keeps a read from hanging, so run() waits only in snd_pcm_wait() and sees
    // a stop request in time.
    int err = snd_pcm_open(&raw, device.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
    if (err < 0) {
        failure = {ALSAFAILURE::Step::Open, snd_strerror(err)};
        return nullptr;
    }
    PcmHandle pcm(raw);
    if (std::string problem = SetFormat(pcm.get(), kSampleRate); !problem.empty()) {
        failure = {ALSAFAILURE::Step::Setup, std::move(problem)};
        return nullptr;
    }
    SetCaptureLevel(pcm.get());
    if ((err = snd_pcm_prepare(pcm.get())) < 0 || (err = snd_pcm_start(pcm.get())) < 0) {
        failure = {ALSAFAILURE::Step::Record, snd_strerror(err)};
        return nullptr;
    }
    // The constructor is private, which rules out std::make_unique.
    return std::unique_ptr<AlsaSource>(new AlsaSource(pcm.release()));
}

AlsaSource::~AlsaSource() {
    stop();
    snd_pcm_close(m_pcm);
}

void AlsaSource::start(BlockSink& sink) {
    // Ends an earlier run first, so that two threads never read the same device.
    stop();
    m_thread = std::jthread([this, &sink](std::stop_token stop) { run(stop, sink); });
}

// Harmless when nothing runs or when called twice. It must not be called from within a sink call,
// which runs on the capture thread: a thread cannot join itself.
void AlsaSource::stop() {
    if (m_thread.joinable()) {
        m_thread.request_stop();
        m_thread.join();
    }
}

void AlsaSource::run(std::stop_token stop, BlockSink& sink) {
    constexpr int kWaitMs = 50;  // how soon a stop request is seen
    std::array<std::uint8_t, B> block{};
    int filled = 0;
    while (!stop.stop_requested()) {
        const int ready = snd_pcm_wait(m_pcm, kWaitMs);
        // A wait error is carried on in n, so it takes the same recovery path as a read error. A
        // timeout gives 0 and just loops.
        snd_pcm_sframes_t n = ready < 0 ? ready : 0;
        if (ready > 0) {
            // One frame is one byte here, and the request never goes past the end of the block.
            // With 1500 of 2048 bytes filled, at most 548 are read.
            n = snd_pcm_readi(m_pcm, block.data() + filled, B - filled);
        }
        if (n == -EAGAIN || n == 0) {
            continue;
        }
        if (n < 0) {
            // An overrun or a suspend: recover and drop the block in progress, so no block spans
            // the gap. A lost device does not recover.
            if (const int err = snd_pcm_recover(m_pcm, static_cast<int>(n), 1); err < 0) {
                sink.captureFailed(snd_strerror(err));
                return;
            }
            // Recovery from an overrun leaves the stream prepared but not running, and without
            // this start no more samples would arrive.
            snd_pcm_start(m_pcm);
            filled = 0;
            continue;
        }
        filled += static_cast<int>(n);
        if (filled == B) {
            sink.blockFilled(m_ring.fill(block));
            filled = 0;
        }
    }
}

}  // namespace vtx
