/*
 * Sends particle bursts on a timer until the duration is over, then stops or loops. Update
 * advances _time, scaled by the simulation speed, and calls Emit for each burst that has come due,
 * while _sent counts them. These two fields are the playback position: Restart and Stop clear
 * both, whereas Play and Pause change just _playing and so keep it.
 */
#include "table/ParticleEffect.h"

#include <algorithm>

#include "engine/platform/Time.h"

template <>
struct engine::StructFields<engine::ParticleBurst> {
    static constexpr bool defined = true;
    static void Describe(StructBuilder<engine::ParticleBurst>& b) {
        b.Field("count", &ParticleBurst::count)
            .Field("color", &ParticleBurst::color)
            .Field("colorEnd", &ParticleBurst::colorEnd)
            .Field("speed", &ParticleBurst::speed)
            .Field("direction", &ParticleBurst::direction)
            .Field("spread", &ParticleBurst::spread)
            .Field("life", &ParticleBurst::life)
            .Field("size", &ParticleBurst::size)
            .Field("gravity", &ParticleBurst::gravity);
    }
};

void ParticleEffect::Describe(engine::TypeBuilder<ParticleEffect>& t) {
    t.Field("burst", &ParticleEffect::_burst)
        .Field("duration", &ParticleEffect::_duration)
        .Field("bursts", &ParticleEffect::_bursts)
        .Field("loop", &ParticleEffect::_loop)
        .Field("playOnStart", &ParticleEffect::_playOnStart)
        .Field("simulationSpeed", &ParticleEffect::_simulationSpeed)
        .Field("offset", &ParticleEffect::_offset);
}

void ParticleEffect::Restart() {
    _time = 0.f;
    _sent = 0;
    _playing = true;
    _begun = true;
}

void ParticleEffect::Stop() {
    _playing = false;
    _time = 0.f;
    _sent = 0;
}

void ParticleEffect::Update() {
    if (!_begun) {
        _begun = true;
        if (_playOnStart) Restart();
    }
    if (!_playing) return;
    _time += engine::Time::deltaTime() * _simulationSpeed;
    // Burst k is due at k * gap: 4 bursts over 1 second leave at 0, 0.25, 0.5 and 0.75. The loop
    // catches up after a long frame, and a zero duration sends every burst in one update.
    const int total = std::max(1, _bursts);
    const float gap = _duration / float(total);
    while (_sent < total && (gap <= 0.f || _time >= gap * float(_sent)))
        Emit();
    if (_time >= _duration) {
        if (_loop) {
            _time = 0.f;
            _sent = 0;
        } else {
            _playing = false;
        }
    }
}

void ParticleEffect::Emit() {
    ++_sent;
    engine::ParticleBurst b = _burst;
    b.position = transform().TransformPoint(_offset);
    b.direction = transform().TransformDirection(_burst.direction);
    // Faster simulation: the same paths in less time.
    const float s = std::max(_simulationSpeed, 0.01f);
    // With s = 5, five times the speed for a fifth of the life covers the same distance, and
    // gravity needs 25 because a fall grows with time squared.
    b.speed *= s;
    b.life /= s;
    b.gravity *= s * s;
    b.size *= transform().lossyScale().x;
    engine::Particles::instance().Burst(b);
}
