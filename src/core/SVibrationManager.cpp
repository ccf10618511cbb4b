/*
 * Plays short and long haptic pulses when the player's switch is on, and can limit how often a
 * keyed pulse repeats. CheckInit reads the stored switch and hooks into the root's frame
 * callbacks, which drain the limits over time.
 */
#include "core/SVibrationManager.h"

#include "core/PrefSwitch.h"
#include "core/SPlayer.h"
#include "engine/audio/Haptics.h"
#include "engine/platform/Time.h"

SVibrationManager& SVibrationManager::instance() {
    if (!s_instance) s_instance = new SVibrationManager();
    return *s_instance;
}

void SVibrationManager::ResetForTests() {
    delete s_instance;
    s_instance = nullptr;
}

SVibrationManager::~SVibrationManager() {
    // The frame callback captures `this`, so it must be gone before the object is. Without the
    // check, instance() would build a new root during teardown.
    if (_isInit && SPlayer::hasInstance()) SPlayer::instance().RemoveUpdate(this);
}

void SVibrationManager::CheckInit() {
    if (_isInit) return;
    _isInit = true;
    _isVibrationOpen = PrefSwitch::Read(S_PREF_VIBRATION_OPEN, _isVibrationOpen);
    SPlayer::instance().AddUpdate(this, [this] { Update(engine::Time::deltaTime()); });
}

void SVibrationManager::Update(float dt) {
    _limits.Drain(dt);
}

bool SVibrationManager::isVibrationOpen() {
    return instance()._isVibrationOpen;
}

void SVibrationManager::isVibrationOpen(bool value) {
    SVibrationManager& m = instance();
    // An unchanged value is not written to the preferences again.
    if (m._isVibrationOpen == value) return;
    m._isVibrationOpen = value;
    PrefSwitch::Store(S_PREF_VIBRATION_OPEN, value);
}

void SVibrationManager::ShortVibrate() {
    if (instance()._isVibrationOpen) engine::Haptics::Pulse(SHORT_MS, 0.45f);
}

void SVibrationManager::LongVibrate() {
    if (instance()._isVibrationOpen) engine::Haptics::Pulse(LONG_MS, 0.9f);
}

void SVibrationManager::ShortVibrateLimit(const std::string& key, int limit, float duration) {
    SVibrationManager& m = instance();
    // Tested before TryPass, so requests made while vibration is off never reach the limiter.
    if (!m._isVibrationOpen) return;
    if (m._limits.TryPass(key, duration, limit)) ShortVibrate();
}
