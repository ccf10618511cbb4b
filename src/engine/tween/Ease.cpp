/*
 * Turns linear progress into eased progress and converts curves to and from their text names.
 * EaseValue clamps its input, answers both ends itself and sends the rest through a switch to the
 * matching tweeny curve. The names live in one constant table that EaseName and ParseEase search
 * in opposite directions, so a name given by one can be read back by the other. Nothing here keeps
 * state between calls.
 */
#include "engine/tween/Ease.h"

#include <tweeny/easing.h>

#include <algorithm>

namespace engine {

namespace {
// Runs a tweeny curve from 0 to 1, so the result is the eased fraction itself. The word template
// is required because run is a member template of a dependent type.
template <typename E>
float Run(const E& e, float t) {
    return e.template run<float>(t, 0.f, 1.f);
}

struct EaseEntry {
    Ease ease;
    const char* name;
};

// Both lookups compare entries instead of indexing, so the order here is free. A curve left out
// would be named "linear" by EaseName and refused by ParseEase.
constexpr EaseEntry kNames[] = {
    {Ease::Linear, "linear"},
    {Ease::InSine, "inSine"},
    {Ease::OutSine, "outSine"},
    {Ease::InOutSine, "inOutSine"},
    {Ease::InQuad, "inQuad"},
    {Ease::OutQuad, "outQuad"},
    {Ease::InOutQuad, "inOutQuad"},
    {Ease::InCubic, "inCubic"},
    {Ease::OutCubic, "outCubic"},
    {Ease::InOutCubic, "inOutCubic"},
    {Ease::InQuart, "inQuart"},
    {Ease::OutQuart, "outQuart"},
    {Ease::InOutQuart, "inOutQuart"},
    {Ease::InQuint, "inQuint"},
    {Ease::OutQuint, "outQuint"},
    {Ease::InOutQuint, "inOutQuint"},
    {Ease::InExpo, "inExpo"},
    {Ease::OutExpo, "outExpo"},
    {Ease::InOutExpo, "inOutExpo"},
    {Ease::InCirc, "inCirc"},
    {Ease::OutCirc, "outCirc"},
    {Ease::InOutCirc, "inOutCirc"},
    {Ease::InElastic, "inElastic"},
    {Ease::OutElastic, "outElastic"},
    {Ease::InOutElastic, "inOutElastic"},
    {Ease::InBack, "inBack"},
    {Ease::OutBack, "outBack"},
    {Ease::InOutBack, "inOutBack"},
    {Ease::InBounce, "inBounce"},
    {Ease::OutBounce, "outBounce"},
    {Ease::InOutBounce, "inOutBounce"},
};
}  // namespace

float EaseValue(Ease ease, float t) {
    using E = tweeny::easing;
    t = std::clamp(t, 0.f, 1.f);
    // The curves are exact at the ends; some of tweeny's formulas are off by a float ulp there.
    if (t <= 0.f) return 0.f;
    if (t >= 1.f) return 1.f;
    // There is no default label, so a compiler that checks enum switches can report a curve
    // without a case. InQuad, for example, turns 0.5 into 0.5 * 0.5 = 0.25.
    switch (ease) {
        case Ease::Linear:
            return Run(E::linear, t);
        case Ease::InSine:
            return Run(E::sinusoidalIn, t);
        case Ease::OutSine:
            return Run(E::sinusoidalOut, t);
        case Ease::InOutSine:
            return Run(E::sinusoidalInOut, t);
        case Ease::InQuad:
            return Run(E::quadraticIn, t);
        case Ease::OutQuad:
            return Run(E::quadraticOut, t);
        case Ease::InOutQuad:
            return Run(E::quadraticInOut, t);
        case Ease::InCubic:
            return Run(E::cubicIn, t);
        case Ease::OutCubic:
            return Run(E::cubicOut, t);
        case Ease::InOutCubic:
            return Run(E::cubicInOut, t);
        case Ease::InQuart:
            return Run(E::quarticIn, t);
        case Ease::OutQuart:
            return Run(E::quarticOut, t);
        case Ease::InOutQuart:
            return Run(E::quarticInOut, t);
        case Ease::InQuint:
            return Run(E::quinticIn, t);
        case Ease::OutQuint:
            return Run(E::quinticOut, t);
        case Ease::InOutQuint:
            return Run(E::quinticInOut, t);
        case Ease::InExpo:
            return Run(E::exponentialIn, t);
        case Ease::OutExpo:
            return Run(E::exponentialOut, t);
        case Ease::InOutExpo:
            return Run(E::exponentialInOut, t);
        case Ease::InCirc:
            return Run(E::circularIn, t);
        case Ease::OutCirc:
            return Run(E::circularOut, t);
        case Ease::InOutCirc:
            return Run(E::circularInOut, t);
        case Ease::InElastic:
            return Run(E::elasticIn, t);
        case Ease::OutElastic:
            return Run(E::elasticOut, t);
        case Ease::InOutElastic:
            return Run(E::elasticInOut, t);
        case Ease::InBack:
            return Run(E::backIn, t);
        case Ease::OutBack:
            return Run(E::backOut, t);
        case Ease::InOutBack:
            return Run(E::backInOut, t);
        case Ease::InBounce:
            return Run(E::bounceIn, t);
        case Ease::OutBounce:
            return Run(E::bounceOut, t);
        case Ease::InOutBounce:
            return Run(E::bounceInOut, t);
    }
    // Reached only by a value outside the listed curves, which then moves linearly.
    return t;
}

// Returns a string literal, so the caller may keep the pointer and must not free it.
const char* EaseName(Ease ease) {
    for (const auto& e : kNames)
        if (e.ease == ease) return e.name;
    return "linear";
}

// The match is exact and case-sensitive: "outQuart" is found, "OutQuart" is not. A match writes to
// out without a null check, so it must point to an Ease.
bool ParseEase(std::string_view name, Ease* out) {
    for (const auto& e : kNames) {
        if (name == e.name) {
            *out = e.ease;
            return true;
        }
    }
    return false;
}

}  // namespace engine
