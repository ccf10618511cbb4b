/*
 * Turns game events into short reactions on the table and fits the camera to the screen. The
 * paddle, the tower burst and the speed lines subscribe to presenter events in Start and drop
 * their subscriptions in OnDestroy, since the callbacks capture this. Each of these three switches
 * its own object on from its callback, so the subscription has to work while the object is
 * inactive. The paddle then runs as a small state machine in FixedUpdate, while the streaks and
 * the camera poll in Update.
 */
#include "table/TableEffects.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "core/SPlayer.h"
#include "core/Util.h"
#include "engine/input/Screen.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Time.h"
#include "engine/scene/Components.h"
#include "engine/scene/Scene.h"
#include "rules/CrazyModePresenter.h"
#include "rules/PusherHandPresenter.h"
#include "table/MainScene.h"
#include "table/ParticleEffect.h"

// ---------------------------------------------------------------- ShakeEntity

void ShakeEntity::Describe(engine::TypeBuilder<ShakeEntity>& t) {
    t.Field("_shakeForwardAngle", &ShakeEntity::_shakeForwardAngle)
        .Field("_shakeRange", &ShakeEntity::_shakeRange)
        .Field("_shakeDuration", &ShakeEntity::_shakeDuration)
        .Field("_followTarget", &ShakeEntity::_followTarget)
        .Field("_followOffset", &ShakeEntity::_followOffset);
}

// Run this once per object: the follow offset is multiplied by the scene scale in place, so a
// second run would scale it twice. The resting position is read before any sweep moves the paddle,
// and the mesh is hidden because only the paddle's body matters.
void ShakeEntity::Start() {
    _rigidBody = gameObject().GetComponent<engine::RigidBody>();
    _originPosition = _rigidBody ? _rigidBody->position() : transform().position();
    SPlayer::pusherHand().listener.OnBigCoinDropOnGround(this, [this] { Shake(); });
    if (auto* mesh = gameObject().GetComponent<engine::MeshRenderer>()) mesh->SetEnabled(false);
    _isFollowMode = _followTarget != nullptr;
    _followOffset *= MainScene::sceneScale;
    gameObject().SetActive(false);
}

void ShakeEntity::OnDestroy() {
    SPlayer::RemoveAllListener(this);
}

// In follow mode a value is an offset from the target, read anew at each call, so the sweep
// travels with a moving target. Without a target the value already is a world position.
glm::vec3 ShakeEntity::PositionOf(const glm::vec3& value) const {
    if (_isFollowMode && _followTarget) return _followTarget->position() + _followOffset + value;
    return value;
}

glm::vec3 ShakeEntity::StartPosition() const {
    return PositionOf(_startValue);
}

// Starts the sweep, or starts it over when one is still under way. With the default angle of 30
// and range of 0.6 the tilt turns (0, 0, 0.6) into about (0, 0.3, 0.52), so the paddle moves
// forward and up.
void ShakeEntity::Shake() {
    gameObject().SetActive(true);
    const glm::quat tilt = glm::angleAxis(glm::radians(-_shakeForwardAngle), glm::vec3(1, 0, 0));
    const glm::vec3 dir = tilt * glm::vec3(0.f, 0.f, _shakeRange);
    _running = 1;
    _isStart = false;
    _isFinish = false;
    _duration = _shakeDuration;
    _passTime = 0.f;
    if (_isFollowMode) {
        _startValue = glm::vec3(0.f);
        _endValue = dir;
    } else {
        _startValue = _originPosition;
        _endValue = _originPosition + dir;
    }
    _deltaValue = _endValue - _startValue;
    // Body and transform both jump to the start, so the paddle does not sweep back from where the
    // last shake ended.
    if (_rigidBody) _rigidBody->SetPosition(StartPosition());
    transform().SetPosition(StartPosition());
}

// A sweep takes one step at its start, the moving steps, and one more to switch off. At 1/60 s a
// step, the default 0.2 s gives about twelve moving steps. While the game is not running the sweep
// is held, not cancelled.
void ShakeEntity::FixedUpdate() {
    if (!SPlayer::isRunning() || !_running) return;
    // Switching off waits for the step after the last move, so the object is still active when
    // that move is carried out.
    if (_isFinish) {
        _running = 0;
        gameObject().SetActive(false);
        return;
    }
    if (!_isStart) {
        _isStart = true;
        if (_rigidBody) _rigidBody->MovePosition(StartPosition());
        return;
    }
    const float step = gameObject().scene() ? gameObject().scene()->fixedDeltaTime : 1.f / 60.f;
    _passTime += step;
    // Clamping makes the last step land exactly on the end value. A duration of zero finishes in
    // the first moving step and never reaches the division below.
    if (_passTime >= _duration) {
        _passTime = _duration;
        _isFinish = true;
    }
    const glm::vec3 value = _isFinish || _duration <= 0.f
                                ? _endValue
                                : _startValue + _deltaValue * (_passTime / _duration);
    if (_rigidBody)
        _rigidBody->MovePosition(PositionOf(value));
    else
        transform().SetPosition(PositionOf(value));
}

// ---------------------------------------------------------------- TowerSpawnEffect

void TowerSpawnEffect::Start() {
    gameObject().GetComponentsInChildren<ParticleEffect>(_effects, true);
    gameObject().SetActive(false);
    SPlayer::pusherHand().listener.OnSpawnTower(this, [this] { Play(); });
}

void TowerSpawnEffect::OnDestroy() {
    SPlayer::RemoveAllListener(this);
}

// The speed is picked when the burst starts, so entering or leaving crazy mode later does not
// alter a burst already playing.
void TowerSpawnEffect::Play() {
    const float speed = SPlayer::crazyMode().isInCrazyMode ? 2.5f : 1.25f;
    for (ParticleEffect* e : _effects) {
        e->Restart();
        e->SetSimulationSpeed(speed);
        e->Play();
    }
    gameObject().SetActive(true);
}

// ---------------------------------------------------------------- CrazySpeedLineEffect

void CrazySpeedLineEffect::Start() {
    SPlayer::crazyMode().listener.OnEnterCrazyMode(this, [this] { gameObject().SetActive(true); });
    SPlayer::crazyMode().listener.OnExitCrazyMode(this, [this] { gameObject().SetActive(false); });
    // Crazy mode may already be on when this object starts, and then no enter event would come to
    // show the lines.
    gameObject().SetActive(SPlayer::crazyMode().isInCrazyMode);
}

void CrazySpeedLineEffect::OnDestroy() {
    SPlayer::RemoveAllListener(this);
}

void SpeedLineStreaks::Describe(engine::TypeBuilder<SpeedLineStreaks>& t) {
    t.Field("_speed", &SpeedLineStreaks::_speed).Field("_length", &SpeedLineStreaks::_length);
}

// The phases start from the children's own z positions, which keeps the spacing they were laid out
// with.
void SpeedLineStreaks::Start() {
    for (engine::Transform* c : transform().children()) {
        _streaks.push_back(c);
        _phase.push_back(c->localPosition().z);
    }
}

void SpeedLineStreaks::Update() {
    if (_length <= 0.f) return;
    const float dt = engine::Time::deltaTime();
    for (size_t i = 0; i < _streaks.size(); ++i) {
        _phase[i] -= _speed * dt;
        // Adding the length instead of resetting to the front keeps the overshoot: with a length
        // of 12, a streak at -6.1 continues at 5.9.
        if (_phase[i] < -0.5f * _length) _phase[i] += _length;
        glm::vec3 p = _streaks[i]->localPosition();
        p.z = _phase[i];
        _streaks[i]->SetLocalPosition(p);
    }
}

// ---------------------------------------------------------------- CameraAdjust

void CameraAdjust::Describe(engine::TypeBuilder<CameraAdjust>& t) {
    t.Field("_maxScale", &CameraAdjust::_maxScale);
}

// Screens up to 16:9 portrait give 1, taller ones grow in proportion. 1080 x 2400 gives 2400 /
// 1920 = 1.25, and 1080 x 3000 would give 1.56 but stops at a maxScale of 1.5. The negated
// comparisons also catch NaN.
float CameraAdjust::FovScale(float w, float h, float maxScale) {
    if (!(w > 0.f) || !(h > 0.f) || !std::isfinite(w) || !std::isfinite(h)) return 0.f;
    float designHeight = 1920.f;
    if (h / w > 1920.f / 1080.f) designHeight = std::round(1080.f / w * h);
    return std::min(designHeight / 1920.f, maxScale);
}

// The original angle is kept before Start changes it, so each later fit scales that angle and
// repeated resizes do not add up.
void CameraAdjust::Awake() {
    _camera = gameObject().GetComponent<engine::Camera>();
    if (_camera) _rawFieldOfView = _camera->fieldOfView;
}

void CameraAdjust::Start() {
    Apply();
}

void CameraAdjust::Update() {
    // Windows resize (and a zero-sized start is skipped): fit again when the shape changes.
    if (engine::Screen::width() != _appliedFor.x || engine::Screen::height() != _appliedFor.y)
        Apply();
}

void CameraAdjust::Apply() {
    const float w = engine::Screen::width(), h = engine::Screen::height();
    // Noted before the size is checked, so an unusable size is tried once and not again on every
    // frame until it changes.
    _appliedFor = {w, h};
    const float scale = FovScale(w, h, _maxScale);
    if (scale <= 0.f || !_camera) return;
    Util::LogDebug("CameraAdjust", "CameraAdjust.fieldOfView:", scale);
    _camera->fieldOfView = scale * _rawFieldOfView;
}
