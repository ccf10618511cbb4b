// The interstitial interval filters: their counting, their stored state and the device clock.
#include "sdk/SdkIntervalFilter.h"

#include <gtest/gtest.h>

#include "SdkFixture.h"
#include "engine/platform/Prefs.h"

class IntervalFilterTest : public SdkFixture {};

TEST_F(IntervalFilterTest, CountFilterShowsAfterIntervalChancesAndUntilAShow) {
    struct Case {
        int32_t interval;
        const char* pattern;  // per chance: 1 = says show; an ad is shown whenever it says so,
                              // except at 'x' (no ad available)
    };
    const Case cases[] = {
        {0, "1111"},
        {-3, "11"},
        {2, "001001001"},
        {4, "000010000x1"},
    };
    for (const Case& c : cases) {
        engine::Prefs::ResetInMemory();
        std::string got;
        for (const char* p = c.pattern; *p; ++p) {
            // A fresh filter each time: the state lives in the preferences.
            SdkCountIntervalFilter f("K", c.interval);
            const bool show = f.NeedShow();
            got += show ? (*p == 'x' ? 'x' : '1') : '0';
            if (show && *p != 'x') f.OnShow();
        }
        EXPECT_EQ(got, c.pattern) << "interval " << c.interval;
    }
    SdkCountIntervalFilter f("K", 4);
    EXPECT_EQ(engine::Prefs::Get().GetInt("funI_Count_K_hadShow"), f.GetHadShowCount());
    EXPECT_EQ(f.GetHadShowCount(), 2);
}

TEST_F(IntervalFilterTest, TimeFilterComparesTheDeviceClockEitherWay) {
    FakeDeviceClock& clock = UseClock(1'000'000'000'000);
    SdkTimeIntervalFilter f("T", 180);
    EXPECT_TRUE(f.NeedShow());  // never shown
    f.OnShow();
    EXPECT_EQ(engine::Prefs::Get().GetString("funI_Time_T"), "1000000000000");
    EXPECT_EQ(f.GetHadShowCount(), 1);
    clock.nowMs += 179'999;
    EXPECT_FALSE(f.NeedShow());
    clock.nowMs += 1;
    EXPECT_TRUE(f.NeedShow());
    // A clock set back by more than the interval also counts as time passed.
    clock.nowMs = 1'000'000'000'000 - 200'000;
    EXPECT_TRUE(f.NeedShow());
    clock.nowMs = 1'000'000'000'000 - 100'000;
    EXPECT_FALSE(f.NeedShow());
}

TEST_F(IntervalFilterTest, UnreadableStoredTimeCountsAsNeverShown) {
    UseClock(1'000'000'000'000);
    for (const char* stored : {"", "soon", "12abc", "99999999999999999999999"}) {
        engine::Prefs::Get().SetString("funI_Time_T", stored);
        SdkTimeIntervalFilter f("T", 180);
        EXPECT_EQ(f.GetLastShowTime(), 0) << stored;
        EXPECT_TRUE(f.NeedShow()) << stored;
    }
}

TEST_F(IntervalFilterTest, FilterKeysAreTheEnumerationNames) {
    EXPECT_STREQ(GameTagHelper::ToString(GameTagHelper::FullIntervalFilterKey::INF_SLOT_REWARD),
                 "INF_SLOT_REWARD");
    EXPECT_STREQ(GameTagHelper::ToString(GameTagHelper::FullIntervalFilterKey::INF_FEVER_REWARD),
                 "INF_FEVER_REWARD");
    GameTagHelper::GetADCountFilter(GameTagHelper::FullIntervalFilterKey::INF_SLOT_AGAIN, 2)
        .NeedShow();
    EXPECT_EQ(engine::Prefs::Get().GetInt("funI_Count_INF_SLOT_AGAIN"), 1);
}
