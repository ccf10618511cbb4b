/*
 * Plays music and one-shot sounds through the engine's audio layer, as far as the two stored
 * switches allow. The static calls work on one instance made on first use, which CheckInit hooks
 * to the player's frame update and running state. Each frame, Update drains two sets of limit
 * buckets and moves the music pitch. The limited plays ask a bucket first and then hand over to
 * the plain ones.
 */
#include "core/SAudioManager.h"

#include <algorithm>

#include "core/AudioConfig.h"
#include "core/GameSounds.h"
#include "core/PrefSwitch.h"
#include "core/SPlayer.h"
#include "engine/audio/Audio.h"
#include "engine/gui/UIPackage.h"
#include "engine/platform/Time.h"

using engine::Audio;
using engine::AudioBus;

SAudioManager& SAudioManager::instance() {
    if (!s_instance) s_instance = new SAudioManager();
    return *s_instance;
}

void SAudioManager::ResetForTests() {
    delete s_instance;
    s_instance = nullptr;
}

SAudioManager::~SAudioManager() {
    if (!_isInit) return;
    // The player may be gone before this object. While it exists both callbacks have to be
    // removed, since they capture this object's pointer.
    if (SPlayer::hasInstance()) {
        SPlayer::listener().Remove(this);
        SPlayer::instance().RemoveUpdate(this);
    }
    Audio::StopMusic();
    Audio::SetMusicPitch(1.f);
    Audio::SetPaused(false);
}

void SAudioManager::CheckInit() {
    if (_isInit) return;
    _isInit = true;
    Audio::Init();
    AudioConfig::Register();  // before any scene that holds one loads
    // The member defaults, true for both switches, apply when nothing is stored, so a first run
    // starts with music and sound on.
    _isMusicOpen = PrefSwitch::Read(S_PREF_MUSIC_OPEN, _isMusicOpen);
    _isSoundOpen = PrefSwitch::Read(S_PREF_SOUND_OPEN, _isSoundOpen);
    Audio::SetMusicPitch(1.f);
    SPlayer::listener().OnRunningChange(this, [this] { OnRunningChange(); });
    SPlayer::instance().AddUpdate(this, [this] { Update(engine::Time::deltaTime()); });
}

void SAudioManager::Update(float dt) {
    _limitSounds.Drain(dt);
    _uiLimitSounds.Drain(dt);
    TweenItem& t = _musicPitchTween;
    if (t.running) {
        t.passTime += dt;
        // Clamped to 1 so a long frame cannot overshoot the target; a duration of zero or less
        // counts as finished, which also avoids the division. Going from 1 to 2 over 4 s, a
        // passTime of 1 gives k = 0.25 and a pitch of 1.25.
        float k = t.duration > 0.f ? std::min(1.f, t.passTime / t.duration) : 1.f;
        t.curValue = t.startValue + (t.endValue - t.startValue) * k;
        Audio::SetMusicPitch(t.curValue);
        if (k >= 1.f) t.running = false;
    }
}

void SAudioManager::OnRunningChange() {
    // The effects belong to the table: they hold while it stands still.
    if (_isSoundOpen) Audio::SetPaused(!SPlayer::isRunning());
}

bool SAudioManager::isMusicOpen() {
    return instance()._isMusicOpen;
}

void SAudioManager::isMusicOpen(bool value) {
    SAudioManager& m = instance();
    if (m._isMusicOpen == value) return;
    // Has to be set before PlayMusic below, which only remembers the clip while the switch reads
    // off.
    m._isMusicOpen = value;
    PrefSwitch::Store(S_PREF_MUSIC_OPEN, value);
    if (!value) {
        // The current clip stays remembered, so switching music on again can start it.
        StopMusic();
    } else if (m._currentMusicClip) {
        PlayMusic(m._currentMusicClip);
    }
}

bool SAudioManager::isSoundOpen() {
    return instance()._isSoundOpen;
}

void SAudioManager::isSoundOpen(bool value) {
    SAudioManager& m = instance();
    if (m._isSoundOpen == value) return;
    m._isSoundOpen = value;
    PrefSwitch::Store(S_PREF_SOUND_OPEN, value);
    // The table may have stopped or resumed while sound was off; without this the effects
    // could stay held by a pause that no longer applies.
    if (value && m._isInit) Audio::SetPaused(!SPlayer::isRunning());
    // The UI toolkit's own sounds go through PlayUIPackageSound, which checks the switch.
}

bool SAudioManager::isMusicPlaying() {
    SAudioManager& m = instance();
    return m._isMusicPlaying && Audio::isMusicPlaying();
}

void SAudioManager::PlayMusic(const Clip& clip) {
    SAudioManager& m = instance();
    // Stored before the switch is checked, so a clip asked for while music is off starts once it
    // is turned on.
    m._currentMusicClip = clip;
    if (!m._isMusicOpen) return;
    Audio::StopMusic();
    // An empty clip therefore acts as a stop that also forgets the current clip.
    if (!clip) {
        m._isMusicPlaying = false;
        return;
    }
    Audio::PlayMusic(clip, true);
    m._isMusicPlaying = true;
}

void SAudioManager::StopMusic() {
    SAudioManager& m = instance();
    if (!m._isMusicPlaying) return;
    Audio::StopMusic();
    m._isMusicPlaying = false;
}

const SAudioManager::Clip& SAudioManager::currentMusicClip() {
    return instance()._currentMusicClip;
}

void SAudioManager::SetMainBackgroundMusic(const Clip& clip) {
    instance()._mainBackgroundMusic = clip;
}

const SAudioManager::Clip& SAudioManager::mainBackgroundMusic() {
    return instance()._mainBackgroundMusic;
}

void SAudioManager::MusicPitchTo(float target, float duration) {
    TweenItem& t = instance()._musicPitchTween;
    t.running = true;
    // Starting from the engine's present pitch lets a new change take over from one still under
    // way without a jump.
    t.startValue = Audio::musicPitch();
    t.curValue = t.startValue;
    t.endValue = target;
    t.duration = duration;
    t.passTime = 0.f;
    // With no duration the target applies at once instead of on the next frame; a dt of 0 adds no
    // time to the bucket clocks.
    if (duration <= 0.f) instance().Update(0.f);
}

void SAudioManager::PlaySound(const Clip& clip) {
    if (!instance()._isSoundOpen || !clip) return;
    Audio::Play(*clip, AudioBus::Effects);
}

void SAudioManager::PlayUISound(const Clip& clip) {
    if (!instance()._isSoundOpen || !clip) return;
    Audio::Play(*clip, AudioBus::Interface);
}

void SAudioManager::PlayUIPackageSound(const std::string& url, float volume) {
    if (!instance()._isSoundOpen || url.empty()) return;
    // A sound item of a loaded package names its clip and may set its own volume; other
    // addresses get the sound their name suggests.
    engine::AudioClipPtr clip;
    if (engine::UIPackage::Exists(url)) {
        const engine::PackageItem* item = engine::UIPackage::GetItemByURL(url);
        if (item && item->type == "sound" && item->def.is_object()) {
            clip = GameSounds::Get(item->def.value("clip", std::string()));
            const auto& v = item->def.find("volume");
            // The item's volume scales the caller's and does not replace it: 0.5 on the item and
            // 0.8 from the caller give 0.4.
            if (v != item->def.end() && v->is_number()) volume *= v->get<float>();
        }
    }
    // Reached for an address outside the loaded packages, for an item that is not a sound, and for
    // a sound item that yielded no clip.
    if (!clip) clip = GameSounds::ForPackageItem(url);
    Audio::Play(*clip, AudioBus::Interface, volume);
}

const std::string& SAudioManager::KeyOf(const Clip& clip) {
    // The function returns a reference, so the key for a null clip needs static storage; a
    // temporary would dangle. Null clips thus share one key.
    static const std::string none;
    return clip ? clip->name() : none;
}

void SAudioManager::PlaySoundLimit(const Clip& clip, const std::string& key, float duration,
                                   int limit) {
    SAudioManager& m = instance();
    // Checked before the bucket, so plays that are switched off do not use up counts.
    if (!m._isSoundOpen) return;
    if (m._limitSounds.TryPass(key, duration, limit)) PlaySound(clip);
}

void SAudioManager::PlaySoundLimit(const Clip& clip, float duration, int limit) {
    PlaySoundLimit(clip, KeyOf(clip), duration, limit);
}

void SAudioManager::PlayUISoundLimit(const Clip& clip, const std::string& key, float duration,
                                     int limit) {
    SAudioManager& m = instance();
    if (!m._isSoundOpen) return;
    // Interface sounds have their own buckets, so a key used for both kinds is counted separately.
    if (m._uiLimitSounds.TryPass(key, duration, limit)) PlayUISound(clip);
}

void SAudioManager::PlayUISoundLimit(const Clip& clip, float duration, int limit) {
    PlayUISoundLimit(clip, KeyOf(clip), duration, limit);
}

bool SAudioManager::AllowPlaySoundLimit(const std::string& key) {
    return instance()._limitSounds.Allow(key);
}
bool SAudioManager::AllowPlaySoundLimit(const Clip& clip) {
    return AllowPlaySoundLimit(KeyOf(clip));
}
bool SAudioManager::AllowPlayUISoundLimit(const std::string& key) {
    return instance()._uiLimitSounds.Allow(key);
}
bool SAudioManager::AllowPlayUISoundLimit(const Clip& clip) {
    return AllowPlayUISoundLimit(KeyOf(clip));
}

// The switches and the clip come from this object; the pitch, pause, device and play figures come
// from the engine.
nlohmann::json SAudioManager::StateJson() const {
    return {{"musicOpen", _isMusicOpen},
            {"soundOpen", _isSoundOpen},
            {"musicPlaying", _isMusicPlaying && Audio::isMusicPlaying()},
            {"music", _currentMusicClip ? _currentMusicClip->name() : ""},
            {"musicPitch", Audio::musicPitch()},
            {"effectsPaused", Audio::isPaused()},
            {"device", Audio::driverName()},
            {"effectPlays", Audio::PlayCount(AudioBus::Effects)},
            {"uiPlays", Audio::PlayCount(AudioBus::Interface)},
            {"lastEffect", Audio::LastPlayed(AudioBus::Effects)},
            {"lastUISound", Audio::LastPlayed(AudioBus::Interface)}};
}
