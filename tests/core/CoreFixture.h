#pragma once
// Fresh core singletons for every test: in-memory preferences, a new data store and player
// root, a reset frame clock and app loop.
#include <gtest/gtest.h>

#include "core/Loom.h"
#include "core/SDataManager.h"
#include "core/SPlayer.h"
#include "engine/app/App.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/Time.h"
#include "sdk/SdkDesktopProxy.h"

class CoreFixture : public ::testing::Test {
  protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        SPlayer::ResetForTests();
        SDataManager::ResetForTests();
        engine::App::instance().ResetForTests();
        engine::Prefs::ResetInMemory();
        engine::Time::Reset();
        Loom::Current().ResetForTests();
        // No network time unless a test gives some: the game clock stands still.
        SdkDesktopProxy::startSettings() = DesktopSdkSettings{};
        SdkDesktopProxy::startSettings().ntpAvailable = false;
    }
    // One frame of `dt` seconds through the player root only.
    static void Frame(float dt) {
        engine::Time::BeginFrame(dt);
        SPlayer::instance().Update();
    }
};
