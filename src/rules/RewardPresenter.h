/*
 * Declares the interface through which other rules read, spend and add gold and cash, and ask for
 * the value of the next coin. The saved balances are reached through borrowed pointers, while the
 * totals of the coins on the table live in the object itself. Code that tracks the table sets
 * those totals, and the step and spawn methods read them together with the balances. Subscribers
 * register on the public listener and read new values back from the presenter.
 */
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/GameTypes.h"
#include "core/SEventDispatch.h"
#include "core/SPresenter.h"
#include "records/RewardConfig.h"

struct GameData;
template <class T>
class SDataOption;

// Gold and cash balances, the coin values lying on the table, and the steps that decide the
// face value of every new coin and the cash a green coin pays.
class RewardPresenter : public SPresenter {
  public:
    enum class EventType : int32_t {
        OnGoldUpdate = 0,
        OnCashUpdate = 1,
        OnShowGoldFlyEffect = 2,
        OnGoldFlyEffectFinish = 3,
        OnShowCashFlyEffect = 4,
        OnShowFissionRewardEffect = 5,
        OnCashFlyEffectFinish = 6,
    };
    // Emitted on the main thread after the balance changed (the fly-effect events just before
    // the balance changes); handlers read the presenter and may change it.
    class Listener : public SEventDispatch<EventType> {
      public:
        // Callbacks take no arguments, so a handler asks the presenter for the current balance
        // rather than receiving it.
        void OnGoldUpdate(const void* o, std::function<void()> cb) {
            Add(o, EventType::OnGoldUpdate, std::move(cb));
        }
        void OnCashUpdate(const void* o, std::function<void()> cb) {
            Add(o, EventType::OnCashUpdate, std::move(cb));
        }
        void OnShowGoldFlyEffect(const void* o, std::function<void()> cb) {
            Add(o, EventType::OnShowGoldFlyEffect, std::move(cb));
        }
        void OnShowCashFlyEffect(const void* o, std::function<void()> cb) {
            Add(o, EventType::OnShowCashFlyEffect, std::move(cb));
        }
        void OnShowFissionRewardEffect(const void* o, std::function<void()> cb) {
            Add(o, EventType::OnShowFissionRewardEffect, std::move(cb));
        }
        void OnGoldFlyEffectFinish(const void* o, std::function<void()> cb) {
            Add(o, EventType::OnGoldFlyEffectFinish, std::move(cb));
        }
        void OnCashFlyEffectFinish(const void* o, std::function<void()> cb) {
            Add(o, EventType::OnCashFlyEffectFinish, std::move(cb));
        }
    };

    // The top cash step of the two rewritable lists begins exactly here.
    static constexpr int64_t TOP_CASH_STEP_150 = 1499250;
    // This is exactly twice the 150 value; the audit pair does not keep that ratio, so neither
    // constant can be derived from the other there.
    static constexpr int64_t TOP_CASH_STEP_300 = 2998500;
    static constexpr int64_t AUDIT_TOP_CASH_STEP_150 = 1490000;
    static constexpr int64_t AUDIT_TOP_CASH_STEP_300 = 2990000;
    // In audit mode one unit of green face value pays this much cash.
    static constexpr int64_t AUDIT_GREEN_CASH = 10;

    Listener listener;

    std::string logTag() const override { return "Reward"; }
    void Init() override;
    void OnEnter() override;
    nlohmann::json StateJson() const override;

    int64_t gold() const;
    // Getter and setter share a name: gold() reads and gold(x) replaces the whole balance. To add,
    // pass gold() + delta.
    void gold(int64_t value);
    int64_t cash() const;
    void cash(int64_t value);
    float floatGold() const;
    void floatGold(float value);
    std::string goldString() const { return ToGoldString(gold()); }
    std::string cashString() const { return ToCashString(cash()); }
    static std::string ToGoldString(int64_t value);
    static std::string ToCashString(int64_t value);

    bool HasGold(int64_t v) const { return gold() >= v; }
    bool HasCashCoin(int64_t v) const { return cash() >= v; }
    // Includes cash not yet collected, so it can be true while a payment still fails: with cash 80
    // and 30 on the table, HasCashCoinTable(100) is true but CostCashCoin(100) returns false.
    bool HasCashCoinTable(int64_t v) const { return cash() + cashCountOnTable() >= v; }
    bool CostGold(int64_t cost);
    bool CostCashCoin(int64_t cost);
    int64_t totalGoldWithTable() const { return gold() + goldValueOnTable(); }

    // These totals are plain values: setting one emits no event and does not dirty the save. The
    // caller has to keep them current, since the step lookups use them at once.
    int64_t goldValueOnTable() const { return _goldValueOnTable; }
    void goldValueOnTable(int64_t v) { _goldValueOnTable = v; }
    int64_t greenValueOnTable() const { return _greenValueOnTable; }
    void greenValueOnTable(int64_t v) { _greenValueOnTable = v; }
    // This amount is already in cash units and is what the cash and green steps add to cash();
    // greenValueOnTable does not enter those lookups.
    int64_t cashCountOnTable() const { return _cashCountOnTable; }
    void cashCountOnTable(int64_t v) { _cashCountOnTable = v; }

    void AddGoldWithFlyEffect(int64_t delta);
    void AddCashWithFlyEffect(int64_t delta);
    void AddFissionRewardEffect();
    void OnGoldFlyEffectFinish();
    void OnCashFlyEffectFinish();

    void AddGoldFromEntity(int64_t count, bool isFloatGold1, bool isFloatGold5);
    void AddGreenFromEntity(int64_t count);

    const std::vector<int64_t>& cashStepList() const;
    const std::vector<int64_t>& greenWeightStepList() const;
    const std::vector<int64_t>& goldStepList() const;
    const std::vector<RewardConfig::SpawnEntry>& goldMeta() const;
    const std::vector<RewardConfig::SpawnEntry>& greenMeta() const;
    const std::vector<int>& greenValueMeta() const;

    int cashStepIndexTable() const;
    int cashStepIndex() const;
    int greenWeightsStepIndexTable() const;
    int goldStepIndexTable() const;
    int goldStepIndex() const;
    // Largest i with amount >= list[i], scanning from the end; 0 when none.
    static int StepIndex(const std::vector<int64_t>& list, int64_t amount);

    std::vector<int> GetGoldSpawnWeights() const;
    std::vector<int> GetGreenSpawnWeights() const;
    int CalcGoldCoinSpawnValue() const;
    int CalcGreenCoinSpawnValue() const;
    int64_t CalcCashWithGreenValue(int64_t v) const;
    // Gives the same result as CalcCashWithGreenValue, whose step already includes the cash on the
    // table.
    int64_t CalcCashWithGreenValueTable(int64_t v) const { return CalcCashWithGreenValue(v); }
    void PrintLogCashAndGold(const std::string& tag) const;

  private:
    int DrawSpawnValue(const std::vector<int>& weights,
                       const std::vector<RewardConfig::SpawnEntry>& meta, const char* name) const;

    // Borrowed from SDataManager and null until Init; this class must not delete either one.
    SDataOption<GameData>* _option = nullptr;
    GameData* _data = nullptr;
    // Held only in memory and starting at 0, so the totals have to be set again for coins that are
    // on the table after a restart.
    int64_t _goldValueOnTable = 0;
    int64_t _greenValueOnTable = 0;
    int64_t _cashCountOnTable = 0;
};
