#pragma once
// Fresh SDK layer for every test: in-memory preferences, a new player root and bridge, the
// desktop SDK's default settings, and a device clock the test can move.
#include <gtest/gtest.h>

#include <memory>

#include "core/DeviceClock.h"
#include "core/Loom.h"
#include "core/SDataManager.h"
#include "core/SPlayer.h"
#include "engine/app/App.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/Time.h"
#include "sdk/GameStatisticsHelper.h"
#include "sdk/GameTagHelper.h"
#include "sdk/SdkDesktopProxy.h"
#include "sdk/SdkMgr.h"

// A device clock that stands still until moved; local time comes from the process zone.
class FakeDeviceClock : public SystemDeviceClock {
  public:
    explicit FakeDeviceClock(int64_t nowMs) : nowMs(nowMs) {}
    int64_t NowMs() override { return nowMs; }
    int64_t nowMs;
};

class SdkFixture : public ::testing::Test {
  protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }

    static void Reset() {
        SPlayer::ResetForTests();  // also the SDK front, the bridge and the clock
        SDataManager::ResetForTests();
        engine::App::instance().ResetForTests();
        engine::Prefs::ResetInMemory();
        engine::Time::Reset();
        Loom::Current().ResetForTests();
        DeviceClock::Install(nullptr);
        SdkDesktopProxy::startSettings() = DesktopSdkSettings{};
        SdkDesktopProxy::SetAdOverlayHook(nullptr);
        GameStatisticsHelper::ResetForTests();
    }

    // Starts the bridge on a desktop SDK with these settings. With `testData` false the
    // switches come from the remote contents, as on a phone.
    static SdkDesktopProxy& StartDesktop(DesktopSdkSettings s = {}, bool testData = false) {
        auto proxy = std::make_unique<SdkDesktopProxy>(std::move(s));
        SdkDesktopProxy* raw = proxy.get();
        SdkMgr::Instance().OnGameInit(std::move(proxy), testData ? raw : nullptr);
        return *raw;
    }

    // Installs a fake device clock and returns it.
    static FakeDeviceClock& UseClock(int64_t nowMs) {
        auto c = std::make_unique<FakeDeviceClock>(nowMs);
        FakeDeviceClock& ref = *c;
        DeviceClock::Install(std::move(c));
        return ref;
    }

    // One frame through the player root and the main-thread queue.
    static void Frame(float dt) {
        engine::Time::BeginFrame(dt);
        Loom::Current().Update();
        SPlayer::instance().Update();
    }
};
