#pragma once
// The spin board and the bubble panel inside the activity's main dialog. Each lives as long as
// the dialog and drops its activity listeners when disposed.
#include <memory>
#include <vector>

#include "engine/gui/GComponent.h"
#include "real/RealData.h"

class SpinComponent {
  public:
    static constexpr int RING[6] = {0, 1, 2, 5, 4, 3};  // the 2 x 3 board walked round its edge
    SpinComponent(engine::GComponent* node, engine::GObject* mask);
    ~SpinComponent();
    void RefreshSpinUi();
    void UpdateRefreshBtn();
    void OnSpinClick();
    void ShowRewardAnimation(int32_t index, const PrizeRewardBean& bean);
    void RunSpinItemAnim(int ringPos);
    void RewardSpin(int32_t index);
    void ShowRewardDialog();
    void SetMaskSwallowTouch(bool on);
    void OnDispose();
    bool busy() const { return _busy; }

  private:
    engine::GComponent* Item(int i) const;
    engine::GComponent* _node;
    engine::GObject* _maskLayer;
    engine::GObject* _btnSpin = nullptr;
    engine::GObject* _btnRefresh = nullptr;
    bool hadClickAd = false;
    bool _busy = false;  // from the reward until its pop-up closes: presses are ignored
    std::vector<int32_t> _animItemList;
    float _animStepTime = 0.1f;
    float _animTotalTime = 2.f;
    int _animEndIndex = 0;
    int _animRunCount = 20;
    int32_t _wonIndex = -1;
    PrizeRewardBean _bean;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

class BubbleComponent {
  public:
    explicit BubbleComponent(engine::GComponent* node);
    ~BubbleComponent();
    void Refresh();
    void OnTap(int32_t index);
    void OnReward(int32_t index, const PrizeRewardBean& bean);
    void OnDispose();

  private:
    engine::GComponent* Node(int32_t index) const;
    engine::GComponent* _node;
    bool hadClickAd = false;
    int32_t _clickBubbleIndex = 0;
    bool _busy = false;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
