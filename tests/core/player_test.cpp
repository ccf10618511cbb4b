/*
 * Drives the SPlayer singleton through start-up, frame updates and listener traffic, and checks
 * what reaches presenters and subscribers and in which order. A recording presenter appends each
 * hook it receives to one shared log, which the fixture empties before every test. Tests register
 * that presenter or plain lambdas, call CheckInit where the frame work has to run, and move time
 * forward with Frame. SPlayer keeps the address of a presenter that lives on the test's stack, so
 * each test that adds one ends with SPlayer::ResetForTests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoreFixture.h"
#include "engine/physics/Physics.h"
#include "rules/AdPresenter.h"
#include "rules/CrazyModePresenter.h"
#include "rules/GamePresenter.h"
#include "rules/MysteryItemPresenter.h"
#include "rules/PusherHandPresenter.h"
#include "rules/RedeemPresenter.h"
#include "rules/RewardPresenter.h"
#include "rules/SlotPresenter.h"
#include "rules/WorldPresenter.h"

namespace {

// One log for all recorders, so hooks of two presenters appear in the order they really ran; the
// entries do not say which presenter wrote them.
std::vector<std::string> g_calls;

// Logs every hook it receives, and publishes one event so its listener is registered.
class RecordingPresenter : public SPresenter {
  public:
    enum class EventType { OnPing = 0 };
    struct Listener : SEventDispatch<EventType> {};
    Listener listener;

    void Init() override { g_calls.push_back("Init"); }
    void OnEnter() override { g_calls.push_back("OnEnter"); }
    void OnSecondTick() override { g_calls.push_back("tick"); }
    void OnNewDay() override { g_calls.push_back("newDay"); }
    void OnOfflineTimeTick(int64_t s) override {
        // The seconds go into the text, so one comparison checks both the hook and its value.
        g_calls.push_back("offline " + std::to_string(s));
    }
};

class PlayerTest : public CoreFixture {
  protected:
    void SetUp() override {
        CoreFixture::SetUp();
        g_calls.clear();
    }
};

}  // namespace

TEST_F(PlayerTest, PresentersAreBuiltInTheirFixedOrderWithTheirTags) {
    SPlayer& p = SPlayer::instance();
    const auto& ps = p.presenters();
    ASSERT_EQ(ps.size(), 9u);
    // Addresses are compared, so each slot must hold the very object that the static accessor
    // returns.
    EXPECT_EQ(ps[0], &SPlayer::pusherHand());
    EXPECT_EQ(ps[1], &SPlayer::crazyMode());
    EXPECT_EQ(ps[2], &SPlayer::reward());
    EXPECT_EQ(ps[3], &SPlayer::slot());
    EXPECT_EQ(ps[4], &SPlayer::world());
    EXPECT_EQ(ps[5], &SPlayer::game());
    EXPECT_EQ(ps[6], &SPlayer::mysteryItem());
    EXPECT_EQ(ps[7], &SPlayer::redeem());
    EXPECT_EQ(ps[8], &SPlayer::ad());
    EXPECT_EQ(SPlayer::crazyMode().logTag(), "CrazyMode");
    EXPECT_EQ(SPlayer::mysteryItem().logTag(), "MysteryItemPresenter");
    EXPECT_EQ(SPlayer::reward().logTag(), "Reward");
    EXPECT_EQ(SPlayer::slot().logTag(), "SlotMachine");
    EXPECT_EQ(SPlayer::game().logTag(), "Presenter");
    // The tag comes before the arrow, the arguments are joined by commas, and a null pointer
    // prints as a word.
    EXPECT_EQ(SPlayer::game().ToLogMessage(3, nullptr, "x"), "Presenter->3, null, x");
    // Before CheckInit the player already counts as running, though not yet as initialised.
    EXPECT_TRUE(SPlayer::isRunning());
    EXPECT_FALSE(p.isInitValid());
}

TEST_F(PlayerTest, CheckInitRunsOnceInitBeforeEnterAndLoadsTheRecords) {
    RecordingPresenter a, b;
    SPlayer& p = SPlayer::instance();
    p.AddPresenter(a);
    p.AddPresenter(b);
    p.CheckInit();
    // The second call must add nothing to the log.
    p.CheckInit();
    // Both Init calls come before either OnEnter, so a presenter entering can rely on every other
    // one being initialised.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Init", "Init", "OnEnter", "OnEnter"}));
    EXPECT_TRUE(p.isInitValid());
    EXPECT_TRUE(p.isInitAllPresenter());
    EXPECT_TRUE(SDataManager::instance().isInit());
    EXPECT_TRUE(engine::App::instance().screenNeverSleep());
    SPlayer::ResetForTests();  // before a and b go away
}

TEST_F(PlayerTest, LongFrameTicksOncePerFrameAndCarriesTheRest) {
    SPlayer& p = SPlayer::instance();
    p.CheckInit();
    int ticks = 0;
    SPlayer::listener().OnSecondTick(this, [&] { ++ticks; });
    Frame(0.f);
    EXPECT_EQ(ticks, 0);
    // 2.5 s are pending, one tick takes 1 s and 1.5 s stay for later frames.
    Frame(2.5f);
    EXPECT_EQ(ticks, 1);
    EXPECT_FLOAT_EQ(p.secondTickInterval(), 1.5f);
    // A frame of no length still ticks, because the carried 1.5 s hold a full second; 0.5 s
    // remain, too little for the next frame.
    Frame(0.f);
    EXPECT_EQ(ticks, 2);
    EXPECT_FLOAT_EQ(p.secondTickInterval(), 0.5f);
    Frame(0.f);
    EXPECT_EQ(ticks, 2);
    // The carried 0.5 s and this 0.5 s make up the third second.
    Frame(0.5f);
    EXPECT_EQ(ticks, 3);
}

TEST_F(PlayerTest, NothingRunsBeforeCheckInit) {
    int ticks = 0;
    SPlayer::listener().OnSecondTick(this, [&] { ++ticks; });
    Frame(3.f);
    EXPECT_EQ(ticks, 0);
    // The three seconds are not saved up, so no burst of ticks follows a late CheckInit.
    EXPECT_FLOAT_EQ(SPlayer::instance().secondTickInterval(), 0.f);
}

TEST_F(PlayerTest, PresentersTickBeforeTheRootEmits) {
    RecordingPresenter r;
    SPlayer& p = SPlayer::instance();
    p.AddPresenter(r);
    p.CheckInit();
    // Drops the Init and OnEnter entries, leaving only what the frame adds.
    g_calls.clear();
    SPlayer::listener().OnSecondTick(this, [] { g_calls.push_back("root"); });
    Frame(1.f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"tick", "root"}));
    SPlayer::ResetForTests();
}

TEST_F(PlayerTest, LateGameInitFinishSubscriberIsCalledAtOnceAndNotKept) {
    SPlayer& p = SPlayer::instance();
    int early = 0, late = 0;
    SPlayer::listener().OnGameInitFinish(this, [&] { ++early; });
    p.OnGameInitFinish();
    EXPECT_EQ(early, 1);
    // The event has already happened, so this callback runs during the subscription itself. The
    // address of late serves as a second owner key.
    SPlayer::listener().OnGameInitFinish(&late, [&] { ++late; });
    EXPECT_EQ(late, 1);
    EXPECT_FALSE(SPlayer::listener().items.HasOwner(&late));
    // The kept subscriber hears the repeat, while the late one stays at one call.
    p.OnGameInitFinish();
    EXPECT_EQ(early, 2);
    EXPECT_EQ(late, 1);
}

TEST_F(PlayerTest, RunningFlagEmitsOnlyOnChange) {
    int changes = 0;
    SPlayer::listener().OnRunningChange(this, [&] { ++changes; });
    engine::Physics::SetAutoSimulation(false);  // so a needless touch would show
    // The flag is already true, so the setter must leave both listeners and physics alone.
    SPlayer::isRunning(true);
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(engine::Physics::autoSimulation());
    SPlayer::isRunning(false);
    SPlayer::isRunning(false);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(SPlayer::isRunning());
    // A real change back to true also turns on the auto simulation that was switched off above.
    SPlayer::isRunning(true);
    EXPECT_TRUE(engine::Physics::autoSimulation());
    EXPECT_EQ(changes, 2);
}

TEST_F(PlayerTest, SdkDataEmitsWhenTheMoneySwitchFlips) {
    SPlayer& p = SPlayer::instance();
    int changes = 0;
    SPlayer::listener().OnMoneySwitchChange(this, [&] { ++changes; });
    GameSdkData d;
    d.openMoney = true;
    p.UpdateGameSDKData(d);  // before CheckInit: ignored
    EXPECT_FALSE(SPlayer::gameSdkData().openMoney);
    p.CheckInit();
    d.crazyModeEnergy = 150;
    // The same struct still has openMoney set; now it is accepted, the switch goes from false to
    // true and one event follows.
    p.UpdateGameSDKData(d);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(SPlayer::gameSdkData().crazyModeEnergy, 150);
    d.auditModeSwitch = false;
    p.UpdateGameSDKData(d);  // same openMoney: stored without an event
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(SPlayer::auditModeSwitch());
}

TEST_F(PlayerTest, OfflineGapReachesPresentersFromElevenSeconds) {
    RecordingPresenter r;
    SPlayer& p = SPlayer::instance();
    p.AddPresenter(r);
    // A gap of 10 is too short for the hook, yet the current time is stored all the same.
    // CheckInit is not called in this test, so these hooks do not depend on it.
    p.OnTimeUpdate(1000, 10);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(SPlayer::curTime(), 1000);
    p.OnTimeUpdate(1001, 11);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"offline 11"}));
    p.OnNewDay();
    EXPECT_EQ(g_calls.back(), "newDay");
    SPlayer::ResetForTests();
}

TEST_F(PlayerTest, UpdateChainKeepsOneEntryPerOwnerAndAllowsRemovalInside) {
    SPlayer& p = SPlayer::instance();
    p.CheckInit();
    std::vector<std::string> seen;
    // Only the addresses are used, as three distinct owner keys.
    int a, b, c;
    p.AddUpdate(&a, [&] { seen.push_back("a"); });
    p.AddUpdate(&b, [&] {
        seen.push_back("b");
        p.RemoveUpdate(&b);
        // c has not had its turn in this frame, and removing it here must keep it from running.
        p.RemoveUpdate(&c);
        p.AddUpdate(&a, [&] { seen.push_back("a2"); });  // moves a to the end, next frame
    });
    p.AddUpdate(&c, [&] { seen.push_back("c"); });
    p.AddUpdate(&a, [&] { seen.push_back("a"); });  // again: moved behind c, not doubled
    p.AddUpdate(&c, nullptr);                       // ignored
    // The chain is b, c, a at this point. b removes itself and c and re-adds a, so neither
    // callback of a runs in this frame.
    Frame(0.01f);
    EXPECT_EQ(seen, (std::vector<std::string>{"b"}));
    seen.clear();
    Frame(0.01f);
    EXPECT_EQ(seen, (std::vector<std::string>{"a2"}));
}

TEST_F(PlayerTest, RemoveAllListenerDropsAnOwnerFromPresentersAndRoot) {
    RecordingPresenter r;
    SPlayer& p = SPlayer::instance();
    p.AddPresenter(r);
    int owner = 0, calls = 0;
    r.listener.Add(&owner, RecordingPresenter::EventType::OnPing, [&] { ++calls; });
    SPlayer::listener().OnRunningChange(&owner, [&] { ++calls; });
    // One call has to clear the owner from the presenter's listener and from the root.
    SPlayer::RemoveAllListener(&owner);
    r.listener.EmitEvent(RecordingPresenter::EventType::OnPing);
    // The flag starts as true, so this is a real change that would have reached the owner.
    SPlayer::isRunning(false);
    EXPECT_EQ(calls, 0);
    SPlayer::ResetForTests();
}

TEST_F(PlayerTest, StateGathersEveryPresenter) {
    SPlayer& p = SPlayer::instance();
    p.CheckInit();
    nlohmann::json s = p.StateJson();
    for (const char* k : {"player", "pusherHand", "crazyMode", "reward", "slot", "world", "game",
                          "mysteryItem", "redeem", "ad"})
        EXPECT_TRUE(s.contains(k)) << k;
    EXPECT_EQ(s["player"]["isInit"], true);
    // No SDK data was passed in, so this is the default.
    EXPECT_EQ(s["player"]["gameSdkData"]["crazyModeEnergy"], 200);
}
