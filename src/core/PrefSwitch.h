#pragma once
// The player's on/off switches (music, sound, vibration) in the preferences: stored as 1 or 0
// and flushed at once, so a switch survives a crash right after it was flipped.
#include <string>

#include "engine/platform/Prefs.h"

namespace PrefSwitch {
// On exactly when the stored value is 1; `current` when nothing is stored.
inline bool Read(const std::string& key, bool current) {
    return engine::Prefs::Get().GetInt(key, current ? 1 : 0) == 1;
}
inline void Store(const std::string& key, bool on) {
    engine::IPrefs& p = engine::Prefs::Get();
    p.SetInt(key, on ? 1 : 0);
    p.Flush();
}
}  // namespace PrefSwitch
