// The 15-bit pseudo-random generator of the classic C run-time:
//   x = x * 214013 + 2531011; result = (x >> 16) & 0x7FFF
// seeded with 1 unless seeded. Noise patterns, the synthesised material
// picture and the about box's sparks all depend on this exact sequence.
#pragma once

#include <cstdint>

class CCrtRand {
public:
    explicit CCrtRand(std::uint32_t seed = 1) : m_nState(seed) {}
    void Seed(std::uint32_t seed) { m_nState = seed; }
    int Next()
    {
        m_nState = m_nState * 214013u + 2531011u;
        return static_cast<int>((m_nState >> 16) & 0x7FFF);
    }
    std::uint32_t State() const { return m_nState; }

private:
    std::uint32_t m_nState;
};

constexpr int NV_RAND_MAX = 0x7FFF;

// Process-wide stand-ins for rand()/srand(). The state is per thread, as it is
// in the run-time the programs were written for: a worker thread starts from
// seed 1 whatever the user-interface thread drew.
int NvRand();
void NvSrand(std::uint32_t seed);
// The generator behind NvRand on this thread, for code that draws many
// numbers through one reference (NvRand() and it share one sequence).
CCrtRand& NvRandGenerator();
