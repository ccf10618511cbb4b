/*
 * Turns the engine generator's uniform draws into chances, ranges, signs and weighted picks.
 */
#include "core/RandomUtil.h"

#include "core/Util.h"
#include "engine/platform/Random.h"

bool RandomUtil::IsInChance(double value) {
    if (value <= 0.0) return false;
    if (value >= 1.0) return true;
    // A value of 0.25 gives 250000, so draws 0 to 249999 pass; a value below one millionth
    // truncates to 0 and never passes.
    int bound = static_cast<int>(value * 1000000.0);
    return engine::Random::Range(0, 1000000) < bound;
}

int RandomUtil::Range(int min, int max) {
    return engine::Random::Range(min, max);
}

int RandomUtil::FromTo(int min, int max) {
    return static_cast<int>(engine::Random::FromTo(min, max));
}

float RandomUtil::FromTo(float min, float max) {
    return engine::Random::Range(min, max);
}

int RandomUtil::sign() {
    return engine::Random::Range(0, 2) == 0 ? -1 : 1;
}

float RandomUtil::value() {
    return engine::Random::Value();
}

int RandomUtil::RandomWeightIndex(std::span<const int> weights, const char* name) {
    // Summed in 64 bits so that large int weights cannot overflow the total.
    int64_t total = 0;
    for (int w : weights)
        total += w;
    if (total < 1) {
        if (name) Util::LogDebug(name, "totalKey:", total);
        return -1;
    }
    int64_t r = engine::Random::FromTo(1, total);
    if (name) Util::LogDebug(name, fmt::format("randomKey:{}, totalKey:{}", r, total));
    int64_t sum = 0;
    for (size_t i = 0; i < weights.size(); ++i) {
        // With weights 2, 0, 3 the total is 5: draws 1 and 2 pick index 0, draws 3 to 5 pick index
        // 2.
        sum += weights[i];
        if (sum >= r) return static_cast<int>(i);
    }
    return static_cast<int>(weights.size()) - 1;  // unreachable with non-negative weights
}
