#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/GameTypes.h"
#include "core/SEventDispatch.h"
#include "core/SPresenter.h"
#include "core/STimer.h"
#include "records/SlotConfig.h"
#include "rules/MysteryItemPresenter.h"

struct GameData;
template <class T>
class SDataOption;

// The result of one spin, drawn before the reels move.
struct BonusResult {
    static constexpr int TYPE_GOLD_COIN = 1;
    static constexpr int TYPE_CASH_COIN = 2;
    static constexpr int TYPE_MYSTERY_ITEM = 3;
    static constexpr int TYPE_GOLD_TOWER = 10;
    static constexpr int TYPE_CASH_TOWER = 20;

    bool isWin = false;
    int32_t rewardId = 0;
    std::array<int32_t, 3> targetIdList{0, 0, 0};
    int32_t rewardType = 0;
    int32_t rewardCount = 0;
    std::vector<MysteryItemPresenter::SpawnItem> mysteryInfo;
    bool isBigTower = false;
    // 0: paid by a slot entry, 1: a spin-again.
    int32_t way = 0;

    bool isGoldCoin() const { return rewardType == TYPE_GOLD_COIN; }
    bool isCashCoin() const { return rewardType == TYPE_CASH_COIN; }
    bool isMysteryItem() const { return rewardType == TYPE_MYSTERY_ITEM; }
    bool isGoldTower() const { return rewardType == TYPE_GOLD_TOWER; }
    bool isCashTower() const { return rewardType == TYPE_CASH_TOWER; }
    bool isTower() const { return isGoldTower() || isCashTower(); }
    std::string ToString() const;
    nlohmann::json ToJson() const;
};

// The slot machine's rules: entries, the spin queue, the draw, and when the next spin may start.
class SlotPresenter : public SPresenter {
  public:
    static constexpr int32_t MYSTERY_ID = 14;
    static constexpr int MAX_QUEUED_ENTRIES = 3;
    // Positions in the 14-entry reward table that the weight rules address.
    static constexpr int POS_777 = 0;
    static constexpr int POS_SMALL_GOLD = 7;
    static constexpr int POS_MYSTERY = 13;
    static constexpr int REWARD_TABLE_SIZE = 14;

    enum class EventType : int32_t {
        OnSpinStart = 0,
        OnSpinFinish = 1,
        OnEntityEnterSlotArea = 2,
        OnSpinEntryReadyEnd = 3,
        OnSpinEntryAllEnd = 4,
        OnUpdateEntityEnterSlotCount = 5,
        OnWaitSlotCoinChange = 6,
    };
    // Emitted on the main thread after the state changed. OnSpinStart carries the drawn result
    // in bonusResult; OnSpinFinish fires after the reels stopped and the counters moved. A
    // handler may start the next spin (events nest).
    class Listener : public SEventDispatch<EventType> {
      public:
        void OnStartSpin(const void* o, std::function<void()> cb) {
            Add(o, EventType::OnSpinStart, std::move(cb));
        }
        void OnSpinFinish(const void* o, std::function<void()> cb) {
            Add(o, EventType::OnSpinFinish, std::move(cb));
        }
        void OnEntityEnterSlotArea(const void* o, std::function<void()> cb) {
            Add(o, EventType::OnEntityEnterSlotArea, std::move(cb));
        }
        void OnSpinEntryReadyEnd(const void* o, std::function<void()> cb) {
            Add(o, EventType::OnSpinEntryReadyEnd, std::move(cb));
        }
        void OnSpinEntryAllEnd(const void* o, std::function<void()> cb) {
            Add(o, EventType::OnSpinEntryAllEnd, std::move(cb));
        }
        void OnUpdateEntityEnterSlotCount(const void* o, std::function<void()> cb) {
            Add(o, EventType::OnUpdateEntityEnterSlotCount, std::move(cb));
        }
        void OnWaitSlotCoinChange(const void* o, std::function<void()> cb) {
            Add(o, EventType::OnWaitSlotCoinChange, std::move(cb));
        }
    };

    Listener listener;
    // > 0 forces a win of table entry nextSlotBonusId - 1; -1 forces one loss; 0 none.
    int32_t nextSlotBonusId = 0;

    std::string logTag() const override { return "SlotMachine"; }
    void Init() override;
    void Update(float dt) override;
    void OnNewDay() override;
    nlohmann::json StateJson() const override;

    void EnterMainScene();
    void EntityEnterSlotArea(int type);
    bool StartSpin(int way);
    ResultCode SpinAgain();
    void CheckEntityEnterSlotReward();
    void OnCrazySpawnCoinFinish() { CheckEntityEnterSlotReward(); }
    void OnSpinEntryReadyEnd() { listener.EmitEvent(EventType::OnSpinEntryReadyEnd); }
    void OnSpinEntryAllEnd() { listener.EmitEvent(EventType::OnSpinEntryAllEnd); }
    void OnSpinFinish();
    void OnSlotRewardTowerFinish();
    void OnSlotAgainShowFinish();

    int waitSlotGoldCoin() const;
    void waitSlotGoldCoin(int value);
    int waitSlotGreenCoin() const;
    void waitSlotGreenCoin(int value);
    int totalWaitSpawnCoinCount() const { return waitSlotGoldCoin() + waitSlotGreenCoin(); }
    void SpawnSlotGoldCoin(int count);
    void SpawnSlotCashCoin(int count);

    int entityEnterSlotCount() const;
    int slotToday() const;
    const BonusResult& bonusResult() const { return _bonusResult; }
    bool isSpinning() const { return _isStartSpin; }
    bool isSlotRewardAllFinish() const;
    bool isSlotAgainShowing() const { return _isSlotAgainShowing; }
    bool isSlotTowerShowing() const { return _isSlotTowerShowing; }
    bool needRewardSlotAgain() const { return _needRewardSlotAgain; }
    bool isEnterSlotAreaInCD() const { return _enterSlotAreaInCD; }
    const std::vector<SlotConfig::RewardEntry>& slotRewardsConfig() const;
    const std::vector<int32_t>& bonusIdList() const { return _bonusIdList; }

    BonusResult CalcBonusResult(int way);
    bool CalcIsWinBonus(int way) const;
    // Chance that a spin of this kind wins before scripts and forced results apply.
    double WinChance(int way) const;
    std::vector<int> GetBonusWeights() const;
    // Log name of a reward-table position.
    static const char* PositionName(int index);

  private:
    void FillNearMiss(BonusResult& r) const;
    int BonusIdAt(int index) const;

    bool _isStartSpin = false;
    STimer _timer;
    std::vector<int32_t> _bonusIdList;
    BonusResult _bonusResult;
    SDataOption<GameData>* _option = nullptr;
    GameData* _data = nullptr;
    bool _enterSlotAreaInCD = false;
    bool _isSlotTowerShowing = false;
    bool _isSlotAgainShowing = false;
    bool _needRewardSlotAgain = false;
};
