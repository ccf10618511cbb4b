#pragma once
// The platform SDK of the desktop build: fixed answers so the game runs without a phone
// platform, plus what testers need: start-up settings from a JSON file, simulated ads that
// deliver their reward from another thread, recorded analytics, and a movable network time.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "sdk/GameSdkData.h"
#include "sdk/ISdk.h"

// What the desktop SDK answers. Players get the defaults; testers change them with
// --sdk-config FILE (see ApplyConfig), --dev, --ad-seconds and --analytics-log.
struct DesktopSdkSettings {
    // Start-up configuration. Off for players: the test mode hands out free gold and cash.
    bool log = false;
    bool testmode = false;
    bool adtest = false;
    // The switch values GetTestSDKData answers.
    GameSdkData testData = DefaultTestData();
    // Remote contents by configuration name (JSON object texts); unnamed ones answer empty.
    std::map<std::string, std::string> remote = DefaultRemote();
    // Id the crash reporter starts with; empty turns crash reports off.
    std::string crashReportAppId = "brimquay-desktop";
    // > 0: ads play for this long and the reward arrives from another thread.
    double adSeconds = 0.0;
    // Appends one JSON line per analytics event when not empty.
    std::string analyticsLog;
    bool ntpAvailable = true;
    // Added to the machine's clock to give the network time (simulated days away).
    int64_t ntpOffsetMs = 0;
    bool updateUser = false;
    // False: no interstitial is ever available (Load2ShowAd and ShowOpenAd answer false).
    bool interstitialFill = true;
    // True: the switches come from the remote contents ("eid", "ab_ad_interval", "audit_mode",
    // ...) as on a phone, instead of from testData, so testers can run that path on desktop.
    bool remoteSwitches = false;

    static GameSdkData DefaultTestData();
    static std::map<std::string, std::string> DefaultRemote();

    // Applies a --sdk-config object over these values. Keys: "log", "testmode", "adtest"
    // (booleans); any GameSdkData field with a value of its type; "remote": {name: object or
    // JSON text}; the remote names "eid", "fun_rate_switch", "ab_ad_interval", "audit_mode",
    // "real_reward" directly; "crashReportAppId" (text), "adSeconds" (number >= 0),
    // "ntpAvailable", "updateUser" (booleans), "ntpOffsetSeconds" (whole number). Anything else,
    // or a value of the wrong type, is an error: false with `error` filled, nothing changed.
    bool ApplyConfig(const nlohmann::json& config, std::string* error);
    bool ApplyConfigText(const std::string& text, std::string* error);
    // Reads and applies a file; the error names the file.
    bool ApplyConfigFile(const std::string& path, std::string* error);
};

// One analytics event as it reached the SDK.
struct AnalyticsEvent {
    int eventClass = 512;
    std::string name;
    std::string ebk1;
    std::string ebk2;
    StaticsParams expands;
    std::string text;  // the statistics text a phone platform would get
    nlohmann::json ToJson() const;
};

class SdkDesktopProxy final : public ISdk, public ISdkGame<GameSdkData> {
  public:
    // Main thread, when a simulated ad starts (`rewarded` false for interstitials and the open
    // ad). `placement` is the event tag the game sent with the request ("ji_1"), empty when it
    // sent none. The UI may cover the screen for `seconds`; the reward does not depend on it.
    using AdOverlayHook = std::function<void(int position, const std::string& placement,
                                             bool rewarded, double seconds)>;

    // The settings a proxy starts with; set them before the bridge starts.
    static DesktopSdkSettings& startSettings();
    static void SetAdOverlayHook(AdOverlayHook hook);

    SdkDesktopProxy();
    explicit SdkDesktopProxy(DesktopSdkSettings settings);
    ~SdkDesktopProxy() override;

    const DesktopSdkSettings& settings() const { return _settings; }

    // Live changes (automation "sdk" command, tests).
    void SetRemoteContent(const std::string& name, const std::string& content);
    void SetNtpOffsetMs(int64_t offset) { _settings.ntpOffsetMs = offset; }
    void SetNtpAvailable(bool on) { _settings.ntpAvailable = on; }
    void SetTestData(const GameSdkData& d) { _settings.testData = d; }
    void SetAdSeconds(double s) { _settings.adSeconds = s < 0 ? 0 : s; }
    // Applies the same keys as --sdk-config while running.
    bool Apply(const nlohmann::json& patch, std::string* error);

    // The in-memory analytics sink.
    const std::vector<AnalyticsEvent>& events() const { return _events; }
    void ClearEvents() { _events.clear(); }
    // Simulated ads still playing.
    int pendingAds() const { return _pendingAds.load(); }
    int rewardAdsPlayed() const { return _rewardAdsPlayed; }
    int fullAdsPlayed() const { return _fullAdsPlayed; }

    nlohmann::json StateJson() const;

    // ISdkGame
    GameSdkData GetTestSDKData() override { return _settings.testData; }

    // ISdk
    void LoadAd(int position) override {}
    bool ShowOpenAd(int position, const SdkStaticsBean* staticsBean, Action sdkCallback) override;
    bool ShowAd(int position, const SdkStaticsBean* staticsBean, Action sdkCallback) override;
    bool Load2ShowAd(int position, const SdkStaticsBean* staticsBean, Action sdkCallback) override;
    void LoadRewardAd(int position) override {}
    void Load2ShowRewardAd(int position, const SdkStaticsBean* staticsBean,
                           Action sdkCallback) override;
    bool ShowRewardAd(int position, const SdkStaticsBean* staticsBean, Action sdkCallback) override;
    bool HadCache(int position) override { return true; }
    void AdPageShow(int position, const SdkStaticsBean* staticsBean) override {}
    void AdPageClick(int position, const SdkStaticsBean* staticsBean) override {}
    void OnGameInit() override {}
    std::string GetInitConfig() override;
    std::string GetCrashReportAppId() override { return _settings.crashReportAppId; }
    void OnGameEnter() override {}
    void Jump2PrivacyCenter() override { OpenLink(PRIVACY_URL); }
    void Jump2TermsUseCenter() override { OpenLink(TERMS_URL); }
    void Jump2Email() override { OpenLink(FEEDBACK_MAIL); }
    void Jump2GpMark() override { OpenLink(STORE_URL); }
    void Jump2FbPage() override { OpenLink(COMMUNITY_URL); }
    bool IsLoadingReady() override { return true; }
    int GetNotchScreen() override { return 0; }
    int GetRewardAdTimes() override { return 0; }
    int GetFullAdTimes() override { return 0; }
    void SetAppCallbak(Action action) override {}
    void StartShareScene() override {}
    void CheckShare() override {}
    void EnterShare(int from) override;
    void SetShareAppSwitch(bool open) override {}
    void SetShareListener(Action action) override;
    void PostAbRequest(const std::string& serverIdName) override {}
    std::string GetAbContent(const std::string& serverIdName) override;
    int64_t GetCurrentNtpTime() override;
    bool HadInitNtpTime() override { return _settings.ntpAvailable; }
    void Statics512(const std::string& eventName, const std::string& ebk1, const std::string& ebk2,
                    const Expands& expands) override;
    void Statics513(const std::string& eventName, const std::string& ebk1, const std::string& ebk2,
                    const Expands& expands) override;
    std::string GetEmail() override { return TEST_EMAIL; }
    void Jump2EmailForReal() override { OpenLink(PRIZE_MAIL); }
    std::string GetAppName() override { return "Brimquay"; }
    bool IsUpdateUser() override { return _settings.updateUser; }

    static constexpr const char* TEST_EMAIL = "player@brimquay.example";
    // Where the desktop build's links lead: the browser or the mail client of the system.
    static constexpr const char* STORE_URL = "https://brimquay.example/store";
    static constexpr const char* PRIVACY_URL = "https://brimquay.example/privacy";
    static constexpr const char* TERMS_URL = "https://brimquay.example/terms";
    static constexpr const char* COMMUNITY_URL = "https://brimquay.example/community";
    static constexpr const char* FEEDBACK_MAIL =
        "mailto:support@brimquay.example?subject=Brimquay%20feedback";
    static constexpr const char* PRIZE_MAIL =
        "mailto:prizes@brimquay.example?subject=Brimquay%20prize";

    // Opens a link outside the game; false when it could not. Unset (tests, automation runs)
    // links are only logged and recorded.
    using LinkOpener = std::function<bool(const std::string& url)>;
    static void SetLinkOpener(LinkOpener opener);
    // Every link asked for, oldest first.
    const std::vector<std::string>& openedLinks() const { return _links; }

  private:
    void Record(int eventClass, const std::string& eventName, const std::string& ebk1,
                const std::string& ebk2, const Expands& expands);
    void PlaySimulatedAd(int position, const SdkStaticsBean* bean, bool rewarded,
                         Action sdkCallback);
    void OpenLink(const std::string& url);
    void JoinFinished();

    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    DesktopSdkSettings _settings;
    std::vector<AnalyticsEvent> _events;
    std::ofstream _analyticsFile;
    std::vector<Worker> _workers;
    std::mutex _cancelLock;
    std::condition_variable _cancelCv;
    bool _cancel = false;
    std::atomic<int> _pendingAds{0};
    int _rewardAdsPlayed = 0;
    int _fullAdsPlayed = 0;
    std::vector<std::string> _links;
};
