/*
 * Pins down the money rules of the reward presenter: balances with their events, step lookup,
 * spawn weights and values, cash per green coin and text formats. Tests set balances through the
 * presenter's setters and read them back from it or from the saved data, while events land in rec
 * and analytics are read through Analytics(), so order and count can be compared exactly. Profile
 * 150 applies unless a test switches it. Amounts lying on the table are a separate input that
 * moves the table steps but not the plain ones.
 */
#include "CoreRulesFixture.h"

using bqtest::presenters::RulesTest;

namespace {

class RewardPresenterTest : public RulesTest {
  protected:
    void SetUp() override {
        RulesTest::SetUp();
        UseProfile(150);
    }
};

// Four setter calls give two events, because setting a balance to the value it already has stays
// silent. Both values also reach the saved data at once.
TEST_F(RewardPresenterTest, BalanceSettersEmitOnlyOnChange) {
    reward().listener.OnGoldUpdate(&rec, rec.Rec("gold"));
    reward().listener.OnCashUpdate(&rec, rec.Rec("cash"));
    reward().gold(10);
    reward().gold(10);
    reward().cash(5);
    reward().cash(5);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"gold", "cash"}));
    EXPECT_EQ(data().gold, 10);
    EXPECT_EQ(data().cash, 5);
}

// A bucket is cash divided by 10000, so 9999 is bucket 0 and 19999 is still bucket 1. The jump to
// 1009999 reports only 100, not the buckets it skipped, and 1010000 would be bucket 101, which is
// not reported.
TEST_F(RewardPresenterTest, CashReportsEachNewDollarBucketOnce) {
    reward().cash(9999);
    sdkProxy->ClearEvents();
    reward().cash(10000);
    reward().cash(10000);  // unchanged: no event, no analytics
    reward().cash(19999);
    reward().cash(1009999);
    reward().cash(1010000);
    EXPECT_EQ(Analytics(), (std::vector<std::string>{"get_dollar:1", "get_dollar:100"}));
}

TEST_F(RewardPresenterTest, EnteringPlaySeedsTheBucketSilently) {
    // Written straight to the data, so the setter's bucket check does not run. OnEnter then has to
    // take 55000 as bucket 5, or 59999 would be reported as new.
    data().cash = 55000;
    reward().OnEnter();
    sdkProxy->ClearEvents();
    reward().cash(59999);
    EXPECT_TRUE(Analytics().empty());
    reward().cash(60000);
    EXPECT_EQ(Analytics(), (std::vector<std::string>{"get_dollar:6"}));
}

// Exactly 1.0 stays in the fraction. Only a sum above one moves a whole gold across: 1.1 leaves 1
// gold and about 0.1.
TEST_F(RewardPresenterTest, FloatGoldCarriesOnlyAboveOne) {
    reward().floatGold(1.0f);
    EXPECT_EQ(reward().gold(), 0);
    EXPECT_FLOAT_EQ(reward().floatGold(), 1.0f);
    reward().floatGold(reward().floatGold() + 0.1f);
    EXPECT_EQ(reward().gold(), 1);
    EXPECT_NEAR(reward().floatGold(), 0.1f, 1e-5);
}

TEST_F(RewardPresenterTest, HalfHalfTenthGiveOneGoldAndATenth) {
    reward().listener.OnGoldUpdate(&rec, rec.Rec("gold"));
    // The running sums are 0.5, 1.0 and 1.1, so only the third call carries.
    for (float f : {0.5f, 0.5f, 0.1f})
        reward().floatGold(reward().floatGold() + f);
    EXPECT_EQ(reward().gold(), 1);
    EXPECT_NEAR(reward().floatGold(), 0.1f, 1e-5);
    // Every call emits, the carry once more through the gold setter.
    EXPECT_EQ(rec.events.size(), 4u);
}

// A cost is paid in full or refused with the balance untouched. Spending exactly the balance is
// allowed and leaves 0.
TEST_F(RewardPresenterTest, CostsNeverGoBelowZero) {
    reward().gold(100);
    reward().cash(50);
    EXPECT_FALSE(reward().CostGold(101));
    EXPECT_EQ(reward().gold(), 100);
    EXPECT_TRUE(reward().CostGold(100));
    EXPECT_EQ(reward().gold(), 0);
    EXPECT_FALSE(reward().CostCashCoin(51));
    EXPECT_EQ(reward().cash(), 50);
    EXPECT_TRUE(reward().CostCashCoin(20));
    EXPECT_EQ(reward().cash(), 30);
}

// The step is the index of the last threshold reached, so 199 gives 0 and 200 gives 1. Amounts
// below the first threshold and an empty list give 0 too, so a result of 0 does not prove that the
// list has an entry.
TEST_F(RewardPresenterTest, StepLookup) {
    const std::vector<int64_t> list{100, 200, 300};
    struct Case {
        int64_t amount;
        int step;
    };
    for (Case c : {Case{0, 0}, Case{99, 0}, Case{100, 0}, Case{199, 0}, Case{200, 1}, Case{299, 1},
                   Case{300, 2}, Case{1000000, 2}})
        EXPECT_EQ(RewardPresenter::StepIndex(list, c.amount), c.step) << c.amount;
    EXPECT_EQ(RewardPresenter::StepIndex({}, 5), 0);
}

// The cases sit just below and at the point where the top step begins. For profile 150 that is
// 1499250, and audit mode brings it down to 1490000. For profile 1000 it is the last list entry
// itself, 9000000.
TEST_F(RewardPresenterTest, TopCashStepIsForcedByProfileAndAuditMode) {
    struct Case {
        int version;
        bool audit;
        int64_t cash;
        bool top;
    };
    const Case cases[] = {
        {150, false, 1499240, false}, {150, false, 1499250, true},   {150, true, 1489999, false},
        {150, true, 1490000, true},   {300, false, 2998499, false},  {300, false, 2998500, true},
        {300, true, 2990000, true},   {1000, false, 8999999, false}, {1000, false, 9000000, true},
    };
    for (const Case& c : cases) {
        UseProfile(c.version);
        sdk().auditModeSwitch = c.audit;
        reward().cash(c.cash);
        int last = static_cast<int>(reward().cashStepList().size()) - 1;
        EXPECT_EQ(reward().cashStepIndexTable() == last, c.top) << c.version << " " << c.cash;
    }
    EXPECT_EQ(JsonMeta::global().cashStepList1000.back(), 9000000);  // never rewritten
}

// 400000 in the balance plus 100000 on the table makes 500000, enough for table step 1, while the
// plain step still sees 400000. Gold works alike with 5000 and 5000.
TEST_F(RewardPresenterTest, TableCashCountsForTheTableStepsOnly) {
    reward().cash(400000);
    EXPECT_EQ(reward().cashStepIndexTable(), 0);
    reward().cashCountOnTable(100000);
    EXPECT_EQ(reward().cashStepIndexTable(), 1);
    EXPECT_EQ(reward().cashStepIndex(), 0);
    EXPECT_EQ(reward().greenWeightsStepIndexTable(), 1);
    reward().gold(5000);
    reward().goldValueOnTable(5000);
    EXPECT_EQ(reward().goldStepIndexTable(), 1);
    EXPECT_EQ(reward().goldStepIndex(), 0);
    EXPECT_EQ(reward().totalGoldWithTable(), 10000);
}

TEST_F(RewardPresenterTest, SpawnWeightsFollowTheSteps) {
    // Weights are relative and need not add up to 100: the later gold row sums to 60.
    EXPECT_EQ(reward().GetGoldSpawnWeights(), (std::vector<int>{0, 50, 50}));
    reward().gold(100000);
    EXPECT_EQ(reward().GetGoldSpawnWeights(), (std::vector<int>{50, 10, 0}));
    EXPECT_EQ(reward().GetGreenSpawnWeights(), (std::vector<int>{10, 90}));
    UseProfile(1000);
    reward().cash(3000000);
    EXPECT_EQ(reward().GetGreenSpawnWeights(), (std::vector<int>{50, 50}));
    for (int i = 0; i < 50; ++i) {
        int v = reward().CalcGreenCoinSpawnValue();
        EXPECT_TRUE(v == 10 || v == 100) << v;
    }
}

TEST_F(RewardPresenterTest, SpawnValuesAreDrawnFromTheProfileTable) {
    UseProfile(300);
    // The draw is random, so the loop checks which values can appear, not their order.
    for (int i = 0; i < 100; ++i) {
        int v = reward().CalcGoldCoinSpawnValue();
        EXPECT_TRUE(v == 50 || v == 200) << v;  // weight 0 for 5 at step 0
    }
}

// With every weight at zero there is nothing to draw, and the value falls back to 1 so that the
// coin is not worthless.
TEST_F(RewardPresenterTest, ColumnWithoutWeightsStillDropsAValueOneCoin) {
    for (auto& e : JsonMeta::rewardConfig().gold)
        e.weights = {0, 0, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(reward().CalcGoldCoinSpawnValue(), 1);
}

TEST_F(RewardPresenterTest, AuditModeValues) {
    sdk().auditModeSwitch = true;
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(reward().CalcGoldCoinSpawnValue(), 1);
        EXPECT_EQ(reward().CalcGreenCoinSpawnValue(), 1);
    }
    // Audit mode uses a flat 10 cash units for each point of face value, so 7 gives 70.
    EXPECT_EQ(reward().CalcCashWithGreenValue(1), 10);  // $0.001
    EXPECT_EQ(reward().CalcCashWithGreenValue(7), 70);
}

// Cash per face value falls as the balance grows: 100, then 50 from the 500000 case, then 10 from
// the 1000000 case. A face of 10 at 500000 therefore pays 500. No table cash is set here, so both
// forms agree.
TEST_F(RewardPresenterTest, GreenCashByStep) {
    struct Case {
        int64_t cash;
        int64_t face;
        int64_t expect;
    };
    for (Case c :
         {Case{0, 10, 1000}, Case{500000, 10, 500}, Case{1000000, 10, 100}, Case{0, 1, 100}}) {
        reward().cash(c.cash);
        EXPECT_EQ(reward().CalcCashWithGreenValue(c.face), c.expect) << c.cash;
        EXPECT_EQ(reward().CalcCashWithGreenValueTable(c.face), c.expect);
    }
}

TEST_F(RewardPresenterTest, LargeGreenValuesMultiplyIn64Bits) {
    // All steps get the same value, so the current step cannot matter. 500 times 2000000000 is
    // 1000000000000, far beyond a 32-bit int.
    JsonMeta::rewardConfig().greenValue = {2000000000, 2000000000, 2000000000};
    EXPECT_EQ(reward().CalcCashWithGreenValue(500), int64_t{1000000000000});
    reward().cash(reward().cash() + reward().CalcCashWithGreenValue(500));
    EXPECT_GT(reward().cash(), 0);
}

// The effect event must come before the balance event. The fission effect only announces and
// changes no balance.
TEST_F(RewardPresenterTest, FlyEffectsAnnounceThenCredit) {
    reward().listener.OnShowGoldFlyEffect(&rec, rec.Rec("goldFly"));
    reward().listener.OnGoldUpdate(&rec, rec.Rec("gold"));
    reward().listener.OnShowCashFlyEffect(&rec, rec.Rec("cashFly"));
    reward().listener.OnCashUpdate(&rec, rec.Rec("cash"));
    reward().listener.OnShowFissionRewardEffect(&rec, rec.Rec("fission"));
    reward().AddGoldWithFlyEffect(30);
    reward().AddCashWithFlyEffect(40);
    reward().AddFissionRewardEffect();
    EXPECT_EQ(rec.events,
              (std::vector<std::string>{"goldFly", "gold", "cashFly", "cash", "fission"}));
    EXPECT_EQ(reward().gold(), 30);
    EXPECT_EQ(reward().cash(), 40);
}

// One dollar is 10000 units. 12345 shows as 1.234, so the fourth decimal does not round the third
// up.
TEST_F(RewardPresenterTest, Formats) {
    EXPECT_EQ(RewardPresenter::ToCashString(12345), "1.234");
    EXPECT_EQ(RewardPresenter::ToCashString(0), "0.000");
    EXPECT_EQ(RewardPresenter::ToGoldString(12345), "12.3k");
    EXPECT_EQ(RewardPresenter::ToGoldString(999), "999");
}

}  // namespace
