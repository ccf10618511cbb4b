#pragma once
// Background music and one-shot sounds, with the player's music and sound switches kept in the
// preferences. Effects pause while the table is stopped; music and interface sounds keep
// playing. Rate-limited plays keep a shower of coins to a few clicks. Lives on the persistent
// player hook for the whole run; main thread only.
#include <nlohmann/json.hpp>
#include <string>

#include "core/LimitBuckets.h"
#include "engine/audio/AudioClip.h"

// A linear change of a value over time.
struct TweenItem {
    bool running = false;
    float startValue = 0.f;
    float endValue = 0.f;
    float curValue = 0.f;
    float duration = 0.f;
    float passTime = 0.f;
};

class SAudioManager {
  public:
    using Clip = engine::AudioClipPtr;
    static inline const std::string S_PREF_MUSIC_OPEN = "S_PREF_MUSIC_OPEN";
    static inline const std::string S_PREF_SOUND_OPEN = "S_PREF_SOUND_OPEN";

    static SAudioManager& instance();
    static bool hasInstance() { return s_instance != nullptr; }
    static void ResetForTests();

    // Opens the sound device (silent without one), reads the switches, follows the table's
    // running state and drains the buckets every frame. Once.
    void CheckInit();
    // Per-frame work: bucket drain, music pitch change.
    void Update(float dt);

    static bool isMusicOpen();
    // Stored at once; off stops the music, on starts the current clip from its beginning.
    static void isMusicOpen(bool value);
    static bool isSoundOpen();
    // Stored at once; also switches the UI toolkit's own sounds.
    static void isSoundOpen(bool value);
    static bool isMusicPlaying();

    // Remembers `clip` as current and, with music on, plays it from the start, looping.
    static void PlayMusic(const Clip& clip);
    static void StopMusic();
    static const Clip& currentMusicClip();
    static void SetMainBackgroundMusic(const Clip& clip);
    static const Clip& mainBackgroundMusic();
    // Linear pitch change from the current pitch to `target` over `duration` seconds.
    static void MusicPitchTo(float target, float duration);

    // One-shots, with sound on and a clip given. Effects pause with the table.
    static void PlaySound(const Clip& clip);
    static void PlayUISound(const Clip& clip);
    // A sound item of a UI package ("ui://package/item") on the interface channels.
    static void PlayUIPackageSound(const std::string& url, float volume = 1.f);

    // Rate-limited plays under `key` (or the clip's name): at most `limit` plays counted,
    // one count drained every `duration` seconds.
    static void PlaySoundLimit(const Clip& clip, const std::string& key, float duration, int limit);
    static void PlaySoundLimit(const Clip& clip, float duration, int limit);
    static void PlayUISoundLimit(const Clip& clip, const std::string& key, float duration,
                                 int limit);
    static void PlayUISoundLimit(const Clip& clip, float duration, int limit);
    static bool AllowPlaySoundLimit(const std::string& key);
    static bool AllowPlaySoundLimit(const Clip& clip);
    static bool AllowPlayUISoundLimit(const std::string& key);
    static bool AllowPlayUISoundLimit(const Clip& clip);

    const LimitBuckets& limitSounds() const { return _limitSounds; }
    const LimitBuckets& uiLimitSounds() const { return _uiLimitSounds; }
    const TweenItem& musicPitchTween() const { return _musicPitchTween; }

    // Switches, music and device figures for the automation "state" answer.
    nlohmann::json StateJson() const;

  private:
    SAudioManager() = default;
    ~SAudioManager();
    void OnRunningChange();
    static const std::string& KeyOf(const Clip& clip);

    static inline SAudioManager* s_instance = nullptr;
    bool _isInit = false;
    bool _isMusicOpen = true;
    bool _isSoundOpen = true;
    bool _isMusicPlaying = false;
    Clip _mainBackgroundMusic;
    Clip _currentMusicClip;
    TweenItem _musicPitchTween;
    LimitBuckets _limitSounds;
    LimitBuckets _uiLimitSounds;
};
