/*
 * Runs the table HUD on a live scene and checks how it follows the player presenters. SetUp puts
 * the HUD and the coin counter on one game object; tests then change gold, cash, energy, items or
 * switches and read the labels, bars and buttons, at once or after some frames. Dialogs that the
 * HUD opens are replaced by fakes registered under the expected class names, whose names and
 * arguments land in the opened list. Dialogs that go through the wait list need its idle second to
 * pass, so those tests run 1.1 s.
 */
#include <gtest/gtest.h>

#include "core/Util.h"
#include "engine/gui/Widgets.h"
#include "real/RealMgr.h"
#include "rules/CrazyModePresenter.h"
#include "rules/GamePresenter.h"
#include "rules/MysteryItemPresenter.h"
#include "rules/RewardPresenter.h"
#include "ui/CoinCountShowUI.h"
#include "ui/CrazyModeBar.h"
#include "ui/HudFixture.h"
#include "ui/MainSceneUI.h"
#include "ui/RewardDialogs.h"
#include "ui/RewardRefreshAnimation.h"

using namespace engine;
using bqtest::FakeDialog;

namespace {

// The mystery-item dialog without its screen: the test says whether the item was taken.
class FakeMysteryDialog : public MysteryItemDialog {
  public:
    static inline bool take = false;
    // Aimed at the fixture's list by a test that wants the opens recorded; with null nothing is
    // recorded.
    static inline std::vector<std::pair<std::string, DialogArgs>>* opened = nullptr;
    void InitData(const DialogArgs& args) override { _args = args; }
    void OnInit() override { SetContentWith("common", "DemoDialog", FixMode::Center); }
    void OnEnter() override {
        if (opened) opened->push_back({className(), _args});
    }
    void InitTouchListener() override {}
    // The result is copied at the close, so a test must set take before it calls Close.
    void OnClose() override { hadRewardTheItem = take; }

  private:
    DialogArgs _args;
};

class HudTest : public bqtest::HudFixture {
  protected:
    void SetUp() override {
        HudFixture::SetUp();
        Scene& scene = StartCore();
        _hudObject = &scene.CreateGameObject("HUD");
        hud = &_hudObject->AddComponent<MainSceneUI>();
        _hudObject->AddComponent<CoinCountShowUI>();
        // The view is expected after one frame, so the check below has to follow this step.
        Step();
        ASSERT_NE(hud->view(), nullptr) << "the HUD package item is missing";
    }
    void DestroyHud() {
        engine::Destroy(_hudObject);
        // One frame lets the destruction complete before the caller looks at the results.
        Step();
    }
    GObject* Child(const std::string& path) { return hud->view()->GetChildByPath(path); }

    MainSceneUI* hud = nullptr;
    GameObject* _hudObject = nullptr;
};

TEST_F(HudTest, FlyEffectHoldsTheGoldLabelUntilTheFirstCoinLandsThenRollsToTheBalance) {
    RewardPresenter& reward = SPlayer::reward();
    reward.gold(100);
    EXPECT_EQ(hud->goldString(), "100") << "a change without a fly effect shows at once";
    EXPECT_FALSE(hud->rewardAnimation()->goldAnimation().running);

    // The 500 gold fly as 20 coins and the label waits for them: nothing has landed at 1.0 s, the
    // first landing by 1.3 s starts the roll, and by 3.3 s the label reads 100 + 500 = 600.
    reward.AddGoldWithFlyEffect(500);
    EXPECT_EQ(hud->rewardAnimation()->flyGoldCount(), 20);
    Run(1.0f);
    EXPECT_EQ(hud->goldString(), "100") << "no coin has landed yet";
    Run(0.3f);
    EXPECT_TRUE(hud->rewardAnimation()->goldAnimation().running) << "the first landing rolls";
    Run(2.f);
    EXPECT_EQ(hud->goldString(), "600");
    EXPECT_EQ(hud->rewardAnimation()->flyGoldCount(), 0);
    EXPECT_FALSE(hud->rewardAnimation()->goldAnimation().running);
}

TEST_F(HudTest, CoinsRemovedOnTheWayStillBringTheLabelsToTheBalance) {
    RewardPresenter& reward = SPlayer::reward();
    reward.AddCashWithFlyEffect(30000);
    Run(0.6f);  // every coin is in the air
    // Takes the coins away before they land. Their count must still drop to 0, because the label
    // is held back while coins are in the air and would otherwise stay at the old value.
    SGameUIManager::instance().topLayer()->RemoveChildren(/*dispose=*/true);
    EXPECT_EQ(hud->rewardAnimation()->flyCashCount(), 0);
    Run(0.6f);
    EXPECT_EQ(hud->cashString(), "3.000");
    // Later cash changes show at once again: nothing is left counted as in the air.
    reward.cash(50000);
    EXPECT_EQ(hud->cashString(), "5.000");
}

// Both labels cut digits off instead of rounding: 99999 gold is 99.999 thousand and shows 99.9k,
// and 12345 cash, at 10000 to the unit, is 1.2345 and shows 1.234.
TEST_F(HudTest, BalanceLabelsUseTheGameFormats) {
    struct Case {
        int64_t gold, cash;
        const char *goldText, *cashText;
    } cases[] = {
        {99999, 12345, "99.9k", "1.234"}, {100000, 0, "100k", "0.000"}, {7, 10000, "7", "1.000"}};
    for (const Case& c : cases) {
        SPlayer::reward().gold(c.gold);
        SPlayer::reward().cash(c.cash);
        EXPECT_EQ(hud->goldString(), c.goldText) << c.gold;
        EXPECT_EQ(hud->cashString(), c.cashText) << c.cash;
    }
}

// Below 60 s the countdown has no minutes part; 125 s is 2 * 60 + 5. Floating text drops trailing
// zeros and, unlike the balance labels, rounds: 2.345 becomes 2.35.
TEST_F(HudTest, CountdownAndFloatingTextFormats) {
    struct Case {
        int seconds;
        const char* text;
    } cases[] = {
        {45, "Next in:45s"}, {59, "Next in:59s"}, {60, "Next in:01m00s"}, {125, "Next in:02m05s"}};
    for (const Case& c : cases)
        EXPECT_EQ(MainSceneUI::NextCoinText(c.seconds), c.text);
    EXPECT_EQ(MainSceneUI::FloatText(1), "1");
    EXPECT_EQ(MainSceneUI::FloatText(7.36), "7.36");
    EXPECT_EQ(MainSceneUI::FloatText(0.5), "0.5");
    EXPECT_EQ(MainSceneUI::FloatText(2.345), "2.35");

    CoinCountShowUI* coins = CoinCountShowUI::instance();
    ASSERT_NE(coins, nullptr);
    EXPECT_EQ(coins->coinCountText(), std::to_string(SPlayer::game().coinCount()));
    SPlayer::game().CostCoinCount(1);
    EXPECT_EQ(coins->coinCountText(), std::to_string(SPlayer::game().coinCount()));
    EXPECT_TRUE(coins->nextTimeVisible()) << "a spent coin starts the refill";
    EXPECT_EQ(coins->nextTimeText(), MainSceneUI::NextCoinText(SPlayer::game().nextCoinTime()));
}

TEST_F(HudTest, EnergyBarFollowsEnergyHidesAtTheGoldCeilingAndCountsDownOnlyWhileTheTableRuns) {
    CrazyModePresenter& crazy = SPlayer::crazyMode();
    GProgressBar* bar = hud->crazyModeBar()->bar();
    ASSERT_NE(bar, nullptr);
    crazy.AddEnergy(20);
    Run(0.6f);
    EXPECT_DOUBLE_EQ(bar->value(), 20);
    EXPECT_DOUBLE_EQ(bar->max(), CrazyModePresenter::MAX_ENERGY());

    // The ceiling itself already counts as off: the bar hides at exactly this amount and returns
    // one gold below it.
    SPlayer::reward().gold(crazy.crazyModeOffGold());
    EXPECT_FALSE(bar->visible()) << "no crazy mode from the gold ceiling on";
    SPlayer::reward().gold(crazy.crazyModeOffGold() - 1);
    EXPECT_TRUE(bar->visible());

    crazy.EnterCrazyMode();
    EXPECT_TRUE(hud->isCrazyModeShown());
    EXPECT_DOUBLE_EQ(bar->value(), bar->max());
    Run(1.f);
    // The reference for the stopped table: neither a second of waiting nor the extra energy may
    // move the bar from it.
    const double running = bar->value();
    EXPECT_LT(running, bar->max());
    SPlayer::isRunning(false);  // a dialog holds the table
    Run(1.f);
    EXPECT_DOUBLE_EQ(bar->value(), running);
    crazy.AddEnergy(5);  // ignored while counting down
    Run(0.6f);
    EXPECT_DOUBLE_EQ(bar->value(), running);
}

TEST_F(HudTest, CrazyModeEndQueuesTheRewardDialogWithTheEarnings) {
    Register("CrazyRewardDialog");
    CrazyModePresenter& crazy = SPlayer::crazyMode();
    crazy.EnterCrazyMode();
    crazy.AddGoldFromEntity(40, false, false);
    for (int i = 0; i < 12; ++i)
        crazy.AddGoldFromEntity(1, true, false);  // 12 × 0.1 = 1.2: one more gold
    crazy.AddGreenFromEntity(2500);
    crazy.ExitCrazyMode();
    EXPECT_FALSE(hud->isCrazyModeShown());
    EXPECT_TRUE(opened.empty()) << "queued, not opened at once";
    Run(1.1f);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, "CrazyRewardDialog");
    ASSERT_EQ(opened[0].second.size(), 2u);
    // The 41.2 gold earned arrive as a whole 41. The any_cast throws on a different type, so these
    // lines also pin both arguments to int64_t.
    EXPECT_EQ(std::any_cast<int64_t>(opened[0].second[0]), 41);
    EXPECT_EQ(std::any_cast<int64_t>(opened[0].second[1]), 2500);
}

TEST_F(HudTest, MysteryItemsOpenOneAfterAnotherAndTheInterstitialWaitsForTheLast) {
    Register<FakeMysteryDialog>("MysteryItemDialog");
    FakeMysteryDialog::opened = &opened;
    MysteryItemPresenter& mystery = SPlayer::mysteryItem();
    for (int i = 0; i < 3; ++i)
        mystery.RewardFromEntityItem(MysteryItemType::Chip, 3 + i, false);
    EXPECT_EQ(hud->mysteryItemDialogCount(), 3);
    SDialogManager& dm = SDialogManager::instance();
    // The second item is taken and the last is not, so an interstitial after the last close proves
    // that the HUD remembers an earlier take and does not look at the last dialog alone.
    const bool takes[] = {false, true, false};
    for (int i = 0; i < 3; ++i) {
        Run(1.1f);
        ASSERT_EQ(opened.size(), static_cast<size_t>(i + 1)) << "one dialog per idle second";
        EXPECT_EQ(std::any_cast<MysteryItemType>(opened[i].second[0]), MysteryItemType::Chip);
        EXPECT_EQ(std::any_cast<int32_t>(opened[i].second[1]), 3 + i);
        FakeMysteryDialog::take = takes[i];
        // The interstitial shows up as one more timer on the HUD, so the counts around Close tell
        // whether it was set up.
        const int timersBefore = hud->timer().Count();
        dm.GetDialogByName("MysteryItemDialog")->Close();
        // The interstitial is set up only when the last one closes, and one was taken.
        EXPECT_EQ(hud->timer().Count() - timersBefore, i == 2 ? 1 : 0) << i;
        Run(0.3f);
    }
    EXPECT_EQ(hud->mysteryItemDialogCount(), 0);
    // The list belongs to this test's fixture object, so a static pointer left behind would dangle
    // in later tests.
    FakeMysteryDialog::opened = nullptr;
}

TEST_F(HudTest, ABigBundleFliesToTheCounterWithoutADialog) {
    Register<FakeMysteryDialog>("MysteryItemDialog");
    SPlayer::gameSdkData().big_bundle_switch = true;
    const int before = SPlayer::mysteryItem().bundleDollarCount();
    // With the switch on and the last argument true, the bundle is credited at once and no dialog
    // is counted; the label catches up when the flying item arrives.
    SPlayer::mysteryItem().RewardFromEntityItem(MysteryItemType::BundleDollar, 0, true);
    EXPECT_EQ(SPlayer::mysteryItem().bundleDollarCount(), before + 1);
    EXPECT_EQ(hud->mysteryItemDialogCount(), 0);
    Run(2.f);
    EXPECT_TRUE(opened.empty());
    GObject* label = Child("bundleLabel");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), std::to_string(before + 1)) << "the counter updates on arrival";
}

TEST_F(HudTest, TheRatingRequestIsQueuedOnceHoweverOftenCashChanges) {
    Register("EvaluateDialog");
    SPlayer::gameSdkData().openRate = true;
    SDialogManager& dm = SDialogManager::instance();
    // Ten changes 0.3 s apart, each at or above the minimum, last 3 s and may leave just one entry
    // in the wait list.
    for (int i = 0; i < 10; ++i) {
        SPlayer::reward().cash(GamePresenter::EVALUATE_CASH_MIN + i * 100);
        Run(0.3f);  // coins landing faster than the wait list's idle second
    }
    EXPECT_EQ(dm.waitListSize(), 1u);
    Run(1.1f);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, "EvaluateDialog");
    EXPECT_EQ(std::any_cast<int32_t>(opened[0].second[0]), GamePresenter::EVALUATE_TYPE_CASH);
}

TEST_F(HudTest, ButtonsStayHiddenUntilTheirDialogClassExistsAndThenOpenIt) {
    GObject* shake = Child("right.shakeBtn");
    ASSERT_NE(shake, nullptr);
    EXPECT_FALSE(shake->visible());
    Register("ShakeDialog");
    // Gives the HUD time to notice the new registration before the button is checked.
    Run(0.6f);
    EXPECT_TRUE(shake->visible());
    std::string why;
    ASSERT_TRUE(GRoot::inst().Click(shake, &why)) << why;
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, "ShakeDialog");

    // The collection button also needs real money on.
    Register("CollectInfoDialog");
    Run(0.6f);
    EXPECT_TRUE(Child("right.collectBtn")->visible());
    // A changed copy goes through UpdateGameSDKData so that the HUD hears of it; the button and
    // the label must hide with no frame in between.
    GameSdkData d = SPlayer::gameSdkData();
    d.openMoney = false;
    SPlayer::instance().UpdateGameSDKData(d);
    EXPECT_FALSE(Child("right.collectBtn")->visible());
    EXPECT_FALSE(Child("bundleLabel")->visible());
}

TEST_F(HudTest, ActivityButtonShowsWhileTheActivityIsOpenAndLeadsToItsScreen) {
    GObject* btn = Child("right.realBtn");
    ASSERT_NE(btn, nullptr);
    EXPECT_FALSE(btn->visible()) << "no activity screens yet";
    Register("RealForeshowDialog");
    Register("RealMainDialog");
    Run(0.6f);
    // The test does not set whether the activity is open or started, so the expected values come
    // from the controller. A closed activity ends the test early, because a hidden button refuses
    // the click.
    const RealFuncController& f = RealMgr::Instance().FuncController;
    EXPECT_EQ(btn->visible(), f.IsFunOpen());
    if (!btn->visible()) return;
    std::string why;
    ASSERT_TRUE(GRoot::inst().Click(btn, &why)) << why;
    ASSERT_EQ(opened.size(), 1u);
    if (f.IsActivityStarted()) {
        EXPECT_EQ(opened[0].first, "RealMainDialog");
        EXPECT_EQ(std::any_cast<int32_t>(opened[0].second[0]), 1);
    } else {
        EXPECT_EQ(opened[0].first, "RealForeshowDialog");
    }
}

// The icon shows when fission or cross is on and money is on too. Either switch alone is enough,
// but with money off even both leave it hidden.
TEST_F(HudTest, ShareIconFollowsBothSwitchesAndTheMoneySwitch) {
    FissionMgr& f = FissionMgr::instance();
    GObject* icon = hud->fissionIcon();
    ASSERT_NE(icon, nullptr);
    struct Case {
        bool fission, cross, money;
        bool visible;
    } cases[] = {{true, true, true, true},   {true, false, true, true},
                 {false, true, true, true},  {false, false, true, false},
                 {true, true, false, false}, {false, false, false, false}};
    for (const Case& c : cases) {
        GameSdkData d = SPlayer::gameSdkData();
        d.openMoney = c.money;
        SPlayer::instance().UpdateGameSDKData(d);
        f.OnShareSwitchStateChange(c.fission, c.cross, 1, 60.0);
        EXPECT_EQ(icon->visible(), c.visible) << c.fission << c.cross << c.money;
        if (c.visible) {
            EXPECT_EQ(icon->text(), "$60");
        }
    }
    // A new target on a visible icon retitles it.
    GameSdkData d = SPlayer::gameSdkData();
    // The last case above left money off, so it goes back on before the icon can show.
    d.openMoney = true;
    SPlayer::instance().UpdateGameSDKData(d);
    f.OnShareSwitchStateChange(true, false, 1, 60.0);
    f.OnShareSwitchStateChange(true, false, 1, 75.5);
    EXPECT_EQ(icon->text(), "$75.5");
    // Pressed once, the red dot goes for good.
    Controller* dot = icon->asCom()->GetController("redDot");
    EXPECT_EQ(dot->selectedPage(), "yes");
    std::string why;
    ASSERT_TRUE(GRoot::inst().Click(icon, &why)) << why;
    EXPECT_EQ(dot->selectedPage(), "no");
}

TEST_F(HudTest, DestroyedHudLetsGoOfEverything) {
    EXPECT_EQ(MainSceneUI::instance(), hud);
    EXPECT_EQ(TableHud::current(), hud);
    GComponent* view = hud->view();
    EXPECT_TRUE(view->onStage());
    // Ten gold are added with the HUD alive and ten more after it is gone, so the final 20 shows
    // that both credits arrive without a landing.
    SPlayer::reward().AddGoldWithFlyEffect(10);  // coins still to come when it goes
    DestroyHud();
    EXPECT_EQ(MainSceneUI::instance(), nullptr);
    EXPECT_EQ(TableHud::current(), nullptr);
    EXPECT_EQ(FissionMgr::instance().switchListenerCount(), 0u);
    // Nothing of it runs any more: dialogs opening and closing, money moving, time passing.
    SDialogManager::instance().OpenDialog<FakeDialog>()->Close();
    SPlayer::reward().AddGoldWithFlyEffect(10);
    SPlayer::crazyMode().EnterCrazyMode();
    SPlayer::crazyMode().ExitCrazyMode();
    // Long enough for coins, wait list entries or timers left behind to run if something still
    // referred to the HUD.
    Run(2.f);
    EXPECT_EQ(SPlayer::reward().gold(), 20) << "the credit never depends on the effect";
}

}  // namespace
