/*
 * Drives the crazy mode through its whole cycle: energy fills up, the mode starts, seconds run
 * down, earnings are tallied and the end reward is worked out. Listeners write event names into a
 * shared recorder, so the tests check the order of notifications as well as the resulting state.
 * Limits come from the small test tables and the remote settings, chosen by the profile in the
 * save. The last tests cover the coins still waiting to drop, which hold back the slot machine,
 * and what survives a new start.
 */
#include "CoreRulesFixture.h"

using bqtest::presenters::RulesTest;

namespace {

// Subscribes after the base set-up has entered the presenters, so start-up events stay out of the
// record. The listeners are all owned by rec, which lets the base tear-down drop them in one call.
class CrazyModePresenterTest : public RulesTest {
  protected:
    void SetUp() override {
        RulesTest::SetUp();
        UseProfile(150);
        crazy().listener.OnEnterCrazyMode(&rec, rec.Rec("enter"));
        crazy().listener.OnExitCrazyMode(&rec, rec.Rec("exit"));
        crazy().listener.OnEnergyUpdate(&rec, rec.Rec("energy"));
        crazy().listener.OnCrazyTimeChange(&rec, rec.Rec("time"));
        crazy().listener.OnEarnCoinChange(&rec, rec.Rec("earn"));
        crazy().listener.OnWaitSpawnCoinUpdate(&rec, rec.Rec("wait"));
    }
};

TEST_F(CrazyModePresenterTest, FullEnergyEntersTheMode) {
    // One short of the default maximum of 200, so a single point starts the mode. Energy is
    // reported before the entry, while time and earnings follow it.
    data().crazyEnergy = 199;
    crazy().AddEnergy(1);
    EXPECT_TRUE(crazy().isInCrazyMode);
    EXPECT_EQ(crazy().energy(), 0);
    EXPECT_EQ(crazy().crazyTime(), 20);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"energy", "enter", "time", "earn"}));
    EXPECT_EQ(Analytics(), (std::vector<std::string>{"start_fever"}));
    rec.Clear();
    crazy().AddEnergy(1);  // no energy while the mode runs
    EXPECT_EQ(crazy().energy(), 0);
    EXPECT_TRUE(rec.events.empty());
}

TEST_F(CrazyModePresenterTest, GoldCeilingStopsEnergyAndKeepsWhatWasCollected) {
    data().crazyEnergy = 50;
    // The ceiling is inclusive: 500000 closes the mode and 499999 opens it again. While closed,
    // both gaining energy and entering directly are refused, and the 50 points stay.
    reward().gold(500000);
    EXPECT_FALSE(crazy().isShowCrazyMode());
    crazy().AddEnergy(1);
    crazy().EnterCrazyMode();
    EXPECT_EQ(crazy().energy(), 50);
    EXPECT_FALSE(crazy().isInCrazyMode);
    reward().gold(499999);
    crazy().AddEnergy(1);
    EXPECT_EQ(crazy().energy(), 51);
    UseProfile(300);  // the 300 and 1000 ceiling
    reward().gold(800000);
    EXPECT_TRUE(crazy().isShowCrazyMode());
}

TEST_F(CrazyModePresenterTest, LoweredRemoteMaximumEntersAtOnce) {
    // The stored 180 already exceeds the new maximum, so the check must be "at least" and not
    // "equal". The surplus is dropped: energy restarts at 0.
    data().crazyEnergy = 180;
    sdk().crazyModeEnergy = 150;
    crazy().AddEnergy(1);
    EXPECT_TRUE(crazy().isInCrazyMode);
    EXPECT_EQ(crazy().energy(), 0);
}

TEST_F(CrazyModePresenterTest, UnusableRemoteMaximumFallsBackToTheDefault) {
    // Taken literally, a maximum of 0 or -5 would be reached by the first point and start the
    // mode.
    for (int remote : {0, -5}) {
        sdk().crazyModeEnergy = remote;
        EXPECT_EQ(CrazyModePresenter::MAX_ENERGY(), 200);
        data().crazyEnergy = 10;
        crazy().AddEnergy(1);
        EXPECT_FALSE(crazy().isInCrazyMode);
        EXPECT_EQ(crazy().energy(), 11);
    }
}

TEST_F(CrazyModePresenterTest, CountdownEndsTheModeThenReportsTheTime) {
    crazy().EnterCrazyMode();
    // Shortens the countdown to its last second. The second tick then shows that an ended mode
    // sends no further time events.
    data().crazyTime = 1;
    rec.Clear();
    Tick();
    EXPECT_FALSE(crazy().isInCrazyMode);
    EXPECT_EQ(crazy().crazyTime(), 0);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"exit", "time"}));
    rec.Clear();
    Tick();
    EXPECT_TRUE(rec.events.empty());
}

TEST_F(CrazyModePresenterTest, ExitOutsideTheModeDoesNothing) {
    crazy().EnterCrazyMode();
    crazy().AddGoldFromEntity(40, false, false);
    crazy().ExitCrazyMode();
    rec.Clear();
    crazy().ExitCrazyMode();  // the end reward must not be offered a second time
    EXPECT_TRUE(rec.events.empty());
    EXPECT_FALSE(crazy().isInCrazyMode);
}

TEST_F(CrazyModePresenterTest, CountdownStandsStillWhilePaused) {
    crazy().EnterCrazyMode();
    // Ticks still reach the presenters during a pause, so the countdown itself must ignore them:
    // 20 stays 20, then five running seconds give 15.
    SPlayer::isRunning(false);
    Tick(5);
    EXPECT_EQ(crazy().crazyTime(), 20);
    SPlayer::isRunning(true);
    Tick(5);
    EXPECT_EQ(crazy().crazyTime(), 15);
}

TEST_F(CrazyModePresenterTest, TalliesCountOnlyDuringTheMode) {
    crazy().AddGoldFromEntity(10, false, false);
    crazy().AddGreenFromEntity(500);
    EXPECT_EQ(crazy().crazyModeEarnGold(), 0);
    EXPECT_EQ(crazy().crazyModeEarnGreen(), 0);
    crazy().EnterCrazyMode();
    crazy().AddGoldFromEntity(10, false, false);
    // Flagged coins go to their own counters, one per coin whatever the amount: the 5 adds 1 to
    // mFloatGoldCount5 and nothing to the whole gold, which stays at 10.
    crazy().AddGoldFromEntity(1, true, false);
    crazy().AddGoldFromEntity(5, false, true);
    crazy().AddGreenFromEntity(500);
    EXPECT_EQ(crazy().crazyModeEarnGold(), 10);
    EXPECT_EQ(crazy().mFloatGoldCount1, 1);
    EXPECT_EQ(crazy().mFloatGoldCount5, 1);
    EXPECT_EQ(crazy().crazyModeEarnGreen(), 500);
    // A new mode starts from nothing.
    crazy().ExitCrazyMode();
    crazy().EnterCrazyMode();
    EXPECT_EQ(crazy().crazyModeEarnGold(), 0);
    EXPECT_EQ(crazy().mFloatGoldCount1, 0);
}

TEST_F(CrazyModePresenterTest, EndRewardAddsTheWholePartOfFloatGoldAboveOne) {
    struct Case {
        int tenths, halves;
        int64_t gold, expect;
    };
    // Tenths and halves are summed, and the whole part is added if the sum exceeds one. 12 tenths
    // make 1.2 and give 1, while 10 tenths make exactly 1.0 and give 0. 3 halves make 1.5, so 7
    // becomes 8; 11 tenths and 2 halves make 2.1 and give 2.
    for (Case c : {Case{12, 0, 0, 1}, Case{10, 0, 0, 0}, Case{0, 3, 7, 8}, Case{9, 0, 5, 5},
                   Case{11, 2, 0, 2}}) {
        // Entering anew clears the tallies of the previous case; on the first pass this exit does
        // nothing.
        crazy().ExitCrazyMode();
        crazy().EnterCrazyMode();
        for (int i = 0; i < c.tenths; ++i)
            crazy().AddGoldFromEntity(1, true, false);
        for (int i = 0; i < c.halves; ++i)
            crazy().AddGoldFromEntity(5, false, true);
        crazy().AddGoldFromEntity(c.gold, false, false);
        EXPECT_EQ(crazy().EndRewardGold(), c.expect) << c.tenths << "/" << c.halves;
    }
}

TEST_F(CrazyModePresenterTest, ShowerByCashStep) {
    struct Case {
        int64_t cash;
        bool audit;
        int g1, green, g2;
    };
    // Cash of 0, 500000 and 1000000 lands exactly on the steps and picks rows 0, 1 and 2 of the
    // test table. Audit mode ignores those rows: gold is 50 at both amounts, and green falls from
    // 50 to 0.
    const Case cases[] = {
        {0, false, 30, 20, 30}, {500000, false, 20, 10, 20}, {1000000, false, 10, 5, 10},
        {0, true, 50, 50, 50},  {1000000, true, 50, 0, 50},
    };
    for (const Case& c : cases) {
        data().cash = c.cash;
        sdk().auditModeSwitch = c.audit;
        RewardConfig::CrazyCoinEntry e = crazy().crazyCoinConfig();
        EXPECT_EQ(e.goldCoin1, c.g1) << c.cash << c.audit;
        EXPECT_EQ(e.greenCoin, c.green) << c.cash << c.audit;
        EXPECT_EQ(e.goldCoin2, c.g2) << c.cash << c.audit;
    }
}

TEST_F(CrazyModePresenterTest, CashOnTheTableCountsForTheShower) {
    // Neither amount reaches the 500000 step alone, but together they meet it. In profile 1000 the
    // first step is 3000000, an amount that would be step 2 in the list used before.
    data().cash = 400000;
    reward().cashCountOnTable(100000);
    EXPECT_EQ(crazy().crazyCashStepIndexTable(), 1);
    UseProfile(1000);
    data().cash = 3000000;
    reward().cashCountOnTable(0);
    EXPECT_EQ(crazy().crazyCashStepIndexTable(), 1);
}

TEST_F(CrazyModePresenterTest, WaitingCountersClampAndReleaseTheSlot) {
    crazy().waitSpawnGoldCoin(2);
    crazy().waitSpawnGreenCoin(1);
    EXPECT_EQ(crazy().waitSpawnCoin(), 3);
    rec.Clear();
    crazy().waitSpawnGreenCoin(1);  // unchanged: nothing
    EXPECT_TRUE(rec.events.empty());
    // Clamped to 0, which is still a change from 2 and so sends one event. The green coin keeps
    // the total at 1, leaving the slot machine held for the next step.
    crazy().waitSpawnGoldCoin(-5);
    EXPECT_EQ(crazy().waitSpawnGoldCoin(), 0);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"wait"}));
    // The slot machine gets its held spin once the last shower coin has dropped.
    data().entityEnterSlotCount = 1;
    data().slotFinish = 10;
    crazy().waitSpawnGreenCoin(0);
    EXPECT_TRUE(slot().isSpinning());
}

TEST_F(CrazyModePresenterTest, EnergyIsSavedTheModeIsNot) {
    data().crazyEnergy = 120;
    // A leftover time without a running mode: entering again does not resume it, and the tick
    // leaves the 7 untouched.
    data().crazyTime = 7;
    for (SPresenter* p : SPlayer::instance().presenters())
        p->OnEnter();
    EXPECT_FALSE(crazy().isInCrazyMode);
    EXPECT_EQ(crazy().energy(), 120);
    Tick();
    EXPECT_EQ(crazy().crazyTime(), 7);
}

}  // namespace
