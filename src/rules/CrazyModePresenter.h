#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "core/GameTypes.h"
#include "core/SEventDispatch.h"
#include "core/SPresenter.h"
#include "core/STimer.h"
#include "records/RewardConfig.h"

struct GameData;
template <class T>
class SDataOption;

// Energy from paid items, the timed crazy mode, its earnings tallies and the shower coins
// still waiting to drop.
class CrazyModePresenter : public SPresenter {
  public:
    enum class EventType : int32_t {
        OnCrazyEnergyUpdate = 0,
        OnEnterCrazyMode = 1,
        OnExitCrazyMode = 2,
        OnWaitSpawnCoinUpdate = 3,
        OnEarnCoinChange = 4,
        OnCrazyTimeChange = 5,
    };
    // Emitted on the main thread after the state changed; the scene driver runs the shower on
    // OnEnterCrazyMode, the HUD builds the end reward on OnExitCrazyMode.
    class Listener : public SEventDispatch<EventType> {
      public:
        void OnEnterCrazyMode(const void* o, std::function<void()> cb) {
            Add(o, EventType::OnEnterCrazyMode, std::move(cb));
        }
        void OnExitCrazyMode(const void* o, std::function<void()> cb) {
            Add(o, EventType::OnExitCrazyMode, std::move(cb));
        }
        void OnEnergyUpdate(const void* o, std::function<void()> cb) {
            Add(o, EventType::OnCrazyEnergyUpdate, std::move(cb));
        }
        void OnWaitSpawnCoinUpdate(const void* o, std::function<void()> cb) {
            Add(o, EventType::OnWaitSpawnCoinUpdate, std::move(cb));
        }
        void OnEarnCoinChange(const void* o, std::function<void()> cb) {
            Add(o, EventType::OnEarnCoinChange, std::move(cb));
        }
        void OnCrazyTimeChange(const void* o, std::function<void()> cb) {
            Add(o, EventType::OnCrazyTimeChange, std::move(cb));
        }
    };

    // Shower used in audit mode, whatever the table says.
    static constexpr int AUDIT_SHOWER_COINS = 50;
    // Used when the remote maximum is not a positive number.
    static constexpr int DEFAULT_MAX_ENERGY = 200;

    Listener listener;
    // Not saved: after a restart the game is never in crazy mode.
    bool isInCrazyMode = false;
    int32_t mFloatGoldCount1 = 0;
    int32_t mFloatGoldCount5 = 0;

    std::string logTag() const override { return "CrazyMode"; }
    void Init() override;
    void Update(float dt) override;
    void OnSecondTick() override;
    nlohmann::json StateJson() const override;

    static int MAX_ENERGY();
    bool isShowCrazyMode() const;
    int energy() const;
    void energy(int value);
    bool isFullEnergy() const { return energy() >= MAX_ENERGY(); }
    int crazyTime() const;
    int64_t crazyModeEarnGold() const { return _crazyModeEarnGold; }
    int64_t crazyModeEarnGreen() const { return _crazyModeEarnGreen; }
    // Gold of the end-of-mode reward: whole gold plus the whole part of the 0.1/0.5 coins
    // when they add up to more than 1.
    int64_t EndRewardGold() const;

    void AddEnergy(int count);
    void EnterCrazyMode();
    void ExitCrazyMode();
    void AddGoldFromEntity(int64_t count, bool isFloatGold1, bool isFloatGold5);
    void AddGreenFromEntity(int64_t count);

    int waitSpawnGoldCoin() const { return _waitSpawnGoldCoin; }
    void waitSpawnGoldCoin(int value);
    int waitSpawnGreenCoin() const { return _waitSpawnGreenCoin; }
    void waitSpawnGreenCoin(int value);
    int waitSpawnCoin() const { return _waitSpawnGoldCoin + _waitSpawnGreenCoin; }

    int64_t crazyModeOffGold() const;
    const std::vector<int64_t>& crazyCashStepList() const;
    int crazyCashStepIndexTable() const;
    RewardConfig::CrazyCoinEntry crazyCoinConfig() const;

  private:
    void SetWaitCounter(int& counter, int value);

    STimer _timer;
    // Widened from the saved 32 bits: a crazy mode of big green coins must not overflow.
    int64_t _crazyModeEarnGold = 0;
    int64_t _crazyModeEarnGreen = 0;
    int _waitSpawnGoldCoin = 0;
    int _waitSpawnGreenCoin = 0;
    SDataOption<GameData>* _option = nullptr;
    GameData* _data = nullptr;
};
