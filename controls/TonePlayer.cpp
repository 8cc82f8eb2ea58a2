/*
 * Turns each requested pitch and length into 16-bit sine samples and plays them on a worker
 * thread, or rings a bell when PlayOnDevice fails. beep records and queues a tone under one lock;
 * run takes the tones out in order and plays them with the lock released. Window bells go back to
 * the thread that made the player as queued calls, counted in m_owedWindowBells so that the
 * destructor can ring those still undelivered.
 */
#include "TonePlayer.h"

#include <QApplication>
#include <QMetaObject>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>

#ifdef KOV_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace {

constexpr unsigned kRate = 44100;

std::vector<std::int16_t> SineSamples(int frequencyHz, int durationMs) {
    // Multiplies before dividing, so short tones keep their length: 5 ms gives 220 samples. A
    // negative length would become a huge size here; play filters it out first.
    const std::size_t n =
        static_cast<std::size_t>(kRate) * static_cast<std::size_t>(durationMs) / 1000;
    std::vector<std::int16_t> samples(n);
    const double step = 2.0 * std::numbers::pi * frequencyHz / kRate;
    for (std::size_t i = 0; i < n; ++i) {
        samples[i] = static_cast<std::int16_t>(12000.0 * std::sin(step * static_cast<double>(i)));
    }
    return samples;
}

#ifdef KOV_HAVE_ALSA
// The library's own complaints (no card, no configuration) would clutter standard error.
void SilentErrors(const char*, int, const char*, int, const char*, ...) {}
#endif

// Plays the samples on the default device; false when no device opens.
bool PlayOnDevice(const std::vector<std::int16_t>& samples) {
#ifdef KOV_HAVE_ALSA
    snd_lib_error_set_handler(SilentErrors);
    snd_pcm_t* pcm = nullptr;
    // Opened non-blocking, so a busy device fails at once instead of holding up the queue;
    // blocking mode then returns so that writes wait for room.
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
        return false;
    }
    snd_pcm_nonblock(pcm, 0);
    if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kRate, 1,
                           100000) < 0) {
        snd_pcm_close(pcm);
        return false;
    }
    std::size_t done = 0;
    while (done < samples.size()) {
        snd_pcm_sframes_t n = snd_pcm_writei(pcm, samples.data() + done, samples.size() - done);
        if (n < 0) {
            // After a successful recovery the same samples are written again, since done has not
            // moved.
            n = snd_pcm_recover(pcm, static_cast<int>(n), 1);
            if (n < 0) {
                break;
            }
            continue;
        }
        // With one channel a frame is one sample, so the frame count advances the index directly.
        done += static_cast<std::size_t>(n);
    }
    // Waits for the buffered rest to sound; closing straight away would cut off the end.
    snd_pcm_drain(pcm);
    snd_pcm_close(pcm);
    return true;
#else
    (void)samples;
    return false;
#endif
}

}  // namespace

TonePlayer::TonePlayer(Output output, Bell bell) : m_output(output), m_bell(bell) {
    m_thread = std::jthread([this](std::stop_token stop) { run(stop); });
}

TonePlayer::~TonePlayer() {
    m_thread.request_stop();
    m_cv.notify_all();
    // Joined before the last bells are rung, so the worker can add no more to the count.
    m_thread.join();
    // Bells owed after the event loop ended (a program beeping as it gives up) ring here.
    ringOwedWindowBells();
}

void TonePlayer::beep(int frequencyHz, int durationMs) {
    {
        std::lock_guard lock(m_mutex);
        m_tones.emplace_back(frequencyHz, durationMs);
        m_queue.push_back({frequencyHz, durationMs});
    }
    m_cv.notify_one();
}

std::vector<std::pair<int, int>> TonePlayer::tones() const {
    std::lock_guard lock(m_mutex);
    return m_tones;
}

void TonePlayer::play(const Tone& tone) {
    // Such tones make no sound but still appear in tones().
    if (m_output == Output::Silent || tone.frequencyHz <= 0 || tone.durationMs <= 0) {
        return;
    }
    if (!PlayOnDevice(SineSamples(tone.frequencyHz, tone.durationMs))) {
        ringBell();
    }
}

void TonePlayer::ringBell() {
    if (m_bell == Bell::Terminal) {
        std::fputc('\a', stderr);
        std::fflush(stderr);
        return;
    }
    // The window system's bell belongs to the thread that made the player.
    ++m_owedWindowBells;
    // Posted to the thread m_bellContext lives in. Qt discards the call if that object is
    // destroyed first, so the captured this is not used after the player is gone.
    QMetaObject::invokeMethod(
        &m_bellContext, [this] { ringOwedWindowBells(); }, Qt::QueuedConnection);
}

void TonePlayer::ringOwedWindowBells() {
    // Takes the whole count at once: with three bells owed, the first call rings three and the
    // other two find 0.
    for (int owed = m_owedWindowBells.exchange(0); owed > 0; --owed) {
        if (QCoreApplication::instance()) {
            QApplication::beep();
        }
    }
}

void TonePlayer::run(std::stop_token stop) {
    for (;;) {
        Tone tone{};
        {
            std::unique_lock lock(m_mutex);
            // False only when a stop is requested and the queue is empty, so remaining tones are
            // played before the thread ends.
            if (!m_cv.wait(lock, stop, [this] { return !m_queue.empty(); })) {
                return;
            }
            tone = m_queue.front();
            m_queue.pop_front();
        }
        play(tone);
    }
}
