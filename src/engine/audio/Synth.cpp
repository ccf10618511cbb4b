/*
 * Makes sounds by adding voices into a mono float buffer of fixed length. Tone, Glide, Ring and
 * Noise turn seconds into sample indexes and mix through Add, which wraps in a looping buffer and
 * otherwise drops what falls outside. The sum is not limited, so Normalize belongs after the last
 * voice, and ToClip hands the finished samples to AudioClip::FromMono.
 */
#include "engine/audio/Synth.h"

#include <algorithm>
#include <cmath>

namespace engine::synth {

namespace {
constexpr float kTwoPi = 6.28318530718f;

float Osc(Wave w, float phase) {  // phase in cycles
    float p = phase - std::floor(phase);
    switch (w) {
        case Wave::Sine:
            return std::sin(kTwoPi * p);
        case Wave::Triangle:
            // Starts at its top: p = 0 gives 1, 0.25 gives 0 and 0.5 gives -1.
            return 4.f * std::fabs(p - 0.5f) - 1.f;
        case Wave::Square:
            return p < 0.5f ? 0.7f : -0.7f;
        case Wave::Saw:
            return 2.f * p - 1.f;
    }
    return 0.f;
}

// With the default envelope, t = 0.055 is halfway through the decay: k = 0.5 and the level is 0.5.
float Level(const Envelope& e, float t, float dur) {
    float level;
    if (t < e.attack) {
        level = e.attack > 0 ? t / e.attack : 1.f;
    } else if (t < e.attack + e.decay) {
        float k = (t - e.attack) / e.decay;
        level = 1.f + (e.sustain - 1.f) * k;
    } else {
        level = e.sustain;
    }
    // The inner call gets dur + 1 as its length, so it skips this branch and the recursion ends. A
    // note of 0.0025 s with a 0.005 s attack stops at half level and fades from there.
    if (t > dur) {
        // The release starts from where the note stood at its end.
        float atEnd = Level(e, dur, dur + 1.f);
        float k = e.release > 0 ? (t - dur) / e.release : 1.f;
        level = k >= 1.f ? 0.f : atEnd * (1.f - k);
    }
    return level;
}

// xorshift32: private to the synthesiser.
uint32_t Next(uint32_t& s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}
}  // namespace

float Note(int midi) {
    return 440.f * std::pow(2.f, static_cast<float>(midi - 69) / 12.f);
}

Buffer::Buffer(float seconds, bool loop)
    : _s(static_cast<size_t>(std::max(0.f, seconds) * kAudioRate), 0.f), _loop(loop) {}

void Buffer::Add(int64_t i, float v) {
    const int64_t n = static_cast<int64_t>(_s.size());
    if (n == 0) return;
    if (_loop) {
        if (i >= n || i < 0) {  // rare: only a tail running past the end
            // % keeps the sign of i: with n = 100, -1 stays -1 and needs the added n to become 99.
            i %= n;
            if (i < 0) i += n;
        }
    } else if (i < 0 || i >= n) {
        return;
    }
    _s[static_cast<size_t>(i)] += v;
}

void Buffer::Tone(float at, float dur, float freq, float amp, Wave wave, const Envelope& env) {
    Glide(at, dur, freq, freq, amp, wave, env);
}

void Buffer::Glide(float at, float dur, float f0, float f1, float amp, Wave wave,
                   const Envelope& env) {
    const int64_t start = static_cast<int64_t>(at * kAudioRate);
    const int64_t count = static_cast<int64_t>((dur + env.release) * kAudioRate);
    double phase = 0;
    const float ratio = f0 > 0 ? f1 / f0 : 1.f;
    for (int64_t k = 0; k < count; ++k) {
        float t = static_cast<float>(k) / kAudioRate;
        // Equal times give equal pitch steps: a glide from 200 to 800 Hz passes 400 halfway. The
        // exponent stops at 1, so the release holds f1.
        float f = ratio == 1.f ? f0 : f0 * std::pow(ratio, std::min(1.f, dur > 0 ? t / dur : 1.f));
        // Summing the phase keeps the wave continuous while f changes.
        phase += f / kAudioRate;
        Add(start + k, amp * Level(env, t, dur) * Osc(wave, static_cast<float>(phase)));
    }
}

void Buffer::Ring(float at, const std::vector<float>& freqs, const std::vector<float>& amps,
                  const std::vector<float>& decays) {
    const int64_t start = static_cast<int64_t>(at * kAudioRate);
    for (size_t p = 0; p < freqs.size(); ++p) {
        float amp = p < amps.size() ? amps[p] : 0.f;
        float decay = p < decays.size() ? decays[p] : 0.1f;
        if (freqs[p] >= 0.45f * kAudioRate) continue;  // would fold back as a false tone
        // After seven decay times the level is e^-7, under 0.1% of the start.
        const int64_t count = static_cast<int64_t>(decay * 7.f * kAudioRate);
        // A rotating phasor and a per-sample decay factor: no sin or exp per sample.
        const double w = kTwoPi * static_cast<double>(freqs[p]) / kAudioRate;
        const double cw = std::cos(w), sw = std::sin(w);
        const double fall = std::exp(-1.0 / (static_cast<double>(decay) * kAudioRate));
        double c = 1.0, sn = 0.0, env = amp;
        for (int64_t k = 0; k < count; ++k) {
            // 1 ms attack keeps the strike crisp without a click.
            double attack = std::min(1.0, static_cast<double>(k) * 1000.0 / kAudioRate);
            Add(start + k, static_cast<float>(env * attack * sn));
            // c2 is needed because sn must still be computed from the old c.
            double c2 = c * cw - sn * sw;
            sn = sn * cw + c * sw;
            c = c2;
            env *= fall;
        }
    }
}

void Buffer::Noise(float at, float dur, float amp, float cutoff, float decay, uint32_t seed) {
    const int64_t start = static_cast<int64_t>(at * kAudioRate);
    const int64_t count = static_cast<int64_t>(dur * kAudioRate);
    // xorshift never leaves a zero state, so a zero seed would give a constant instead of noise.
    uint32_t s = seed ? seed : 0x9e3779b9u;
    const float alpha = 1.f - std::exp(-kTwoPi * cutoff / kAudioRate);
    const float fall = std::exp(-1.f / (decay * kAudioRate));
    float y = 0.f, env = amp;
    for (int64_t k = 0; k < count; ++k) {
        float t = static_cast<float>(k) / kAudioRate;
        float white = static_cast<float>(Next(s)) / 2147483648.f - 1.f;
        y += alpha * (white - y);
        Add(start + k, std::min(1.f, t * 500.f) * env * y);
        env *= fall;
    }
}

void Buffer::Normalize(float peak) {
    float m = 0.f;
    for (float v : _s)
        m = std::max(m, std::fabs(v));
    // Silence has no peak to scale and would divide by zero.
    if (m <= 0.f) return;
    float g = peak / m;
    for (float& v : _s)
        v *= g;
}

void Buffer::FadeEdges(float seconds) {
    // At most half the buffer, so the two fades never overlap; with n = 0 the loop and its
    // division are skipped.
    size_t n = std::min(_s.size() / 2, static_cast<size_t>(seconds * kAudioRate));
    for (size_t i = 0; i < n; ++i) {
        float g = static_cast<float>(i) / static_cast<float>(n);
        _s[i] *= g;
        _s[_s.size() - 1 - i] *= g;
    }
}

AudioClipPtr Buffer::ToClip(const char* name, float pan) const {
    return AudioClip::FromMono(name, _s, pan);
}

}  // namespace engine::synth
