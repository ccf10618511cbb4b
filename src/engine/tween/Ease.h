#pragma once
#include <string>
#include <string_view>

namespace engine {

// The standard easing curves. Names in UI packages and logs use the lower-camel form
// ("outQuart", "inOutBack").
enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InElastic,
    OutElastic,
    InOutElastic,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce,
};

inline constexpr int kEaseCount = static_cast<int>(Ease::InOutBounce) + 1;

// Eased progress for t in [0, 1] (clamped): 0 at t = 0, 1 at t = 1; back and elastic overshoot.
float EaseValue(Ease ease, float t);

const char* EaseName(Ease ease);
// False (and `out` untouched) for an unknown name.
bool ParseEase(std::string_view name, Ease* out);

}  // namespace engine
