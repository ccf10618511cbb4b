/*
 * Declares the plate and the side wall as scene behaviours whose motion is advanced by Step(dt),
 * which can also be called directly with a chosen time step. Start must run first, since it finds
 * the body, sets the positions and subscribes to the events. The plate keeps its own _position as
 * the source of truth, and the walls keep one tween and one position for each direction.
 */
#pragma once
// The pusher plate (a kinematic body sliding along z through a four-state cycle in the physics
// step) and the side walls that rise while the wall feature runs. Both obey
// PusherHandPresenter's events; the plate reports back each time it comes to rest at the back.
#include <cstdint>
#include <glm/glm.hpp>

#include "engine/scene/Registry.h"
#include "engine/tween/Tween.h"

namespace engine {
class RigidBody;
}

// The head is the back rest and the tail the front one; the cycle runs through the values in order
// and wraps from 3 to 0.
enum class MoveState : int32_t { StopOnHead = 0, MoveForward = 1, StopOnTail = 2, MoveBack = 3 };
enum class RaiseState : int32_t { Down = 0, OnDowning = 1, Up = 2, OnUpping = 3 };

class PusherHand : public engine::Behaviour {
  public:
    static void Describe(engine::TypeBuilder<PusherHand>& t);
    static PusherHand* current() { return s_current; }

    MoveState moveState() const { return _moveState; }
    void moveState(MoveState value);
    // Changing the mode does not touch _velocity, so a stroke under way normally keeps its speed
    // until the next state change.
    float moveVelocity() const { return _isCrazyMode ? _crazyModeVelocity : _normalVelocity; }
    float stopDuration() const {
        return _isCrazyMode ? _crazyModeStopInterval : _normalStopInterval;
    }
    float maxForwardZ() const;
    float minBackZ() const;
    // Tells whether the current round counts as a full push, which can differ from the mode while
    // the plate is on its way back.
    bool isFullPushRound() const { return _isFullPushRound; }
    void isFullPushRound(bool value);
    bool fullPushMode() const { return _isFullPushMode; }
    void fullPushMode(bool value);
    int32_t fullPushCount() const { return _fullPushCount; }
    // True from the moment a pause is asked for, even while the plate is still travelling to the
    // back.
    bool isPaused() const { return _pausePushForward; }
    int32_t running() const { return _running; }
    float velocity() const { return _velocity; }
    float stopTime() const { return _stopTime; }
    glm::vec3 position() const { return _position; }
    bool isCrazyMode() const { return _isCrazyMode; }

    void PauseForward();
    void ResumeForward();
    void AddFullPushCount(int32_t value);
    void CheckOffFullPushMode();
    void EnterCrazyMode() { _isCrazyMode = true; }
    void ExitCrazyMode() { _isCrazyMode = false; }

    // One physics step of `dt` seconds (FixedUpdate runs it with the scene's step).
    void Step(float dt);

    void Start() override;
    void FixedUpdate() override;
    void OnDestroy() override;

  private:
    void UpdateVelocity();

    float _startZ = -1.4f;
    float _halfEndZ = 0.49f;
    float _fullEndZ = 1.9f;
    float _normalStopInterval = 2.f;
    float _crazyModeStopInterval = 0.2f;
    float _normalVelocity = 2.f;
    float _crazyModeVelocity = 5.f;
    bool _isFullPushMode = false;
    engine::RigidBody* _rigidBody = nullptr;
    bool _pausePushForward = false;
    MoveState _moveState = MoveState::MoveForward;
    float _velocity = 1.f;
    // World position, advanced by Step and handed to the body; it is not read back from the body
    // after Start.
    glm::vec3 _position{0.f};
    MoveState _nextMoveState = MoveState::MoveBack;
    float _stopTime = 0.f;
    // Full pushes still owed; the one in progress is included until the plate is back.
    int32_t _fullPushCount = 0;
    // Step does nothing below 1.
    int32_t _running = 1;
    bool _isCrazyMode = false;
    bool _isFullPushRound = false;
    bool _hadPlayFullPushSound = false;
    static inline PusherHand* s_current = nullptr;
};

class Rail : public engine::Behaviour {
  public:
    static void Describe(engine::TypeBuilder<Rail>& t);

    void OnRaiseUp(bool isFromLoad);
    void OnRaiseDown();
    void KillTweenUpAndDown();
    RaiseState raiseState() const;
    bool isRailRaiseUp() const { return _isRailRaiseUp; }
    glm::vec3 startPosition() const { return _startPosition; }
    glm::vec3 endPosition() const { return _endPosition; }
    // One physics step of `dt` seconds.
    void Step(float dt);

    void Start() override;
    void FixedUpdate() override;
    void OnDestroy() override;

  private:
    float _startY = 0.661f;
    float _endY = 1.271f;
    float _duration = 1.f;
    engine::RigidBody* _rigidBody = nullptr;
    glm::vec3 _startPosition{0.f};
    glm::vec3 _endPosition{0.f};
    // Null when no rise is under way; the same holds for _tweenDown and lowering.
    engine::TweenPtr _tweenUp;
    engine::TweenPtr _tweenDown;
    bool _isRailRaiseUp = false;
    // Written by the tween through a pointer, so the object must stay at its address while a tween
    // lives.
    glm::vec3 _upPosition{0.f};
    glm::vec3 _downPosition{0.f};
};
