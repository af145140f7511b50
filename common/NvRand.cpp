/*
 * Drawing and seeding act on one generator per thread.
 */
#include "NvRand.h"

namespace {
thread_local CCrtRand g_rand;
}

int NvRand() { return g_rand.Next(); }

void NvSrand(std::uint32_t seed) { g_rand.Seed(seed); }

// The reference dies with the calling thread.
CCrtRand& NvRandGenerator() { return g_rand; }
