// When an interstitial may follow a reward dialog, and the rewarded-video path from the
// button to the ad accounting.
#include <gtest/gtest.h>

#include "SdkFixture.h"
#include "engine/platform/Prefs.h"
#include "rules/AdPresenter.h"
#include "rules/GamePresenter.h"

class PacingTest : public SdkFixture {
  protected:
    // A started game whose switches are `d`, out of (or in) the new-player time.
    SdkDesktopProxy& Play(const GameSdkData& d, bool newPlayer = false) {
        DesktopSdkSettings s;
        s.testData = d;
        SdkDesktopProxy& sdk = StartDesktop(s, /*testData=*/true);
        SPlayer::instance().CheckInit();
        GameData& g = SDataManager::instance().gameDataOption.data;
        g.firstPlayCoin = newPlayer ? 0 : 1;
        g.slotFinish = newPlayer ? 0 : 1000;
        return sdk;
    }
    static void NoFill(SdkDesktopProxy& sdk, bool none) {
        std::string err;
        ASSERT_TRUE(sdk.Apply({{"interstitialFill", !none}}, &err)) << err;
    }
};

TEST_F(PacingTest, SlotRewardByCountOrTime) {
    GameSdkData d = DesktopSdkSettings::DefaultTestData();
    d.fullISlot = 4;
    d.fullISecondSlot = 180;
    FakeDeviceClock& clock = UseClock(1'800'000'000'000);
    SdkDesktopProxy& sdk = Play(d);
    GameTagHelper& tag = GameTagHelper::instance();
    ASSERT_FALSE(SPlayer::game().isInNewPlayerTime());

    EXPECT_TRUE(tag.CloseSlotReward());  // no show time stored yet
    std::string got;
    for (int i = 0; i < 4; ++i) {
        clock.nowMs += 10'000;
        got += tag.CloseSlotReward() ? '1' : '0';
    }
    EXPECT_EQ(got, "0000");
    NoFill(sdk, true);
    EXPECT_FALSE(tag.CloseSlotReward());  // the 5th wants one, none available
    NoFill(sdk, false);
    EXPECT_TRUE(tag.CloseSlotReward());  // so the next tries again
    // 180 s after the last show the time filter lets one through early.
    EXPECT_FALSE(tag.CloseSlotReward());
    clock.nowMs += 180'000;
    EXPECT_TRUE(tag.CloseSlotReward());
    EXPECT_EQ(sdk.fullAdsPlayed(), 3);
}

TEST_F(PacingTest, DialogCloseInterstitialsSkipTheirFirstChance) {
    struct Case {
        const char* what;
        bool (GameTagHelper::*close)();
        const char* passKey;
    };
    const Case cases[] = {
        {"crazy reward", &GameTagHelper::CloseCrazyReward, "FullAD_CloseCrazyReward"},
        {"mystery", &GameTagHelper::CloseMysteryReward, "FullAD_CloseMysteryReward"},
        {"slot again", &GameTagHelper::CloseSlotAgainReward, "FullAD_CloseSlotAgainReward"},
    };
    for (const Case& c : cases) {
        Reset();
        GameSdkData d = DesktopSdkSettings::DefaultTestData();
        d.fullIFever = d.fullIMystery = d.fullISlotAgain = 0;
        Play(d);
        GameTagHelper& tag = GameTagHelper::instance();
        EXPECT_FALSE((tag.*c.close)()) << c.what;  // the first chance passes
        EXPECT_EQ(SPlayer::ad().GetUseFreeCount(c.passKey), 1) << c.what;
        EXPECT_TRUE((tag.*c.close)()) << c.what;
        EXPECT_TRUE((tag.*c.close)()) << c.what;  // interval 0: every chance
    }
}

TEST_F(PacingTest, NewPlayersSeeNoInterstitialAndNoFilterCounts) {
    GameSdkData d = DesktopSdkSettings::DefaultTestData();
    d.fullISlot = 0;
    d.fullIFever = 0;
    SdkDesktopProxy& sdk = Play(d, /*newPlayer=*/true);
    ASSERT_TRUE(SPlayer::game().isInNewPlayerTime());
    GameTagHelper& tag = GameTagHelper::instance();
    EXPECT_FALSE(tag.CloseSlotReward());
    EXPECT_FALSE(tag.CloseCrazyReward());
    EXPECT_FALSE(tag.CloseMysteryReward());
    EXPECT_FALSE(tag.CloseSlotAgainReward());
    EXPECT_EQ(sdk.fullAdsPlayed(), 0);
    EXPECT_FALSE(engine::Prefs::Get().HasKey("funI_Count_INF_SLOT_REWARD"));
    EXPECT_EQ(SPlayer::ad().GetUseFreeCount("FullAD_CloseCrazyReward"), 0);
}

TEST_F(PacingTest, RewardedVideoReachesTheAdAccountsOnce) {
    Play(DesktopSdkSettings::DefaultTestData());
    int rewards = 0;
    SPlayer::ad().listener.OnVideoAdReward(this, [&](const AdPointId& p) {
        EXPECT_EQ(&p, &AdPointId::VIDEO_SHAKE);
        ++rewards;
    });
    GameTagHelper::instance().ClickVideoButton(AdPointId::VIDEO_SHAKE);
    EXPECT_EQ(rewards, 1);  // the desktop SDK rewards at once by default
}
