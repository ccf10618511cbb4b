#pragma once
#include <cstdint>
#include <string>

#include "core/GameTypes.h"
#include "core/SEventDispatch.h"
#include "core/SPresenter.h"

struct GameData;
template <class T>
class SDataOption;

// Coin supply, tuning profile, new-player period, tutorial progress and rating flags.
class GamePresenter : public SPresenter {
  public:
    static constexpr int EVALUATE_TYPE_NEW_MYSTERY = 1;
    static constexpr int EVALUATE_TYPE_CASH = 2;
    static constexpr int Num_version_150 = 150;
    static constexpr int Num_version_300 = 300;
    static constexpr int Num_version_1000 = 1000;
    static constexpr double CASH_PROPORTION_C = 0.0001;
    // The first coins regenerated on a day come back fast, the rest slowly.
    static constexpr int FAST_RECOVER_COINS_PER_DAY = 200;
    static constexpr int FAST_RECOVER_SECONDS = 3;
    static constexpr int SLOW_RECOVER_SECONDS = 600;
    // Rating prompt after cash: only from $12 on.
    static constexpr int64_t EVALUATE_CASH_MIN = 120000;

    enum class EventType : int32_t {
        OnCoinCountChanged = 0,
        OnGuideShow = 1,
        OnGuideChange = 2,
        OnGuideHide = 3,
        OnNextCoinTimeChange = 4,
    };
    // Emitted on the main thread after the state changed; handlers read the new values from
    // the presenter and may call back into it or subscribe/unsubscribe.
    class Listener : public SEventDispatch<EventType> {
      public:
        void OnCoinCountChanged(const void* owner, std::function<void()> cb) {
            Add(owner, EventType::OnCoinCountChanged, std::move(cb));
        }
        void OnGuideShow(const void* owner, std::function<void()> cb) {
            Add(owner, EventType::OnGuideShow, std::move(cb));
        }
        void OnGuideChange(const void* owner, std::function<void()> cb) {
            Add(owner, EventType::OnGuideChange, std::move(cb));
        }
        void OnGuideHide(const void* owner, std::function<void()> cb) {
            Add(owner, EventType::OnGuideHide, std::move(cb));
        }
        void OnNextCoinTimeChange(const void* owner, std::function<void()> cb) {
            Add(owner, EventType::OnNextCoinTimeChange, std::move(cb));
        }
    };

    Listener listener;

    void Init() override;
    void OnSecondTick() override;
    void OnNewDay() override;
    void OnOfflineTimeTick(int64_t offline) override;
    nlohmann::json StateJson() const override;

    int coinCount() const;
    int greenCoinCount() const;
    int nextCoinTime() const;
    // The current regeneration interval in seconds.
    int recoverCoinTime() const;
    bool isShowRealMoney() const;
    bool hadFinishFirstPlayCoin() const;
    void hadFinishFirstPlayCoin(bool value);
    bool isInNewPlayerTime() const;
    int64_t slotFirstOffCash() const;
    int64_t goldRatioLimit() const;
    bool isNumVersion300() const { return GetNumVersion() == Num_version_300; }
    bool isNumVersion1000() const { return GetNumVersion() == Num_version_1000; }
    bool allShowEvaluateCash() const { return AllShowEvaluate(EVALUATE_TYPE_CASH); }
    bool allShowEvaluateMystery() const { return AllShowEvaluate(EVALUATE_TYPE_NEW_MYSTERY); }
    int guideState() const;
    void guideState(int value);
    bool isGuideShowing() const { return _isGuideShowing; }
    int showingGuideId() const { return _isGuideShowing ? _showGuideId : 0; }
    void showingGuideId(int value);

    void CostCoinCount(int count);
    void AddCoinCount(int count);
    void CostGreenCoinCount(int count);
    void ReduceNextCoinTime(int delta);
    // Chosen once per save and stored; the record pointer lets readers make the choice.
    int GetNumVersion() const;
    // The profile GetNumVersion has chosen, or the one it would choose now; never chooses.
    // For reads (state, pages shown before play begins).
    int PeekNumVersion() const;
    int GetEvaluateGuide(int position) const;
    void SetEvaluateGuide(int position);
    bool AllShowEvaluate(int enterType) const;
    void OnGuideShow();
    void OnGuideClose();

  private:
    int maxCoinCount() const;

    SDataOption<GameData>* _option = nullptr;
    GameData* _data = nullptr;
    bool _isGuideShowing = false;
    int _showGuideId = 0;
};
