#pragma once
// A particle effect placed in a scene: bursts of the engine's particles from its object,
// played for a while, paused, restarted, with a simulation speed. Effects nest: an effect's
// children may carry effects of their own (collected with GetComponentsInChildren).
#include <glm/glm.hpp>

#include "engine/gfx/Particles.h"
#include "engine/scene/Registry.h"

class ParticleEffect : public engine::Behaviour {
  public:
    static void Describe(engine::TypeBuilder<ParticleEffect>& t);

    void Update() override;

    // From the beginning: the first burst goes out on the next update.
    void Restart();
    void Play() { _playing = true; }
    void Pause() { _playing = false; }
    void Stop();
    bool isPlaying() const { return _playing; }
    float duration() const { return _duration; }
    float simulationSpeed() const { return _simulationSpeed; }
    void SetSimulationSpeed(float s) { _simulationSpeed = s > 0.f ? s : 0.f; }
    // Bursts sent since the last restart.
    int burstsSent() const { return _sent; }

  private:
    void Emit();

    engine::ParticleBurst _burst;
    float _duration = 1.f;  // seconds of emission per play
    int _bursts = 1;        // bursts spread evenly over the duration, the first at once
    bool _loop = false;
    bool _playOnStart = false;
    float _simulationSpeed = 1.f;
    glm::vec3 _offset{0.f};  // emission point in the object's local space

    bool _playing = false;
    float _time = 0.f;
    int _sent = 0;
    bool _begun = false;
};
