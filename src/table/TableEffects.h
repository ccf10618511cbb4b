#pragma once
// The table's small reactions: the paddle that makes the pile jump when a shake's big coin
// lands, the burst where a coin tower rises, the speed lines of crazy mode and the camera fit
// for tall screens.
#include <glm/glm.hpp>
#include <vector>

#include "engine/scene/Registry.h"

namespace engine {
class RigidBody;
class Camera;
}  // namespace engine
class ParticleEffect;

// An invisible kinematic paddle that sweeps once through the coins, then switches off.
class ShakeEntity : public engine::Behaviour {
  public:
    static void Describe(engine::TypeBuilder<ShakeEntity>& t);
    void Start() override;
    void FixedUpdate() override;
    void OnDestroy() override;

    void Shake();
    bool running() const { return _running != 0; }
    glm::vec3 endValue() const { return _endValue; }
    glm::vec3 startValue() const { return _startValue; }

  private:
    glm::vec3 StartPosition() const;
    glm::vec3 PositionOf(const glm::vec3& value) const;

    float _shakeForwardAngle = 30.f;
    float _shakeRange = 0.6f;
    float _shakeDuration = 0.2f;
    engine::Transform* _followTarget = nullptr;
    glm::vec3 _followOffset{0.f, -0.065f, -0.065f};
    engine::RigidBody* _rigidBody = nullptr;
    glm::vec3 _originPosition{0.f};
    bool _isFollowMode = false;
    float _duration = 0.f, _passTime = 0.f;
    glm::vec3 _startValue{0.f}, _endValue{0.f}, _deltaValue{0.f};
    int32_t _running = 0;
    bool _isStart = false, _isFinish = false;
};

// A particle burst where a won coin tower rises; faster in crazy mode.
class TowerSpawnEffect : public engine::Behaviour {
  public:
    static void Describe(engine::TypeBuilder<TowerSpawnEffect>&) {}
    void Start() override;
    void OnDestroy() override;
    void Play();
    const std::vector<ParticleEffect*>& effects() const { return _effects; }

  private:
    std::vector<ParticleEffect*> _effects;
};

// Speed lines over the table while crazy mode runs.
class CrazySpeedLineEffect : public engine::Behaviour {
  public:
    static void Describe(engine::TypeBuilder<CrazySpeedLineEffect>&) {}
    void Start() override;
    void OnDestroy() override;
};

// Streaks that fly along their object's -z and start over: the look of the speed lines.
class SpeedLineStreaks : public engine::Behaviour {
  public:
    static void Describe(engine::TypeBuilder<SpeedLineStreaks>& t);
    void Start() override;
    void Update() override;

  private:
    float _speed = 14.f;   // local units per second
    float _length = 12.f;  // the streaks wrap over this span of local z
    std::vector<engine::Transform*> _streaks;
    std::vector<float> _phase;
};

// Widens the field of view on screens taller than 16:9 so the whole table stays in view.
class CameraAdjust : public engine::Behaviour {
  public:
    static void Describe(engine::TypeBuilder<CameraAdjust>& t);
    void Awake() override;
    void Start() override;
    void Update() override;

    // The field-of-view factor for a screen of w x h pixels; 0 when the size is unusable.
    static float FovScale(float w, float h, float maxScale);
    float rawFieldOfView() const { return _rawFieldOfView; }

  private:
    void Apply();
    float _rawFieldOfView = 60.f;
    float _maxScale = 1.5f;
    engine::Camera* _camera = nullptr;
    glm::vec2 _appliedFor{0.f};
};
