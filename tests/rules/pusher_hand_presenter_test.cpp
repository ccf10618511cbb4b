/*
 * Tests two timed effects, the shake with its cooldown and the raised walls, along with calls that
 * merely pass an event on. SetUp() connects rec to both effects, Tick() moves their timers, and
 * the recorded list shows the order in which listeners are told. Tests clear rec between phases to
 * look at one step alone.
 */
#include "CoreRulesFixture.h"

using bqtest::presenters::RulesTest;

namespace {

class PusherHandPresenterTest : public RulesTest {
  protected:
    void SetUp() override {
        RulesTest::SetUp();
        auto& l = pusher().listener;
        l.OnShakeWorld(&rec, rec.Rec("shake"));
        l.OnShakeWorldTimeChanged(&rec, rec.Rec("shakeTime"));
        l.OnWallRaiseUp(&rec, rec.Rec("up"));
        l.OnWallRaiseDown(&rec, rec.Rec("down"));
        l.OnWallRaiseUpTimeChanged(&rec, rec.Rec("wallTime"));
    }
};

// The new cooldown is announced before the shake itself, so a shake listener already finds the
// timer at 30. A refused shake emits nothing.
TEST_F(PusherHandPresenterTest, ShakeCoolsDownInRunningTime) {
    EXPECT_EQ(pusher().ShakeWorld(), ResultCode::Ok);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"shakeTime", "shake"}));
    EXPECT_EQ(pusher().shakeWorldCD(), 30);
    rec.Clear();
    EXPECT_EQ(pusher().ShakeWorld(), ResultCode::InCooldown);
    EXPECT_TRUE(rec.events.empty());
    // Ticks that pass while the game is not running must not shorten the cooldown.
    SPlayer::isRunning(false);
    Tick(10);
    EXPECT_EQ(pusher().shakeWorldCD(), 30);
    SPlayer::isRunning(true);
    // 29 of 30 s leave 1, which still blocks. The next tick ends it.
    Tick(29);
    EXPECT_TRUE(pusher().isShakeWorldInCD());
    Tick();
    EXPECT_FALSE(pusher().isShakeWorldInCD());
    EXPECT_EQ(pusher().ShakeWorld(), ResultCode::Ok);
}

// A second raise is refused and leaves the 60 s as they are. On the 60th tick the walls come down
// first and the time event follows.
TEST_F(PusherHandPresenterTest, WallsComeDownWhenTheTimeRunsOut) {
    EXPECT_EQ(pusher().WallRaiseUp(), ResultCode::Ok);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"up", "wallTime"}));
    EXPECT_TRUE(pusher().IsWallRaiseUp());
    EXPECT_EQ(pusher().WallRaiseUp(), ResultCode::InCooldown);  // never extended
    EXPECT_EQ(pusher().wallRaiseUpTime(), 60);
    Tick(59);
    rec.Clear();
    Tick();
    EXPECT_EQ(pusher().WallRaiseUpTime(), 0);
    EXPECT_FALSE(pusher().IsWallRaiseUp());
    EXPECT_EQ(rec.events, (std::vector<std::string>{"down", "wallTime"}));
}

TEST_F(PusherHandPresenterTest, SavedWallsAreUpAgainWithoutAnEvent) {
    data().wallRaiseUpTime = 12;
    // Entering by hand makes the presenters pick up the saved 12 s as they would after loading.
    // The countdown then goes on from there: 12 - 2 = 10.
    for (SPresenter* p : SPlayer::instance().presenters())
        p->OnEnter();
    EXPECT_TRUE(pusher().IsWallRaiseUp());
    EXPECT_TRUE(rec.events.empty());
    Tick(2);
    EXPECT_EQ(pusher().wallRaiseUpTime(), 10);
}

// Taking away all the remaining time ends the effect inside the call, with no tick needed and with
// the same event order as a natural end.
TEST_F(PusherHandPresenterTest, WholeRemainingTimeEndsBothAtOnce) {
    pusher().ShakeWorld();
    pusher().WallRaiseUp();
    rec.Clear();
    pusher().ReduceShakeWorldCD(pusher().shakeWorldCD());
    pusher().ReduceWallRaiseUpTime(pusher().wallRaiseUpTime());
    EXPECT_EQ(pusher().shakeWorldCD(), 0);
    EXPECT_FALSE(pusher().IsWallRaiseUp());
    EXPECT_EQ(rec.events, (std::vector<std::string>{"shakeTime", "down", "wallTime"}));
    rec.Clear();
    pusher().ReduceShakeWorldCD(5);  // nothing left: nothing happens
    pusher().ReduceWallRaiseUpTime(5);
    EXPECT_TRUE(rec.events.empty());
    EXPECT_GE(pusher().shakeWorldCD(), 0);
}

// The timer listeners from SetUp() stay connected, so a relay that also started a shake or moved
// the walls would add an unexpected entry.
TEST_F(PusherHandPresenterTest, RelaysEmitTheirEvent) {
    auto& l = pusher().listener;
    l.OnPauseForward(&rec, rec.Rec("pause"));
    l.OnResumeForward(&rec, rec.Rec("resume"));
    l.OnFullPushAddOneTime(&rec, rec.Rec("full"));
    l.OnStopHead(&rec, rec.Rec("stop"));
    l.OnBigCoinDropOnGround(&rec, rec.Rec("big"));
    l.OnSpawnTower(&rec, rec.Rec("tower"));
    pusher().PauseForward();
    pusher().ResumeForward();
    pusher().FullPushOneTime();
    pusher().OnStopHead();
    pusher().BigCoinDropOnGround();
    pusher().SpawnTower();
    EXPECT_EQ(rec.events,
              (std::vector<std::string>{"pause", "resume", "full", "stop", "big", "tower"}));
}

}  // namespace
