#pragma once

// A synthetic heart signal for demonstrations, tests and benchmarks: narrow QRS-like pulses at
// smoothly varying RR distances, a slow baseline wander and about one level of noise, as 8-bit
// unsigned samples at 4000 per second.

#include <cstdint>
#include <random>
#include <vector>

namespace vtx {

struct HEARTBEATPARAMS {
    double seconds = 1100.0;  // length of the signal
    std::uint32_t seed = 1;   // seeds the noise and the phases of the RR variation
    int minRR = 300;          // range of the RR distances, in samples
    int maxRR = 700;
    double depth = 110.0;  // pulse depth in levels (downward from the baseline)
    double width = 1.5;    // pulse standard deviation in samples
    double tWave = 8.0;    // height of the broad upward wave after each pulse
    double wander = 6.0;   // amplitude of the baseline wander in levels
    double noise = 1.0;    // standard deviation of the noise in levels
    bool upward = false;   // pulses (and waves) point the other way
};

struct HEARTBEAT {
    std::vector<std::uint8_t> samples;
    std::vector<int> beats;  // sample index of every pulse's extremum, increasing
};

HEARTBEAT SynthesizeHeartbeat(const HEARTBEATPARAMS& params);

// Normal deviates from a seeded std::mt19937 by Box and Muller's method: the generator's output
// is fixed by the standard, so the noise is the same on every platform (the standard
// distributions are not).
class NormalDeviates {
public:
    explicit NormalDeviates(std::uint32_t seed);
    double next();
    // A uniform deviate in [0, 1).
    double uniform();

private:
    std::mt19937 m_generator;
    double m_spare = 0.0;
    bool m_hasSpare = false;
};

}  // namespace vtx
