/*
 * Links game code that drives the pusher with the parts that react to it, through one event
 * listener. Several methods only emit an event and keep nothing, while the shake and wall methods
 * also change saved countdowns and can refuse with a ResultCode. Interested parties register on
 * the listener under an owner pointer. Init must run before the countdown getters, which read the
 * bound save data directly.
 */
#pragma once
#include <cstdint>
#include <functional>

#include "core/GameTypes.h"
#include "core/SEventDispatch.h"
#include "core/SPresenter.h"
#include "core/STimer.h"

// Forward declarations are enough here because the class holds just pointers to these types; code
// that reads through them must include the full definitions.
struct GameData;
template <class T>
class SDataOption;

// Rules behind the pusher plate, the bought table shake and the raised side walls.
class PusherHandPresenter : public SPresenter {
  public:
    enum class EventType : int32_t {
        OnPauseForward = 0,
        OnResumeForward = 1,
        OnStopHead = 2,
        OnShakeWorld = 3,
        OnWallRaiseUp = 4,
        OnWallRaiseDown = 5,
        OnWallRaiseUpTimeChanged = 6,
        OnFullPushAddOneTime = 7,
        OnBigCoinDropOnGround = 8,
        OnShakeWorldTimeChanged = 9,
        OnSpawnTower = 10,
    };
    // Emitted synchronously on the main thread, in the order each operation documents; the
    // plate, spawner, walls, effects and HUD react. Handlers may call back into the presenter.
    class Listener : public SEventDispatch<EventType> {
      public:
        void OnPauseForward(const void* o, std::function<void()> cb) {
            Add(o, EventType::OnPauseForward, std::move(cb));
        }
        void OnResumeForward(const void* o, std::function<void()> cb) {
            Add(o, EventType::OnResumeForward, std::move(cb));
        }
        void OnFullPushAddOneTime(const void* o, std::function<void()> cb) {
            Add(o, EventType::OnFullPushAddOneTime, std::move(cb));
        }
        void OnStopHead(const void* o, std::function<void()> cb) {
            Add(o, EventType::OnStopHead, std::move(cb));
        }
        void OnShakeWorld(const void* o, std::function<void()> cb) {
            Add(o, EventType::OnShakeWorld, std::move(cb));
        }
        void OnWallRaiseUp(const void* o, std::function<void()> cb) {
            Add(o, EventType::OnWallRaiseUp, std::move(cb));
        }
        void OnWallRaiseDown(const void* o, std::function<void()> cb) {
            Add(o, EventType::OnWallRaiseDown, std::move(cb));
        }
        void OnWallRaiseUpTimeChanged(const void* o, std::function<void()> cb) {
            Add(o, EventType::OnWallRaiseUpTimeChanged, std::move(cb));
        }
        void OnBigCoinDropOnGround(const void* o, std::function<void()> cb) {
            Add(o, EventType::OnBigCoinDropOnGround, std::move(cb));
        }
        void OnShakeWorldTimeChanged(const void* o, std::function<void()> cb) {
            Add(o, EventType::OnShakeWorldTimeChanged, std::move(cb));
        }
        void OnSpawnTower(const void* o, std::function<void()> cb) {
            Add(o, EventType::OnSpawnTower, std::move(cb));
        }
    };

    Listener listener;
    // Written by the plate for its current round, read by the spawner.
    bool isFullPushRound = false;

    void Init() override;
    void OnEnter() override;
    void Update(float dt) override;
    void OnSecondTick() override;
    nlohmann::json StateJson() const override;

    // These pass-through methods change no state in the presenter, so calling one twice emits its
    // event twice.
    void PauseForward() { listener.EmitEvent(EventType::OnPauseForward); }
    void ResumeForward() { listener.EmitEvent(EventType::OnResumeForward); }
    void FullPushOneTime() { listener.EmitEvent(EventType::OnFullPushAddOneTime); }
    // Emits the event, unlike the Listener method of the same name, which registers a callback for
    // it.
    void OnStopHead() { listener.EmitEvent(EventType::OnStopHead); }
    void BigCoinDropOnGround() { listener.EmitEvent(EventType::OnBigCoinDropOnGround); }
    void SpawnTower() { listener.EmitEvent(EventType::OnSpawnTower); }

    ResultCode ShakeWorld();
    // Derived from the countdown instead of stored, so it turns false as soon as the count reaches
    // 0.
    bool isShakeWorldInCD() const { return shakeWorldCD() > 0; }
    int shakeWorldCD() const;
    ResultCode WallRaiseUp();
    // Reads the in-memory flag, which OnEnter rebuilds from the saved time.
    bool IsWallRaiseUp() const { return _isWallRaiseUp; }
    int wallRaiseUpTime() const;
    int WallRaiseUpTime() const { return wallRaiseUpTime(); }
    void ReduceWallRaiseUpTime(int delta);
    void ReduceShakeWorldCD(int delta);
    // Changes the flag and emits, but leaves the saved wall time alone; ReduceWallRaiseUpTime
    // zeroes that time before calling this.
    void WallRaiseDown();

  private:
    STimer _timer;
    // Kept apart from the saved time so that raising and lowering are each announced once, on the
    // change of state.
    bool _isWallRaiseUp = false;
    // Both pointers stay null until Init; _data points into the object held by _option, so changes
    // made through _data are marked dirty on _option.
    SDataOption<GameData>* _option = nullptr;
    GameData* _data = nullptr;
};
