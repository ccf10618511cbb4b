#pragma once
#include <cstdint>

namespace engine {

// Frame clock of the main loop. The app sets it once at the start of every frame; everything
// else only reads it, so all systems of one frame see the same times.
class Time {
  public:
    static float deltaTime() { return s_deltaTime; }  // scaled by timeScale
    static float unscaledDeltaTime() { return s_unscaledDeltaTime; }
    static float timeScale() { return s_timeScale; }
    static void setTimeScale(float s) { s_timeScale = s < 0.f ? 0.f : s; }
    static double time() { return s_time; }  // scaled seconds since start
    static double unscaledTime() { return s_unscaledTime; }
    static int64_t frameCount() { return s_frameCount; }

    // Called by the frame loop (and by tests that drive frames by hand).
    static void BeginFrame(float unscaledDt);
    static void Reset();

  private:
    static inline float s_deltaTime = 0.f;
    static inline float s_unscaledDeltaTime = 0.f;
    static inline float s_timeScale = 1.f;
    static inline double s_time = 0.0;
    static inline double s_unscaledTime = 0.0;
    static inline int64_t s_frameCount = 0;
};

}  // namespace engine
