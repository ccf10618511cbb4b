#pragma once
// The catcher in front of the slot opening: slides from side to side and tips at each end,
// forever, resuming where the saved table left it. Hidden in crazy mode and during the guide
// step that points at the slot.
#include <glm/glm.hpp>
#include <vector>

#include "engine/scene/Registry.h"

namespace engine {
class RigidBody;
}
class ParticleEffect;

class SlotBucket : public engine::Behaviour {
  public:
    static void Describe(engine::TypeBuilder<SlotBucket>& t);
    // The guide step during which the bucket stays hidden.
    static constexpr int HIDDEN_GUIDE_ID = 1002;

    void Start() override;
    void FixedUpdate() override;
    void Update() override;
    void OnDestroy() override;

    // One back-and-forth in seconds.
    float CycleDuration() const;
    // x (table units) and tip angle at `t` seconds into the cycle.
    void PoseAt(float t, float* x, float* rotationX) const;
    float elapsed() const { return _elapsed; }
    float rotationX() const { return _rotationX; }
    bool isShown() const { return _isValidShow; }
    bool isEffectPlaying() const { return _isPlaying; }
    static SlotBucket* current() { return s_current; }

  private:
    void Apply();
    void RefreshShow();
    void OnEnterSlotArea();
    void SetEffectsPlaying(bool on);

    float _startX = 0.757f;
    float _endX = -0.87f;
    float _moveDuration = 2.f;
    float _stopInterval = 2.f;
    float _rotationDuration = 2.f;
    ParticleEffect* _effect = nullptr;
    std::vector<ParticleEffect*> _effects;
    engine::RigidBody* _body = nullptr;
    glm::vec3 _position{0.f};
    float _rotationX = -90.f;
    float _elapsed = 0.f;
    bool _isValidShow = true;
    bool _isInCrazyMode = false;
    bool _isPlaying = false;
    float _leftPlayTime = 0.f;
    bool _wasRunning = true;
    static inline SlotBucket* s_current = nullptr;
};
