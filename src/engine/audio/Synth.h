#pragma once
// Small synthesiser for the game's sounds, which are made at start instead of shipped as
// files. Works on mono float buffers at kAudioRate; all noise comes from its own seeded
// generator so making a sound never moves the game's random sequence.
#include <cstdint>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine::synth {

enum class Wave { Sine, Triangle, Square, Saw };

struct Envelope {
    float attack = 0.005f;  // seconds to full level
    float decay = 0.1f;     // seconds from full level to `sustain`
    float sustain = 0.f;    // level held until the note's end
    float release = 0.05f;  // seconds to silence after the note's end
};

class Buffer {
  public:
    explicit Buffer(float seconds, bool loop = false);
    // In a looping buffer, sound that runs past the end continues at the start, so the loop
    // has no seam.
    bool loop() const { return _loop; }
    float seconds() const { return static_cast<float>(_s.size()) / kAudioRate; }
    std::vector<float>& samples() { return _s; }

    // A note of `dur` seconds plus its release, starting at `at` seconds.
    void Tone(float at, float dur, float freq, float amp, Wave wave, const Envelope& env);
    // A pitch glide from `f0` to `f1` (exponential) over `dur`.
    void Glide(float at, float dur, float f0, float f1, float amp, Wave wave, const Envelope& env);
    // Inharmonic partials with their own exponential decays: bells, coins, metal.
    void Ring(float at, const std::vector<float>& freqs, const std::vector<float>& amps,
              const std::vector<float>& decays);
    // A burst of noise through a one-pole low-pass at `cutoff` Hz, decaying with `decay` s.
    void Noise(float at, float dur, float amp, float cutoff, float decay, uint32_t seed);

    // Scales so the loudest sample is `peak`.
    void Normalize(float peak);
    // Short fades against clicks at the edges (not for loops).
    void FadeEdges(float seconds);

    AudioClipPtr ToClip(const char* name, float pan = 0.f) const;

  private:
    void Add(int64_t index, float v);
    std::vector<float> _s;
    bool _loop;
};

// Frequency of a MIDI note number (69 = A4 = 440 Hz).
float Note(int midi);

}  // namespace engine::synth
