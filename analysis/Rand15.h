#pragma once

#include <cstdint>
#include <mutex>

namespace kov {

// The pseudo-random source of the entropy and fill-factor jobs: values 0 ... 32767 (the range
// the jobs' formulas are written for), from the linear congruential rule of the C standard's
// example (next = next * 1103515245 + 12345; value = (next / 65536) mod 32768).
class Rand15 {
public:
    static constexpr int kMax = 32767;

    explicit Rand15(std::uint32_t seed = 1) : m_next(seed) {}

    int next() {
        m_next = m_next * 1103515245u + 12345u;
        return static_cast<int>((m_next / 65536u) % 32768u);
    }
    void seed(std::uint32_t seed) { m_next = seed; }

private:
    std::uint32_t m_next;
};

// The program's one generator, seeded once at start (seed 1, as the runtime's rand() is until
// srand is called). Jobs on different threads draw from it under its lock.
class ProgramRandom {
public:
    static int next() {
        std::lock_guard lock(mutex());
        return generator().next();
    }

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static Rand15& generator() {
        static Rand15 g;
        return g;
    }
};

}  // namespace kov
