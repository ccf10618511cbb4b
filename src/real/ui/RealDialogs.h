#pragma once
// The dialogs of the real-prize activity and the parts of its main dialog.
#include <memory>
#include <string>
#include <vector>

#include "engine/gui/GComponent.h"
#include "real/RealData.h"
#include "real/RealEventMgr.h"
#include "ui/SDialog.h"

class RealMgr;
class SpinComponent;
class BubbleComponent;

// Opens the prize reward pop-up with `bean`; `onClosed` runs when it closes (not if the caller
// died meanwhile: pass a weak token).
void ShowPrizeRewardDialog(const PrizeRewardBean& bean, std::weak_ptr<void> token,
                           std::function<void()> onClosed);

// One row of the prize list ("ui://real/PrizeItem").
class PrizeItemNode : public engine::GComponent {
  public:
    static constexpr const char* URL = "ui://real/PrizeItem";
    ~PrizeItemNode() override;
    void InitData(int32_t id);
    int32_t prizeId = 0;

  private:
    void Refresh();
    engine::GProgressBar* bar = nullptr;
    bool _wired = false;
};

class RealMainDialog : public SDialog {
  public:
    RealMainDialog();
    ~RealMainDialog() override;
    void InitData(const DialogArgs& args) override;
    void OnInit() override;
    void OnEnter() override;
    void InitTouchListener() override;
    void OnExit() override;
    void OnClose() override;

    void ShowRewardFlyAnimation(const PrizeRewardBean& bean);
    void ShowFlyText(engine::GObject* node, float amount);
    int32_t openType() const { return _openType; }
    int flightCount() const { return _flightCount; }
    SpinComponent* spin() const { return _spinComponent.get(); }
    BubbleComponent* bubbles() const { return _bubbleComponent.get(); }

  private:
    void RefreshRunTime();
    // Named apart from GObject::Dispose, which it would otherwise override without the base
    // part (the dialog's tree would never be disposed).
    void DropActivityHooks();
    engine::GComponent* _node = nullptr;
    engine::GComponent* prizeGroup = nullptr;
    engine::GComponent* runTimeNode = nullptr;
    std::unique_ptr<SpinComponent> _spinComponent;
    std::unique_ptr<BubbleComponent> _bubbleComponent;
    int32_t _openType = 1;
    PrizeRewardBean rewardBean;
    bool _needShowRewardEffect = false;
    int _flightCount = 0;
};

class RealForeshowDialog : public SDialog {
  public:
    void OnInit() override;
    void OnEnter() override;
    void InitTouchListener() override;
    void OnExit() override {}
};

class RealPrizeInfoDialog : public SDialog {
  public:
    void InitData(const DialogArgs& args) override;
    void OnInit() override;
    void OnEnter() override;
    void InitTouchListener() override;
    void OnExit() override;
    // A horizontal fling of `speed` (positive: to the right).
    void OnSwipe(float speed);
    int32_t flingCount = 1;
    int32_t iconCount = 1;
    int32_t prizeId = 1;

  private:
    void ShowPicture();
    engine::GComponent* tabNode = nullptr;
    float _pressX = 0.f;
    double _pressTime = 0.0;
    bool _pressed = false;
};

class RealPrizeRedeemDialog : public SDialog {
  public:
    void InitData(const DialogArgs& args) override {}
    void OnInit() override;
    void OnEnter() override {}
    void InitTouchListener() override;
    void OnExit() override {}
};

class PrizeRewardDialog : public SDialog {
  public:
    void InitData(const DialogArgs& args) override;
    void OnInit() override;
    void OnEnter() override;
    void InitTouchListener() override;
    void OnExit() override {}
    void OnClose() override;
    PrizeRewardBean rewardBean;

  private:
    bool _pushed = false;
};

class RealRuleDialog : public SDialog {
  public:
    void InitData(const DialogArgs& args) override;
    void OnInit() override;
    void OnEnter() override;
    void InitTouchListener() override;
    void OnExit() override {}
    int32_t openType = 1;
};

class LuckyPackageDialog : public SDialog {
  public:
    ~LuckyPackageDialog() override;
    void OnInit() override;
    void OnEnter() override;
    void InitTouchListener() override;
    void OnExit() override;
    // 1 closed, 2 claimed after a video, 3 claimed free.
    int32_t closeType = 1;
    PrizeRewardBean rewardBean;

  private:
    void OnClaimed(const PrizeRewardBean& bean, int32_t type);
    int32_t _prizeId = -1;
    bool _isFree = false;
    bool hadClickAd = false;
};
