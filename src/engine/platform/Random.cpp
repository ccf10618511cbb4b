/*
 * Draws every value from one shared engine, so the same seed and the same order of calls repeat a
 * run.
 */
#include "engine/platform/Random.h"

namespace engine {

void Random::Seed(uint64_t seed) {
    s_seed = seed;
    s_engine.seed(seed);
}

void Random::SeedFromDevice() {
    std::random_device rd;
    // Each draw gives 32 bits; two fill the 64-bit seed.
    Seed((uint64_t(rd()) << 32) ^ rd());
}

int Random::Range(int min, int max) {
    if (max <= min) return min;
    // The distribution includes both ends: Range(0, 6) gives 0 to 5.
    std::uniform_int_distribution<int> d(min, max - 1);
    return d(s_engine);
}

int64_t Random::FromTo(int64_t min, int64_t max) {
    if (max <= min) return min;
    std::uniform_int_distribution<int64_t> d(min, max);
    return d(s_engine);
}

float Random::Value() {
    std::uniform_real_distribution<float> d(0.f, 1.f);
    return d(s_engine);
}

float Random::Range(float min, float max) {
    if (max <= min) return min;
    return min + (max - min) * Value();
}

}  // namespace engine
