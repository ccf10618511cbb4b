/*
 * Carries the bucket through a repeating cycle of sliding, waiting and tipping, and plays its
 * effects when something enters the slot. The whole pose follows from one number, _elapsed:
 * FixedUpdate advances and saves it, PoseAt turns it into x and a rotation, and Apply moves the
 * body. Start restores the saved time, so the bucket resumes at the same point of its cycle.
 * Visibility and effects run beside this, driven by presenter events and by Update.
 */
#include "table/SlotBucket.h"

#include <algorithm>
#include <cmath>

#include "core/SPlayer.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Time.h"
#include "engine/scene/Components.h"
#include "engine/scene/Scene.h"
#include "rules/CrazyModePresenter.h"
#include "rules/GamePresenter.h"
#include "rules/RewardPresenter.h"
#include "rules/SlotPresenter.h"
#include "rules/WorldPresenter.h"
#include "table/MainScene.h"
#include "table/ParticleEffect.h"

void SlotBucket::Describe(engine::TypeBuilder<SlotBucket>& t) {
    t.Field("_startX", &SlotBucket::_startX)
        .Field("_endX", &SlotBucket::_endX)
        .Field("_moveDuration", &SlotBucket::_moveDuration)
        .Field("_stopInterval", &SlotBucket::_stopInterval)
        .Field("_rotationDuration", &SlotBucket::_rotationDuration)
        .Field("_effect", &SlotBucket::_effect);
}

// Must match the phases in PoseAt. With a slide of 2, a stop of 1 and a rotation of 0.5, each half
// takes 2 + 1 + 1 + 1 = 5 and the cycle 10.
float SlotBucket::CycleDuration() const {
    return 2.f * (_moveDuration + _stopInterval + 2.f * _rotationDuration + _stopInterval);
}

void SlotBucket::PoseAt(float t, float* x, float* rotationX) const {
    // Half a cycle: slide, wait, tip and back, wait. The second half mirrors it, tipping the
    // other way.
    const float half = CycleDuration() / 2.f;
    // With those numbers, t = 3.25 is halfway through the first tip and gives -45 degrees. The
    // same point of the second half, t = 8.25, gives -135.
    const bool back = t >= half;
    float u = back ? t - half : t;
    const float from = back ? _endX : _startX;
    const float to = back ? _startX : _endX;
    const float tip = back ? -180.f : 0.f;
    *rotationX = -90.f;
    auto ratio = [](float u, float d) { return d > 0.f ? std::clamp(u / d, 0.f, 1.f) : 1.f; };
    if (u < _moveDuration) {
        *x = from + (to - from) * ratio(u, _moveDuration);
        return;
    }
    *x = to;
    // Below zero the bucket is still in the first wait, so it keeps the upright -90 set above.
    // Time past both rotations is the second wait and falls through with the same angle.
    u -= _moveDuration + _stopInterval;
    if (u < 0.f) return;
    if (u < _rotationDuration) {
        *rotationX = -90.f + (tip + 90.f) * ratio(u, _rotationDuration);
        return;
    }
    u -= _rotationDuration;
    if (u < _rotationDuration) *rotationX = tip + (-90.f - tip) * ratio(u, _rotationDuration);
}

void SlotBucket::Start() {
    s_current = this;
    if (_effect) {
        _effect->gameObject().GetComponentsInChildren<ParticleEffect>(_effects, true);
        for (ParticleEffect* e : _effects) {
            // Each effect runs at five times its speed, which OnEnterSlotArea takes into account
            // when it works out the playing time.
            e->SetSimulationSpeed(5.f);
            e->Stop();
        }
        _effect->gameObject().SetActive(false);
    }
    _body = gameObject().GetComponent<engine::RigidBody>();
    _position = _body ? _body->position() : transform().position();
    _position.x = _startX * MainScene::sceneScale;
    _rotationX = -90.f;
    const float saved = SPlayer::world().slotBucketTweenPos();
    const float cycle = CycleDuration();
    // A saved time beyond one cycle is wrapped, 23 in a cycle of 10 becoming 3. NaN or infinity is
    // refused because fmod would carry it into every later pose.
    if (std::isfinite(saved) && saved > 0.f && cycle > 0.f) _elapsed = std::fmod(saved, cycle);
    float x = _startX;
    PoseAt(_elapsed, &x, &_rotationX);
    _position.x = x * MainScene::sceneScale;
    const glm::quat q = engine::EulerToQuat({_rotationX, -90.f, -90.f});
    // Body and transform are both placed outright, so the first physics step begins from the
    // restored pose instead of travelling to it.
    if (_body) {
        _body->SetPosition(_position);
        _body->SetRotation(q);
    }
    transform().SetPositionAndRotation(_position, q);

    _isInCrazyMode = SPlayer::crazyMode().isInCrazyMode;
    // Taken now so that the first Update does not mistake the initial state for a change.
    _wasRunning = SPlayer::isRunning();
    auto refresh = [this] { RefreshShow(); };
    SPlayer::reward().listener.OnGoldUpdate(this, refresh);
    SPlayer::game().listener.OnGuideChange(this, refresh);
    SPlayer::game().listener.OnGuideShow(this, refresh);
    SPlayer::game().listener.OnGuideHide(this, refresh);
    SPlayer::crazyMode().listener.OnEnterCrazyMode(this, [this] {
        _isInCrazyMode = true;
        RefreshShow();
    });
    SPlayer::crazyMode().listener.OnExitCrazyMode(this, [this] {
        _isInCrazyMode = false;
        RefreshShow();
    });
    SPlayer::slot().listener.OnEntityEnterSlotArea(this, [this] { OnEnterSlotArea(); });
    RefreshShow();
}

void SlotBucket::OnDestroy() {
    SPlayer::RemoveAllListener(this);
    if (s_current == this) s_current = nullptr;
}

// Hidden in crazy mode and during one particular guide. Renderers and colliders are switched off
// while the object stays active, and FixedUpdate does not look at the flag, so the cycle moves on
// while hidden. An unchanged result returns early and spares the walk through the children.
void SlotBucket::RefreshShow() {
    const bool show = !_isInCrazyMode && SPlayer::game().showingGuideId() != HIDDEN_GUIDE_ID;
    if (show == _isValidShow) return;
    _isValidShow = show;
    std::vector<engine::MeshRenderer*> renderers;
    gameObject().GetComponentsInChildren<engine::MeshRenderer>(renderers, true);
    for (engine::MeshRenderer* r : renderers)
        r->SetEnabled(show);
    std::vector<engine::Collider*> colliders;
    gameObject().GetComponentsInChildren<engine::Collider>(colliders, true);
    for (engine::Collider* c : colliders)
        c->SetEnabled(show);
    // Showing the bucket again does not bring the effect back; the next slot entry does.
    if (!show && _effect) {
        SetEffectsPlaying(false);
        _effect->gameObject().SetActive(false);
    }
}

// Another entry during playback starts the effects and the countdown over.
void SlotBucket::OnEnterSlotArea() {
    if (!_effect || _effects.empty()) return;
    _effect->gameObject().SetActive(true);
    for (ParticleEffect* e : _effects)
        e->Restart();
    // The countdown runs in real seconds, so a duration of 1 at speed 5 needs 0.2. The longest
    // effect decides, and the lower bound on the speed avoids dividing by zero.
    _leftPlayTime = 0.f;
    for (ParticleEffect* e : _effects)
        _leftPlayTime =
            std::max(_leftPlayTime, e->duration() / std::max(e->simulationSpeed(), 0.01f));
    _isPlaying = true;
}

void SlotBucket::SetEffectsPlaying(bool on) {
    for (ParticleEffect* e : _effects) {
        if (on)
            e->Play();
        else
            e->Pause();
    }
}

void SlotBucket::Update() {
    const bool running = SPlayer::isRunning();
    if (running != _wasRunning) {
        _wasRunning = running;
        // Pause keeps each effect's playback position, so the effects go on where they were when
        // the game runs again. In crazy mode they are left alone, as the bucket is hidden.
        if (_isPlaying && !_isInCrazyMode) SetEffectsPlaying(running);
    }
    if (!_isPlaying || !running) return;
    _leftPlayTime -= engine::Time::deltaTime();
    if (_leftPlayTime <= 0.f) {
        _isPlaying = false;
        // Looping effects would not end by themselves, so all of them are halted when the time is
        // up.
        SetEffectsPlaying(false);
        if (_effect) _effect->gameObject().SetActive(false);
    }
}

void SlotBucket::FixedUpdate() {
    if (!SPlayer::isRunning()) return;
    const float cycle = CycleDuration();
    const float step = gameObject().scene() ? gameObject().scene()->fixedDeltaTime : 1.f / 60.f;
    // Wrapping keeps _elapsed within one cycle, the range PoseAt expects, and stops it from
    // growing and losing precision.
    _elapsed = cycle > 0.f ? std::fmod(_elapsed + step, cycle) : 0.f;
    Apply();
    // This is the value Start reads back after a load.
    SPlayer::world().slotBucketTweenPos(_elapsed);
}

void SlotBucket::Apply() {
    float x = _startX;
    PoseAt(_elapsed, &x, &_rotationX);
    _position.x = x * MainScene::sceneScale;
    const glm::quat q = engine::EulerToQuat({_rotationX, -90.f, -90.f});
    // Only a kinematic body is moved through the physics calls; otherwise the transform is set
    // directly. Just x and the first angle change, while y and z stay as Start found them.
    if (_body && _body->isKinematic()) {
        _body->MovePosition(_position);
        _body->MoveRotation(q);
    } else {
        transform().SetPositionAndRotation(_position, q);
    }
}
