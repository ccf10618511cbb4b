#pragma once
// The root of the running game: owns every rule presenter, a general timer, the per-frame
// callback chain and its own event list, and turns frame time into the one-second tick.
// One instance for the life of the process (tests reset it). Main thread only.
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <nlohmann/json.hpp>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/SEventDispatch.h"
#include "core/SPresenter.h"
#include "core/STimer.h"
#include "sdk/GameSdkData.h"

class PusherHandPresenter;
class CrazyModePresenter;
class RewardPresenter;
class SlotPresenter;
class WorldPresenter;
class GamePresenter;
class MysteryItemPresenter;
class RedeemPresenter;
class AdPresenter;

class SPlayer {
  public:
    enum class EventType {
        OnGameInitFinish = 0,     // the main scene has restored the table
        OnSecondTick = 1,         // after the clock and the presenters ticked
        OnMoneySwitchChange = 2,  // gameSdkData().openMoney changed
        OnRunningChange = 3,      // isRunning() changed
    };

    // Subscriptions to the root's events; callbacks run on the main thread inside the frame
    // and may subscribe, unsubscribe or emit.
    class Listener : public SEventDispatch<EventType> {
      public:
        explicit Listener(const SPlayer& player) : _player(player) {}
        // Already finished: `cb` runs at once and is not kept.
        void OnGameInitFinish(const void* owner, Callback cb);
        void OnSecondTick(const void* owner, Callback cb) {
            Add(owner, EventType::OnSecondTick, std::move(cb));
        }
        void OnMoneySwitchChange(const void* owner, Callback cb) {
            Add(owner, EventType::OnMoneySwitchChange, std::move(cb));
        }
        void OnRunningChange(const void* owner, Callback cb) {
            Add(owner, EventType::OnRunningChange, std::move(cb));
        }

      private:
        const SPlayer& _player;
    };

    using UpdateCallback = std::function<void()>;

    static SPlayer& instance();
    static bool hasInstance();
    // Drops the instance and its presenters; the next instance() builds them again.
    static void ResetForTests();

    static Listener& listener();
    static PusherHandPresenter& pusherHand();
    static CrazyModePresenter& crazyMode();
    static RewardPresenter& reward();
    static SlotPresenter& slot();
    static WorldPresenter& world();
    static GamePresenter& game();
    static MysteryItemPresenter& mysteryItem();
    static RedeemPresenter& redeem();
    static AdPresenter& ad();
    static STimer& timer();
    // The latest remote switches; defaults until the ad-pacing service delivers some.
    static GameSdkData& gameSdkData();
    static bool auditModeSwitch();
    static int64_t curTime();
    // Accumulated play seconds of the game clock.
    static int64_t playTime();
    static bool isRunning();
    // Table simulation on/off; physics follows, OnRunningChange is emitted on a change only.
    static void isRunning(bool value);

    bool isInitValid() const { return _isInit; }
    bool isGameInitFinish() const { return _isGameInitFinish; }
    bool isInitAllPresenter() const { return _isInitAllPresenter; }
    float secondTickInterval() const { return _secondTickInterval; }

    // Start-up, once (later calls do nothing).
    void CheckInit();
    // The per-frame step.
    void Update();

    // Per-frame callbacks keyed by owner; adding again moves the callback to the end, so an
    // owner is never called twice per frame. Safe to call from inside a callback.
    void AddUpdate(const void* owner, UpdateCallback update);
    void RemoveUpdate(const void* owner);

    // Drops every subscription `objKey` made on any presenter and on the root.
    static void RemoveAllListener(const void* objKey);

    // The main scene restored the table.
    void OnGameInitFinish();
    // New remote switches; ignored before CheckInit.
    void UpdateGameSDKData(const GameSdkData& data);
    // From the game clock: current time and the offline gap it measured.
    void OnTimeUpdate(int64_t t, int64_t offlineTime);
    void OnNewDay();

    // Every presenter's readable values for the automation "state" answer.
    nlohmann::json StateJson() const;
    // One part of it: "player" or a presenter's accessor name ("game", "reward", ...).
    nlohmann::json StateJson(std::string_view key) const;
    static const std::vector<const char*>& StateKeys();

    const std::vector<SPresenter*>& presenters() const { return _presenters; }

    // Registration; the constructor registers the game's presenters. A presenter with a public
    // `listener` that can drop owners has it added to the lists RemoveAllListener walks.
    template <class T>
    T& AddPresenter(T& presenter) {
        if constexpr (requires { static_cast<ISRemoveAbleContainer*>(&presenter.listener); }) {
            _presenterListeners.push_back(&presenter.listener);
        }
        _presenters.push_back(&presenter);
        return presenter;
    }

    ~SPlayer();

  private:
    SPlayer();
    struct UpdateEntry {
        const void* owner;
        UpdateCallback cb;
        bool alive = true;
    };
    void InvokeUpdateCallbacks();

    std::vector<SPresenter*> _presenters;
    std::vector<ISRemoveAbleContainer*> _presenterListeners;
    std::list<UpdateEntry> _updateCallback;
    int _updateWalkDepth = 0;
    STimer _timer;
    std::unique_ptr<PusherHandPresenter> _pusherHand;
    std::unique_ptr<CrazyModePresenter> _crazyMode;
    std::unique_ptr<RewardPresenter> _reward;
    std::unique_ptr<SlotPresenter> _slot;
    std::unique_ptr<WorldPresenter> _world;
    std::unique_ptr<GamePresenter> _game;
    std::unique_ptr<MysteryItemPresenter> _mysteryItem;
    std::unique_ptr<RedeemPresenter> _redeem;
    std::unique_ptr<AdPresenter> _ad;
    Listener _listener{*this};
    bool _isInit = false;
    float _secondTickInterval = 0.f;
    bool _isGameInitFinish = false;
    int64_t _curTime = 0;
    bool _isRunning = true;
    bool _isInitAllPresenter = false;
    std::unique_ptr<GameSdkData> _gameSdkData;
};
