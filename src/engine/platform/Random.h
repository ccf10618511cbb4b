#pragma once
#include <cstdint>
#include <random>

namespace engine {

// The one uniform generator of the game. Seeded from --seed for repeatable runs, otherwise
// from the device's entropy.
class Random {
  public:
    static void Seed(uint64_t seed);
    static void SeedFromDevice();
    static uint64_t seed() { return s_seed; }
    // Integer in [min, max) (min when the range is empty).
    static int Range(int min, int max);
    // Integer in [min, max] (both ends).
    static int64_t FromTo(int64_t min, int64_t max);
    // Float in [0, 1].
    static float Value();
    // Float in [min, max].
    static float Range(float min, float max);
    static std::mt19937_64& engine() { return s_engine; }

  private:
    static inline std::mt19937_64 s_engine{0x5eedULL};
    static inline uint64_t s_seed = 0x5eedULL;
};

}  // namespace engine
