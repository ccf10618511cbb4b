#pragma once
// The sound device on SDL2_mixer: one-shot clips on two channel groups (effects and interface)
// and one looping music track with a variable pitch. Without a sound card (headless, CI, a
// failed open) the device is silent: every call still works and is counted, nothing is heard.
// Main thread only, except the mixer's own callback.
#include <cstdint>
#include <string>

#include "engine/audio/AudioClip.h"

namespace engine {

enum class AudioBus {
    Effects,    // paused by the global pause
    Interface,  // keeps playing while paused
};

class Audio {
  public:
    // Opens the device once; `forceSilent` skips the sound card. Returns whether sound is
    // heard (false: silent device).
    static bool Init(bool forceSilent = false);
    static void Shutdown();
    static bool isInit();
    static bool isSilent();
    // The SDL audio driver in use, or "silent".
    static std::string driverName();

    // Starts a one-shot; when the bus has no free channel the oldest sound makes room.
    // Effects started while paused wait for the resume. Returns false for an empty clip.
    static bool Play(const AudioClip& clip, AudioBus bus, float volume = 1.f);
    static void StopAll(AudioBus bus);

    // Global pause of the effects channels; music and interface sounds ignore it.
    static void SetPaused(bool paused);
    static bool isPaused();

    // Sounds of the bus that are being heard now / held by the pause.
    static int PlayingCount(AudioBus bus);
    static int PausedCount(AudioBus bus);
    // One-shots started on the bus since Init, and the name of the latest.
    static int64_t PlayCount(AudioBus bus);
    static std::string LastPlayed(AudioBus bus);

    // The music track, from its first frame.
    static void PlayMusic(AudioClipPtr clip, bool loop = true);
    static void StopMusic();
    static bool isMusicPlaying();
    static const AudioClip* music();
    // Playback speed and pitch of the music (1 = as recorded).
    static void SetMusicPitch(float pitch);
    static float musicPitch();
    static void SetMusicVolume(float volume);
    // Seconds into the music clip (silent device: estimated from the wall clock).
    static double musicPosition();
};

}  // namespace engine
