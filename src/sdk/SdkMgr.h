#pragma once
// Picks the platform SDK implementation once per process, reads its start-up configuration
// and hands it to the game's front (GameTagHelper) through IGameSetup. Main thread.
#include <memory>
#include <optional>
#include <string>

#include "sdk/GameSdkData.h"
#include "sdk/ISdk.h"
#include "sdk/SdkHelper.h"

class SdkDesktopProxy;

class IGameSetup {
  public:
    virtual ~IGameSetup() = default;
    virtual void BandSDK(ISdk* sdk) = 0;
    virtual void BandSDKTestData(ISdkGame<GameSdkData>* sdkTestData) = 0;
};

class SdkMgr {
  public:
    static constexpr const char* TAG = "SdkManager_Game";
    static constexpr const char* SDK_AD_CALLBACK_CLASS = "com.sdk.interf.ISdkAdCallback";
    static constexpr const char* SDK_CALLBACK_CLASS = "com.sdk.interf.ISdkCallback";
    static constexpr const char* SDK_FISSION_CALLBACK_CLASS = "com.sdk.interf.ISdkFissionCallback";

    static SdkMgr& Instance();
    static void ResetForTests();

    bool needLog = false;
    bool testMode = false;
    bool adTestMode = false;

    // Once: chooses the implementation, starts it, reads the configuration. False (and a quit
    // request) on a platform without an implementation.
    bool OnGameInit();
    // Tests: start with this implementation instead of the platform's.
    bool OnGameInit(std::unique_ptr<ISdk> sdk, ISdkGame<GameSdkData>* testData);
    void SetupGame(IGameSetup* setup);
    bool IsUpdateUser();
    std::string GetAbContent(const std::string& serverIdName);

    // The member `childKey` of the remote content `key`, or the default.
    template <class T>
    T GetAB(const std::string& key, const std::string& childKey, T defaultValue) {
        if (!_sdk) return defaultValue;
        std::string error;
        std::optional<T> v = SdkHelper::ReadMember<T>(_sdk->GetAbContent(key), childKey, &error);
        if (!v) {
            if (!error.empty()) LogGetAbError(key + ": " + error);
            return defaultValue;
        }
        return *v;
    }

    ISdk* sdk() const { return _sdk.get(); }
    // The desktop implementation when that is the one in use, else null.
    SdkDesktopProxy* desktop() const { return _desktop; }
    bool isInit() const { return _isInit; }

  private:
    SdkMgr() = default;
    void ReadConfig();
    static void LogGetAbError(const std::string& error);

    bool _isInit = false;
    std::unique_ptr<ISdk> _sdk;
    ISdkGame<GameSdkData>* _sdkTestData = nullptr;
    SdkDesktopProxy* _desktop = nullptr;
};
