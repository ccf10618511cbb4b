#pragma once
// The one seam between the game and the phone platform's services: ads, analytics, remote
// configuration, network time, sharing, links and install facts. The desktop build answers
// with fixed values (SdkDesktopProxy); a phone build adds its own implementation here and no
// caller changes.
//
// Every call is made on the main thread. Callbacks handed over may be run by the platform on
// any thread; the ones the game gives only queue work through Loom.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "sdk/SdkStaticsBean.h"

// Ad events from the platform, on any thread.
class ISdkAdCallback {
  public:
    virtual ~ISdkAdCallback() = default;
    virtual void OnRewarded(int position) = 0;
    virtual void OnAdClosed(int position) = 0;
    virtual void OnAdFail(int position) = 0;
    virtual void OnAdClick(int position) = 0;
};

// App events from the platform, on any thread.
class ISdkAndroidCallback {
  public:
    virtual ~ISdkAndroidCallback() = default;
    virtual void OnAppStart() = 0;
};

// Share-campaign events; the platform calls them on any thread, the game's receiver is called
// on the main thread.
class ISdkFissionCallback {
  public:
    virtual ~ISdkFissionCallback() = default;
    virtual void ShowShareReward(int rewardType, double rewardVal) = 0;
    virtual void OnShareSwitchStateChange(bool fissionSwitchOpen, bool crossSwitchOpen,
                                          int rewardType, double targetRewardVal) = 0;
};

// A source of test switch values (desktop only).
template <class T>
class ISdkGame {
  public:
    virtual ~ISdkGame() = default;
    virtual T GetTestSDKData() = 0;
};

class ISdk {
  public:
    // A parameterless game action; the platform may run it on any thread, so what the game
    // passes only queues its work on the main thread.
    using Action = std::function<void()>;
    // Further analytics parameters, sent in this order.
    using Expands = StaticsParams;

    virtual ~ISdk() = default;

    virtual void LoadAd(int position) = 0;
    virtual bool ShowOpenAd(int position, const SdkStaticsBean* staticsBean,
                            Action sdkCallback) = 0;
    virtual bool ShowAd(int position, const SdkStaticsBean* staticsBean, Action sdkCallback) = 0;
    // Shows an interstitial; true when one was shown.
    virtual bool Load2ShowAd(int position, const SdkStaticsBean* staticsBean,
                             Action sdkCallback) = 0;
    virtual void LoadRewardAd(int position) = 0;
    // Plays a rewarded ad; `sdkCallback` runs once when it was watched to the end.
    virtual void Load2ShowRewardAd(int position, const SdkStaticsBean* staticsBean,
                                   Action sdkCallback) = 0;
    virtual bool ShowRewardAd(int position, const SdkStaticsBean* staticsBean,
                              Action sdkCallback) = 0;
    virtual bool HadCache(int position) = 0;
    virtual void AdPageShow(int position, const SdkStaticsBean* staticsBean) = 0;
    virtual void AdPageClick(int position, const SdkStaticsBean* staticsBean) = 0;
    virtual void OnGameInit() = 0;
    // A JSON object text with the booleans "log", "testmode" and "adtest".
    virtual std::string GetInitConfig() = 0;
    // Empty when no crash reporting is wanted.
    virtual std::string GetCrashReportAppId() = 0;
    virtual void OnGameEnter() = 0;
    virtual void Jump2PrivacyCenter() = 0;
    virtual void Jump2TermsUseCenter() = 0;
    virtual void Jump2Email() = 0;
    virtual void Jump2GpMark() = 0;
    virtual void Jump2FbPage() = 0;
    virtual bool IsLoadingReady() = 0;
    virtual int GetNotchScreen() = 0;
    // Running counts of ads shown; only differences between two readings mean anything.
    virtual int GetRewardAdTimes() = 0;
    virtual int GetFullAdTimes() = 0;
    virtual void SetAppCallbak(Action action) = 0;
    virtual void StartShareScene() = 0;
    virtual void CheckShare() = 0;
    virtual void EnterShare(int from) = 0;
    virtual void SetShareAppSwitch(bool open) = 0;
    virtual void SetShareListener(Action action) = 0;
    virtual void PostAbRequest(const std::string& serverIdName) = 0;
    // A JSON object text for the name, or an empty text when the platform has none.
    virtual std::string GetAbContent(const std::string& serverIdName) = 0;
    // Milliseconds since 1970-01-01 UTC; meaningful once HadInitNtpTime() is true.
    virtual int64_t GetCurrentNtpTime() = 0;
    virtual bool HadInitNtpTime() = 0;
    virtual void Statics512(const std::string& eventName, const std::string& ebk1,
                            const std::string& ebk2, const Expands& expands) = 0;
    virtual void Statics513(const std::string& eventName, const std::string& ebk1,
                            const std::string& ebk2, const Expands& expands) = 0;
    virtual std::string GetEmail() = 0;
    virtual void Jump2EmailForReal() = 0;
    virtual std::string GetAppName() = 0;
    virtual bool IsUpdateUser() = 0;
};
