/*
 * Advances a scaled and an unscaled clock together: at time scale 0.5, a step of 0.02 s adds 0.01
 * s to the scaled one.
 */
#include "engine/platform/Time.h"

namespace engine {

void Time::BeginFrame(float unscaledDt) {
    if (unscaledDt < 0.f) unscaledDt = 0.f;
    s_unscaledDeltaTime = unscaledDt;
    s_deltaTime = unscaledDt * s_timeScale;
    s_unscaledTime += unscaledDt;
    s_time += s_deltaTime;
    ++s_frameCount;
}

void Time::Reset() {
    s_deltaTime = s_unscaledDeltaTime = 0.f;
    s_timeScale = 1.f;
    s_time = s_unscaledTime = 0.0;
    s_frameCount = 0;
}

}  // namespace engine
