#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct Mix_Chunk;

namespace engine {

// Every clip and the device share one format, so nothing is converted while playing.
inline constexpr int kAudioRate = 44100;
inline constexpr int kAudioChannels = 2;

// A sound held in memory as 16-bit stereo frames at kAudioRate.
class AudioClip {
  public:
    AudioClip(std::string name, std::vector<int16_t> stereoFrames);
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    // Mono samples in [-1, 1]; `pan` -1 is left, +1 right.
    static std::shared_ptr<AudioClip> FromMono(std::string name, const std::vector<float>& mono,
                                               float pan = 0.f);

    const std::string& name() const { return _name; }
    const std::vector<int16_t>& frames() const { return _pcm; }  // interleaved L R
    size_t frameCount() const { return _pcm.size() / kAudioChannels; }
    float length() const { return static_cast<float>(frameCount()) / kAudioRate; }

    // The mixer's view of the clip, made on first use while the device is open.
    Mix_Chunk* chunk() const;
    void ReleaseChunk() const;

  private:
    std::string _name;
    std::vector<int16_t> _pcm;
    mutable Mix_Chunk* _chunk = nullptr;
};

using AudioClipPtr = std::shared_ptr<AudioClip>;

}  // namespace engine
