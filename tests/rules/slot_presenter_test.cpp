/*
 * Drives the slot presenter through whole spins: an entry or StartSpin begins one, OnSpinFinish
 * settles it, and the coin and tower calls deliver the prize before the next queued spin may
 * start. Tests move time with Advance and fix results with Force where chance must not decide.
 * Tests of chances, weights and scripted results skip the spin and call the calculation methods
 * directly. The set-up puts ten finished spins on record before entering the main scene, which
 * keeps the scripted opening out of the way.
 */
#include "CoreRulesFixture.h"

using bqtest::presenters::RulesTest;

namespace {

class SlotPresenterTest : public RulesTest {
  protected:
    void SetUp() override {
        RulesTest::SetUp();
        UseProfile(150);
        game().hadFinishFirstPlayCoin(true);
        // Past the scripted first spins unless a test says otherwise.
        data().slotFinish = 10;
        slot().EnterMainScene();
    }
    // Called only by tests that compare event order, and before the action, since earlier events
    // are not recorded.
    void Record() {
        slot().listener.OnStartSpin(&rec, rec.Rec("start"));
        slot().listener.OnSpinFinish(&rec, rec.Rec("finish"));
        slot().listener.OnEntityEnterSlotArea(&rec, rec.Rec("enter"));
        slot().listener.OnUpdateEntityEnterSlotCount(&rec, rec.Rec("count"));
        slot().listener.OnWaitSlotCoinChange(&rec, rec.Rec("wait"));
    }
    // Forces the next result: a win of table position `pos`, or a loss with -1.
    void Force(int pos) { slot().nextSlotBonusId = pos < 0 ? -1 : pos + 1; }
};

// The entries come at 0, 0.2, 0.4 and 0.6 seconds. The first starts the spin and leaves the queue,
// and the others are ignored, so the queue stays at 0.
TEST_F(SlotPresenterTest, EntriesWithinOneSecondCountOnce) {
    slot().nextSlotBonusId = -1;
    for (int i = 0; i < 4; ++i) {
        slot().EntityEnterSlotArea(0);
        Advance(0.2f);
    }
    EXPECT_EQ(data().slotTotal, 1);
    EXPECT_TRUE(slot().isSpinning());
    EXPECT_EQ(slot().entityEnterSlotCount(), 0);
}

TEST_F(SlotPresenterTest, QueueHoldsThreeWhileASpinRuns) {
    Force(-1);
    Record();
    slot().EntityEnterSlotArea(0);
    ASSERT_TRUE(slot().isSpinning());
    // The count event fires twice: once as the entry joins the queue and once as the spin takes it
    // out.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"enter", "count", "start", "count"}));
    // Steps of 1.5 seconds make each entry count by itself. The fourth finds the queue full at
    // three and is dropped, and as no spin finishes, the total stays at 1.
    for (int i = 0; i < 4; ++i) {
        Advance(1.5f);
        slot().EntityEnterSlotArea(0);
    }
    EXPECT_EQ(slot().entityEnterSlotCount(), 3);
    EXPECT_EQ(data().slotTotal, 1);
}

// A spin started directly has no queued entry to use up, and the count must not drop to -1. A
// second start during the spin is refused without touching the total.
TEST_F(SlotPresenterTest, SpinWithNothingQueuedKeepsTheQueueEmpty) {
    Force(-1);
    EXPECT_TRUE(slot().StartSpin(0));
    EXPECT_EQ(slot().entityEnterSlotCount(), 0);
    EXPECT_FALSE(slot().StartSpin(0));  // busy
    EXPECT_EQ(data().slotTotal, 1);
}

struct ChanceCase {
    int version;
    int64_t cash;
    int way;
    double chance;
};

// The chance falls in a straight line with cash: for profile 150 it is 0.8 * (1 - cash / 3000000),
// so 1500000 gives 0.4. Larger profiles stretch the line. The value is not clamped: it goes below
// 0 for a rich player and above 1 for a spin-again at $0, so callers must not treat it as a true
// probability.
TEST_F(SlotPresenterTest, WinChanceShrinksWithCash) {
    const ChanceCase cases[] = {
        {150, 0, 0, 0.8},         {150, 1500000, 0, 0.4},  {150, 3000000, 0, 0.0},
        {150, 0, 1, 2.0 / 1.5},   {300, 3000000, 0, 0.4},  {1000, 10000000, 0, 0.4},
        {1000, 20000000, 0, 0.0}, {150, 4500000, 0, -0.4},
    };
    for (const ChanceCase& c : cases) {
        UseProfile(c.version);
        data().cash = c.cash;
        EXPECT_NEAR(slot().WinChance(c.way), c.chance, 1e-6) << c.version << " " << c.cash;
    }
}

TEST_F(SlotPresenterTest, WinRateMatchesTheChance) {
    struct Case {
        int64_t cash;
        double rate;
    };
    for (Case c : {Case{0, 0.8}, Case{1500000, 0.4}, Case{3000000, 0.0}}) {
        data().cash = c.cash;
        int wins = 0;
        for (int i = 0; i < 4000; ++i)
            wins += slot().CalcIsWinBonus(0) ? 1 : 0;
        // With 4000 draws the standard deviation is below 0.008, so a margin of 0.03 makes a
        // chance failure rare.
        EXPECT_NEAR(wins / 4000.0, c.rate, 0.03) << c.cash;
    }
}

TEST_F(SlotPresenterTest, ScriptedFirstSpinsFollowTheList) {
    data().slotFinish = 0;
    data().cash = 0;
    std::vector<int> got;
    for (int i = 0; i < 3; ++i) {
        BonusResult r = slot().CalcBonusResult(0);
        EXPECT_TRUE(r.isWin);
        got.push_back(r.rewardId);
        if (i == 0) {
            EXPECT_TRUE(r.isBigTower);  // the scripted green tower is the big one
        }
        // No spin is finished here, so the test moves the script position on by hand.
        data().slotFinish += 1;
    }
    EXPECT_EQ(got, (std::vector<int>{2, 5, 10}));
}

// Each condition alone must end the script, so cash goes back to 0 and real money back on before
// the next one is tried. Were the script still running, it would win in spite of the forced loss.
// Force is repeated because a forced result serves one call only.
TEST_F(SlotPresenterTest, ScriptEndsWithCashOrWithoutRealMoney) {
    data().slotFinish = 0;
    data().cash = 300000;  // at the new-player limit
    Force(-1);
    EXPECT_FALSE(slot().CalcBonusResult(0).isWin);
    data().cash = 0;
    sdk().openMoney = false;
    Force(-1);
    EXPECT_FALSE(slot().CalcBonusResult(0).isWin);
    sdk().openMoney = true;
    sdk().auditModeSwitch = true;
    Force(-1);
    EXPECT_FALSE(slot().CalcBonusResult(0).isWin);
}

// The seven emptied or kept gold positions, 6 to 12, hand their weight to position 7, so the total
// stays 140 and the odds of the other prizes do not change.
TEST_F(SlotPresenterTest, GoldSaturationPaysThePosition7Prize) {
    reward().gold(300000);
    reward().goldValueOnTable(100000);  // table gold counts: 400000 reaches the threshold
    std::vector<int> w = slot().GetBonusWeights();
    ASSERT_EQ(w.size(), 14u);
    EXPECT_EQ(w[7], 70);  // its own 10 plus the gold tower and gold x20..x300
    for (int pos : {6, 8, 9, 10, 11, 12})
        EXPECT_EQ(w[pos], 0) << pos;
    for (int pos : {0, 1, 2, 3, 4, 5, 13})
        EXPECT_EQ(w[pos], 10) << pos;
    // Way 1 at $0 has a chance above 1, so these rounds reach the prize draw. Ids are positions
    // plus one, which makes position 7 id 8.
    for (int i = 0; i < 50; ++i) {
        BonusResult r = slot().CalcBonusResult(1);
        if (r.isWin) {
            EXPECT_NE(r.rewardType, BonusResult::TYPE_GOLD_TOWER);
        }
        if (r.isGoldCoin()) {
            EXPECT_EQ(r.rewardId, 8);
        }
    }
}

// Audit mode moves position 0's weight of 10 onto position 13, giving 20. At the top step
// positions 1 to 12 pool theirs in position 7, 12 times 10. Without real money position 13 drops
// to 0, even in audit mode.
TEST_F(SlotPresenterTest, AuditAndRealMoneyWeights) {
    sdk().auditModeSwitch = true;
    std::vector<int> w = slot().GetBonusWeights();
    EXPECT_EQ(w[0], 0);
    EXPECT_EQ(w[13], 20);
    EXPECT_EQ(w[5], 10);
    data().cash = 1490000;  // audit top step
    w = slot().GetBonusWeights();
    std::vector<int> expect(14, 0);
    expect[7] = 120;
    expect[13] = 20;
    EXPECT_EQ(w, expect);
    sdk().openMoney = false;
    EXPECT_EQ(slot().GetBonusWeights()[13], 0);
}

// Winning the roll is not enough: if no position has weight, the result must turn into a loss with
// type 0 and not carry a prize that does not exist.
TEST_F(SlotPresenterTest, WinWithNothingDrawableIsALoss) {
    for (auto& e : JsonMeta::slotConfig().rewards)
        e.weights = {0, 0, 0, 0};
    data().cash = 0;
    for (int i = 0; i < 20; ++i) {
        BonusResult r = slot().CalcBonusResult(1);  // a spin-again at $0 always "wins"
        EXPECT_FALSE(r.isWin);
        EXPECT_EQ(r.rewardType, 0);
    }
}

// A loss must not show three equal symbols, or the player would see a win that is not paid. The
// symbols are random, hence the many rounds.
TEST_F(SlotPresenterTest, LossesShowANearMiss) {
    for (int i = 0; i < 200; ++i) {
        Force(-1);
        BonusResult r = slot().CalcBonusResult(0);
        ASSERT_FALSE(r.isWin);
        const auto& t = r.targetIdList;
        EXPECT_FALSE(t[0] == t[1] && t[1] == t[2]);
        for (int id : t)
            EXPECT_TRUE(id >= 1 && id <= 14) << id;
    }
}

// Positions count from 0 and ids from 1, so position 6 gives id 7 on all three reels.
TEST_F(SlotPresenterTest, ForcedWinsHitTheirPosition) {
    for (int pos = 0; pos < 14; ++pos) {
        Force(pos);
        BonusResult r = slot().CalcBonusResult(0);
        EXPECT_TRUE(r.isWin);
        EXPECT_EQ(r.rewardId, pos + 1);
        EXPECT_EQ(r.targetIdList, (std::array<int32_t, 3>{pos + 1, pos + 1, pos + 1}));
        // Zero means that nothing is forced. It must return after one use, or the next spins would
        // repeat the prize.
        EXPECT_EQ(slot().nextSlotBonusId, 0);
    }
}

TEST_F(SlotPresenterTest, WonCoinsDripBeforeTheNextSpin) {
    Force(7);  // gold x10
    slot().EntityEnterSlotArea(0);
    // More than one second has to pass, or the second entry would be merged with the first and
    // never queue.
    Advance(1.1f);
    slot().EntityEnterSlotArea(0);  // queued behind the running spin
    EXPECT_EQ(slot().entityEnterSlotCount(), 1);
    slot().OnSpinFinish();
    // Finishing the spin only sets ten coins waiting. Each spawn call takes five off, and the one
    // that reaches 0 also starts the queued spin.
    EXPECT_EQ(slot().waitSlotGoldCoin(), 10);
    EXPECT_FALSE(slot().isSlotRewardAllFinish());
    slot().SpawnSlotGoldCoin(5);
    EXPECT_FALSE(slot().isSpinning());
    slot().SpawnSlotGoldCoin(5);
    EXPECT_TRUE(slot().isSpinning());  // the last coin dropped: the queued spin starts
    EXPECT_EQ(slot().entityEnterSlotCount(), 0);
}

// Both the spawn call and the setter stop at 0. If -4 were kept, the later win of 10 would drop
// only 6 coins.
TEST_F(SlotPresenterTest, WaitingCoinsNeverGoNegative) {
    slot().waitSlotGoldCoin(3);
    slot().SpawnSlotGoldCoin(5);
    EXPECT_EQ(slot().waitSlotGoldCoin(), 0);
    slot().waitSlotGreenCoin(-4);
    EXPECT_EQ(slot().waitSlotGreenCoin(), 0);
    // A later win is paid in full.
    Force(2);  // green x10
    ASSERT_TRUE(slot().StartSpin(0));
    slot().OnSpinFinish();
    EXPECT_EQ(slot().waitSlotGreenCoin(), 10);
}

// A tower leaves the queue blocked by its showing flag. The scene has to report
// OnSlotRewardTowerFinish, and that call itself starts the next spin.
TEST_F(SlotPresenterTest, TowerHoldsTheQueueUntilDelivered) {
    Force(6);  // gold tower
    slot().EntityEnterSlotArea(0);
    Advance(1.1f);
    slot().EntityEnterSlotArea(0);
    slot().OnSpinFinish();
    EXPECT_TRUE(slot().isSlotTowerShowing());
    EXPECT_FALSE(slot().isSpinning());
    slot().OnSlotRewardTowerFinish();
    EXPECT_TRUE(slot().isSpinning());
}

// An open offer counts as an unfinished reward and holds back the queue. SpinAgain starts a spin
// marked way 1, which is how its loss is told from a normal one.
TEST_F(SlotPresenterTest, LostSpinOpensTheOfferAndSpinAgainRunsOnce) {
    Force(-1);
    ASSERT_TRUE(slot().StartSpin(0));
    slot().OnSpinFinish();
    EXPECT_TRUE(slot().isSlotAgainShowing());
    EXPECT_FALSE(slot().isSlotRewardAllFinish());
    Force(-1);
    EXPECT_EQ(slot().SpinAgain(), ResultCode::Ok);
    EXPECT_TRUE(slot().isSpinning());
    EXPECT_EQ(slot().bonusResult().way, 1);
    slot().OnSpinFinish();
    // A lost spin-again opens no second offer.
    EXPECT_FALSE(slot().isSlotAgainShowing());
    EXPECT_FALSE(slot().isSpinning());
}

// Error here means not yet: the request is kept and starts by itself when the tenth coin drops. It
// must then be cleared, or the later check would start a third spin.
TEST_F(SlotPresenterTest, SpinAgainBoughtWhileCoinsDripStartsOnceAfterTheLastCoin) {
    Force(2);  // green x10: ten coins to drip
    ASSERT_TRUE(slot().StartSpin(0));
    slot().OnSpinFinish();
    EXPECT_EQ(slot().SpinAgain(), ResultCode::Error);  // waits for the coins
    EXPECT_FALSE(slot().isSpinning());
    slot().SpawnSlotCashCoin(5);
    EXPECT_FALSE(slot().isSpinning());
    slot().SpawnSlotCashCoin(5);
    EXPECT_TRUE(slot().isSpinning());
    EXPECT_EQ(slot().bonusResult().way, 1);
    slot().OnSpinFinish();
    EXPECT_EQ(data().slotTotal, 2);
    Advance(2.f);
    slot().CheckEntityEnterSlotReward();
    EXPECT_EQ(data().slotTotal, 2);  // only once
}

// The queued entry waits behind the offer and the spin-again. After that loss 0.8 seconds are too
// few and 1.1 are enough, so the spin starts from the time update without a new entry.
TEST_F(SlotPresenterTest, NextQueuedSpinStartsAboutOneSecondAfterALostSpinAgain) {
    Force(-1);
    slot().EntityEnterSlotArea(0);
    Advance(1.1f);
    slot().EntityEnterSlotArea(0);
    EXPECT_EQ(slot().entityEnterSlotCount(), 1);
    slot().OnSpinFinish();  // lost normal spin: offer opens
    Force(-1);
    slot().SpinAgain();
    ASSERT_TRUE(slot().isSpinning());
    slot().OnSpinFinish();  // lost spin-again
    EXPECT_FALSE(slot().isSpinning());
    Advance(0.8f);
    EXPECT_FALSE(slot().isSpinning());
    Advance(0.3f);
    EXPECT_TRUE(slot().isSpinning());
    EXPECT_EQ(slot().entityEnterSlotCount(), 0);
}

// An entry during crazy mode is queued, not lost. Leaving the mode is not enough while shower
// coins wait, and setting their count to 0 releases the spin.
TEST_F(SlotPresenterTest, CrazyModeHoldsSpins) {
    crazy().EnterCrazyMode();
    ASSERT_TRUE(crazy().isInCrazyMode);
    slot().EntityEnterSlotArea(0);
    EXPECT_FALSE(slot().isSpinning());
    EXPECT_EQ(slot().entityEnterSlotCount(), 1);
    crazy().waitSpawnGoldCoin(3);
    crazy().ExitCrazyMode();
    EXPECT_FALSE(slot().isSpinning());  // shower coins still to drop
    crazy().waitSpawnGoldCoin(0);
    EXPECT_TRUE(slot().isSpinning());
}

// The spin starts before crazy mode, so the mode has to be checked when the spin finishes.
TEST_F(SlotPresenterTest, LostSpinInCrazyModeOpensNoOffer) {
    Force(-1);
    ASSERT_TRUE(slot().StartSpin(0));
    crazy().EnterCrazyMode();
    slot().OnSpinFinish();
    EXPECT_FALSE(slot().isSlotAgainShowing());
}

// Only the two daily counters reset, while the lifetime total stays at 9.
TEST_F(SlotPresenterTest, NewDayClearsTodaysCounters) {
    data().slotToday = 4;
    data().slotFinishToday = 3;
    data().slotTotal = 9;
    slot().OnNewDay();
    EXPECT_EQ(slot().slotToday(), 0);
    EXPECT_EQ(data().slotFinishToday, 0);
    EXPECT_EQ(data().slotTotal, 9);
}

TEST_F(SlotPresenterTest, ResultText) {
    BonusResult r;
    r.isWin = true;
    r.rewardId = 8;
    r.rewardType = 1;
    r.rewardCount = 10;
    r.targetIdList = {8, 8, 8};
    EXPECT_EQ(r.ToString(),
              "win:True, rewardId:8, rewardType:1, rewardCount:10, targetIdList:8,8,8");
}

}  // namespace
