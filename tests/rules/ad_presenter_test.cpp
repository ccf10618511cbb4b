/*
 * Checks how watched, bought and free uses of ad placements are counted, limited and rewarded. The
 * tests write balances, remote limits and counts straight into the live records, call the ad
 * presenter, then compare its answers with what the records hold. Counts sit under a prefix plus
 * the placement name, once for the day and once for good, and videos and purchases draw on one
 * shared daily limit. Audit mode takes purchases out of that sum.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RulesTestEnv.h"
#include "real/RealSdkHelper.h"
#include "rules/AdPresenter.h"
#include "rules/GamePresenter.h"
#include "rules/PusherHandPresenter.h"

namespace {

using Result = AdPresenter::ValidAdCountResult;

// The base set-up leaves the presenters unentered, so this fixture runs EnterPlay itself, after
// the singletons have been reset.
class AdTest : public bqtest::RulesTest {
  protected:
    void SetUp() override {
        RulesTest::SetUp();
        EnterPlay();
    }
    AdPresenter& ad() { return SPlayer::ad(); }
    // A reference to the live record: writing through it changes what the presenter reads next,
    // which is how the tests wipe or forge counts.
    AdData& data() { return SDataManager::instance().adDtaOption.data; }
};

TEST(AdPointIdTest, PlacementsCarryTheirTagsPositionsAndNames) {
    struct Case {
        const AdPointId& p;
        const char* name;
        const char* tag;
        int32_t position;
    } cases[] = {
        {AdPointId::OPEN_AD, "OPEN_AD", "fl_0", 1001},
        {AdPointId::VIDEO_SHAKE, "VIDEO_SHAKE", "ji_1", 1401},
        {AdPointId::VIDEO_WALL, "VIDEO_WALL", "ji_2", 1401},
        {AdPointId::VIDEO_OBTAIN_COIN, "VIDEO_OBTAIN_COIN", "ji_3", 1401},
        {AdPointId::VIDEO_SLOT_AGAIN, "VIDEO_SLOT_AGAIN", "ji_4", 1401},
        {AdPointId::VIDEO_CRAZY_DOUBLE, "VIDEO_CRAZY_DOUBLE", "ji_5", 1401},
        {AdPointId::FULL_SLOT_REWARD, "FULL_SLOT_REWARD", "fl_6", 1201},
        {AdPointId::FULL_SLOT_AGAIN, "FULL_SLOT_AGAIN", "fl_4", 1201},
        {AdPointId::FULL_MYSTERY_OPEN, "FULL_MYSTERY_OPEN", "fl_7 ", 1201},
        {AdPointId::FULL_CRAZY_REWARD, "FULL_CRAZY_REWARD", "fl_5", 1201},
        {RealSdkHelper::VIDEO_REAL_PACKAGE, "", "ji_7", 1401},
        {RealSdkHelper::VIDEO_REAL_BUBBLE, "", "ji_8", 1401},
        {RealSdkHelper::VIDEO_REAL_SPIN, "", "ji_9", 1401},
    };
    // The match is exact, so even the trailing space in "fl_7 " counts as part of the tag. The
    // three real-prize placements have an empty name.
    for (const Case& c : cases) {
        EXPECT_EQ(c.p.name(), c.name);
        EXPECT_EQ(c.p.ToString(), c.name);
        EXPECT_EQ(c.p.eventTag(), c.tag);
        EXPECT_EQ(c.p.position(), c.position);
    }
}

TEST_F(AdTest, ValidCountsAtTheLimits) {
    // With a limit of 50, videos stop at 49, and what is left also caps both kinds of use. After
    // 49 videos one use remains, so the 5 purchases of a fresh shake shrink to 1. After 45 videos
    // and 5 buys nothing remains, although 4 videos would still fit under 49. Counts past their
    // own cap are cut first: 60 videos weigh 49, and 12 coin purchases weigh 10, leaving 40. In
    // audit mode 3 buys weigh nothing, so 2 videos leave 48.
    struct Case {
        const char* what;
        const AdPointId& p;
        int plays;
        int buys;
        bool audit;
        Result expected;  // maxCount, remainTotal, useTotal, validAdCount, validBuyCount, free
    } cases[] = {
        {"fresh shake", AdPointId::VIDEO_SHAKE, 0, 0, false, {50, 50, 0, 49, 5, 1}},
        {"49 videos", AdPointId::VIDEO_SHAKE, 49, 0, false, {50, 1, 49, 0, 1, 1}},
        {"60 videos count as 49", AdPointId::VIDEO_SHAKE, 60, 0, false, {50, 1, 49, 0, 1, 1}},
        {"45 videos 5 buys", AdPointId::VIDEO_WALL, 45, 5, false, {50, 0, 50, 0, 0, 1}},
        {"coins 3 buys", AdPointId::VIDEO_OBTAIN_COIN, 0, 3, false, {50, 47, 3, 47, 7, 1}},
        {"coins 12 buys", AdPointId::VIDEO_OBTAIN_COIN, 0, 12, false, {50, 40, 10, 40, 0, 1}},
        {"audit", AdPointId::VIDEO_OBTAIN_COIN, 2, 3, true, {50, 48, 2, 47, 0, 1}},
        {"audit shake", AdPointId::VIDEO_SHAKE, 0, 0, true, {50, 50, 0, 49, 0, 1}},
    };
    for (const Case& c : cases) {
        // A clean record for each case, or the plays and buys of earlier rows would add up.
        data() = AdData{};
        SPlayer::gameSdkData().auditModeSwitch = c.audit;
        ad().AddAdPlayCount(c.p, c.plays);
        ad().AddAdBuyCount(c.p, c.buys);
        Result r = ad().GetValidAdCountResult(c.p);
        EXPECT_EQ(r.maxCount, c.expected.maxCount) << c.what;
        EXPECT_EQ(r.remainTotal, c.expected.remainTotal) << c.what;
        EXPECT_EQ(r.useTotal, c.expected.useTotal) << c.what;
        EXPECT_EQ(r.validAdCount, c.expected.validAdCount) << c.what;
        EXPECT_EQ(r.validBuyCount, c.expected.validBuyCount) << c.what;
        EXPECT_EQ(r.freeCount, c.expected.freeCount) << c.what;
    }
    SPlayer::gameSdkData().auditModeSwitch = false;
    data() = AdData{};
    EXPECT_TRUE(ad().allowAdBuyShakeAd());
    SPlayer::gameSdkData().auditModeSwitch = true;
    EXPECT_FALSE(ad().allowAdBuyShakeAd());
    EXPECT_FALSE(ad().allowAdBuyWallAd());
    EXPECT_FALSE(ad().allowAdBuyObtainCoinAd());
}

TEST_F(AdTest, ZeroRemoteLimitsNeverGiveNegativeCounts) {
    // The video cap lies one below the daily limit in the table above, so a limit of 0 would give
    // -1 without a floor.
    SPlayer::gameSdkData().freeAdDaily = 0;
    SPlayer::gameSdkData().freeBuyDaily = 0;
    Result r = ad().GetValidAdCountResult(AdPointId::VIDEO_SHAKE);
    EXPECT_EQ(r.validAdCount, 0);
    EXPECT_EQ(r.validBuyCount, 0);
    EXPECT_GE(r.remainTotal, 0);
}

TEST_F(AdTest, DayChangeForgetsTodayButNotTheFreeUse) {
    ad().AddAdPlayCount(AdPointId::VIDEO_WALL, 3);
    ad().AddAdBuyCount(AdPointId::VIDEO_WALL, 2);
    ad().AddAdUseFreeCount(AdPointId::VIDEO_WALL, 1);
    ad().AddUseFreeCount("FirstCrazyReward", 1);
    EXPECT_EQ(ad().GetDailyAdPlayCount(AdPointId::VIDEO_WALL), 3);
    EXPECT_EQ(ad().GetDailyAdBuyCount(AdPointId::VIDEO_WALL), 2);
    EXPECT_EQ(ad().GetValidAdCountResult(AdPointId::VIDEO_WALL).freeCount, 0);

    // Cleared first so that the dirty flag at the end can be put down to the day change and not to
    // the counting above.
    SDataManager::instance().adDtaOption.isDirty = false;
    SPlayer::instance().OnNewDay();
    EXPECT_EQ(ad().GetDailyAdPlayCount(AdPointId::VIDEO_WALL), 0);
    EXPECT_EQ(ad().GetDailyAdBuyCount(AdPointId::VIDEO_WALL), 0);
    EXPECT_EQ(data().dailyAdPlayCount, 0);
    // The lifetime total holds the 3 videos and leaves out the 2 purchases, which are kept under
    // their own "AdBuy_" key.
    EXPECT_EQ(ad().totalAdPlayCount(), 3);
    EXPECT_EQ(ad().GetPlayCount("AdPlay_VIDEO_WALL"), 3);
    EXPECT_EQ(ad().GetPlayCount("AdBuy_VIDEO_WALL"), 2);
    EXPECT_EQ(ad().GetValidAdCountResult(AdPointId::VIDEO_WALL).freeCount, 0);
    EXPECT_EQ(ad().GetUseFreeCount("FirstCrazyReward"), 1);
    EXPECT_TRUE(SDataManager::instance().adDtaOption.isDirty);
}

TEST_F(AdTest, RealPrizePlacementsShareTheBarePrefix) {
    // An empty name leaves just "AdPlay_" as the key, so 1 and 2 plays add up to 3 even when read
    // through the third placement, which was not played here. Giving these placements names would
    // split the count.
    ad().AddAdPlayCount(RealSdkHelper::VIDEO_REAL_PACKAGE, 1);
    ad().AddAdPlayCount(RealSdkHelper::VIDEO_REAL_BUBBLE, 2);
    EXPECT_EQ(ad().GetDailyAdPlayCount(RealSdkHelper::VIDEO_REAL_SPIN), 3);
    EXPECT_EQ(ad().GetDailyCount("AdPlay_"), 3);
    EXPECT_EQ(ad().GetDailyCount("AdPlay_VIDEO_SHAKE"), 0);
}

TEST_F(AdTest, FinishedCoinVideoAddsFiftyCoinsCountsAndSavesAtOnce) {
    int coinsBefore = gameData().coinCount;
    std::vector<std::string> rewarded;
    // The callback holds a reference to a local list, so it must not fire once this test has
    // returned.
    ad().listener.OnVideoAdReward(this, [&](const AdPointId& p) {
        rewarded.emplace_back(p.name());
        // Everything is saved before the dialogs hear of the reward.
        EXPECT_TRUE(engine::Prefs::Get().HasKey("Kelpwick_AdData"));
        EXPECT_TRUE(engine::Prefs::Get().HasKey("Kelpwick_GameData"));
    });
    ad().OnVideoAdFinish(AdPointId::VIDEO_OBTAIN_COIN);
    EXPECT_EQ(gameData().coinCount, coinsBefore + 50);
    EXPECT_EQ(ad().totalAdPlayCount(), 1);
    EXPECT_EQ(ad().GetDailyAdPlayCount(AdPointId::VIDEO_OBTAIN_COIN), 1);
    EXPECT_EQ(rewarded, (std::vector<std::string>{"VIDEO_OBTAIN_COIN"}));
    EXPECT_FALSE(SDataManager::instance().adDtaOption.isDirty);
    EXPECT_FALSE(SDataManager::instance().gameDataOption.isDirty);

    // A placement its dialog rewards: counted, nothing granted.
    ad().OnVideoAdFinish(AdPointId::VIDEO_CRAZY_DOUBLE);
    EXPECT_EQ(gameData().coinCount, coinsBefore + 50);
    // Asking for the reward directly is refused and is not counted: the total of 2 comes from the
    // two finished videos.
    EXPECT_EQ(ad().ReceiveVideoAdReward(AdPointId::VIDEO_CRAZY_DOUBLE), ResultCode::Error);
    EXPECT_EQ(ad().totalAdPlayCount(), 2);
    EXPECT_EQ(rewarded.size(), 2u);

    // One call drops the owner from both lists.
    SPlayer::RemoveAllListener(this);
    ad().OnVideoAdFinish(AdPointId::VIDEO_OBTAIN_COIN);
    EXPECT_EQ(rewarded.size(), 2u);
}

TEST_F(AdTest, FreeUseIsSpentOnlyWhenGranted) {
    EXPECT_EQ(ad().UseFree(AdPointId::VIDEO_SHAKE), ResultCode::Ok);
    EXPECT_EQ(ad().GetAdUseFreeCount(AdPointId::VIDEO_SHAKE), 1);
    EXPECT_EQ(ad().UseFree(AdPointId::VIDEO_SHAKE), ResultCode::Error) << "free use spent";

    EXPECT_EQ(ad().UseFree(AdPointId::VIDEO_WALL), ResultCode::Ok);
    // Gives the free use back while the walls stay up, so the refusal can come from the cooldown
    // alone. The count of 0 shows that a refused use is not charged.
    data().useFreeCounts.clear();
    EXPECT_EQ(ad().UseFree(AdPointId::VIDEO_WALL), ResultCode::InCooldown) << "walls are up";
    EXPECT_EQ(ad().GetAdUseFreeCount(AdPointId::VIDEO_WALL), 0);
}

TEST_F(AdTest, PurchaseTakesThePriceOnlyForAGrantThatGoesThrough) {
    // A shake and a wall cost 50000 gold each and the coins cost 20000 cash: gold goes 120000,
    // 70000, 20000 and cash goes 25000, 5000.
    gameData().gold = 120000;
    gameData().cash = 25000;
    EXPECT_EQ(ad().BuyWithBalance(AdPointId::VIDEO_SHAKE), ResultCode::Ok);
    EXPECT_EQ(gameData().gold, 70000);
    EXPECT_EQ(ad().GetDailyAdBuyCount(AdPointId::VIDEO_SHAKE), 1);

    // Still cooling down from that shake: refused, and nothing paid or counted.
    EXPECT_EQ(ad().BuyWithBalance(AdPointId::VIDEO_SHAKE), ResultCode::InCooldown);
    EXPECT_EQ(gameData().gold, 70000);
    EXPECT_EQ(ad().GetDailyAdBuyCount(AdPointId::VIDEO_SHAKE), 1);

    EXPECT_EQ(ad().BuyWithBalance(AdPointId::VIDEO_WALL), ResultCode::Ok);
    // The walls are already up here, yet the answer is about gold: the balance of 20000 is checked
    // before the cooldown. The second shake above could be paid for, so it got as far as the
    // cooldown.
    EXPECT_EQ(ad().BuyWithBalance(AdPointId::VIDEO_WALL), ResultCode::NotEnoughGold);
    EXPECT_EQ(gameData().gold, 20000);

    int coins = gameData().coinCount;
    EXPECT_EQ(ad().BuyWithBalance(AdPointId::VIDEO_OBTAIN_COIN), ResultCode::Ok);
    EXPECT_EQ(gameData().cash, 5000);
    EXPECT_EQ(gameData().coinCount, coins + 50);
    EXPECT_EQ(ad().BuyWithBalance(AdPointId::VIDEO_OBTAIN_COIN), ResultCode::NotEnoughCash);

    // This placement has no purchase, so it is refused whatever the balance.
    EXPECT_EQ(ad().BuyWithBalance(AdPointId::VIDEO_SLOT_AGAIN), ResultCode::Error);
    SPlayer::gameSdkData().auditModeSwitch = true;
    gameData().cash = 100000;
    EXPECT_EQ(ad().BuyWithBalance(AdPointId::VIDEO_OBTAIN_COIN), ResultCode::Error)
        << "no purchases in audit mode";
    EXPECT_EQ(gameData().cash, 100000);
}

}  // namespace
