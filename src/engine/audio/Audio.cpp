/*
 * Plays sound effects and one music track through SDL_mixer, or imitates playback with a clock
 * when no device is open. Play sends a clip to one of two channel groups, while music bypasses the
 * channels: MixMusic writes it into the output on the mixer thread. All state sits in one State
 * object, and its music part is guarded by musicMutex because both threads use it. In silent mode
 * voices and music positions are worked out from elapsed time, so the queries still give sensible
 * answers. Play, PlayMusic and SetPaused call Init themselves if nobody has.
 */
#include "engine/audio/Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <set>
#include <vector>

#include "engine/platform/Log.h"

namespace engine {

namespace {

// Effects own channels 0 to 11 and the interface 12 to 15, so a burst of effects cannot take a
// channel from the interface.
constexpr int kEffectChannels = 12;
constexpr int kInterfaceChannels = 4;
constexpr int kTotalChannels = kEffectChannels + kInterfaceChannels;

// Serves both as the SDL_mixer group tag and as the index into State::plays and State::last, so it
// has to stay 0 or 1.
int Tag(AudioBus bus) {
    return bus == AudioBus::Effects ? 0 : 1;
}
int FirstChannel(AudioBus bus) {
    return bus == AudioBus::Effects ? 0 : kEffectChannels;
}
int ChannelCount(AudioBus bus) {
    return bus == AudioBus::Effects ? kEffectChannels : kInterfaceChannels;
}

// Seconds on a steady clock, which does not jump when the system time is changed.
double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Without a sound card, sounds only take their time so the counts stay meaningful.
struct SilentVoice {
    AudioBus bus;
    double end;        // wall clock, while running
    double remaining;  // while paused
    bool paused;
};

// With a device, MixMusic advances pos; in silent mode pos stands still and baseTime with basePos
// give the position. Access needs musicMutex.
struct MusicState {
    std::shared_ptr<const AudioClip> clip;
    double pos = 0;  // frame position, fractional
    float pitch = 1.f;
    float volume = 1.f;
    bool loop = true;
    bool playing = false;
    // Silent device: position = basePos + (now - baseTime) * pitch.
    double baseTime = 0;
    // Counted in frames, so elapsed seconds are multiplied by kAudioRate as well as by pitch.
    double basePos = 0;
};

struct State {
    bool init = false;
    bool silent = true;
    bool paused = false;
    std::string driver = "silent";
    int64_t plays[2] = {0, 0};
    std::string last[2];
    std::vector<SilentVoice> voices;
    // Clips that currently hold a Mix_Chunk, so Shutdown can free them before the device closes.
    // The pointers own nothing; a clip takes itself out in ReleaseChunk, which its destructor
    // calls.
    std::set<const AudioClip*> chunked;
    std::mutex musicMutex;  // shared with the mixer thread
    MusicState music;
};

State& S() {
    // Never destroyed: the mixer thread may still call in while the process exits.
    static State* s = new State();
    return *s;
}

bool DeviceOpen() {
    return S().init && !S().silent;
}

// Mixer callback installed by Init. It resamples by linear interpolation: at pos 10.25, with
// samples 100 and 200 in frames 10 and 11, the value is 125 before volume.
void MixMusic(void*, Uint8* stream, int len) {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.musicMutex);
    MusicState& m = s.music;
    if (!m.playing || !m.clip || m.clip->frameCount() == 0) return;
    const auto& pcm = m.clip->frames();
    const size_t n = m.clip->frameCount();
    // Relies on the signed 16-bit format that Init requests without allowing changes.
    auto* out = reinterpret_cast<int16_t*>(stream);
    const int frames = len / static_cast<int>(sizeof(int16_t) * kAudioChannels);
    for (int i = 0; i < frames; ++i) {
        size_t a = static_cast<size_t>(m.pos);
        // The last frame blends into frame 0 when looping, which keeps the seam smooth; otherwise
        // it blends with itself, so nothing past the end is read.
        size_t b = a + 1 < n ? a + 1 : (m.loop ? 0 : a);
        float t = static_cast<float>(m.pos - static_cast<double>(a));
        for (int c = 0; c < kAudioChannels; ++c) {
            float va = pcm[a * kAudioChannels + c];
            float vb = pcm[b * kAudioChannels + c];
            float v = (va + (vb - va) * t) * m.volume + out[i * kAudioChannels + c];
            // Adding to what the stream already holds can exceed 16 bits, so the sum is clamped
            // before the cast.
            out[i * kAudioChannels + c] = static_cast<int16_t>(std::clamp(v, -32768.f, 32767.f));
        }
        m.pos += m.pitch;
        if (m.pos >= static_cast<double>(n)) {
            if (!m.loop) {
                m.playing = false;
                break;
            }
            // Keeps the overshoot so the loop stays in time: with 100 frames, position 101 becomes
            // 1. fmod also covers a very short clip that one step passes more than once.
            m.pos = std::fmod(m.pos, static_cast<double>(n));
        }
    }
}

// Paused voices stay, because their end time is out of date until they resume. The order of the
// rest is kept, and Play relies on it to find the oldest.
void DropFinishedVoices() {
    double now = Now();
    auto& v = S().voices;
    v.erase(std::remove_if(v.begin(), v.end(),
                           [now](const SilentVoice& x) { return !x.paused && x.end <= now; }),
            v.end());
}

}  // namespace

// --- AudioClip --------------------------------------------------------------------------------

AudioClip::AudioClip(std::string name, std::vector<int16_t> stereoFrames)
    : _name(std::move(name)), _pcm(std::move(stereoFrames)) {
    // Drops half a frame at the end, so frame indexing cannot run past the data.
    if (_pcm.size() % kAudioChannels) _pcm.pop_back();
}

AudioClip::~AudioClip() {
    ReleaseChunk();
}

std::shared_ptr<AudioClip> AudioClip::FromMono(std::string name, const std::vector<float>& mono,
                                               float pan) {
    pan = std::clamp(pan, -1.f, 1.f);
    // Constant-power pan.
    const float angle = (pan + 1.f) * 0.25f * 3.14159265f;
    // At pan 0 the angle is 45 degrees and both gains come to 1. At -1 the left gain is about
    // 1.414 and the right 0, so loud samples can pass full scale and are clamped below.
    const float gl = std::cos(angle) * 1.41421356f, gr = std::sin(angle) * 1.41421356f;
    std::vector<int16_t> pcm(mono.size() * kAudioChannels);
    for (size_t i = 0; i < mono.size(); ++i) {
        float v = std::clamp(mono[i], -1.f, 1.f) * 32767.f;
        pcm[i * 2] = static_cast<int16_t>(std::clamp(v * gl, -32768.f, 32767.f));
        pcm[i * 2 + 1] = static_cast<int16_t>(std::clamp(v * gr, -32768.f, 32767.f));
    }
    return std::make_shared<AudioClip>(std::move(name), std::move(pcm));
}

// Made on first use and then cached. The result is null for an empty clip or without a device, so
// clips can be created before Init.
Mix_Chunk* AudioClip::chunk() const {
    if (!_chunk && DeviceOpen() && !_pcm.empty()) {
        // SDL_mixer plays from this memory without copying it, so _pcm must not change or go away
        // while the chunk exists.
        _chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(const_cast<int16_t*>(_pcm.data())),
                                   static_cast<Uint32>(_pcm.size() * sizeof(int16_t)));
        if (_chunk) S().chunked.insert(this);
    }
    return _chunk;
}

// Also removes the clip from State::chunked, so a caller walking that set has to walk a copy.
void AudioClip::ReleaseChunk() const {
    if (!_chunk) return;
    if (DeviceOpen()) Mix_FreeChunk(_chunk);  // halts the channels still playing it
    _chunk = nullptr;
    S().chunked.erase(this);
}

// libasound prints every failed step of its configuration straight to stderr, so a machine
// without a sound card gets a screenful of "ALSA lib ..." lines before SDL reports the plain
// failure. Route them to the debug log instead; SDL loads the same library by the same name,
// so the handler set here is the one it uses. No libasound (Android, other backends): nothing.
static void AlsaErrorToLog(const char* file, int line, const char* function, int err,
                           const char* fmt, ...) {
    // Longer messages are cut at 511 characters; vsnprintf still terminates them.
    char text[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    spdlog::debug("audio: alsa {}:{} ({}) {} [{}]", file ? file : "?", line,
                  function ? function : "?", text, err);
}

static void QuietAlsaErrors() {
    static bool done = false;
    if (done) return;
    // Set before the attempt, so a missing library is not looked for again on a later Init.
    done = true;
    // Kept open for the life of the process: the handler must stay installed.
    void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler")))
        set(&AlsaErrorToLog);
}

// --- Audio ------------------------------------------------------------------------------------

bool Audio::Init(bool forceSilent) {
    State& s = S();
    if (s.init) return !s.silent;
    s.init = true;
    // Silent mode is set up first, so each early return below leaves a working silent state.
    s.silent = true;
    s.driver = "silent";
    s.paused = false;
    if (forceSilent) return false;
    QuietAlsaErrors();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        spdlog::info("audio: no sound device ({}), running silent", SDL_GetError());
        return false;
    }
    // Fixed format: clips are made in it, so SDL converts nothing while mixing.
    if (Mix_OpenAudioDevice(kAudioRate, AUDIO_S16SYS, kAudioChannels, 1024, nullptr, 0) != 0) {
        spdlog::info("audio: cannot open the sound device ({}), running silent", Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    s.silent = false;
    const char* drv = SDL_GetCurrentAudioDriver();
    s.driver = drv ? drv : "unknown";
    Mix_AllocateChannels(kTotalChannels);
    Mix_GroupChannels(0, kEffectChannels - 1, Tag(AudioBus::Effects));
    Mix_GroupChannels(kEffectChannels, kTotalChannels - 1, Tag(AudioBus::Interface));
    // Installed last: from here the mixer thread may call MixMusic at any moment.
    Mix_HookMusic(MixMusic, nullptr);
    return true;
}

// The order matters with a device: unhook the music, halt the channels, free the chunks, then
// close. Chunks are freed while silent is still false, because ReleaseChunk calls Mix_FreeChunk
// only when the device counts as open.
void Audio::Shutdown() {
    State& s = S();
    if (!s.init) return;
    if (!s.silent) {
        Mix_HookMusic(nullptr, nullptr);
        Mix_HaltChannel(-1);
        // Walks a copy because ReleaseChunk erases from the set.
        for (const AudioClip* c : std::vector<const AudioClip*>(s.chunked.begin(), s.chunked.end()))
            c->ReleaseChunk();
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    s.chunked.clear();
    s.voices.clear();
    {
        std::lock_guard<std::mutex> lock(s.musicMutex);
        s.music = MusicState{};
    }
    s.init = false;
    s.silent = true;
    s.paused = false;
    s.driver = "silent";
    s.plays[0] = s.plays[1] = 0;
    s.last[0].clear();
    s.last[1].clear();
}

bool Audio::isInit() {
    return S().init;
}
bool Audio::isSilent() {
    return S().silent;
}
std::string Audio::driverName() {
    return S().driver;
}

// An empty clip is refused and not counted. Any other is counted and remembered before a channel
// is sought, so PlayCount tells requests, not sounds heard. In silent mode it then succeeds.
bool Audio::Play(const AudioClip& clip, AudioBus bus, float volume) {
    State& s = S();
    if (!s.init) Init();
    if (clip.frameCount() == 0) return false;
    ++s.plays[Tag(bus)];
    s.last[Tag(bus)] = clip.name();
    // Pausing concerns effects only; interface sounds still play while the game is paused.
    const bool holdPaused = bus == AudioBus::Effects && s.paused;
    if (s.silent) {
        DropFinishedVoices();
        int used = 0;
        for (const auto& v : s.voices)
            used += v.bus == bus;
        // Keeps to the same limit as the real channels: a thirteenth effect pushes out the oldest,
        // which is the first match because voices are appended in order.
        if (used >= ChannelCount(bus)) {
            auto oldest = std::find_if(s.voices.begin(), s.voices.end(),
                                       [bus](const SilentVoice& v) { return v.bus == bus; });
            s.voices.erase(oldest);
        }
        double len = clip.length();
        // For a voice held by the pause, only remaining counts: a clip of 2 seconds ends 2 seconds
        // after the resume, however long the pause lasts.
        s.voices.push_back({bus, Now() + len, len, holdPaused});
        return true;
    }
    Mix_Chunk* chunk = clip.chunk();
    if (!chunk) return false;
    // Prefers a free channel of the bus, then cuts off the one playing longest, and as a last
    // resort takes the first channel.
    int ch = Mix_GroupAvailable(Tag(bus));
    if (ch < 0) ch = Mix_GroupOldest(Tag(bus));
    if (ch < 0) ch = FirstChannel(bus);
    const int vol = static_cast<int>(std::clamp(volume, 0.f, 1.f) * MIX_MAX_VOLUME);
    if (holdPaused) {
        // Start muted and paused so not one buffer of it is heard before the resume.
        Mix_Volume(ch, 0);
        if (Mix_PlayChannel(ch, chunk, 0) < 0) return false;
        Mix_Pause(ch);
        Mix_Volume(ch, vol);
        return true;
    }
    // Volume belongs to the channel and outlives the sound, so it is set for each play; otherwise
    // the previous sound's level would carry over.
    Mix_Volume(ch, vol);
    return Mix_PlayChannel(ch, chunk, 0) >= 0;
}

// Removes paused sounds as well as running ones, and leaves the other bus, the music and the play
// counts alone.
void Audio::StopAll(AudioBus bus) {
    State& s = S();
    if (!s.init) return;
    if (s.silent) {
        s.voices.erase(std::remove_if(s.voices.begin(), s.voices.end(),
                                      [bus](const SilentVoice& v) { return v.bus == bus; }),
                       s.voices.end());
        return;
    }
    Mix_HaltGroup(Tag(bus));
}

// Holds or resumes the effects bus; music and interface sounds go on. The flag also makes Play
// hold effects that start during the pause.
void Audio::SetPaused(bool paused) {
    State& s = S();
    if (!s.init) Init();
    if (s.paused == paused) return;
    s.paused = paused;
    if (s.silent) {
        double now = Now();
        for (auto& v : s.voices) {
            if (v.bus != AudioBus::Effects) continue;
            if (paused && !v.paused) {
                // A voice due to end at 10.0 and paused at 7.5 keeps 2.5 seconds; resumed at 20.0,
                // it ends at 22.5.
                v.remaining = std::max(0.0, v.end - now);
                v.paused = true;
            } else if (!paused && v.paused) {
                v.end = now + v.remaining;
                v.paused = false;
            }
        }
        return;
    }
    for (int ch = FirstChannel(AudioBus::Effects); ch < kEffectChannels; ++ch) {
        if (paused) {
            if (Mix_Playing(ch)) Mix_Pause(ch);
        } else {
            Mix_Resume(ch);
        }
    }
}

bool Audio::isPaused() {
    return S().paused;
}

// Counts sounds that are running, without the paused ones.
int Audio::PlayingCount(AudioBus bus) {
    State& s = S();
    if (!s.init) return 0;
    int n = 0;
    if (s.silent) {
        DropFinishedVoices();
        for (const auto& v : s.voices)
            n += v.bus == bus && !v.paused;
        return n;
    }
    for (int ch = FirstChannel(bus); ch < FirstChannel(bus) + ChannelCount(bus); ++ch) {
        // Mix_Playing also reports paused channels, hence the second test.
        n += Mix_Playing(ch) && !Mix_Paused(ch);
    }
    return n;
}

int Audio::PausedCount(AudioBus bus) {
    State& s = S();
    if (!s.init) return 0;
    int n = 0;
    if (s.silent) {
        // No cleanup is needed first, since paused voices do not expire.
        for (const auto& v : s.voices)
            n += v.bus == bus && v.paused;
        return n;
    }
    for (int ch = FirstChannel(bus); ch < FirstChannel(bus) + ChannelCount(bus); ++ch) {
        n += Mix_Playing(ch) && Mix_Paused(ch);
    }
    return n;
}

// Counts since the last Shutdown, which resets it to zero.
int64_t Audio::PlayCount(AudioBus bus) {
    return S().plays[Tag(bus)];
}

std::string Audio::LastPlayed(AudioBus bus) {
    return S().last[Tag(bus)];
}

// Replaces the current track and starts from the beginning, even for the same clip. A null or
// empty clip stops the music. Pitch and volume carry over from the previous track.
void Audio::PlayMusic(AudioClipPtr clip, bool loop) {
    State& s = S();
    if (!s.init) Init();
    std::shared_ptr<const AudioClip> old;
    {
        std::lock_guard<std::mutex> lock(s.musicMutex);
        old = std::move(s.music.clip);
        s.music.clip = std::move(clip);
        s.music.pos = 0;
        s.music.loop = loop;
        s.music.playing = s.music.clip && s.music.clip->frameCount() > 0;
        s.music.baseTime = Now();
        s.music.basePos = 0;
    }
    // `old` is released here, on the main thread, never in the mixer.
}

// Keeps the clip, so music() still returns it and musicPosition() can still tell where it stopped.
void Audio::StopMusic() {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.musicMutex);
    if (s.music.playing) {
        double now = Now();
        // Adds the time played so far to basePos, since silent mode stops counting elapsed time
        // once playing is false.
        s.music.basePos += (now - s.music.baseTime) * kAudioRate * s.music.pitch;
        s.music.baseTime = now;
    }
    s.music.playing = false;
}

bool Audio::isMusicPlaying() {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.musicMutex);
    // No mixer runs in silent mode, so the end of a track that does not loop is noticed here, when
    // someone asks.
    if (s.silent && s.music.playing && !s.music.loop && s.music.clip) {
        double pos = s.music.basePos + (Now() - s.music.baseTime) * kAudioRate * s.music.pitch;
        if (pos >= static_cast<double>(s.music.clip->frameCount())) s.music.playing = false;
    }
    return s.music.playing;
}

// The pointer does not own the clip; the music state holds its reference until the next PlayMusic
// or Shutdown.
const AudioClip* Audio::music() {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.musicMutex);
    return s.music.clip.get();
}

// Changes speed and pitch together, as MixMusic steps through the frames by this factor. The lower
// limit above zero keeps the position moving forward.
void Audio::SetMusicPitch(float pitch) {
    State& s = S();
    pitch = std::clamp(pitch, 0.05f, 4.f);
    std::lock_guard<std::mutex> lock(s.musicMutex);
    double now = Now();
    // Banks the frames played at the old pitch before switching. Ten seconds at pitch 1 and five
    // at 2 make 20 seconds of clip; without this step all 15 would count double and give 30.
    s.music.basePos += (now - s.music.baseTime) * kAudioRate * s.music.pitch;
    s.music.baseTime = now;
    s.music.pitch = pitch;
}

float Audio::musicPitch() {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.musicMutex);
    return s.music.pitch;
}

void Audio::SetMusicVolume(float volume) {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.musicMutex);
    s.music.volume = std::clamp(volume, 0.f, 1.f);
}

// Position inside the clip in seconds, not time since the start: at pitch 2 it moves two seconds
// per second.
double Audio::musicPosition() {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.musicMutex);
    const MusicState& m = s.music;
    if (!m.clip || m.clip->frameCount() == 0) return 0;
    double frames = m.pos;
    if (s.silent) {
        frames = m.basePos + (m.playing ? (Now() - m.baseTime) * kAudioRate * m.pitch : 0.0);
        double n = static_cast<double>(m.clip->frameCount());
        // A looping clip of 2 seconds that has run for 5 at pitch 1 is at 1 second.
        frames = m.loop ? std::fmod(frames, n) : std::min(frames, n);
    }
    return frames / kAudioRate;
}

}  // namespace engine
