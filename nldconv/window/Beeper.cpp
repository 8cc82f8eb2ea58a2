#include "Beeper.h"

#include <cstdio>
#include <vector>

#ifdef NLDCONV_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace kov {

namespace {

#ifdef NLDCONV_HAVE_ALSA
// The library's own complaints (no card, no configuration) would clutter standard error.
void Silent(const char*, int, const char*, int, const char*, ...) {}

// A square wave of unsigned 8-bit samples at 8000 samples per second through the default device.
bool PlayOnDevice(int hertz, int ms) {
    constexpr unsigned kRate = 8000;
    snd_lib_error_set_handler(Silent);
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) {
        return false;
    }
    const bool set = snd_pcm_set_params(pcm, SND_PCM_FORMAT_U8, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                                        kRate, 1, 200000) >= 0;
    const std::size_t count = static_cast<std::size_t>(kRate) * static_cast<std::size_t>(ms) / 1000;
    std::vector<unsigned char> wave(count);
    const std::size_t half = hertz > 0 ? kRate / static_cast<unsigned>(2 * hertz) : count;
    for (std::size_t i = 0; i < count; ++i) {
        wave[i] = (i / (half > 0 ? half : 1)) % 2 == 0 ? 0xC0 : 0x40;
    }
    const bool played = set && snd_pcm_writei(pcm, wave.data(), wave.size()) >= 0;
    if (played) {
        snd_pcm_drain(pcm);
    }
    snd_pcm_close(pcm);
    return played;
}
#else
bool PlayOnDevice(int, int) { return false; }
#endif

}  // namespace

void PlayBeep(int hertz, int ms) {
    if (!PlayOnDevice(hertz, ms)) {
        std::fputc('\a', stderr);
        std::fflush(stderr);
    }
}

}  // namespace kov
