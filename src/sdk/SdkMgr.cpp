/*
 * Owns the SDK implementation in use and the flags read from its start-up text. The OnGameInit
 * without arguments builds the desktop implementation and passes it to the other overload, which
 * stores it, starts it and then reads its configuration. SetupGame lends the pointers to the game,
 * so it has to come after OnGameInit for them to be set. Without an implementation, queries answer
 * false or an empty text.
 */
#include "sdk/SdkMgr.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "engine/app/App.h"
#include "sdk/DebugUtils.h"
#include "sdk/SdkDesktopProxy.h"

namespace {
std::unique_ptr<SdkMgr>& Slot() {
    static std::unique_ptr<SdkMgr> s;
    return s;
}

const char* PlatformName() {
#if defined(__ANDROID__)
    return "Android";
#elif defined(__APPLE__)
    return "OSXPlayer";
#elif defined(_WIN32)
    return "WindowsPlayer";
#else
    return "LinuxPlayer";
#endif
}
}  // namespace

SdkMgr& SdkMgr::Instance() {
    auto& s = Slot();
    if (!s) s.reset(new SdkMgr());
    return *s;
}

// Destroys the manager together with the SDK it owns, so references from Instance and pointers
// lent by SetupGame must not be used afterwards. The log switch lives outside the manager and is
// cleared separately.
void SdkMgr::ResetForTests() {
    Slot().reset();
    DebugUtils::isLog = false;
}

bool SdkMgr::OnGameInit() {
    if (_isInit) return _sdk != nullptr;
#if defined(__ANDROID__)
    // The phone bridge is a separate implementation of ISdk; this build has none.
    spdlog::error("SdkManager_Game--OnGameInit Fail Without Impl");
    engine::App::instance().RequestQuit();
    _isInit = true;
    return false;
#else
    auto desktop = std::make_unique<SdkDesktopProxy>();
    // Taken before the move below empties the unique_ptr; it stays valid because the manager then
    // owns the same object.
    SdkDesktopProxy* raw = desktop.get();
    // Without a test-switch source the switches are read from the remote contents.
    bool ok = OnGameInit(std::move(desktop), raw->settings().remoteSwitches ? nullptr : raw);
    _desktop = raw;
    return ok;
#endif
}

bool SdkMgr::OnGameInit(std::unique_ptr<ISdk> sdk, ISdkGame<GameSdkData>* testData) {
    if (_isInit) return _sdk != nullptr;
    // Set before the null check, so a failed start is not tried again: later calls return false
    // from the line above.
    _isInit = true;
    _sdk = std::move(sdk);
    _sdkTestData = testData;
    _desktop = dynamic_cast<SdkDesktopProxy*>(_sdk.get());
    if (!_sdk) {
        spdlog::error("SdkManager_Game--OnGameInit Fail Without Impl");
        engine::App::instance().RequestQuit();
        return false;
    }
    _sdk->OnGameInit();
    ReadConfig();
    return true;
}

void SdkMgr::ReadConfig() {
    const std::string config = _sdk->GetInitConfig();
    // Each switch falls back to false by itself, so one missing or unusable member does not affect
    // the other two.
    needLog = SdkHelper::getInitConfig<bool>(config, "log", false);
    testMode = SdkHelper::getInitConfig<bool>(config, "testmode", false);
    adTestMode = SdkHelper::getInitConfig<bool>(config, "adtest", false);
    DebugUtils::isLog = needLog;
    if (needLog) {
        DebugUtils::Log(fmt::format("AdTestMode:{}", adTestMode));
        DebugUtils::Log(fmt::format("SdkManager_Game--OnGameInit on {} initConfig= {}",
                                    PlatformName(), config));
    }
}

void SdkMgr::SetupGame(IGameSetup* setup) {
    if (!setup) return;
    // Lent, not given: the manager keeps ownership of the SDK. The test data may be null, which
    // means the switches come from the remote contents.
    setup->BandSDK(_sdk.get());
    setup->BandSDKTestData(_sdkTestData);
}

bool SdkMgr::IsUpdateUser() {
    DebugUtils::Log("SdkManager_Game--IsUpdateUser");
    return _sdk ? _sdk->IsUpdateUser() : false;
}

std::string SdkMgr::GetAbContent(const std::string& serverIdName) {
    return _sdk ? _sdk->GetAbContent(serverIdName) : std::string();
}

void SdkMgr::LogGetAbError(const std::string& error) {
    DebugUtils::Log("SdkManager_Game--GetAb,Err:" + error);
    SdkHelper::LogError(error);
}
