/*
 * Feeds counters and limits with values at the edge of int32, where plain arithmetic would
 * overflow. The tests forge the live records or remote settings, make one ordinary presenter call,
 * and check that the result stops at the limit or stays in range.
 */
#include <limits>

#include "RulesTestEnv.h"
#include "rules/AdPresenter.h"
#include "rules/GamePresenter.h"
#include "rules/MysteryItemPresenter.h"

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// Records are set up by CheckInit before the presenters enter. Here ad() is the saved record, so
// the presenter is reached through SPlayer::ad().
class ExtremeValuesTest : public bqtest::RulesTest {
  protected:
    void SetUp() override {
        RulesTest::SetUp();
        SDataManager::instance().CheckInit();
        EnterPlay();
    }
    static AdData& ad() { return SDataManager::instance().adDtaOption.data; }
    static MysteryItemData& mysteryData() {
        return SDataManager::instance().mysteryItemDataOption.data;
    }
};

}  // namespace

// Well-formed but extreme saves and remote values: counts stop at their limits instead of
// wrapping (which the sanitizer build reports and a release build turns negative).
TEST_F(ExtremeValuesTest, CountsSaturateAtTheirLimits) {
    // Room for 10 more coins, fewer than the grant adds, so the sum has to be cut.
    gameData().coinCount = kMax - 10;
    SPlayer::game().AddCoinCount(AdPresenter::OBTAIN_COIN_COUNT);
    EXPECT_EQ(gameData().coinCount, kMax);

    mysteryData().bundleDollar = kMax;
    mysteryData().amazonCard = kMax;
    SPlayer::mysteryItem().AddBundleDollar(1);
    SPlayer::mysteryItem().AddAmazonCard(1);
    SPlayer::mysteryItem().AddAnimal(1, kMax);
    SPlayer::mysteryItem().AddAnimal(1, 1);
    EXPECT_EQ(mysteryData().bundleDollar, kMax);
    EXPECT_EQ(mysteryData().amazonCard, kMax);
    EXPECT_EQ(SPlayer::mysteryItem().GetAnimalCount(1), kMax);

    ad().totalAdPlayCount = kMax;
    ad().dailyAdPlayCount = kMax;
    SPlayer::ad().AddAdPlayCount(AdPointId::VIDEO_SHAKE, 1);
    EXPECT_EQ(ad().totalAdPlayCount, kMax);
    EXPECT_EQ(ad().dailyAdPlayCount, kMax);
    // Counters saturate separately: the full totals do not stop the placement's own daily count
    // from going from 0 to 1.
    EXPECT_EQ(SPlayer::ad().GetDailyAdPlayCount(AdPointId::VIDEO_SHAKE), 1);
    ad().playCounts["AdPlay_VIDEO_SHAKE"] = kMax;
    SPlayer::ad().AddAdPlayCount(AdPointId::VIDEO_SHAKE, 1);
    EXPECT_EQ(ad().playCounts["AdPlay_VIDEO_SHAKE"], kMax);
}

// Limits computed from negative counts or remote limits at the edge of int32 stay between 0
// and the limit.
TEST_F(ExtremeValuesTest, AdLimitsStayInRangeForExtremeCountsAndRemoteValues) {
    struct Case {
        const char* what;
        int32_t freeAdDaily, dailyBuys, useFree;
    };
    // With these values even a subtraction leaves the range: 50 minus INT_MIN does not fit in
    // int32, nor does INT_MIN minus 1.
    const Case cases[] = {
        {"daily buys of INT_MIN", 50, kMin, 0},
        {"free uses of INT_MIN", 50, 0, kMin},
        {"a remote daily limit of INT_MIN", kMin, 0, 0},
        {"a remote daily limit of INT_MAX", kMax, kMax, kMax},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SPlayer::gameSdkData().freeAdDaily = c.freeAdDaily;
        // Both counts are overwritten in each pass, so no case inherits the previous one's values.
        ad().dailyCounts["AdBuy_VIDEO_SHAKE"] = c.dailyBuys;
        ad().useFreeCounts["AdUseFree_VIDEO_SHAKE"] = c.useFree;
        const auto r = SPlayer::ad().shakeValidAdCount();
        for (int32_t v :
             {r.freeCount, r.remainTotal, r.validAdCount, r.validBuyCount, r.useTotal}) {
            EXPECT_GE(v, 0);
            // The bound is at least 1 because the free use does not depend on the daily limit:
            // with a limit of INT_MIN, freeCount may still be 1.
            EXPECT_LE(v, std::max(c.freeAdDaily, 1));
        }
        EXPECT_LE(r.freeCount, 1);
    }
}
