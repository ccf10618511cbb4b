#pragma once
// The activity over a fresh player root: in-memory preferences, the desktop SDK with the
// activity's remote values, network time the test sets, and the shipped tables unless a test
// installs its own.
#include <gtest/gtest.h>

#include <string>

#include "core/Util.h"
#include "engine/platform/Random.h"
#include "real/RealMgr.h"
#include "real/RealSdkHelper.h"
#include "real/RealUtil.h"
#include "sdk/SdkFixture.h"

class RealFixture : public SdkFixture {
  protected:
    void SetUp() override {
        SdkFixture::SetUp();
        engine::Random::Seed(77);
        Util::SetTimeZone("UTC");
        RealUtil::SetNtpSourceForTests([this] { return ntpSeconds * 1000; });
    }
    void TearDown() override {
        SdkFixture::TearDown();
        RealUtil::SetNtpSourceForTests(nullptr);
        Util::SetTimeZone("");
    }

    // Starts the game with these remote values of "real_reward".
    SdkDesktopProxy& Start(
        const std::string& realReward = R"({"lucky_gift_switch":1,"lucky_gift_open":1})") {
        DesktopSdkSettings s;
        s.remote["real_reward"] = realReward;
        s.remote["audit_mode"] = R"({"audit_mode_switch":0})";
        SdkDesktopProxy& sdk = StartDesktop(s);
        _sdk = &sdk;
        SPlayer::instance().CheckInit();
        return sdk;
    }
    // Seconds of play (one tick each).
    static void Seconds(int n) {
        for (int i = 0; i < n; ++i)
            Frame(1.f);
    }
    static RealMgr& mgr() { return RealMgr::Instance(); }
    static RealData& data() { return RealMgr::Instance().saveData(); }
    static void SetCash(int64_t cash) { SDataManager::instance().gameDataOption.data.cash = cash; }

    // A running round right away (condition 1 needs no cash).
    SdkDesktopProxy& StartRound() {
        SdkDesktopProxy& sdk = Start();
        Seconds(2);  // the switch arrives in the first second, the round starts in the next
        EXPECT_TRUE(data().isInActivity);
        return sdk;
    }

    // Small tables the tests can reason about: every prize needs 10 chips; chips are 1.0 far
    // from the target and 0.01 near it.
    static void InstallSimpleTables(std::vector<int32_t> weight = {10, 5, 2, 0}) {
        RealPrizeConfig p;
        for (int id = 1; id <= 11; ++id) {
            RealPrizeItem it;
            it.id = id;
            it.cnName = "p" + std::to_string(id);
            it.name = "Prize " + std::to_string(id);
            it.needChip = 10;
            it.weight = weight;
            it.icon = "prize_" + std::to_string(id);
            it.chipIcon = "chip_" + std::to_string(id);
            p.config.push_back(it);
        }
        RealCountConfig c;
        c.config = {{0.f, {100, 0, 0, 0, 0}}, {0.9f, {0, 0, 0, 0, 100}}};
        std::string error;
        ASSERT_TRUE(RealMgr::Instance().SetTables(p, c, &error)) << error;
    }

    // Audit mode on from the next second.
    void sdkAudit() {
        _sdk->SetRemoteContent("audit_mode", R"({"audit_mode_switch":1})");
        Seconds(1);
    }
    SdkDesktopProxy* _sdk = nullptr;
    int64_t ntpSeconds = 1798761600 + 15 * 3600;  // 2027-01-01 15:00 UTC
};
