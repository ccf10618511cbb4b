#pragma once
// The feature offers: shake the table, raise the side walls, 50 more coins. Each sells its
// feature for a rewarded video, one free use for the life of the save, or a price in gold or
// cash, within the daily counts of the ad accounting. No arguments.
#include <string>

#include "rules/AdPresenter.h"
#include "sdk/VideoBtnStatics.h"
#include "ui/SDialog.h"

// The video button every offer and reward dialog shares: reported as shown and as clicked at
// most once per dialog, one video at a time, and the reward of this dialog's placement taken
// at most once.
class VideoOfferDialog : public SDialog {
  public:
    explicit VideoOfferDialog(const AdPointId& placement) : _adVideo(&placement) {}
    const AdPointId& placement() const { return *_adVideo; }
    bool videoPending() const;
    const VideoBtnStatics& videoBtnStatics() const { return _videoBtnStatics; }
    // A press on the video button: ignored while a video of this dialog is still playing.
    void RequestVideo();

    // A video that never reports back frees the button again after this long.
    static constexpr double VIDEO_PENDING_TIMEOUT = 90.0;

  protected:
    // The free use or a purchase (gold or cash) of the placement through the ad accounting:
    // true when granted, else the refusal's tip (not enough gold, still cooling down).
    bool TakeWithoutVideo(bool buy);
    // Report the video button as shown and preload the video, once per dialog.
    void CheckShowVideoBtn();
    // Subscribes (owner: this) to the rewards of this dialog's placement. `onReward` gets the
    // grant's result; it runs for the first reward only unless `again` is set by it returning
    // false (the reward was refused and the offer stays).
    void ListenVideoReward(std::function<bool(ResultCode)> onReward);
    // The button state of the offer pages from the placement's valid counts; the video button
    // counts as shown on the video pages.
    void ApplyButtonState(const AdPresenter::ValidAdCountResult& r);

    VideoBtnStatics _videoBtnStatics;
    const AdPointId* _adVideo;
    bool _rewardTaken = false;

  private:
    double _videoRequestTime = -1.0;
};

// Shake and walls share everything but the placement, the sound and the texts.
class TableFeatureDialog : public VideoOfferDialog {
  public:
    using VideoOfferDialog::VideoOfferDialog;
    bool useContentAnimation() const override { return true; }
    void OnEnter() override;
    void OnExit() override {}
    void InitTouchListener() override;
    void Refresh();
    // What the page controller "button_state" shows now.
    std::string buttonState() const;

  protected:
    virtual AdPresenter::ValidAdCountResult ValidCount() const = 0;
    virtual void PlayEnterSound() = 0;
    void OnFree();
    void OnCost();
};

class ShakeDialog : public TableFeatureDialog {
  public:
    ShakeDialog() : TableFeatureDialog(AdPointId::VIDEO_SHAKE) {}
    void OnInit() override;

  protected:
    AdPresenter::ValidAdCountResult ValidCount() const override;
    void PlayEnterSound() override;
};

class WallDialog : public TableFeatureDialog {
  public:
    WallDialog() : TableFeatureDialog(AdPointId::VIDEO_WALL) {}
    void OnInit() override;

  protected:
    AdPresenter::ValidAdCountResult ValidCount() const override;
    void PlayEnterSound() override;
};

// Opened by the table when a tap finds the coin supply empty. The coins are granted by the ad
// accounting; the shower of ten coins flying to the supply only shows them.
class ObtainCoinDialog : public VideoOfferDialog {
  public:
    ObtainCoinDialog() : VideoOfferDialog(AdPointId::VIDEO_OBTAIN_COIN) {}
    bool useContentAnimation() const override { return true; }
    void OnInit() override;
    void OnEnter() override;
    void OnExit() override {}
    void InitTouchListener() override;
    void Refresh(bool tween);
    bool showingReward() const { return _showingReward; }

  private:
    void ShowRewardEffect();
    bool _showingReward = false;
};
