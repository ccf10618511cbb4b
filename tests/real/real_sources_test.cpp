// The three chip sources: the lucky spin's board, lock and video; bubbles; lucky packages with
// their cool-down; and the video rewards that must pay exactly once.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "RealFixture.h"
#include "core/Loom.h"

class RealSourcesTest : public RealFixture {
  protected:
    // Counts the slots of the current board by type. Callers read the result with k["..."], which
    // adds a missing kind as 0, so a kind that is not on the board compares as zero instead of
    // failing.
    static std::map<std::string, int> Kinds() {
        std::map<std::string, int> k;
        for (const PrizeData& s : data().spinList)
            ++k[s.type];
        return k;
    }
    // Spin, bubble and package rewards as the screens hear them.
    struct Rewards {
        // Each entry pairs the number sent with the event and the prize it paid. The number
        // differs by source: a slot index for spins, the bubble's id for bubbles, and for packages
        // how the claim was made (2 after a video, 3 when free).
        std::vector<std::pair<int32_t, PrizeRewardBean>> spins, bubbles, packages;
        explicit Rewards(const void* owner) : _owner(owner) {
            // Accepts the two arguments in either order. The number is taken from a[1] when that
            // holds an int32_t, else from a[0]; the bean from a[0] when that holds one, else from
            // a[1]. With neither layout any_cast throws, so a changed event signature fails the
            // test.
            auto rec = [](auto& list) {
                return [&list](const RealEventArgs& a) {
                    list.emplace_back(
                        std::any_cast<int32_t>(
                            a.size() > 1 && a[1].type() == typeid(int32_t) ? a[1] : a[0]),
                        std::any_cast<PrizeRewardBean>(
                            a[0].type() == typeid(PrizeRewardBean) ? a[0] : a[1]));
                };
            };
            mgr().AddListener(owner, RealEventType::OnSpinReward, rec(spins));
            mgr().AddListener(owner, RealEventType::OnBubbleReward, rec(bubbles));
            mgr().AddListener(owner, RealEventType::OnLuckyPackageReward, rec(packages));
        }
        // The handlers hold references to the three lists, so they must be gone before the lists
        // are. The destructor body runs before the members are destroyed, which gives that order.
        // Removal goes by owner and would also drop other listeners registered under the same
        // pointer.
        ~Rewards() { mgr().RemoveListener(_owner); }
        const void* _owner;
    };
};

TEST_F(RealSourcesTest, BoardsHoldTheRightSlotsBeforeAndAfterTenRounds) {
    StartRound();
    mgr().SpinMgr.CheckRefreshSpinData();
    ASSERT_EQ(data().spinList.size(), 6u);
    auto k = Kinds();
    EXPECT_EQ(k["dice"], 1);
    // One dice slot plus five of these three kinds fill the six slots, so no other kind can be on
    // the board.
    EXPECT_EQ(k["random"] + k["high_value"] + k["low_value"], 5);
    EXPECT_GE(k["random"], 2);
    for (const PrizeData& s : data().spinList) {
        if (s.type == "high_value") {
            EXPECT_LE(s.prizeId, 3);
        }
        if (s.type == "low_value") {
            EXPECT_TRUE(s.prizeId >= 4 && s.prizeId <= 10);
        }
    }
    // Past ten rounds the deal changes: two dice and at least three random slots, still on a board
    // of six, which leaves at most one slot for a high or low value.
    data().spinRoundCount = 11;
    mgr().SpinMgr.RefreshSpinData();
    k = Kinds();
    EXPECT_EQ(k["dice"], 2);
    EXPECT_GE(k["random"], 3);
    EXPECT_EQ(data().spinList.size(), 6u);
}

TEST_F(RealSourcesTest, SpinsLandOnUnclaimedSlotsAndAFullBoardIsDealtAgain) {
    StartRound();
    mgr().SpinMgr.CheckRefreshSpinData();
    std::set<int32_t> won;
    // Drawing picks a slot and RewardSpin claims it, so both calls are needed each time for the
    // next draw to skip that slot. Six passes use up the board, and the sixth completes one round.
    for (int i = 0; i < 6; ++i) {
        const int32_t index = mgr().SpinMgr.RandomSpinRewardIndex();
        ASSERT_GE(index, 0);
        EXPECT_FALSE(won.count(index)) << "slot won twice";
        won.insert(index);
        EXPECT_GT(mgr().SpinMgr.RewardSpin(index), 0.f);
        const PrizeData& slot = data().spinList[static_cast<size_t>(index)];
        EXPECT_TRUE(mgr().DataMgr.IsValidPrizeId(slot.prizeId));  // a random slot was decided
    }
    EXPECT_EQ(data().spinRoundCount, 1);
    // Must come before the next draw. The finished board stays in place until
    // RandomSpinRewardIndex is called, so slot 0 is still claimed here; after the new deal it
    // would be open again and pay.
    EXPECT_EQ(mgr().SpinMgr.RewardSpin(0), 0.f);          // a won slot never pays again
    EXPECT_GE(mgr().SpinMgr.RandomSpinRewardIndex(), 0);  // a fresh board
    EXPECT_EQ(mgr().SpinMgr.GetNotClaimedSpinIndexList().size(), 6u);
}

TEST_F(RealSourcesTest, RefreshIsLockedForAnHourOfNetworkTimeAndANewDayReopensIt) {
    StartRound();
    data().allowClickRefresh = true;
    mgr().SpinMgr.CheckRefreshSpinData();
    const auto before = data().spinList;
    int refreshes = 0;
    mgr().AddListener(this, RealEventType::RefreshSpin, [&] { ++refreshes; });
    EXPECT_TRUE(mgr().SpinMgr.OnClickRefreshBtn());
    EXPECT_EQ(refreshes, 1);
    EXPECT_FALSE(mgr().SpinMgr.OnClickRefreshBtn());
    EXPECT_EQ(mgr().SpinMgr.GetRefreshCdStr(), "60m00s");
    // The lock follows ntpSeconds, which Seconds() does not move: 3600 - 3599 leaves the "00m01s"
    // expected below. Seconds(1) only gives the manager its tick, and one more network second
    // opens the button.
    ntpSeconds += 3599;
    Seconds(1);
    EXPECT_FALSE(mgr().SpinMgr.AllowClickRefreshBtn());
    EXPECT_EQ(mgr().SpinMgr.GetRefreshCdStr(), "00m01s");
    ntpSeconds += 1;
    Seconds(1);
    EXPECT_TRUE(mgr().SpinMgr.AllowClickRefreshBtn());

    // Locks the button again and claims a slot, so that the new day has both a running lock and a
    // used board to clear.
    EXPECT_TRUE(mgr().SpinMgr.OnClickRefreshBtn());
    mgr().SpinMgr.RewardSpin(0);
    mgr().OnNewDay();
    EXPECT_TRUE(data().isSpinNewDay);
    mgr().SpinMgr.CheckRefreshSpinData();  // the board component opening
    EXPECT_TRUE(mgr().SpinMgr.AllowClickRefreshBtn());
    EXPECT_EQ(mgr().SpinMgr.GetNotClaimedSpinIndexList().size(), 6u);
    // A network time of zero means there is no time to count from, so the text reports that
    // instead of a remaining time.
    ntpSeconds = 0;
    EXPECT_EQ(mgr().SpinMgr.GetRefreshCdStr(), "time error");
    // The refresh handler refers to a local counter and must not stay registered after the test
    // returns.
    mgr().RemoveListener(this);
}

TEST_F(RealSourcesTest, VideoRewardsPayOnceHoweverOftenThePlatformCallsBack) {
    StartRound();
    Rewards got(this);
    const AdPointId* points[] = {&RealSdkHelper::VIDEO_REAL_SPIN, &RealSdkHelper::VIDEO_REAL_BUBBLE,
                                 &RealSdkHelper::VIDEO_REAL_PACKAGE};
    ASSERT_TRUE(mgr().SpinMgr.RequestSpinVideo());
    ASSERT_TRUE(mgr().BubbleMgr.RequestBubbleVideo(3));
    mgr().LuckyPackageMgr.OpenOffer();
    ASSERT_TRUE(mgr().LuckyPackageMgr.RequestVideo());
    // The desktop ad pays at once; the platform calling back again pays nothing more.
    for (const AdPointId* p : points)
        GameTagHelper::instance().OnSDKVideoAdFinish(*p);
    ASSERT_EQ(got.spins.size(), 1u);
    ASSERT_EQ(got.bubbles.size(), 1u);
    ASSERT_EQ(got.packages.size(), 1u);
    EXPECT_EQ(got.bubbles[0].first, 3);
    EXPECT_EQ(got.packages[0].first, 2);  // claimed after a video
    // Three videos were paid but only one belonged to the spin, so one of the six slots is claimed
    // even after the repeated callback.
    EXPECT_EQ(mgr().SpinMgr.GetNotClaimedSpinIndexList().size(), 5u);
    // The spin's chip is already in the record when the screen hears of it.
    const auto& [slot, bean] = got.spins[0];
    EXPECT_TRUE(data().spinList[static_cast<size_t>(slot)].isClaimed);
    EXPECT_EQ(bean.prizeId, data().spinList[static_cast<size_t>(slot)].prizeId);
    EXPECT_GT(mgr().DataMgr.GetCurPrizeCount(bean.prizeId), 0.f);
    // A bubble video with no bubble tapped gives nothing.
    GameTagHelper::instance().OnSDKVideoAdFinish(RealSdkHelper::VIDEO_REAL_BUBBLE);
    EXPECT_EQ(got.bubbles.size(), 1u);
    EXPECT_FALSE(mgr().BubbleMgr.RequestBubbleVideo(0));
    EXPECT_FALSE(mgr().BubbleMgr.RequestBubbleVideo(7));
}

TEST_F(RealSourcesTest, ARoundEndingWhileTheVideoPlaysStillPaysIt) {
    SdkDesktopProxy& sdk = StartRound();
    Rewards got(this);
    // With a duration above zero the ad no longer pays inside the request call, which leaves time
    // for the round to end first.
    sdk.SetAdSeconds(0.01);
    SdkDesktopProxy::SetAdOverlayHook([&](int, const std::string&, bool, double) {
        ntpSeconds = data().endTime;  // the round ends while the ad plays
        Seconds(1);
    });
    ASSERT_TRUE(mgr().BubbleMgr.RequestBubbleVideo(2));
    // The simulated ad pays from its own thread through the main-thread queue.
    for (int i = 0; i < 2000 && got.bubbles.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Frame(0.001f);
    }
    // The second round has already begun, so the count read at the end shows that the late chip is
    // still held after the change of round.
    EXPECT_EQ(data().roundCount, 2);
    ASSERT_EQ(got.bubbles.size(), 1u);
    EXPECT_GT(mgr().DataMgr.GetCurPrizeCount(got.bubbles[0].second.prizeId), 0.f);
}

TEST_F(RealSourcesTest, BubblesShowTheirOwnPrizeUntilThreeChipsAreHeld) {
    StartRound();
    // Tests both sides of the limit: exactly 3 chips still show the bubble's own prize, 3.5 turn
    // it into a random one.
    data().rewardDatas[2] = 3.f;
    EXPECT_EQ(mgr().BubbleMgr.ResetBubblePrize(2).prizeId, 2);
    data().rewardDatas[2] = 3.5f;
    EXPECT_EQ(mgr().BubbleMgr.ResetBubblePrize(2).prizeId, RealMgr::PrizeId_Random);
    EXPECT_EQ(mgr().BubbleMgr.GetBubbleData(1).prizeId, 1);
    EXPECT_EQ(mgr().BubbleMgr.GetBubbleData(5).prizeId, RealMgr::PrizeId_Random);
    EXPECT_EQ(mgr().BubbleMgr.GetBubbleShowInfo(5).typePageName, "random");
    const PrizeRewardBean bean = mgr().BubbleMgr.RewardBubble(1);
    EXPECT_EQ(bean.prizeId, 1);
    // The amount held equals the amount just paid, so the reward is added once to a count that
    // started at zero.
    EXPECT_FLOAT_EQ(mgr().DataMgr.GetCurPrizeCount(1), bean.rewardCount);
}

TEST_F(RealSourcesTest, PackagesWaitForTheirCoolDownTheTableAndAScreenWithoutDialogs) {
    StartRound();
    int shown = 0;
    bool dialogOpen = false;
    mgr().uiHooks().showLuckyPackage = [&] { ++shown; };
    mgr().uiHooks().hasAnyDialog = [&] { return dialogOpen; };
    data().luckyPackageCd = 2;
    // One second more than the cool-down: it stops at 0 and stays there, due but held back, rather
    // than going negative or starting over.
    Seconds(3);
    EXPECT_EQ(shown, 0);  // the main table was not shown yet
    EXPECT_EQ(data().luckyPackageCd, 0);
    // Set before the main scene is entered, so that the open dialog is the one thing left holding
    // the package back.
    dialogOpen = true;
    mgr().OnEnterMainScene();
    Seconds(2);
    EXPECT_EQ(shown, 0);
    dialogOpen = false;
    Seconds(1);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(data().luckyPackageCd, 180);
    Seconds(5);
    EXPECT_EQ(shown, 1);  // one on screen at a time
    mgr().LuckyPackageMgr.OnLuckyPackageDestroy();
    mgr().LuckyPackageMgr.OnLuckyPackageDestroy();  // once only
    // Five seconds with the package on screen and two destroy calls still leave the full 180.
    EXPECT_EQ(data().luckyPackageCd, 180);
    // The cool-down counts only while a round runs.
    data().isInActivity = false;
    ntpSeconds = 0;  // and no new one can start
    Seconds(3);
    EXPECT_EQ(data().luckyPackageCd, 180);
}

TEST_F(RealSourcesTest, TheFirstPackageIsFreeAndLaterOnesChangeTheirPrizeKind) {
    StartRound();
    Rewards got(this);
    LuckyPackageMgr& pkg = mgr().LuckyPackageMgr;
    EXPECT_FALSE(pkg.ClaimFree());  // no dialog open
    const int32_t first = pkg.OpenOffer();
    EXPECT_TRUE(first >= 1 && first <= 3);
    EXPECT_TRUE(pkg.ClaimFree());
    EXPECT_FALSE(pkg.ClaimFree());  // the same opening pays once
    ASSERT_EQ(got.packages.size(), 1u);
    EXPECT_EQ(got.packages[0].second.prizeId, first);  // the prize the dialog showed
    EXPECT_EQ(got.packages[0].first, 3);
    // claimed is the number of packages already rewarded, written into the record before the offer
    // opens; randomOffer tells whether that offer must be the random prize.
    struct Step {
        int32_t claimed;
        bool randomOffer;
    };
    // After 1 claim the offer is a prize up to 3, after 2 or 4 it is neither random nor the ball,
    // and after 5 it is random. None of them can be claimed free.
    for (const Step s : {Step{1, false}, Step{2, false}, Step{4, false}, Step{5, true}}) {
        data().luckyPackageRewardCount = s.claimed;
        const int32_t offer = pkg.OpenOffer();
        EXPECT_FALSE(pkg.ClaimFree()) << s.claimed;
        EXPECT_EQ(offer == RealMgr::PrizeId_Random, s.randomOffer) << s.claimed;
        if (s.claimed >= 2 && s.claimed <= 4) {
            EXPECT_NE(offer, RealMgr::PrizeId_Ball);
        }
        if (s.claimed == 1) {
            EXPECT_LE(offer, 3);
        }
        pkg.CloseOffer();
    }
}

TEST_F(RealSourcesTest, APackageVideoStillPaysWhenItsDialogClosedMeanwhile) {
    SdkDesktopProxy& sdk = StartRound();
    Rewards got(this);
    data().luckyPackageRewardCount = 3;  // no longer free
    const int32_t shown = mgr().LuckyPackageMgr.OpenOffer();
    sdk.SetAdSeconds(0.01);
    // Closes the offer while the ad plays. The prize must therefore outlive the offer it came
    // from: the payment below still has to match the id the dialog showed.
    SdkDesktopProxy::SetAdOverlayHook(
        [&](int, const std::string&, bool, double) { mgr().LuckyPackageMgr.CloseOffer(); });
    ASSERT_TRUE(mgr().LuckyPackageMgr.RequestVideo());
    for (int i = 0; i < 2000 && got.packages.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Frame(0.001f);
    }
    ASSERT_EQ(got.packages.size(), 1u);
    EXPECT_EQ(got.packages[0].second.prizeId, shown);
    // Paying late must not bring the closed offer back, and a further callback for the same video
    // adds no second reward.
    EXPECT_FALSE(mgr().LuckyPackageMgr.hasOffer());
    GameTagHelper::instance().OnSDKVideoAdFinish(RealSdkHelper::VIDEO_REAL_PACKAGE);
    EXPECT_EQ(got.packages.size(), 1u);
}
