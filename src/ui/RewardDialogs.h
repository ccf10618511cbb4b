#pragma once
// The dialogs that follow a game event, queued by the HUD: one more slot spin, the crazy-mode
// reward with its multiplier strip, and one collected mystery item.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/GameTypes.h"
#include "ui/OfferDialogs.h"
#include "ui/SlipLayer.h"

// After a losing spin: one more spin for a video, the first one free. No arguments.
class SlotAgainDialog : public VideoOfferDialog {
  public:
    static constexpr const char* FREE_KEY = "FirstSlotAgain";
    SlotAgainDialog() : VideoOfferDialog(AdPointId::VIDEO_SLOT_AGAIN) {}
    void OnInit() override;
    void OnEnter() override;
    void OnExit() override {}
    void OnClose() override;
    void InitTouchListener() override;
};

// After crazy mode: what the mode earned, and the offer to double it (the first time free).
// Arguments: [0] gold earned (int64_t), [1] cash earned (int64_t, 1/10,000 dollar). Opened
// without them, or with negative amounts, it logs and closes at once, granting nothing.
//
// The mode's earnings were paid while it ran, so taking the offer credits only the extra part
// (amount × multiplier − amount), once, at the moment the video's reward or the free use is
// accepted; the strip, the counting texts and the fly effect only show it afterwards, so
// closing or quitting during them loses nothing and pays nothing twice.
class CrazyRewardDialog : public VideoOfferDialog {
  public:
    static constexpr const char* FREE_KEY = "FirstCrazyReward";
    CrazyRewardDialog() : VideoOfferDialog(AdPointId::VIDEO_CRAZY_DOUBLE) {}
    ~CrazyRewardDialog() override;
    void InitData(const DialogArgs& args) override;
    void OnInit() override;
    void OnEnter() override;
    void OnExit() override {}
    void OnClose() override;
    void InitTouchListener() override;

    SlipLayer* slipLayer() const { return _slipLayer.get(); }
    bool accepted() const { return _rewardTaken; }
    bool resultShown() const { return _resultShown; }
    int64_t rewardGoldCount() const { return _rewardGoldCount; }
    int64_t rewardCashCount() const { return _rewardCashCount; }
    // What taking the offer adds on top of the earnings already paid.
    int64_t ExtraGold() const;
    int64_t ExtraCash() const;

  private:
    void Accept();
    void StartSpin();
    void ShowResult();

    std::unique_ptr<SlipLayer> _slipLayer;
    engine::GObject* _rewardCountText = nullptr;
    engine::GObject* _rewardCashText = nullptr;
    engine::GObject* _multipleText = nullptr;
    engine::GObject* _multipleCashText = nullptr;
    std::vector<std::string> _multipleStrList{"1", "2", "3", "5", "10"};
    int _resultMultipleIndex = 1;
    bool _hasArgs = false;
    int64_t _rewardGoldCount = 0;
    int64_t _rewardCashCount = 0;
    float _resultMultiple = 2.f;
    bool _resultShown = false;
};

// One collected mystery item: take it (it flies to its HUD counter) or decline.
// Arguments: [0] item type (MysteryItemType, or its number as int32_t / int64_t), [1] flag
// index (int32_t or int64_t: the chip or animal id, 0 or less when the item has none). An id
// that is not a valid chip or animal id (a corrupt saved table item) is replaced by a drawn
// valid one before anything is counted. Opened without a drawable type it logs and closes.
class MysteryItemDialog : public SDialog {
  public:
    void InitData(const DialogArgs& args) override;
    void OnInit() override;
    void OnEnter() override;
    void OnExit() override {}
    void OnClose() override;
    void InitTouchListener() override;

    // Read by the HUD when the dialog closed: the player took the item.
    bool hadRewardTheItem = false;
    MysteryItemType itemType() const { return _itemType; }
    int flagIndex() const { return _flagIndex; }
    int chipId() const { return _chipId; }
    int animalId() const { return _animalId; }
    bool isNew() const { return _isNew; }

  private:
    void Progress(bool tween);
    void TakeItem();
    void FlyIcon(engine::GObject* icon, float scale);

    MysteryItemType _itemType = MysteryItemType::Invalid;
    int _flagIndex = 0;
    int _animalId = 0;
    int _chipId = 0;
    bool _isNew = false;
    engine::GObject* _cardIcon = nullptr;
    engine::GObject* _bundleDollarIcon = nullptr;
    engine::GLoader* _chipIcon = nullptr;
};
