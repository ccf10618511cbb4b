#pragma once
// The five modules of the activity. They share the one saved record of RealMgr and are driven
// by it once a second and on each new day (main thread).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/SDataManager.h"
#include "real/RealData.h"

class RealMgr;
class AdPointId;

class RealModuleMgr {
  public:
    virtual ~RealModuleMgr() = default;
    virtual void Init(RealMgr* mgr, SDataOption<RealData>* dataOption) {
        _presenter = mgr;
        _dataOption = dataOption;
        _saveData = &dataOption->data;
    }
    virtual void OnSecondTick() {}
    virtual void OnNewDay() {}
    // Soon (the store's delay), or on the next frame.
    void SetDirty(bool saveImmediately = false) { _dataOption->SetDirty(saveImmediately); }

  protected:
    RealMgr* _presenter = nullptr;
    RealData* _saveData = nullptr;
    SDataOption<RealData>* _dataOption = nullptr;
};

class RealDataMgr : public RealModuleMgr {
  public:
    static constexpr double TARGET_PROGRESS = 0.4;
    static constexpr float RewardCountList[5] = {1.f, 0.5f, 0.2f, 0.1f, 0.01f};
    static constexpr int64_t RewardHundredthsList[5] = {100, 50, 20, 10, 1};
    static constexpr double ProgressList[4] = {0, 0.89, 0.93, 0.99};

    // Exact hundredths of a chip count as saved.
    static int64_t ToHundredths(float count);

    // Null for an id outside the table.
    const RealPrizeItem* GetPrizeConfigById(int32_t prizeId) const;
    bool IsValidPrizeId(int32_t prizeId) const { return GetPrizeConfigById(prizeId) != nullptr; }
    int32_t PrizeCount() const;
    float GetCurPrizeCount(int32_t prizeId) const;
    int64_t GetCurPrizeHundredths(int32_t prizeId) const;
    int32_t GetTargetPrizeCount(int32_t prizeId) const;
    double CalcCurRewardProgress(int32_t prizeId) const;
    double CalcRewardProgressWithNotObtained(int32_t prizeId) const;
    // The count row for a progress value.
    const CountWeightItem& CountRowFor(double progress) const;
    float CalcRewardChipCount(int32_t prizeId, bool isNotObtained) const;
    // Weights of one prize draw (index p - 1) and the draw itself; -1 when every weight is 0.
    std::vector<int32_t> GetPrizeWeights(bool isHighValue, bool isLowValue,
                                         bool isExceptDice) const;
    int32_t GetRandomPrizeId(bool isHighValue, bool isLowValue, bool isExceptDice) const;
    // A drawn -1 is never used as a prize: draw again without filters, else the ball (logged).
    int32_t ResolvePrizeId(int32_t drawn, const char* source) const;
    // Adds one chip of the prize; 0 (logged) for an unknown prize.
    float RewardPrizeChip(int32_t prizeId);
    void SetSpecialPrizeId(int32_t prizeId);
};

class RealFuncController : public RealModuleMgr {
  public:
    bool IsFunOpen() const { return _saveData->fun_switch == 1; }
    bool IsActivityStarted() const { return _saveData->isInActivity; }
    void OnSecondTick() override;
    void CheckRefreshFuncSwitch();
    void CheckRefreshCondition();
    int32_t GetStartCondition() const;
    bool CanStartActivity() const;
    // Whole dollars.
    static int32_t GetConditionValue(int32_t condition);
    static double GetGameUsd();
    // The ball prize: 500 coins and the coin flight.
    void RedeemGameReward();
    void CreateFlyCoin();
};

class RealBubbleMgr : public RealModuleMgr {
  public:
    static constexpr int32_t BUBBLE_COUNT = 6;
    struct BubbleInfoBean {
        int32_t prizeId = -1;
        bool isRandomChip = true;
        std::string typePageName = "random";
        bool hasPrizeInfo = false;
    };
    void Init(RealMgr* mgr, SDataOption<RealData>* dataOption) override;
    ~RealBubbleMgr() override;

    PrizeData ResetBubblePrize(int32_t index);
    PrizeData GetBubbleData(int32_t index);
    BubbleInfoBean GetBubbleShowInfo(int32_t index);
    PrizeRewardBean RewardBubble(int32_t index);

    // Asks for the bubble's video; the reward arrives as OnBubbleReward. False for an index
    // outside 1..6 or while the activity cannot give a chip.
    bool RequestBubbleVideo(int32_t index);
    int32_t pendingIndex() const { return _pendingIndex; }
    void OnVideoReward(const AdPointId& point);

  private:
    int32_t _pendingIndex = 0;  // 0: no bubble waits for a video
};

class RealSpinMgr : public RealModuleMgr {
  public:
    static constexpr const char* spin_type_dice = "dice";
    static constexpr const char* spin_type_random = "random";
    static constexpr const char* spin_type_high_value = "high_value";
    static constexpr const char* spin_type_low_value = "low_value";
    static constexpr int64_t SPIN_REFRESH_CD = 3600;
    static constexpr int32_t SLOT_COUNT = 6;

    struct SpinInfoBean {
        int32_t prizeId = -1;
        bool isRandomChip = true;
        std::string typePageName = "random";
        std::string isClaimPageName = "no";
        std::string colorPageName = "white";
    };

    void Init(RealMgr* mgr, SDataOption<RealData>* dataOption) override;
    ~RealSpinMgr() override;

    void CheckRefreshSpinData();
    void RefreshSpinData();
    std::vector<int32_t> GetNotClaimedSpinIndexList() const;
    // Refused (false) while the lock holds.
    bool OnClickRefreshBtn();
    bool AllowClickRefreshBtn() const { return _saveData->allowClickRefresh; }
    std::string GetRefreshCdStr() const;
    void OnNewDay() override;
    void OnSecondTick() override;
    void CheckSpinRefreshBtnCd();
    SpinInfoBean GetSpinShowInfo(int32_t index) const;
    // -1 when no slot can be drawn.
    int32_t RandomSpinRewardIndex();
    static int32_t GetSpinWeight(const std::string& type);
    float RewardSpin(int32_t index);
    // A board from the save must have six slots of known kinds with prizes in range.
    bool IsValidBoard() const;

    // Asks for the spin's video; the draw and the chip happen when the reward arrives
    // (OnSpinReward with the slot and the bean).
    bool RequestSpinVideo();
    bool isVideoPending() const { return _videoPending; }
    void OnVideoReward(const AdPointId& point);

  private:
    bool _videoPending = false;
};

class LuckyPackageMgr : public RealModuleMgr {
  public:
    static constexpr int64_t LuckyPackage_CD = 180;
    static constexpr const char* TAG = "LuckyPackage";

    void Init(RealMgr* mgr, SDataOption<RealData>* dataOption) override;
    ~LuckyPackageMgr() override;

    void OnSecondTick() override;
    void CheckCreateLuckyPackage();
    bool AllowShowLuckyPackage() const { return _saveData->luckyPackageCd <= 0; }
    void OnLuckyPackageAppear();
    void OnLuckyPackageDestroy();
    void SetLuckyPackageCd();
    int32_t GetLuckyPackageRandomPrizeId() const;
    bool AllowFreeClaim() const { return _saveData->luckyPackageRewardCount <= 0; }
    void AddClaimCount();
    void OnEnterMainScene() { _enterMainScene = true; }
    bool isPackageOnScreen() const { return _packageOnScreen; }
    bool enterMainScene() const { return _enterMainScene; }

    // The package dialog: the prize it shows (chosen once per opening), the free claim, the
    // video claim. Each opening pays at most once.
    int32_t OpenOffer();
    bool hasOffer() const { return _offerOpen; }
    int32_t offerPrizeId() const { return _offerPrizeId; }
    // The dialog went away. A video already asked for still pays when it ends.
    void CloseOffer() {
        if (!_videoPending) _offerOpen = false;
    }
    // Claims now (close type 3); false when not free or no offer is open.
    bool ClaimFree();
    bool RequestVideo();
    void OnVideoReward(const AdPointId& point);

    bool hasBindExtension = false;

  private:
    PrizeRewardBean Claim(int32_t closeType);
    bool _enterMainScene = false;
    bool _packageOnScreen = false;
    bool _offerOpen = false;
    bool _videoPending = false;
    int32_t _offerPrizeId = -1;
};
