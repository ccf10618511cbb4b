#pragma once
// The share-and-invite campaign as the platform reports it: its two switches, reward kind and
// dollar target, whether the game allows the entry icon now, and who wants to hear when the
// icon should appear or vanish. The platform pays any share reward; the game credits nothing.
// Main thread only (the platform's share callback reaches it through Loom).
#include <functional>
#include <map>
#include <string>

#include "sdk/ISdk.h"

class FissionMgr final : public ISdkFissionCallback {
  public:
    static constexpr const char* TAG = "Fission-Game";
    static constexpr const char* SP_DATA_FILE_FIX = "FISSION_GAME_";
    static constexpr const char* KEY_HAS_CLICK_ICON = "hasClickIcon";

    static FissionMgr& instance();
    static void ResetForTests();

    // Once; the share events are taken from the platform from then on.
    void CheckInit();
    bool hasInit() const { return _hasInit; }

    void StartShareScene();
    void SetShareAppSwitch(bool open);
    void CheckShare();
    void ClickEnterIcon();
    void OnShowEnterIcon();

    // `callback` runs once now and then on every change of what the icon should show. A missing
    // tag or callback, or a tag already registered, is ignored.
    void AddSwitchListener(const void* tag, std::function<void()> callback);
    void RemoveSwitchListener(const void* tag);
    size_t switchListenerCount() const { return _switchListener.size(); }

    // ISdkFissionCallback (main thread). Reports are kept even before CheckInit, so a HUD that
    // starts later still sees the campaign.
    void ShowShareReward(int rewardType, double rewardVal) override;
    void OnShareSwitchStateChange(bool fissionSwitchOpen, bool crossSwitchOpen, int rewardType,
                                  double targetRewardVal) override;

    bool ShowEnter() const { return (fissionSwitchOpen || crossSwitchOpen) && AppSwitch; }
    bool ShowIconRed() const;
    // "$60", "$7.36": the shortest text that reads back as the target.
    std::string ShowTargetRewardVal() const;

    bool fissionSwitchOpen = false;
    bool crossSwitchOpen = false;
    int rewardType = 0;
    double targetRewardVal = 0;
    bool AppSwitch = false;

  private:
    FissionMgr() = default;
    bool CheckHasInit(const char* what) const;
    void CallSwitchListeners();

    bool _hasInit = false;
    std::map<const void*, std::function<void()>> _switchListener;
};
