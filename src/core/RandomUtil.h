#pragma once
// Random draws of the game, all from the engine's one seedable generator.
#include <cassert>
#include <cstdint>
#include <span>
#include <vector>

class RandomUtil {
  public:
    // False for <= 0, true for >= 1, otherwise a draw in millionths.
    static bool IsInChance(double value);
    // [min, max)
    static int Range(int min, int max);
    // [min, max], both ends included.
    static int FromTo(int min, int max);
    static float FromTo(float min, float max);
    // -1 or +1.
    static int sign();
    // [0, 1]
    static float value();

    // Draws 1..total and returns the first index whose running sum reaches it; -1 when the
    // weights sum to less than 1. Zero weights are never chosen. `name` tags the debug log.
    static int RandomWeightIndex(std::span<const int> weights, const char* name = nullptr);
    static int RandomWeightIndex(const std::vector<int>& weights, const char* name = nullptr) {
        return RandomWeightIndex(std::span<const int>(weights), name);
    }

    template <class T>
    static const T& RandomAorB(const T& a, const T& b) {
        return Range(0, 2) == 0 ? a : b;
    }
    template <class T>
    static const T& ArrayRandom(std::span<const T> array) {
        assert(!array.empty() && "ArrayRandom of an empty array");
        return array[static_cast<size_t>(Range(0, static_cast<int>(array.size())))];
    }
    template <class T>
    static const T& ArrayRandom(const std::vector<T>& array) {
        return ArrayRandom(std::span<const T>(array));
    }
};
