// The shake, wall and coin offers over a started player root with the desktop SDK and the
// shipped packages: the page shown for the day's counts, and what the free, purchase and video
// paths take and grant.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OfferTestFixture.h"
#include "rules/GamePresenter.h"
#include "rules/PusherHandPresenter.h"
#include "rules/RewardPresenter.h"
#include "ui/OfferDialogs.h"

using namespace engine;

namespace {
using Counts = AdPresenter::ValidAdCountResult;

// Today's counts for a placement, set through the accounting's own raise operations.
struct Day {
    int freeUsed = 0, plays = 0, buys = 0;
};
void Apply(const AdPointId& p, const Day& d) {
    AdPresenter& ad = SPlayer::ad();
    if (d.freeUsed) ad.AddAdUseFreeCount(p, d.freeUsed);
    if (d.plays) ad.AddAdPlayCount(p, d.plays);
    if (d.buys) ad.AddAdBuyCount(p, d.buys);
}
}  // namespace

class OfferDialogsTest : public bqtest::OfferTest {};

TEST_F(OfferDialogsTest, PageFollowsTheDaysCounts) {
    struct Case {
        const char* what;
        Day day;
        bool audit;
        const char* page;
        bool videoShown;
    };
    // freeAdDaily 50, freeBuyDaily 5, freeBuyCoinDaily 10.
    const Case cases[] = {
        {"fresh save", {}, false, "free", false},
        {"free use spent", {1, 0, 0}, false, "all_valid", true},
        {"audit mode: no purchases", {1, 0, 0}, true, "ad_valid", true},
        {"videos used up, purchases left", {1, 49, 0}, false, "buy_valid", false},
        {"daily total used up", {1, 45, 5}, false, "no_valid", false},
    };
    for (const Case& c : cases) {
        for (const AdPointId* p :
             {&AdPointId::VIDEO_SHAKE, &AdPointId::VIDEO_WALL, &AdPointId::VIDEO_OBTAIN_COIN}) {
            SCOPED_TRACE(std::string(c.what) + " / " + p->ToString());
            StartGame(c.audit);
            Apply(*p, c.day);
            VideoOfferDialog* d = OpenOffer(*p);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(Page(d, "button_state"), c.page);
            EXPECT_EQ(d->videoBtnStatics().showed, c.videoShown);
            // The pages decide which buttons a player sees.
            EXPECT_EQ(Visible(d, "freeBtn"), std::string(c.page) == "free");
            EXPECT_EQ(Visible(d, "m_btnYes"), c.videoShown);
            EXPECT_EQ(Visible(d, "m_btnCost"),
                      std::string(c.page) == "all_valid" || std::string(c.page) == "buy_valid");
        }
    }
}

TEST_F(OfferDialogsTest, ShakeFreeUseGrantsOnceAndIsSaved) {
    StartGame();
    auto* d = static_cast<ShakeDialog*>(OpenOffer(AdPointId::VIDEO_SHAKE));
    Tap(d, "freeBtn");
    EXPECT_FALSE(d->isOpen);
    EXPECT_TRUE(SPlayer::pusherHand().isShakeWorldInCD());
    EXPECT_EQ(SPlayer::ad().GetAdUseFreeCount(AdPointId::VIDEO_SHAKE), 1);
    Restart();
    EXPECT_EQ(SPlayer::ad().GetAdUseFreeCount(AdPointId::VIDEO_SHAKE), 1);
    d = static_cast<ShakeDialog*>(OpenOffer(AdPointId::VIDEO_SHAKE));
    EXPECT_EQ(Page(d, "button_state"), "all_valid");
}

TEST_F(OfferDialogsTest, PurchaseTakesThePriceOnlyForAGrant) {
    struct Case {
        const char* what;
        int64_t gold;
        bool inCooldown;
        int64_t goldAfter;
        int buysAfter;
        bool closed;
        size_t tips;
    };
    const Case cases[] = {
        {"exactly the price", 50000, false, 0, 1, true, 0},
        {"one short: tip, nothing taken", 49999, false, 49999, 0, false, 1},
        {"shake still cooling down: refused, nothing taken", 80000, true, 80000, 0, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartGame();
        SPlayer::ad().AddAdUseFreeCount(AdPointId::VIDEO_SHAKE, 1);
        if (c.inCooldown) {
            ASSERT_EQ(SPlayer::pusherHand().ShakeWorld(), ResultCode::Ok);
        }
        SPlayer::reward().gold(c.gold);
        VideoOfferDialog* d = OpenOffer(AdPointId::VIDEO_SHAKE);
        Tap(d, "m_btnCost");
        EXPECT_EQ(SPlayer::reward().gold(), c.goldAfter);
        EXPECT_EQ(SPlayer::ad().GetDailyAdBuyCount(AdPointId::VIDEO_SHAKE), c.buysAfter);
        EXPECT_EQ(!d->isOpen, c.closed);
        EXPECT_EQ(Tips(), c.tips);
    }
}

TEST_F(OfferDialogsTest, VideoRewardsOnceAndARefusedGrantShowsItsTip) {
    // A simulated ad: the reward comes back later through the main-thread queue.
    StartGame(false, /*adSeconds=*/0.05);
    SPlayer::ad().AddAdUseFreeCount(AdPointId::VIDEO_WALL, 1);
    VideoOfferDialog* d = OpenOffer(AdPointId::VIDEO_WALL);
    Run(1.1f);  // past the video button's 1 s guard
    for (int i = 0; i < 3; ++i)
        Tap(d, "m_btnYes");
    EXPECT_TRUE(d->videoPending());
    EXPECT_TRUE(d->videoBtnStatics().clicked);
    EXPECT_EQ(sdk->rewardAdsPlayed(), 1);  // one video for three presses
    WaitForAds();
    EXPECT_FALSE(d->isOpen);
    EXPECT_TRUE(SPlayer::pusherHand().IsWallRaiseUp());
    EXPECT_EQ(SPlayer::ad().GetDailyAdPlayCount(AdPointId::VIDEO_WALL), 1);

    // The walls are still up: the next video is watched, the grant refused, the offer stays.
    d = OpenOffer(AdPointId::VIDEO_WALL);
    Run(1.1f);
    Tap(d, "m_btnYes");
    WaitForAds();
    EXPECT_TRUE(d->isOpen);
    EXPECT_EQ(Tips(), 1u);
    EXPECT_FALSE(d->videoPending());
}

TEST_F(OfferDialogsTest, CoinOfferGrantsFiftyAndShowsTenCoins) {
    StartGame();
    SPlayer::game().CostCoinCount(SPlayer::game().coinCount());
    ASSERT_EQ(SPlayer::game().coinCount(), 0);
    auto* d = static_cast<ObtainCoinDialog*>(OpenOffer(AdPointId::VIDEO_OBTAIN_COIN));
    auto keep = d->shared_from_this();  // read after it has closed and left the screen
    Tap(d, "freeBtn");
    EXPECT_EQ(SPlayer::game().coinCount(), 50);
    EXPECT_TRUE(d->showingReward());
    Tap(d, "freeBtn");  // the dialog takes no more touches
    EXPECT_EQ(SPlayer::game().coinCount(), 50);
    Run(1.5f);
    EXPECT_FALSE(d->isOpen);
    EXPECT_EQ(FlyingCoins(), 10u);
    Run(2.f);
    EXPECT_EQ(FlyingCoins(), 0u);

    // Purchase: not enough cash shows the tip and takes nothing; the price buys 50 more.
    SPlayer::reward().cash(19999);
    d = static_cast<ObtainCoinDialog*>(OpenOffer(AdPointId::VIDEO_OBTAIN_COIN));
    Tap(d, "m_btnCost");
    EXPECT_EQ(SPlayer::reward().cash(), 19999);
    EXPECT_EQ(SPlayer::game().coinCount(), 50);
    EXPECT_EQ(Tips(), 1u);
    SPlayer::reward().cash(20000);
    Tap(d, "m_btnCost");
    EXPECT_EQ(SPlayer::reward().cash(), 0);
    EXPECT_EQ(SPlayer::game().coinCount(), 100);
    Run(1.5f);
    // The video path: the button reports the press, the reward arrives at once.
    d = static_cast<ObtainCoinDialog*>(OpenOffer(AdPointId::VIDEO_OBTAIN_COIN));
    Tap(d, "m_btnYes");
    EXPECT_EQ(SPlayer::game().coinCount(), 150);
    EXPECT_EQ(Events("s_no_token_buy"), (std::vector<std::string>{"2", "1"}));
    Restart();
    EXPECT_EQ(SPlayer::ad().GetDailyAdPlayCount(AdPointId::VIDEO_OBTAIN_COIN), 1);
    EXPECT_EQ(SPlayer::ad().GetDailyAdBuyCount(AdPointId::VIDEO_OBTAIN_COIN), 1);
    EXPECT_EQ(SPlayer::ad().GetAdUseFreeCount(AdPointId::VIDEO_OBTAIN_COIN), 1);
}
