#pragma once
// The game's sounds, synthesised on first use: coin clinks and drops, slot and reward
// jingles, interface clicks and the two music loops. Each is made once and shared.
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace GameSounds {

// A clip by name (the AudioConfig names without the leading underscore, e.g.
// "mainBackgroundMusic", "coinPickUp1"); null for an unknown name.
engine::AudioClipPtr Get(const std::string& name);
// Whether Get knows the name (without making the sound).
bool Has(const std::string& name);
// Every name Get knows.
const std::vector<std::string>& Names();
// A sound of a UI package, by "ui://package/item" address or item name: chosen by what the
// item is (button, reward, spin, bubble …); never null.
engine::AudioClipPtr ForPackageItem(const std::string& url);
// Forgets every clip made so far (tests, device restarts).
void Clear();

}  // namespace GameSounds
