/*
 * Checks how platform share reports become the state of the share icon: whether it is shown, its
 * target text and its red dot. Reports reach FissionMgr either directly or through
 * SdkFissionCallbackImp, which hands them over on the next frame. They are stored even before
 * CheckInit, whereas the game's own switch and the icon click take effect only after it. The icon
 * needs the game's switch plus an open platform switch, and listeners are told only when a report
 * changes what it shows.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Loom.h"
#include "rules/RewardPresenter.h"
#include "sdk/FissionMgr.h"
#include "sdk/SdkCallbacks.h"
#include "sdk/SdkFixture.h"

namespace {

class FissionTest : public SdkFixture {
  protected:
    void SetUp() override {
        FissionMgr::ResetForTests();
        SdkFixture::SetUp();
        SPlayer::instance().CheckInit();
    }
    // The listener captures this test object, so the manager is reset before the object goes away.
    void TearDown() override {
        FissionMgr::ResetForTests();
        SdkFixture::TearDown();
    }
    // A listener that counts its calls.
    int Listen(FissionMgr& f) {
        // The address of _tag identifies the listener, so a second call with the same tag adds
        // nothing.
        f.AddSwitchListener(&_tag, [this] { ++calls; });
        return calls;
    }
    int calls = 0;

  private:
    int _tag = 0;
};

TEST_F(FissionTest, ListenersHearOnlyChangesOfWhatTheIconShows) {
    FissionMgr& f = FissionMgr::instance();
    f.CheckInit();
    EXPECT_EQ(Listen(f), 1) << "a new listener is called once at once";
    Listen(f);
    EXPECT_EQ(calls, 1) << "a tag registers once";

    // The rows build on each other: each report is judged against the state the row before it
    // left. In the fourth row the second switch opens too, but the icon looks the same and nobody
    // is called; in the fifth the target goes from 60 to 80 and they are.
    struct Step {
        bool appSwitch, fission, cross;
        double target;
        bool heard;  // listeners called
        const char* why;
    } steps[] = {
        {false, false, false, 60, false, "both closed while hidden"},
        {false, true, false, 60, false, "opened while the game keeps it off"},
        {true, true, false, 60, false, "app switch on does not notify by itself"},
        {true, true, true, 60, false, "still shown, nothing changed"},
        {true, true, true, 80, true, "a new target while shown"},
        {true, false, false, 80, true, "both closed while shown"},
        {true, false, true, 80, true, "shown again"},
    };
    for (const Step& s : steps) {
        f.SetShareAppSwitch(s.appSwitch);
        const int before = calls;
        f.OnShareSwitchStateChange(s.fission, s.cross, 1, s.target);
        EXPECT_EQ(calls > before, s.heard) << s.why;
        EXPECT_EQ(f.targetRewardVal, s.target) << "the values are kept either way: " << s.why;
    }
}

TEST_F(FissionTest, TitleAndRedDot) {
    FissionMgr& f = FissionMgr::instance();
    f.CheckInit();
    struct Case {
        // Trailing zeros are dropped from the amount: 60.0 gives "$60" and 0.5 gives "$0.5".
        double v;
        const char* text;
    } cases[] = {{60.0, "$60"}, {7.36, "$7.36"}, {0.5, "$0.5"}, {100, "$100"}};
    for (const Case& c : cases) {
        f.OnShareSwitchStateChange(true, true, 1, c.v);
        EXPECT_EQ(f.ShowTargetRewardVal(), c.text);
    }
    EXPECT_TRUE(f.ShowIconRed());
    f.ClickEnterIcon();
    EXPECT_FALSE(f.ShowIconRed());
    // Remembered across runs.
    FissionMgr::ResetForTests();
    // CheckInit has not run on this new instance, so the remembered click must be readable without
    // it.
    EXPECT_FALSE(FissionMgr::instance().ShowIconRed());
}

TEST_F(FissionTest, PlatformReportsBeforeTheHudStartsAreKeptAndRewardsOnlyPlayAnEffect) {
    FissionMgr& f = FissionMgr::instance();  // created at start-up, before any HUD
    // The callback object is a temporary that is gone before the frame runs, so the queued report
    // must not depend on it. No receiver is set here either; creating the manager first is enough.
    SdkFissionCallbackImp().OnShareSwitchStateChange(true, false, 1, 60.0);
    Frame(1.f / 60.f);  // the platform thread's report reaches the main thread
    EXPECT_TRUE(f.fissionSwitchOpen);
    EXPECT_DOUBLE_EQ(f.targetRewardVal, 60.0);

    int effects = 0;
    SPlayer::reward().listener.OnShowFissionRewardEffect(this, [&] { ++effects; });
    const int64_t gold = SPlayer::reward().gold(), cash = SPlayer::reward().cash();
    f.ShowShareReward(1, 7.36);
    EXPECT_EQ(effects, 0) << "the icon is hidden (the game has not allowed it)";
    f.CheckInit();
    // Together with the open state reported before CheckInit, this makes the icon visible, so the
    // same reward now plays its effect.
    f.SetShareAppSwitch(true);
    f.ShowShareReward(1, 7.36);
    EXPECT_EQ(effects, 1);
    EXPECT_EQ(SPlayer::reward().gold(), gold);
    EXPECT_EQ(SPlayer::reward().cash(), cash) << "the platform pays shares, not the game";
    // The effect listener refers to the local counter and must not outlive this test.
    SPlayer::RemoveAllListener(this);
}

TEST_F(FissionTest, NothingButTheReportsWorksBeforeCheckInit) {
    FissionMgr& f = FissionMgr::instance();
    f.SetShareAppSwitch(true);
    // The early call is dropped, not remembered for later, which is why the switch is set again
    // after CheckInit.
    EXPECT_FALSE(f.AppSwitch);
    f.ClickEnterIcon();
    EXPECT_TRUE(f.ShowIconRed());
    f.CheckInit();
    f.SetShareAppSwitch(true);
    EXPECT_TRUE(f.AppSwitch);
}

}  // namespace
