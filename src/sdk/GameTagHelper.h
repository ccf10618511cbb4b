#pragma once
// The game's single front to the platform SDK: every ad request and report, analytics event,
// link and platform query goes through here. It also decides when an interstitial may follow
// a reward dialog and refreshes the remote switches (GameSdkData) every second.
// Main thread only; SDK callbacks reach it through Loom.
#include <cstdint>
#include <memory>
#include <string>

#include "sdk/GameSdkData.h"
#include "sdk/ISdk.h"
#include "sdk/SdkIntervalFilter.h"
#include "sdk/SdkMgr.h"
#include "sdk/SdkStaticsBean.h"

class AdPointId;

class GameTagHelper final : public IGameSetup {
  public:
    static constexpr const char* TAG = "TagHelper";
    static constexpr const char* AD_TAG = "GameTagAd";
    static constexpr const char* AB_KEY_AUDIT = "audit_mode";
    static constexpr const char* audit_mode_switch = "audit_mode_switch";
    static constexpr int VIDEO_POSITION = 1401;
    static constexpr int FULL_POSITION = 1201;

    // Its value names are the filters' keys.
    enum class FullIntervalFilterKey {
        INF_SLOT_REWARD = 0,
        INF_SLOT_AGAIN = 1,
        INF_MYSTERY_OPEN = 2,
        INF_FEVER_REWARD = 3,
    };
    static const char* ToString(FullIntervalFilterKey key);

    static GameTagHelper& instance();
    static void ResetForTests();

    // Once, from the player root's start-up: starts and binds the SDK bridge, copies its
    // switches, starts the crash reporter, decides audit mode, subscribes to the second tick.
    void CheckInit();
    bool isInit() const { return _isInit; }

    // IGameSetup: the first bridge given is kept.
    void BandSDK(ISdk* sdk) override;
    void BandSDKTestData(ISdkGame<GameSdkData>* sdkTestData) override {
        _testDataImpl = sdkTestData;
    }
    ISdk* sdk() const { return _sdk; }

    // Each second of the player root.
    void OnSecondUpdate();
    // Rebuilds the remote switches and hands them to the player root.
    void SyncSDKGameData();
    template <class T>
    T getAB(const std::string& abKey, const std::string& configKey, T defaultVal) {
        return SdkHelper::getABConfigVal<T>(_sdk, abKey, configKey, defaultVal);
    }

    // Ads.
    void LoadAd(const AdPointId& pointId);
    bool ShowOpenAd(const AdPointId& pointId);
    void EnterMainScene();
    void LoadVideo();
    void LoadVideo(int position);
    void LoadVideo(const AdPointId* pointId);
    void LoadFullAd();
    // Not during the new-player time.
    void LoadFullAd(const AdPointId& pointId);
    void ShowPlayCoinEmpty();
    void ShowPlayEnterSlot();
    void AdPageShow(const AdPointId* pointId);
    void AdPageClick(const AdPointId* pointId);
    // Plays a rewarded video; the reward reaches AdPresenter on the main thread.
    void ClickVideoButton(const AdPointId& pointId);
    void OnSDKVideoAdFinish(const AdPointId& pointId);
    // Interstitials; each returns whether one was shown.
    bool ShowFullAd(const AdPointId& pointId);
    bool CloseSlotReward();
    bool CloseSlotAgainReward();
    bool CloseMysteryReward();
    bool CloseCrazyReward();
    void EnterCrazyMode();
    void ExitCrazyMode();

    // Filters for one chance, with the interval given now.
    static SdkCountIntervalFilter GetADCountFilter(FullIntervalFilterKey key, int32_t interval);
    static SdkTimeIntervalFilter GetADTimeFilter(FullIntervalFilterKey key, int32_t interval);

    // Analytics; dropped without a bridge.
    void Statics512(const std::string& eventName, const std::string& ebk1, const std::string& ebk2,
                    const StaticsParams& expands);
    void Statics513(const std::string& eventName, const std::string& ebk1, const std::string& ebk2,
                    const StaticsParams& expands);

    // Network time in ms since 1970 UTC, 0 while the platform has none.
    int64_t GetCurrentNtpTime();

    // Links and platform queries.
    void Jump2PrivacyCenter();
    void Jump2TermsUseCenter();
    void Jump2Email();
    void Jump2GpMark();
    void Jump2EmailForReal();
    int GetNotchScreen();
    std::string GetEmail();
    std::string GetAppName();
    bool IsUpdateUser();
    bool IsLoadingReady();
    void StartShareScene();
    void CheckShare();
    void EnterShare(int from);
    void SetShareAppSwitch(bool open);
    void SetShareListener();

    int32_t curRunTime() const { return _curRunTime; }

  private:
    GameTagHelper() = default;
    bool IsInNewPlayerTime() const;
    // The three dialog-close interstitials share one shape.
    bool CloseWithFirstPass(const char* logName, const char* passKey, FullIntervalFilterKey key,
                            int32_t interval, const AdPointId& pointId);

    bool _isInit = false;
    bool _hasBindSDK = false;
    ISdk* _sdk = nullptr;
    ISdkGame<GameSdkData>* _testDataImpl = nullptr;
    const int32_t _syncDataSecond = 1;
    int32_t _curRunTime = 0;
    int32_t _crazyVideoCount = 0;
    int32_t _crazyFullCount = 0;
};
