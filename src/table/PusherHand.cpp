/*
 * Drives the plate back and forth along z in the physics step and slides the side walls up and
 * down. The plate's Step integrates _position from _velocity and changes state through
 * moveState(value), which recomputes the velocity and tells the presenter when the plate rests at
 * the back. Presenter events only set flags and counts that the cycle picks up, so a pause or a
 * full push fits into the running stroke. Rail tweens a member position and its own Step copies
 * that to the body. Both subscribe in Start and unsubscribe in OnDestroy.
 */
#include "table/PusherHand.h"

#include <spdlog/spdlog.h>

#include "core/AudioConfig.h"
#include "core/SAudioManager.h"
#include "core/SPlayer.h"
#include "core/Util.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Scene.h"
#include "rules/CrazyModePresenter.h"
#include "rules/PusherHandPresenter.h"
#include "rules/WorldPresenter.h"
#include "table/MainScene.h"

void PusherHand::Describe(engine::TypeBuilder<PusherHand>& t) {
    t.Field("_startZ", &PusherHand::_startZ)
        .Field("_halfEndZ", &PusherHand::_halfEndZ)
        .Field("_fullEndZ", &PusherHand::_fullEndZ)
        .Field("_normalStopInterval", &PusherHand::_normalStopInterval)
        .Field("_crazyModeStopInterval", &PusherHand::_crazyModeStopInterval)
        .Field("_normalVelocity", &PusherHand::_normalVelocity)
        .Field("_crazyModeVelocity", &PusherHand::_crazyModeVelocity)
        .Field("_isFullPushMode", &PusherHand::_isFullPushMode)
        .AfterRead([](PusherHand& p) {
            // Forward runs towards decreasing z: the limits must lie on that side of the rest.
            if (!(p._fullEndZ < p._halfEndZ && p._halfEndZ < p._startZ))
                throw engine::FieldError("the plate needs _fullEndZ < _halfEndZ < _startZ");
            if (!(p._normalVelocity > 0.f) || !(p._crazyModeVelocity > 0.f))
                throw engine::FieldError("the plate's speeds must be positive");
            if (p._normalStopInterval < 0.f || p._crazyModeStopInterval < 0.f)
                throw engine::FieldError("the plate's rest times must not be negative");
        });
}

// The front limit follows the current mode, so switching full push on during a forward stroke
// lengthens that same stroke.
float PusherHand::maxForwardZ() const {
    return (_isFullPushMode ? _fullEndZ : _halfEndZ) * MainScene::sceneScale;
}

float PusherHand::minBackZ() const {
    return _startZ * MainScene::sceneScale;
}

// Forward is negative z, so a speed of 2 at scale 1 gives -2 going forward and +2 coming back;
// both rests give 0. The value is cached, so whatever changes the state must call this again.
void PusherHand::UpdateVelocity() {
    float v = 0.f;
    if (_moveState == MoveState::MoveForward) v = -moveVelocity() * MainScene::sceneScale;
    if (_moveState == MoveState::MoveBack) v = moveVelocity() * MainScene::sceneScale;
    _velocity = v;
    Util::LogDebug("PusherHand", "velocity:" + std::to_string(v));
}

// Setting the current state again does nothing, so listeners hear of one arrival once. _moveState
// is stored before OnStopHead runs, because a listener that calls PauseForward from there must
// already find the plate at rest to halt it.
void PusherHand::moveState(MoveState value) {
    if (value == _moveState) return;
    _moveState = value;
    UpdateVelocity();
    if (value == MoveState::StopOnHead) {
        if (_pausePushForward) _running = 0;
        // Listeners may pause the plate or build a tower here.
        SPlayer::pusherHand().OnStopHead();
        // Tested after the listeners have run, since one of them may have just added a full push
        // that keeps the mode on.
        if (_fullPushCount <= 0) fullPushMode(false);
    } else if (value == MoveState::MoveForward) {
        // A forward stroke takes over the mode in force as it starts; Step raises the flag later
        // if full push comes on midway.
        isFullPushRound(_isFullPushMode);
    }
}

// Keeps the presenter's copy equal to the plate's own flag, so changes after Start should go
// through here.
void PusherHand::isFullPushRound(bool value) {
    if (_isFullPushRound == value) return;
    _isFullPushRound = value;
    SPlayer::pusherHand().isFullPushRound = value;
}

void PusherHand::fullPushMode(bool value) {
    if (_isFullPushMode == value) return;
    _isFullPushMode = value;
    UpdateVelocity();
}

// A moving plate finishes its stroke and returns to the back, where moveState clears _running.
// Just a plate already resting there is halted at once.
void PusherHand::PauseForward() {
    if (_pausePushForward) return;
    _pausePushForward = true;
    if (_moveState == MoveState::StopOnHead) _running = 0;
    UpdateVelocity();
}

// _stopTime is not reset, so the rest at the back goes on from where it was halted before the next
// push.
void PusherHand::ResumeForward() {
    if (!_pausePushForward) return;
    _pausePushForward = false;
    UpdateVelocity();
    _running = 1;
}

// Full pushes add up: three events in a row leave a count of 3, and each completed full round
// takes one off in Step.
void PusherHand::AddFullPushCount(int32_t value) {
    _fullPushCount += value;
    if (_fullPushCount >= 1 && !_isFullPushMode) fullPushMode(true);
}

void PusherHand::CheckOffFullPushMode() {
    if (_fullPushCount <= 0) fullPushMode(false);
}

void PusherHand::Start() {
    s_current = this;
    _rigidBody = gameObject().GetComponent<engine::RigidBody>();
    glm::vec3 p = _rigidBody ? _rigidBody->position() : transform().position();
    p.z = minBackZ();
    _position = p;
    // The state is written directly instead of through moveState, so starting up does not report
    // an arrival. UpdateVelocity at the end of Start then supplies the speed, once the crazy flag
    // it depends on has been read.
    _moveState = MoveState::MoveForward;
    _nextMoveState = MoveState::MoveBack;
    _isFullPushRound = _isFullPushMode;
    // Written here by hand because the setter returns early when the value is unchanged, which
    // would leave the presenter's copy as it was.
    SPlayer::pusherHand().isFullPushRound = _isFullPushRound;
    transform().SetPosition(p);
    if (_rigidBody) _rigidBody->SetPosition(p);
    PusherHandPresenter::Listener& l = SPlayer::pusherHand().listener;
    l.OnPauseForward(this, [this] { PauseForward(); });
    l.OnResumeForward(this, [this] { ResumeForward(); });
    l.OnFullPushAddOneTime(this, [this] { AddFullPushCount(1); });
    SPlayer::crazyMode().listener.OnEnterCrazyMode(this, [this] { EnterCrazyMode(); });
    SPlayer::crazyMode().listener.OnExitCrazyMode(this, [this] { ExitCrazyMode(); });
    _isCrazyMode = SPlayer::crazyMode().isInCrazyMode;
    UpdateVelocity();
}

// The listeners capture this and must go before the object does. s_current is cleared only if it
// still points here, so a plate that has started since stays current.
void PusherHand::OnDestroy() {
    SPlayer::RemoveAllListener(this);
    if (s_current == this) s_current = nullptr;
}

void PusherHand::FixedUpdate() {
    if (!SPlayer::isRunning()) return;
    Step(gameObject().scene()->fixedDeltaTime);
}

void PusherHand::Step(float dt) {
    // A plate halted at the back holds everything, its rest timer included.
    if (_running < 1) return;
    switch (_moveState) {
        case MoveState::MoveForward: {
            if (_isFullPushMode) {
                isFullPushRound(true);
                // Plays the two sounds once per full stroke; the flag is cleared again when the
                // plate reaches the front.
                if (!_hadPlayFullPushSound) {
                    _hadPlayFullPushSound = true;
                    SAudioManager::PlaySound(AudioConfig::pushFull());
                    SAudioManager::PlaySound(AudioConfig::coinDropLot());
                }
            }
            // At scale 1, speed 2 and a step of 0.02 the plate moves 0.04 per step. Overshoot is
            // cut off at the limit, so the turning points do not drift.
            float z = _position.z + _velocity * dt;
            if (z <= maxForwardZ()) {
                _hadPlayFullPushSound = false;
                z = maxForwardZ();
                _nextMoveState = MoveState::MoveBack;
                _stopTime = 0.f;
                moveState(MoveState::StopOnTail);
                _velocity = 0.f;
            }
            _position.z = z;
            if (_rigidBody) _rigidBody->MovePosition(_position);
            break;
        }
        case MoveState::MoveBack: {
            float z = _position.z + _velocity * dt;
            if (z >= minBackZ()) {
                // A push is used up only if this round really went forward as a full one. When the
                // event arrives during the way back, the mode is on but the round flag is still
                // false, so the count waits for the next stroke.
                if (_isFullPushRound && _isFullPushMode && _fullPushCount >= 1) {
                    _fullPushCount -= 1;
                    if (_fullPushCount == 0) fullPushMode(false);
                }
                z = minBackZ();
                // Position, next state and timer are set before moveState, because its listeners
                // run inside that call and may read them.
                _position.z = z;
                _nextMoveState = MoveState::MoveForward;
                _stopTime = 0.f;
                moveState(MoveState::StopOnHead);
                _velocity = 0.f;
            }
            _position.z = z;
            if (_rigidBody) _rigidBody->MovePosition(_position);
            break;
        }
        case MoveState::StopOnHead:
        case MoveState::StopOnTail:
            _stopTime += dt;
            // The duration is read afresh each step, so entering crazy mode 1 second into a 2
            // second rest, with a crazy rest of 0.2, ends it on the next step.
            if (_stopTime >= stopDuration()) {
                _stopTime = stopDuration();
                moveState(_nextMoveState);
            }
            break;
    }
}

// Side walls ----------------------------------------------------------------------------------

void Rail::Describe(engine::TypeBuilder<Rail>& t) {
    t.Field("_startY", &Rail::_startY)
        .Field("_endY", &Rail::_endY)
        .Field("_duration", &Rail::_duration)
        .AfterRead([](Rail& r) {
            if (!(r._duration > 0.f)) throw engine::FieldError("_duration must be positive");
        });
}

// At most one tween exists, as each new movement kills the old ones first. Without a tween, the
// flag alone tells up from down.
RaiseState Rail::raiseState() const {
    if (_tweenDown) return RaiseState::OnDowning;
    if (_tweenUp) return RaiseState::OnUpping;
    return _isRailRaiseUp ? RaiseState::Up : RaiseState::Down;
}

void Rail::Start() {
    _rigidBody = gameObject().GetComponent<engine::RigidBody>();
    glm::vec3 lp = transform().localPosition();
    engine::Transform* parent = transform().parent();
    // The heights are in the parent's space while the body is placed in world space, so both ends
    // are converted once here. A later move of the parent does not shift them.
    auto toWorld = [&](float y) {
        glm::vec3 l(lp.x, y, lp.z);
        return parent ? parent->TransformPoint(l) : l;
    };
    _startPosition = toWorld(_startY);
    _endPosition = toWorld(_endY);
    transform().SetPosition(_startPosition);
    if (_rigidBody) _rigidBody->SetPosition(_startPosition);
    PusherHandPresenter::Listener& l = SPlayer::pusherHand().listener;
    l.OnWallRaiseUp(this, [this] {
        SAudioManager::PlaySound(AudioConfig::wallShow());
        OnRaiseUp(false);
    });
    l.OnWallRaiseDown(this, [this] { OnRaiseDown(); });
    // Comes after the wall was put at its lower end, because OnRaiseUp starts the tween from the
    // current position.
    if (SPlayer::pusherHand().IsWallRaiseUp()) OnRaiseUp(true);
}

void Rail::OnDestroy() {
    // The tweens hold pointers to _upPosition and _downPosition, so they must be gone before this
    // object is.
    KillTweenUpAndDown();
    SPlayer::RemoveAllListener(this);
}

void Rail::KillTweenUpAndDown() {
    if (_tweenUp) _tweenUp->Kill();
    if (_tweenDown) _tweenDown->Kill();
    _tweenUp.reset();
    _tweenDown.reset();
}

void Rail::OnRaiseUp(bool isFromLoad) {
    // The flag flips when a movement begins, not when it ends, so a repeated event does not
    // restart a rise under way.
    if (_isRailRaiseUp) return;
    _isRailRaiseUp = true;
    KillTweenUpAndDown();
    // Starting from the actual position lets a rise that interrupts a lowering continue without a
    // jump, though it still takes the full _duration.
    _upPosition = _rigidBody ? _rigidBody->position() : transform().position();
    glm::vec3* up = &_upPosition;
    auto t = engine::tween::To<glm::vec3>([up] { return *up; }, [up](glm::vec3 v) { *up = v; },
                                          _endPosition, _duration);
    t->SetUpdate(engine::TweenUpdate::Manual);
    _tweenUp = t;
    if (isFromLoad) {
        // Back where the rise was when the game was saved.
        float at = std::clamp(SPlayer::world().wallTweenPos(), 0.f, _duration);
        // With 0.4 saved and a duration of 1, the wall appears 0.4 seconds into the rise and Step
        // plays the other 0.6. A saved value at or past the duration leaves it standing at the top
        // with no tween.
        if (at > 0.f) _tweenUp->ManualUpdate(at);
        transform().SetPosition(_upPosition);
        if (_rigidBody) _rigidBody->SetPosition(_upPosition);
        if (_tweenUp->IsComplete() || !_tweenUp->IsActive()) _tweenUp.reset();
    }
}

void Rail::OnRaiseDown() {
    if (!_isRailRaiseUp) return;
    _isRailRaiseUp = false;
    KillTweenUpAndDown();
    _downPosition = _rigidBody ? _rigidBody->position() : transform().position();
    glm::vec3* down = &_downPosition;
    auto t = engine::tween::To<glm::vec3>(
        [down] { return *down; }, [down](glm::vec3 v) { *down = v; }, _startPosition, _duration);
    t->SetUpdate(engine::TweenUpdate::Manual);
    _tweenDown = t;
}

void Rail::FixedUpdate() {
    if (!SPlayer::isRunning()) return;
    Step(gameObject().scene()->fixedDeltaTime);
}

// Time comes in through dt alone, so the walls stand still whenever FixedUpdate returns early.
void Rail::Step(float dt) {
    if (_tweenDown) {
        _tweenDown->ManualUpdate(dt);
        if (_rigidBody) {
            _rigidBody->MovePosition(_downPosition);
        } else {
            transform().SetPosition(_downPosition);
        }
        if (_tweenDown->IsComplete() || !_tweenDown->IsActive()) {
            _tweenDown->Kill();
            _tweenDown.reset();
        }
    } else if (_tweenUp) {
        _tweenUp->ManualUpdate(dt);
        // Saves the rise time for OnRaiseUp(true) to pick up after a load; lowering does not write
        // it.
        SPlayer::world().wallTweenPos(std::min(_tweenUp->elapsed(), _duration));
        if (_rigidBody) {
            _rigidBody->MovePosition(_upPosition);
        } else {
            transform().SetPosition(_upPosition);
        }
        if (_tweenUp->IsComplete() || !_tweenUp->IsActive()) {
            _tweenUp->Kill();
            _tweenUp.reset();
        }
    }
}
