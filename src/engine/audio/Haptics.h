#pragma once
// Vibration through SDL game-controller rumble. Phones get their pulses from the platform;
// on the desktop the first connected controller rumbles, and without one nothing happens.
#include <cstdint>

namespace engine {

class Haptics {
  public:
    // A pulse of `milliseconds` at `strength` in [0, 1]. Returns whether a controller took it.
    static bool Pulse(uint32_t milliseconds, float strength);
    // Pulses asked for since start (taken or not).
    static int64_t pulseCount();
    static bool hasController();
    static void Shutdown();
};

}  // namespace engine
