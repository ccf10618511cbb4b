// The bean and statistics texts that cross the bridge, and the analytics events as the
// desktop SDK records them.
#include <gtest/gtest.h>

#include "SdkFixture.h"
#include "sdk/SdkStaticsBean.h"

TEST(BeanText, FormsByContent) {
    struct Case {
        const char* what;
        SdkStaticsBean bean;
        const char* text;
    };
    // Each part is written as "key,value#" and empty parts are left out. The prefix is glued to
    // ebk1 alone, so "A" and "ji_1" give "Aji_1", and without an ebk1 it disappears.
    const Case cases[] = {
        {"empty", SdkStaticsBean::Builder().Build(), ""},
        {"event tag only", SdkStaticsBean::Builder().SetEbk1("fl_6").Build(), "ext_key1,fl_6#"},
        {"prefix goes before ebk1", SdkStaticsBean::Builder("A").SetEbk1("ji_1").Build(),
         "ext_key1,Aji_1#"},
        {"prefix without ebk1 is dropped", SdkStaticsBean::Builder("f").SetEbk2("x").Build(),
         "ext_key2,x#"},
        {"both keys", SdkStaticsBean::Builder().SetEbk1("a").SetEbk2("b").Build(),
         "ext_key1,a#ext_key2,b#"},
        {"params in insertion order",
         SdkStaticsBean::Builder().SetEbk1("a").putParam("z", "1").putParam("b", "2").Build(),
         "ext_key1,a#z,1#b,2#"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bean.Convert2String(), c.text) << c.what;
    // A null bean is a valid input and gives the same text as an empty one.
    EXPECT_EQ(SdkStaticsBean::Convert2String(nullptr), "");
}

TEST(BeanText, BuilderKeepsValuesAndRefusesARepeatedKey) {
    SdkStaticsBean::Builder b("B");
    b.SetEbk1("e1").SetEbk2("e2").putParam("k", "v");
    // A repeated key throws, the first value "v" stays, and the builder can still be used to build
    // the bean.
    EXPECT_THROW(b.putParam("k", "w"), std::invalid_argument);
    SdkStaticsBean bean = b.Build();
    EXPECT_EQ(bean.GetPrex(), "B");
    // The getter returns the key without the prefix; the two are joined only in the text form.
    EXPECT_EQ(bean.GetEbk1(), "e1");
    EXPECT_EQ(bean.GetEbk2(), "e2");
    ASSERT_EQ(bean.GetDictionary().size(), 1u);
    EXPECT_EQ(bean.GetDictionary()[0].second, "v");
}

TEST(StaticsText, FormsByParameters) {
    // The parameters keep their order, so level comes before mode in the expected text.
    const StaticsParams extra{{"level", "7"}, {"mode", "x"}};
    struct Case {
        const char* ebk1;
        const char* ebk2;
        const StaticsParams* expands;
        const char* text;
    };
    // Statistics texts use the names eb_key1 and eb_key2, where bean texts use ext_key1 and
    // ext_key2. An empty key is left out, and a null parameter list simply adds nothing.
    const Case cases[] = {
        {"3", "5", nullptr, "eb_key1,3#eb_key2,5#"},
        {"", "", nullptr, ""},
        {"", "5", nullptr, "eb_key2,5#"},
        {"3", "", &extra, "eb_key1,3#level,7#mode,x#"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SdkStaticsBean::Convert2StaticsString(c.ebk1, c.ebk2, c.expands), c.text)
            << c.ebk1 << "/" << c.ebk2;
}

class AnalyticsTest : public SdkFixture {};

TEST_F(AnalyticsTest, DesktopRecordsEventNamesParametersAndText) {
    SdkDesktopProxy& sdk = StartDesktop();
    SPlayer::instance().CheckInit();
    // Drops anything recorded during start-up, so that indexes 0 to 5 below match the six calls in
    // order.
    sdk.ClearEvents();
    GameStatisticsHelper& st = GameStatisticsHelper::instance();
    st.ShowMain();
    st.StartSlotSpin(4, 1);
    st.ClickEvaluateClose(GameStatisticsHelper::EVALUATE_TYPE_CASH, false);
    st.ClickLanguage("de");
    st.trackEvent512("custom", 9, BaseStatisticsHelper::EventArg().add("count", 12.5).add("on", 3));
    st.trackEvent513("rare", "p");

    const auto& ev = sdk.events();
    ASSERT_EQ(ev.size(), 6u);
    EXPECT_EQ(ev[0].name, "s_index");
    EXPECT_EQ(ev[0].text, "");
    EXPECT_EQ(ev[1].name, "slot_show");
    // The spin's second argument is translated on the way: 1 is sent as 2, while the first, 4, is
    // sent unchanged.
    EXPECT_EQ(ev[1].text, "eb_key1,4#eb_key2,2#");
    EXPECT_EQ(ev[2].text, "eb_key1,2#eb_key2,2#");
    EXPECT_EQ(ev[3].ebk1, "de");
    // Map values that are numbers travel as their text.
    EXPECT_EQ(ev[4].text, "eb_key1,9#count,12.5#on,3#");
    // The event class follows the method used: trackEvent512 records 512 and trackEvent513 records
    // 513.
    EXPECT_EQ(ev[4].eventClass, 512);
    EXPECT_EQ(ev[5].eventClass, 513);
    EXPECT_EQ(ev[5].name, "rare");
}

TEST_F(AnalyticsTest, CashBucketsSendOnlyOnAChangeOfWholeDollars) {
    SdkDesktopProxy& sdk = StartDesktop();
    SPlayer::instance().CheckInit();
    sdk.ClearEvents();
    GameStatisticsHelper& st = GameStatisticsHelper::instance();
    // Entering sets the starting bucket silently, so the first step is compared with 0.
    st.OnRewardPresenterEnter(9999);  // bucket 0, nothing sent
    // A bucket is 10000 units of cash, capped at 100. The steps fall into buckets 1, 1, 2, 100,
    // 100, 100 and 0, and only the four changes are sent; 1010000 would be 101 without the cap. A
    // drop back to 0 is sent as well.
    const int64_t steps[] = {10000, 19999, 20000, 1009999, 1010000, 5000000, 0};
    for (int64_t cash : steps)
        st.GetRewardCash(cash);
    std::vector<std::string> sent;
    for (const auto& e : sdk.events()) {
        EXPECT_EQ(e.name, "get_dollar");
        sent.push_back(e.ebk1);
    }
    EXPECT_EQ(sent, (std::vector<std::string>{"1", "2", "100", "0"}));
    EXPECT_EQ(GameStatisticsHelper::CashBucket(1009999), 100);
}

TEST_F(AnalyticsTest, EventsWithoutABridgeAreDropped) {
    // No CheckInit: the front has no bridge.
    GameStatisticsHelper::instance().ShowLoading();
    // With no bridge to send through, the call above only has to return without failing.
    EXPECT_EQ(GameTagHelper::instance().sdk(), nullptr);
}

// Values are rounded to two decimals and trailing zeros removed: 0.256 gives "0.26", 2.5 stays
// "2.5", and 0.001 becomes a plain "0".
TEST(RealStatis, PrizeCountsKeepAtMostTwoDecimals) {
    EXPECT_EQ(RealStatisHelper::FormatCount(3), "3");
    EXPECT_EQ(RealStatisHelper::FormatCount(2.5), "2.5");
    EXPECT_EQ(RealStatisHelper::FormatCount(0.256), "0.26");
    EXPECT_EQ(RealStatisHelper::FormatCount(0.001), "0");
}
