/*
 * Builds a repeatable artificial heart signal from a parameter set. SynthesizeHeartbeat draws the
 * beat positions, lays down the baseline, adds a pulse and a wave per beat in floating point, and
 * finally adds noise and rounds to bytes. One seeded generator serves all random draws, so
 * changing their order changes the signal that a seed gives.
 */
#include "Heartbeat.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Recording.h"

namespace vtx {

NormalDeviates::NormalDeviates(std::uint32_t seed) : m_generator(seed) {}

double NormalDeviates::uniform() { return m_generator() / 4294967296.0; }

// Two uniform draws give two deviates, the cosine and the sine part; the second is kept, so every
// other call draws nothing.
double NormalDeviates::next() {
    if (m_hasSpare) {
        m_hasSpare = false;
        return m_spare;
    }
    const double u1 = 1.0 - uniform();  // (0, 1]: the logarithm stays finite
    const double u2 = uniform();
    const double radius = std::sqrt(-2.0 * std::log(u1));
    const double angle = 2.0 * std::numbers::pi * u2;
    m_spare = radius * std::sin(angle);
    m_hasSpare = true;
    return radius * std::cos(angle);
}

namespace {

// Beat positions: RR distances from two slow sines of the beat number, filling the range.
std::vector<int> BeatPositions(const HEARTBEATPARAMS& p, int length, NormalDeviates& random) {
    const double phase1 = 2.0 * std::numbers::pi * random.uniform();
    const double phase2 = 2.0 * std::numbers::pi * random.uniform();
    const double middle = 0.5 * (p.minRR + p.maxRR);
    const double half = 0.5 * (p.maxRR - p.minRR);
    std::vector<int> beats;
    // Beats keep 100 samples clear at both ends, so a signal of 200 samples or fewer gets none.
    int at = 100 + static_cast<int>(random.uniform() * p.minRR);
    for (int n = 0; at < length - 100; ++n) {
        beats.push_back(at);
        // The weights add up to 1, so the variation stays within -1 and 1; with the default range
        // the distance is 500 + 200 · variation, from 300 to 700.
        const double variation = 0.75 * std::sin(2.0 * std::numbers::pi * n / 41.0 + phase1) +
                                 0.25 * std::sin(2.0 * std::numbers::pi * n / 13.0 + phase2);
        const int rr = static_cast<int>(std::lround(middle + half * variation));
        // std::clamp requires minRR <= maxRR, and a positive minRR guarantees that the loop ends.
        at += std::clamp(rr, p.minRR, p.maxRR);
    }
    return beats;
}

// Adds one beat: the narrow QRS pulse at `at` and the broad T wave after it.
void AddBeat(std::vector<double>& signal, int at, const HEARTBEATPARAMS& p, double sign) {
    // Six deviations suffice: at width 1.5 the reach is 9 samples, where the factor is exp(-18),
    // far below one level.
    const int reach = static_cast<int>(std::ceil(6.0 * p.width));
    for (int k = -reach; k <= reach; ++k) {
        const int i = at + k;
        if (i >= 0 && i < static_cast<int>(signal.size())) {
            signal[i] -= sign * p.depth * std::exp(-0.5 * k * k / (p.width * p.width));
        }
    }
    constexpr int kTDelay = 120;
    constexpr double kTWidth = 30.0;
    for (int k = -90; k <= 90; ++k) {
        const int i = at + kTDelay + k;
        // The wave covers at + 30 to at + 210 and can run past the end of the signal.
        if (i >= 0 && i < static_cast<int>(signal.size())) {
            signal[i] += sign * p.tWave * std::exp(-0.5 * k * k / (kTWidth * kTWidth));
        }
    }
}

}  // namespace

HEARTBEAT SynthesizeHeartbeat(const HEARTBEATPARAMS& p) {
    const int length = static_cast<int>(p.seconds * kSampleRate);
    NormalDeviates random(p.seed);
    HEARTBEAT beat;
    beat.beats = BeatPositions(p, length, random);
    const double sign = p.upward ? -1.0 : 1.0;
    std::vector<double> signal(std::max(length, 0));
    for (int i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        signal[i] = 128.0 + p.wander * (0.7 * std::sin(2.0 * std::numbers::pi * t / 19.0) +
                                        0.3 * std::sin(2.0 * std::numbers::pi * t / 11.0 + 1.0));
    }
    for (const int at : beat.beats) {
        AddBeat(signal, at, p, sign);
    }
    beat.samples.resize(signal.size());
    for (std::size_t i = 0; i < signal.size(); ++i) {
        const double v = std::round(signal[i] + p.noise * random.next());
        // Clamped before the cast, because converting a double outside the byte range is
        // undefined.
        beat.samples[i] = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
    }
    return beat;
}

}  // namespace vtx
