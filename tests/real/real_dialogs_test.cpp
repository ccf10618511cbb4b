// The activity's dialogs over the real package: one row per prize, the announcement's bar, the
// picture viewer's count and swipes, the redeem confirmation, and the reward pop-up's flight.
#include <gtest/gtest.h>

#include "RealFixture.h"
#include "engine/gui/GRoot.h"
#include "engine/gui/UIPackage.h"
#include "engine/gui/Widgets.h"
#include "engine/tween/Tween.h"
#include "real/ui/RealDialogs.h"
#include "real/ui/RealUi.h"
#include "ui/SDialogManager.h"
#include "ui/SGameUIManager.h"

using namespace engine;

// Puts the dialogs on top of a running round. The UI singletons are static, so they are reset on
// both sides of each test.
class RealDialogsTest : public RealFixture {
  protected:
    void SetUp() override {
        RealFixture::SetUp();
        TweenManager::Reset();
        GRoot::ResetForTests();
        SDialogManager::ResetForTests();
        SGameUIManager::ResetForTests();
        StartRound();
        RegisterRealUi();
    }
    // Dialogs, windows and stage go first, while the activity they show still exists; the base
    // fixture is torn down last.
    void TearDown() override {
        SDialogManager::ResetForTests();
        SGameUIManager::ResetForTests();
        GRoot::ResetForTests();
        TweenManager::Reset();
        RealFixture::TearDown();
    }
    // Advances dialogs, tweens and stage in steps of 0.05 s. It does not call Frame, so the
    // round's own seconds stand still while animations play.
    static void Ui(float seconds) {
        for (float t = 0; t < seconds; t += 0.05f) {
            SDialogManager::instance().Update(0.05f);
            TweenManager::Update(0.05f, 0.05f);
            GRoot::inst().Update(0.05f);
        }
    }
    // Lets 0.6 s of UI time pass before returning, so tests start with the opening behind them.
    template <class T>
    static T* Open(const DialogArgs& args = {}) {
        T* d = SDialogManager::instance().OpenDialog<T>(args);
        Ui(0.6f);
        return d;
    }
    static GObject* At(SDialog* d, const std::string& path) {
        return d->contentPane()->GetChildByPath(path);
    }
    static bool IsOpen(SDialog* d) { return d && d->isOpen; }
    // Calls the click listeners directly, without a pointer position or hit test. The assertion
    // leaves only this helper, so the test itself goes on after a missing object.
    static void Press(GObject* obj) {
        ASSERT_NE(obj, nullptr);
        EventContext e;
        e.sender = e.initiator = obj;
        obj->onClick.Call(e);
    }
};

TEST_F(RealDialogsTest, MainDialogHasARowPerPrizeFollowsProgressAndClosesOnANewRound) {
    auto* d = Open<RealMainDialog>({int32_t{1}});
    GObject* list = At(d, "containerList.content.prizeGroup.list");
    ASSERT_TRUE(list && list->asList());
    EXPECT_EQ(list->asList()->numItems(), 11);
    data().rewardDatas[4] = 3.f;
    // The bar is refreshed by the event alone, as no frame runs in between. Event arguments are
    // read back with an exact type cast, hence the explicit int32_t.
    mgr().PushEvent(RealEventType::OnProgressChanged, {int32_t{4}});
    GObject* bar = At(d, "containerList.content.prizeGroup.list.prize4.bar");
    ASSERT_TRUE(bar && bar->asProgress());
    EXPECT_NEAR(bar->asProgress()->value(), 3.0 * 100 / mgr().DataMgr.GetTargetPrizeCount(4), 0.01);
    mgr().ResetActivityData();
    EXPECT_FALSE(IsOpen(d));
}

TEST_F(RealDialogsTest, AnnouncementBarIsFullWithoutAThresholdAndHalfWayAtHalfTheCash) {
    // Condition 1 asks for no cash, so there is nothing to wait for and the bar is full.
    data().saveCondition = 1;
    auto* d = Open<RealForeshowDialog>();
    EXPECT_DOUBLE_EQ(At(d, "bar")->asProgress()->value(), 100.0);
    d->Close();
    Ui(0.5f);
    data().saveCondition = 3;
    // Condition 3 asks for 950000 units of 1/10,000 dollar, so 475000 is exactly half.
    SetCash(475000);  // $47.50 of $95
    d = Open<RealForeshowDialog>();
    EXPECT_NEAR(At(d, "bar")->asProgress()->value(), 50.0, 1e-6);
    EXPECT_EQ(At(d, "bar.title")->text(), "47.5/95");
}

TEST_F(RealDialogsTest, PicturesAreCountedFromWhatExistsAndSwipesStopAtTheEnds) {
    // Prize 1 has three pictures: two swipes to the left reach the last, a third is ignored.
    auto* d = Open<RealPrizeInfoDialog>({int32_t{1}});
    ASSERT_EQ(d->iconCount, 3);
    // The count starts at 1 for the picture shown first. One fast swipe makes it 2, the slow one
    // is ignored, the next makes 3, and the last finds no further picture. The arrow page tells
    // which directions are left.
    d->OnSwipe(-500.f);
    d->OnSwipe(-50.f);  // too slow
    EXPECT_EQ(d->flingCount, 2);
    d->OnSwipe(-500.f);
    d->OnSwipe(-500.f);
    EXPECT_EQ(d->flingCount, 3);
    EXPECT_EQ(d->contentPane()->GetController("arrow")->selectedPage(), "left");
    d->OnSwipe(500.f);
    EXPECT_EQ(d->contentPane()->GetController("arrow")->selectedPage(), "mid");
    d->Close();
    Ui(0.5f);
    // A table that promises more pictures than the package has shows only those that exist.
    RealPrizeConfig prize = mgr().prizeConfig();
    // Ids start at 1, so index 3 is prize 4. The change is made on a copy and installed through
    // SetTables, which validates it.
    prize.config[3].iconCount = 3;  // headphones: one picture only
    std::string error;
    ASSERT_TRUE(mgr().SetTables(prize, mgr().countConfig(), &error)) << error;
    d = Open<RealPrizeInfoDialog>({int32_t{4}});
    EXPECT_EQ(d->iconCount, 1);
    d->OnSwipe(-500.f);
    EXPECT_EQ(d->flingCount, 1);
    EXPECT_EQ(d->contentPane()->GetController("arrow")->selectedPage(), "hide");
}

TEST_F(RealDialogsTest, RedeemConfirmationStaysOpenWhenRefusedAndClosesWhenPaid) {
    auto* d = Open<RealPrizeRedeemDialog>({int32_t{11}});
    // Without chips the claim is refused and the dialog stays for another try.
    Press(At(d, "m_btnClaim"));
    EXPECT_TRUE(IsOpen(d));
    // Three chips meet the target exactly. Paying subtracts the target, so nothing remains.
    data().rewardDatas[11] = 3.f;
    Press(At(d, "m_btnClaim"));
    EXPECT_FALSE(IsOpen(d));
    EXPECT_FLOAT_EQ(mgr().DataMgr.GetCurPrizeCount(11), 0.f);
}

TEST_F(RealDialogsTest, AClosedRewardPopUpFliesItsChipOnlyIntoAnOpenMainDialog) {
    auto* pop = Open<PrizeRewardDialog>({PrizeRewardBean{4, 0.5f}});
    pop->Close();  // no main dialog: nothing to fly to
    Ui(0.5f);
    // The pop-up closed earlier must not send its chip late, once a main dialog exists.
    auto* main = Open<RealMainDialog>({int32_t{1}});
    EXPECT_EQ(main->flightCount(), 0);
    pop = Open<PrizeRewardDialog>({PrizeRewardBean{4, 0.5f}});
    Press(At(pop, "m_btnClaim"));
    // Checked before any UI time passes, while the chip is still on its way.
    EXPECT_EQ(main->flightCount(), 1);
}

TEST_F(RealDialogsTest, AClosedMainDialogLeavesTheStage) {
    auto* d = Open<RealMainDialog>({int32_t{1}});
    GRoot& root = GRoot::inst();
    ASSERT_GE(root.GetChildIndex(d), 0);
    d->Close();
    Ui(0.5f);
    // A negative index means the dialog is no longer a child of the root; merely hiding it would
    // not be enough.
    EXPECT_LT(root.GetChildIndex(d), 0);
}
