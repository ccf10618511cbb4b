#pragma once
// Short and long vibrations, with the player's switch kept in the preferences and
// rate-limited pulses by key. Main thread only.
#include <string>

#include "core/LimitBuckets.h"

class SVibrationManager {
  public:
    static inline const std::string S_PREF_VIBRATION_OPEN = "S_PREF_VIBRATION_OPEN";
    static constexpr unsigned SHORT_MS = 40;
    static constexpr unsigned LONG_MS = 400;

    static SVibrationManager& instance();
    static bool hasInstance() { return s_instance != nullptr; }
    static void ResetForTests();

    // Reads the switch and drains the buckets every frame. Once.
    void CheckInit();
    void Update(float dt);

    static bool isVibrationOpen();
    // Stored at once.
    static void isVibrationOpen(bool value);
    static void ShortVibrate();
    static void LongVibrate();
    // At most `limit` short pulses counted under `key`, one drained every `duration` s.
    static void ShortVibrateLimit(const std::string& key, int limit, float duration);

    const LimitBuckets& limits() const { return _limits; }

  private:
    SVibrationManager() = default;
    ~SVibrationManager();
    static inline SVibrationManager* s_instance = nullptr;
    bool _isInit = false;
    bool _isVibrationOpen = true;
    LimitBuckets _limits;
};
