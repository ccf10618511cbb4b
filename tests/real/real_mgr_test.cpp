// Rounds by network time, the start conditions, the chip and prize draws, the favoured prize,
// redemption of the ball prize, the checks on saved chips and tables, and the event list.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "RealFixture.h"
#include "core/DeviceClock.h"
#include "core/JsonMeta.h"
#include "engine/platform/Prefs.h"
#include "rules/GamePresenter.h"
#include "sdk/RiskControllerMgr.h"

// Adds nothing to the base fixture; it only gives these tests a suite name of their own.
class RealMgrTest : public RealFixture {};

// The start is midnight of the local calendar day, which cannot be found by subtracting the
// wall-clock time. In Berlin at 03:00 on the day of the change only two hours have passed since
// midnight, so taking off three would land at 23:00 the day before. In New York the same instant
// that is already January in UTC still belongs to December 31.
TEST_F(RealMgrTest, RoundStartsAtTodaysLocalMidnightAndRuns999Days) {
    struct Case {
        const char* zone;
        int64_t now;  // network time
    };
    const Case cases[] = {
        {"UTC", 1798776000},               // 2027-01-01 04:00
        {"America/New_York", 1798776000},  // 2026-12-31 23:00 local
        {"Europe/Berlin", 1806238800},     // 2027-03-28 15:00 local, the day summer time starts
        {"Europe/Berlin", 1806195600},     // 2027-03-28 03:00 local, right after the change
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.now));
        Reset();
        Util::SetTimeZone(c.zone);
        ntpSeconds = c.now;
        Start();
        // The first second takes the remote switch, the second one starts the round.
        Seconds(2);
        ASSERT_TRUE(data().isInActivity);
        const DateTime today = Util::TimeStampToDate(c.now);
        const DateTime start = Util::TimeStampToDate(data().startTime);
        EXPECT_EQ(start.year, today.year);
        EXPECT_EQ(start.month, today.month);
        EXPECT_EQ(start.day, today.day);
        EXPECT_EQ(start.hour * 3600 + start.minute * 60 + start.second, 0);
        const DateTime end = Util::TimeStampToDate(data().endTime);
        EXPECT_EQ(end.hour * 3600 + end.minute * 60 + end.second, 0);
        // 999 calendar days, whatever the clock changes in between.
        const double days = (data().endTime - data().startTime) / 86400.0;
        // A clock change between start and end shifts the span by an hour, about 0.042 days, which
        // the tolerance of 0.05 lets through. A whole day too many or too few would fail.
        EXPECT_NEAR(days, 999.0, 0.05);
        EXPECT_EQ(data().roundCount, 1);
    }
}

TEST_F(RealMgrTest, RoundEndsAtItsEndTimeByNetworkTimeOnly) {
    StartRound();
    const int64_t end = data().endTime;
    // Gives the round something to lose, so that a renewal is visible as an emptied map.
    mgr().DataMgr.RewardPrizeChip(4);
    ASSERT_FALSE(data().rewardDatas.empty());
    int newRounds = 0;
    mgr().AddListener(this, RealEventType::OnNewActivityComing, [&] { ++newRounds; });

    // The device clock moved years ahead or back: the round stays.
    auto& clock = UseClock((end + 86400 * 5) * 1000);
    Seconds(2);
    // One second after the Unix epoch, far before the round began.
    clock.nowMs = 1000;
    Seconds(2);
    EXPECT_EQ(data().roundCount, 1);
    EXPECT_FALSE(data().rewardDatas.empty());

    // The end is exclusive: one second earlier the round still runs, and at the end time itself
    // the next one begins. As the end is a local midnight, the new round starts exactly there,
    // without a gap.
    ntpSeconds = end - 1;
    Seconds(1);
    EXPECT_EQ(data().roundCount, 1);
    ntpSeconds = end;
    Seconds(1);
    EXPECT_EQ(data().roundCount, 2);
    EXPECT_EQ(newRounds, 1);
    EXPECT_TRUE(data().isInActivity);
    EXPECT_TRUE(data().rewardDatas.empty());
    EXPECT_EQ(data().startTime, end);

    // Without network time nothing renews and the run time says so.
    ntpSeconds = 0;
    // A network time of zero counts as no time at all.
    EXPECT_EQ(mgr().GetActivityRunTimeStr(), "time error");
    // The listener writes to a local counter, so it has to go before the test returns and that
    // counter disappears.
    mgr().RemoveListener(this);
}

// Cash is in 1/10,000 dollar: condition 3 needs 950000, which is $95, and condition 2 needs
// 600000, which is $60. The pairs of rows sit just below and exactly on each threshold. With the
// switch off or missing no round starts however much cash there is, yet the condition is still
// worked out, with 3 as its default.
TEST_F(RealMgrTest, StartConditionsComeFromTheRemoteValuesAndTheCashBalance) {
    struct Case {
        const char* remote;
        int64_t cash;  // 1/10,000 dollar
        bool started;
        int condition;
    };
    const Case cases[] = {
        {R"({"lucky_gift_switch":1,"lucky_gift_open":3})", 949900, false, 3},
        {R"({"lucky_gift_switch":1,"lucky_gift_open":3})", 950000, true, 3},
        {R"({"lucky_gift_switch":1,"lucky_gift_open":2})", 599999, false, 2},
        {R"({"lucky_gift_switch":1,"lucky_gift_open":2})", 600000, true, 2},
        {R"({"lucky_gift_switch":1,"lucky_gift_open":1})", 0, true, 1},
        // 4 is no condition: the default 3 applies.
        {R"({"lucky_gift_switch":1,"lucky_gift_open":4})", 600000, false, 3},
        {R"({"lucky_gift_switch":1})", 950000, true, 3},
        {R"({"lucky_gift_switch":0,"lucky_gift_open":1})", 950000, false, 1},
        {R"({})", 950000, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.remote) + " cash " + std::to_string(c.cash));
        Reset();
        Start(c.remote);
        // Set before the first tick, so the check that starts the round already sees this balance.
        SetCash(c.cash);
        Seconds(2);
        EXPECT_EQ(data().isInActivity, c.started);
        EXPECT_EQ(mgr().FuncController.GetStartCondition(), c.condition);
    }
}

TEST_F(RealMgrTest, SwitchAndConditionAreTakenOnceAndKeptAcrossARestart) {
    SdkDesktopProxy& sdk = Start(R"({"lucky_gift_switch":1,"lucky_gift_open":2})");
    int switched = 0;
    mgr().AddListener(this, RealEventType::OnFuncAbChanged, [&] { ++switched; });
    Seconds(1);
    // The switch is reported once, when its value is first taken.
    EXPECT_EQ(switched, 1);
    // Values that arrive later are ignored: the function stays open and condition 2 stays in
    // force.
    sdk.SetRemoteContent("real_reward", R"({"lucky_gift_switch":0,"lucky_gift_open":1})");
    Seconds(2);
    EXPECT_TRUE(mgr().FuncController.IsFunOpen());
    EXPECT_EQ(data().saveCondition, 2);
    mgr().RemoveListener(this);

    // Save first, then drop the player and the data manager, so that the next start has to read
    // the record back. The empty remote values prove that switch and condition come from the save.
    SDataManager::instance().SaveAllDataNow();
    SPlayer::ResetForTests();
    SDataManager::ResetForTests();
    Start(R"({})");
    EXPECT_TRUE(mgr().FuncController.IsFunOpen());
    EXPECT_EQ(data().saveCondition, 2);
}

TEST_F(RealMgrTest, NoRoundStartsWithoutNetworkTime) {
    ntpSeconds = 0;
    Start();
    Seconds(3);
    // The switch does not depend on the time; only the round does.
    EXPECT_TRUE(mgr().FuncController.IsFunOpen());
    EXPECT_FALSE(data().isInActivity);
    ntpSeconds = 1798776000;
    // One second is enough here, because the switch was taken while the time was still missing.
    Seconds(1);
    EXPECT_TRUE(data().isInActivity);
}

TEST_F(RealMgrTest, ChipSizeFollowsTheProgressRowAndPendingChipsCountAtTheirLargestSize) {
    StartRound();
    RealCountConfig count;
    // Each row holds the progress it applies from and the weights of the five chip sizes 1, 0.5,
    // 0.2, 0.1 and 0.01, in that order.
    count.config = {{0.f, {10, 10, 0, 0, 0}}, {0.5f, {0, 0, 10, 10, 0}}, {0.95f, {0, 0, 0, 0, 10}}};
    RealPrizeConfig prize = mgr().prizeConfig();
    // With a target of 10 the progress is simply the held amount divided by ten: 4.9 is 0.49 and
    // still in the first row, 5 is 0.5 and in the second.
    prize.config[3].needChip = 10;  // prize 4
    std::string error;
    ASSERT_TRUE(mgr().SetTables(prize, count, &error)) << error;
    struct Case {
        float held;
        std::vector<float> allowed;
        float largest;
    };
    const Case cases[] = {
        {0.f, {1.f, 0.5f}, 1.f},    // far from the target
        {4.9f, {1.f, 0.5f}, 1.f},   // just below the middle row
        {5.f, {0.2f, 0.1f}, 0.2f},  // the middle row applies from its progress on
        {9.5f, {0.01f}, 0.01f},     // near the target only the smallest chip
        {12.f, {0.01f}, 0.01f},     // beyond it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        data().rewardDatas[4] = c.held;
        std::map<float, int> seen;
        // A row offers at most two sizes of equal weight, so missing one of them in 200 draws is
        // practically impossible. That is why the number of sizes seen can be compared exactly
        // below.
        for (int i = 0; i < 200; ++i)
            ++seen[mgr().DataMgr.CalcRewardChipCount(4, false)];
        for (const auto& [size, n] : seen)
            EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), size), c.allowed.end()) << size;
        EXPECT_EQ(seen.size(), c.allowed.size());
        // With true the call does not draw: it returns the largest size the row gives any weight,
        // which is how chips not yet claimed are counted.
        EXPECT_FLOAT_EQ(mgr().DataMgr.CalcRewardChipCount(4, true), c.largest);
    }
}

TEST_F(RealMgrTest, PrizeWeightsFollowTheBandsTheDrawKindAndTheFavouredPrize) {
    StartRound();
    InstallSimpleTables({10, 5, 2, 0});
    // The flags pick the pool: the first leaves prizes 1 to 3, the second prizes 4 to 10, and the
    // third takes out prize 11, the ball.
    auto weights = [](bool hi, bool lo, bool noDice) {
        return mgr().DataMgr.GetPrizeWeights(hi, lo, noDice);
    };
    EXPECT_EQ(weights(false, false, false), std::vector<int32_t>(11, 10));
    EXPECT_EQ(weights(true, false, false),
              (std::vector<int32_t>{10, 10, 10, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(weights(false, true, false),
              (std::vector<int32_t>{0, 0, 0, 10, 10, 10, 10, 10, 10, 10, 0}));
    EXPECT_EQ(weights(false, false, true).back(), 0);

    struct Band {
        float held;  // of 10
        int32_t weight;
    };
    // The four weights of a prize belong to bands of its progress. With a target of 10 the borders
    // lie at 8.9, 9.3 and 9.9, and each border already belongs to the higher band. So 8.8 still
    // weighs 10 while 8.9 weighs 5, and from 9.9 on the prize is no longer drawn.
    const Band bands[] = {{8.8f, 10}, {8.9f, 5}, {9.2f, 5}, {9.3f, 2}, {9.89f, 2}, {9.9f, 0}};
    for (const Band& b : bands) {
        data().rewardDatas[5] = b.held;
        EXPECT_EQ(weights(false, false, false)[4], b.weight) << b.held;
    }
    data().rewardDatas.clear();

    // The first prize to reach 40 % becomes the favoured one and keeps it.
    data().specialPrizeId = -1;
    data().rewardDatas[6] = 3.f;
    mgr().DataMgr.RewardPrizeChip(6);  // 3 + 1 = 4 of 10
    EXPECT_EQ(data().specialPrizeId, 6);
    // Prize 7 goes from 6 to 7 of 10, well past 40 %, but the place is taken.
    data().rewardDatas[7] = 6.f;
    mgr().DataMgr.RewardPrizeChip(7);
    EXPECT_EQ(data().specialPrizeId, 6);
    // The favoured prize weighs 500 here instead of the 10 of its band.
    EXPECT_EQ(weights(false, false, false)[5], 500);
    // Chips on offer count at their largest size: 4 held + 4 unclaimed bubble chips of 1.
    for (int i = 1; i <= 4; ++i)
        data().bubbleDatas[i] = PrizeData{6, false, "fixed"};
    // Once the bubbles lift prize 6 to 8.9 it leaves the first band, and the favour gives way to
    // that band's ordinary weight of 5.
    data().rewardDatas[6] = 4.9f;
    EXPECT_EQ(weights(false, false, false)[5], 5);  // 8.9 of 10 with the bubbles
    data().bubbleDatas.clear();
    // Nothing was stored by the count above: without the bubbles 4.9 of 10 is back in the first
    // band and favoured again.
    EXPECT_EQ(weights(false, false, false)[5], 500);
    // Every band-0 prize drawn at least once over many draws; never an id out of range.
    std::map<int32_t, int> seen;
    for (int i = 0; i < 2000; ++i)
        ++seen[mgr().DataMgr.GetRandomPrizeId(false, false, false)];
    // The map is sorted by id, so its first and last keys are the lowest and highest id drawn.
    EXPECT_EQ(seen.begin()->first, 1);
    EXPECT_EQ(seen.rbegin()->first, 11);
    // Prize 6 holds 500 of the 600 total weight, so about 1667 of the 2000 draws fall on it and
    // about 33 on each other prize.
    EXPECT_GT(seen[6], seen[1] * 5);
}

TEST_F(RealMgrTest, AuditModeFixesChipsAndFavoursTheBall) {
    StartRound();
    InstallSimpleTables({10, 5, 2, 0});
    sdkAudit();
    ASSERT_TRUE(SPlayer::auditModeSwitch());
    // The installed table would give a chip of 1 at this progress; audit mode overrides it.
    EXPECT_FLOAT_EQ(mgr().DataMgr.CalcRewardChipCount(1, false), 0.1f);
    data().rewardDatas[2] = 9.95f;  // 99.5 %: left out
    // The weights of the table are ignored as well: each prize gets 1, the ball at index 10 gets
    // 10, and prize 2 at index 1 gets 0 because it is nearly complete.
    std::vector<int32_t> expect(11, 1);
    expect[1] = 0;
    expect[10] = 10;
    EXPECT_EQ(mgr().DataMgr.GetPrizeWeights(false, false, false), expect);
}

TEST_F(RealMgrTest, AllZeroWeightsNeverBecomeAPrizeIndex) {
    StartRound();
    InstallSimpleTables({0, 0, 0, 0});
    // With no weight to draw from, the result is the marker for a random prize, not an id.
    // ResolvePrizeId turns that marker into the ball, so a payout always has a real prize to go
    // to.
    EXPECT_EQ(mgr().DataMgr.GetRandomPrizeId(false, false, false), RealMgr::PrizeId_Random);
    EXPECT_EQ(mgr().DataMgr.ResolvePrizeId(-1, "test"), RealMgr::PrizeId_Ball);
    // Every path that draws a random prize pays a real one.
    const PrizeRewardBean bean = mgr().BubbleMgr.RewardBubble(6);
    EXPECT_EQ(bean.prizeId, RealMgr::PrizeId_Ball);
    EXPECT_GT(bean.rewardCount, 0.f);
    mgr().LuckyPackageMgr.OpenOffer();
    EXPECT_TRUE(mgr().LuckyPackageMgr.ClaimFree());
    // The bubble alone pays one chip of 1 under this table, so a count above 1 shows that the free
    // package paid too.
    EXPECT_GT(mgr().DataMgr.GetCurPrizeCount(RealMgr::PrizeId_Ball), 1.f);
    // An unknown prize gets nothing and no entry.
    EXPECT_EQ(mgr().DataMgr.RewardPrizeChip(-1), 0.f);
    EXPECT_EQ(mgr().DataMgr.RewardPrizeChip(12), 0.f);
    // Uses count because the index operator would create the very entry whose absence is checked.
    EXPECT_FALSE(data().rewardDatas.count(-1) || data().rewardDatas.count(12));
}

TEST_F(RealMgrTest, SmallChipsAddUpExactlyToTheTarget) {
    StartRound();
    RealPrizeConfig prize = mgr().prizeConfig();
    prize.config[10].needChip = 1;
    RealCountConfig count;
    // 0.1 has no exact binary form, so plain adding can drift away from the target. Nine chips
    // must stay below 1 and the tenth must reach it.
    count.config = {{0.f, {0, 0, 0, 100, 0}}};  // always 0.1
    std::string error;
    ASSERT_TRUE(mgr().SetTables(prize, count, &error)) << error;
    for (int i = 0; i < 9; ++i)
        mgr().DataMgr.RewardPrizeChip(RealMgr::PrizeId_Ball);
    EXPECT_FALSE(mgr().AllowRedeemPrize(RealMgr::PrizeId_Ball));
    mgr().DataMgr.RewardPrizeChip(RealMgr::PrizeId_Ball);
    EXPECT_TRUE(mgr().AllowRedeemPrize(RealMgr::PrizeId_Ball));
    EXPECT_EQ(mgr().GetPrizeInfoById(11).curProgressStr, "1/1");
}

TEST_F(RealMgrTest, RedeemingTheBallPaysCoinsAndSavesAtOnce) {
    StartRound();
    const int32_t need = mgr().DataMgr.GetTargetPrizeCount(RealMgr::PrizeId_Ball);
    // Just 0.01 short of the target: the redemption is refused and no coins are paid.
    data().rewardDatas[RealMgr::PrizeId_Ball] = need - 0.01f;
    const int32_t coins = SDataManager::instance().gameDataOption.data.coinCount;
    EXPECT_FALSE(mgr().OnClickRedeem(RealMgr::PrizeId_Ball));
    EXPECT_EQ(SDataManager::instance().gameDataOption.data.coinCount, coins);
    EXPECT_FALSE(mgr().OnClickRedeem(3));  // real prizes are not redeemed here

    // A quarter more than needed. Redeeming subtracts the target once and keeps the surplus
    // instead of clearing the count.
    data().rewardDatas[RealMgr::PrizeId_Ball] = need * 1.25f;
    int flights = 0;
    mgr().uiHooks().flyCoins = [&] { ++flights; };
    std::vector<int32_t> progress;
    mgr().AddListener(this, RealEventType::OnProgressChanged, [&](const RealEventArgs& a) {
        progress.push_back(std::any_cast<int32_t>(a[0]));
    });
    EXPECT_TRUE(mgr().OnClickRedeem(RealMgr::PrizeId_Ball));
    EXPECT_FLOAT_EQ(mgr().DataMgr.GetCurPrizeCount(11), need * 0.25f);
    EXPECT_EQ(SDataManager::instance().gameDataOption.data.coinCount, coins + 500);
    EXPECT_EQ(flights, 1);
    // One redemption sends one progress event, carrying the id of the ball.
    EXPECT_EQ(progress, std::vector<int32_t>{11});
    mgr().RemoveListener(this);
    // Both records are in the store already: a crash now loses neither.
    EXPECT_FALSE(mgr().dataOption().isDirty);
    EXPECT_FALSE(SDataManager::instance().gameDataOption.isDirty);
    // No save is called before the managers are dropped, so what the next start finds can only
    // have been written by the redemption itself.
    SPlayer::ResetForTests();
    SDataManager::ResetForTests();
    Start();
    EXPECT_FLOAT_EQ(mgr().DataMgr.GetCurPrizeCount(11), need * 0.25f);
    EXPECT_EQ(SDataManager::instance().gameDataOption.data.coinCount, coins + 500);
}

TEST_F(RealMgrTest, BadSavedEntriesAreDroppedAndTheRestIsKept) {
    nlohmann::json saved = {
        {"fun_switch", 1},
        {"isInActivity", true},
        {"startTime", 1798761600},
        {"endTime", 1798761600 + 999 * 86400},
        {"roundCount", 1},
        {"specialPrizeId", 40},
        {"rewardDatas",
         {{"3", 2.5}, {"0", 1}, {"12", 1}, {"-1", 1}, {"5", -2}, {"6", "x"}, {"abc", 1}}},
        {"bubbleDatas",
         {{"1", {{"prizeId", 1}, {"type", "fixed"}}},
          {"9", {{"prizeId", 1}}},
          {"2", {{"prizeId", 99}}}}},
        {"spinList", {{{"prizeId", 11}, {"type", "dice"}}}},  // one slot: malformed board
    };
    // Written in stored form and before Start, so the entries pass through the same loading and
    // checking as a real record.
    engine::Prefs::Get().SetString("Kelpwick_RealData", SDataManager::Encode(saved.dump()));
    Start();
    // Only prize 3 survives. The ids 0, 12 and -1 lie outside 1 to 11, "abc" is no id, -2 is a
    // negative amount and "x" is no number.
    EXPECT_EQ(data().rewardDatas.size(), 1u);
    EXPECT_FLOAT_EQ(data().rewardDatas[3], 2.5f);
    // Slot 9 is dropped although its prize is valid, and slot 2 because prize 99 does not exist.
    EXPECT_EQ(data().bubbleDatas.size(), 1u);
    // 40 is no prize either, so the favoured prize falls back to -1, meaning none.
    EXPECT_EQ(data().specialPrizeId, -1);
    EXPECT_TRUE(data().spinList.empty());
    EXPECT_EQ(data().roundCount, 1);
    mgr().SpinMgr.CheckRefreshSpinData();
    // The malformed board was emptied on loading, and the refresh fills it again with its six
    // slots.
    EXPECT_EQ(data().spinList.size(), 6u);
}

TEST_F(RealMgrTest, TablesThatTheRulesCannotUseAreRefused) {
    JsonMeta::instance();
    const RealPrizeConfig goodPrize = JsonMeta::Load<RealPrizeConfig>("real_prize_config");
    const RealCountConfig goodCount = JsonMeta::Load<RealCountConfig>("real_count_config");
    // An empty message means accepted. Starting from tables known to pass ties each refusal below
    // to the one fault put in.
    ASSERT_EQ(ValidateRealTables(goodPrize, goodCount), "");
    // Each case breaks one thing in the tables and names the fragment the message must contain,
    // usually the path of the faulty entry.
    struct Case {
        const char* what;
        std::function<void(RealPrizeConfig&, RealCountConfig&)> spoil;
        const char* message;
    };
    const Case cases[] = {
        {"needChip 0", [](auto& p, auto&) { p.config[2].needChip = 0; }, "config[2].needChip"},
        {"short band row",
         [](auto& p, auto&) {
             p.config[0].weight = {1, 2, 3};
         },
         "config[0].weight"},
        {"ids out of order", [](auto& p, auto&) { std::swap(p.config[0], p.config[1]); },
         "config[0].id"},
        {"a prize missing", [](auto& p, auto&) { p.config.pop_back(); }, "11 prizes"},
        {"chip row of 4",
         [](auto&, auto& c) {
             c.config[0].weight = {1, 1, 1, 1};
         },
         "config[0].weight"},
        {"chip row of zeros",
         [](auto&, auto& c) {
             c.config[1].weight = {0, 0, 0, 0, 0};
         },
         "no chip size"},
        {"no chip rows", [](auto&, auto& c) { c.config.clear(); }, "no chip-size rows"},
    };
    for (const Case& c : cases) {
        // Fresh copies for each case, so the faults do not add up and hide one another.
        RealPrizeConfig p = goodPrize;
        RealCountConfig k = goodCount;
        c.spoil(p, k);
        const std::string e = ValidateRealTables(p, k);
        EXPECT_NE(e.find(c.message), std::string::npos) << c.what << ": " << e;
    }
}

TEST_F(RealMgrTest, APushCallsWhoListenedWhenItBeganAndSurvivesAThrowingListener) {
    RealEventMgr events;
    std::vector<std::string> calls;
    // Only the addresses of these variables matter: they are the owners under which listeners are
    // added and removed.
    int a = 0, b = 0, c = 0, late = 0;
    // Does three things in the middle of a push: removes a listener still to come, adds a new one,
    // and throws. The removal takes effect at once, the new listener waits for the next push, and
    // the exception must not keep c from being called.
    events.AddListener(&a, RealEventType::OnSecondTick, [&] {
        calls.push_back("a");
        events.RemoveListener(&b);  // b must not run in this push
        events.AddListener(&late, RealEventType::OnSecondTick, [&] { calls.push_back("late"); });
        throw std::runtime_error("boom");
    });
    events.AddListener(&b, RealEventType::OnSecondTick, [&] { calls.push_back("b"); });
    events.AddListener(&c, RealEventType::OnProgressChanged, [&](const RealEventArgs& args) {
        calls.push_back("c" + std::to_string(std::any_cast<int32_t>(args[0])));
    });
    events.AddListener(&c, RealEventType::OnSecondTick, [&] { calls.push_back("c"); });
    events.PushEvent(RealEventType::OnSecondTick);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "c"}));
    calls.clear();
    // Without this, a would add its late listener a second time and throw again in the next push.
    events.RemoveListener(&a);
    events.PushEvent(RealEventType::OnSecondTick);
    events.PushEvent(RealEventType::OnProgressChanged, {int32_t{4}});
    // Listeners run in the order they were added, so c comes before the late one. The last call
    // shows that the same owner can listen to two events and that the argument arrives.
    EXPECT_EQ(calls, (std::vector<std::string>{"c", "late", "c4"}));
    EXPECT_FALSE(events.HasListener(&b));
}
