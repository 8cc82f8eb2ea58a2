#include "Beeper.h"

#include <QApplication>
#include <QMetaObject>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <numbers>

#ifdef KOV_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace kov {

namespace {

constexpr unsigned kRate = 44100;

struct AlarmTone {
    AlarmKind kind;
    int frequencyHz;
    int durationMs;
};

// One tone per alarm kind.
constexpr AlarmTone kAlarmTones[] = {{AlarmKind::Note, 880, 120},
                                     {AlarmKind::Warning, 660, 250},
                                     {AlarmKind::Error, 220, 400}};

std::vector<std::int16_t> sineSamples(int frequencyHz, int durationMs) {
    const std::size_t n = static_cast<std::size_t>(kRate) * static_cast<std::size_t>(durationMs) / 1000;
    std::vector<std::int16_t> samples(n);
    const double step = 2.0 * std::numbers::pi * frequencyHz / kRate;
    for (std::size_t i = 0; i < n; ++i) {
        samples[i] = static_cast<std::int16_t>(12000.0 * std::sin(step * static_cast<double>(i)));
    }
    return samples;
}

// Plays the samples on the default device; false when no device opens.
bool playOnDevice(const std::vector<std::int16_t>& samples) {
#ifdef KOV_HAVE_ALSA
    snd_pcm_t* pcm = nullptr;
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
            n = snd_pcm_recover(pcm, static_cast<int>(n), 1);
            if (n < 0) {
                break;
            }
            continue;
        }
        done += static_cast<std::size_t>(n);
    }
    snd_pcm_drain(pcm);
    snd_pcm_close(pcm);
    return true;
#else
    (void)samples;
    return false;
#endif
}

}  // namespace

const char* AlarmName(AlarmKind kind) {
    switch (kind) {
        case AlarmKind::Note:
            return "note";
        case AlarmKind::Warning:
            return "warning";
        case AlarmKind::Error:
            return "error";
    }
    return "note";
}

Beeper::Beeper(Output output) : m_output(output) {
    if (const char* log = std::getenv("KOV_BEEP_LOG")) {
        m_logPath = log;
    }
    m_thread = std::jthread([this](std::stop_token stop) { run(stop); });
}

Beeper::~Beeper() {
    m_thread.request_stop();
    m_cv.notify_all();
}

void Beeper::beep(int frequencyHz, int durationMs) {
    record("beep " + std::to_string(frequencyHz) + " " + std::to_string(durationMs));
    {
        std::lock_guard lock(m_mutex);
        m_tones.push_back({frequencyHz, durationMs});
    }
    m_cv.notify_one();
}

void Beeper::alarm(AlarmKind kind) {
    record(std::string("alarm ") + AlarmName(kind));
    for (const AlarmTone& t : kAlarmTones) {
        if (t.kind == kind) {
            std::lock_guard lock(m_mutex);
            m_tones.push_back({t.frequencyHz, t.durationMs});
        }
    }
    m_cv.notify_one();
}

std::vector<std::string> Beeper::calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
}

void Beeper::record(const std::string& line) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back(line);
    if (!m_logPath.empty()) {
        std::ofstream(m_logPath, std::ios::app) << line << '\n';
    }
}

void Beeper::play(const Tone& tone) {
    if (m_output == Output::Silent || tone.frequencyHz <= 0 || tone.durationMs <= 0) {
        return;
    }
    if (!playOnDevice(sineSamples(tone.frequencyHz, tone.durationMs))) {
        // The bell belongs to the window system, which only the main thread may use.
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(app, [] { QApplication::beep(); }, Qt::QueuedConnection);
        }
    }
}

void Beeper::run(std::stop_token stop) {
    for (;;) {
        Tone tone{};
        {
            std::unique_lock lock(m_mutex);
            if (!m_cv.wait(lock, stop, [this] { return !m_tones.empty(); })) {
                return;
            }
            tone = m_tones.front();
            m_tones.pop_front();
        }
        play(tone);
    }
}

}  // namespace kov
