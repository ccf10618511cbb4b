// The tutorial, rating, settings and rules dialogs and the developer panel, over a started
// player root with the desktop SDK (its analytics sink and links) and the shipped packages.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/PrefSwitch.h"
#include "core/SAudioManager.h"
#include "core/SVibrationManager.h"
#include "core/Util.h"
#include "engine/gui/GRoot.h"
#include "engine/gui/UIPackage.h"
#include "engine/tween/Tween.h"
#include "real/RealMgr.h"
#include "rules/AdPresenter.h"
#include "rules/GamePresenter.h"
#include "rules/RewardPresenter.h"
#include "rules/SlotPresenter.h"
#include "sdk/SdkFixture.h"
#include "ui/EvaluateDialog.h"
#include "ui/GameInstructionsDialog.h"
#include "ui/GuideDialog.h"
#include "ui/MenuDialogs.h"
#include "ui/SDialogManager.h"
#include "ui/SettingDialog.h"
#include "ui/TestModeDialog.h"

using namespace engine;

namespace {
// Runs the real dialogs on a real player root and sends input as touches, so a test covers hit
// testing and dialog registration as well as the dialog's own code. Time moves only through Step,
// and nothing here sleeps.
class MenuDialogsTest : public SdkFixture {
  protected:
    // The base fixture comes first, then the GUI, tween and dialog singletons are cleared so
    // nothing carries over from an earlier test. RegisterMenuDialogs also installs the activity's
    // odds, so a test that wants the activity off has to clear them again after this.
    void SetUp() override {
        SdkFixture::SetUp();
        TweenManager::Reset();
        GRoot::ResetForTests();
        UIPackage::RemoveAllPackages();
        UIPackage::ClearErrors();
        SDialogManager::ResetForTests();
        GameInstructionsDialog::SetActivityOdds(nullptr);
        sdk = &StartDesktop({}, true);
        SPlayer::instance().CheckInit();
        RegisterMenuDialogs();
        Util::IsTestMode = false;
    }
    // Dialogs go before the GUI root they are shown on, and the base fixture is torn down last.
    // The test mode flag and the odds are static and would otherwise leak into the next test.
    void TearDown() override {
        Util::IsTestMode = false;
        GameInstructionsDialog::SetActivityOdds(nullptr);
        SDialogManager::ResetForTests();
        GRoot::ResetForTests();
        TweenManager::Reset();
        SdkFixture::TearDown();
    }
    // The clock moves first so that the player, the tweens and the GUI all work with the same
    // frame's time.
    static void Step(float dt) {
        Time::BeginFrame(dt);
        SPlayer::instance().Update();
        TweenManager::Update(dt, dt);
        GRoot::inst().Update(dt);
    }
    // The tolerance absorbs float rounding in the running sum, so 0.3 s at 0.05 is meant to be six
    // frames and not seven.
    static void Run(float seconds, float dt = 0.05f) {
        for (float t = 0; t < seconds - 1e-4f; t += dt)
            Step(dt);
    }
    // Touches the centre of the object through the normal input path, so something lying on top of
    // it would receive the tap instead. The press and release come with no frame between them. A
    // null object fails the test but only returns from this helper; the caller goes on.
    static void Tap(GObject* obj) {
        ASSERT_NE(obj, nullptr);
        GRoot& r = GRoot::inst();
        glm::vec2 px = r.GlobalToScreen(obj->LocalToGlobal(obj->size() * 0.5f));
        r.HandleTouch(TouchPhase::Began, px);
        r.HandleTouch(TouchPhase::Ended, px);
    }
    // Takes design coordinates and hits whatever lies there, for taps that are not aimed at a
    // certain object.
    static void TapScreen(glm::vec2 design) {
        GRoot& r = GRoot::inst();
        glm::vec2 px = r.GlobalToScreen(design);
        r.HandleTouch(TouchPhase::Began, px);
        r.HandleTouch(TouchPhase::Ended, px);
    }
    // The cast is unchecked: the dialog registered under T's class key must really be a T. Events
    // sent while the dialog opens are still waiting for the next call of Events().
    template <class T>
    T* Open(DialogArgs args = {}) {
        auto* d = static_cast<T*>(
            SDialogManager::instance().OpenDialogByName(SDialogManager::ClassKey<T>(), args));
        Run(0.7f);  // past the show animation
        return d;
    }
    // Names and parameters of the analytics events sent since the last call.
    std::vector<std::string> Events() {
        // `_seen` is a cursor into the proxy's growing event list. With 5 events read and 8
        // recorded, this returns numbers 5 to 7 and moves the cursor to 8. Tests also call it just
        // to drop what came before the step they check.
        std::vector<std::string> out;
        for (size_t i = _seen; i < sdk->events().size(); ++i) {
            const AnalyticsEvent& e = sdk->events()[i];
            std::string s = e.name + " " + e.ebk1 + " " + e.ebk2;
            for (const auto& [k, v] : e.expands)
                s += " " + k + "=" + v;
            out.push_back(s);
        }
        _seen = sdk->events().size();
        return out;
    }
    // Searches inside the joined text, so "rate_close 1 2" checks the event name and its first two
    // parameters together, while a bare id matches in any position.
    static bool Has(const std::vector<std::string>& ev, const std::string& what) {
        return std::any_of(ev.begin(), ev.end(),
                           [&](const std::string& e) { return e.find(what) != std::string::npos; });
    }
    // A null object, a plain object without controllers or an unknown controller name all give
    // "?", so the comparison fails with a readable value instead of crashing.
    static std::string Page(GObject* obj, const char* controller) {
        GComponent* c = obj ? obj->asCom() : nullptr;
        Controller* ctl = c ? c->GetController(controller) : nullptr;
        return ctl ? ctl->selectedPage() : "?";
    }

    // Points at the proxy that StartDesktop returns in SetUp; not owned here.
    SdkDesktopProxy* sdk = nullptr;
    size_t _seen = 0;
};
}  // namespace

TEST_F(MenuDialogsTest, TutorialRunsItsFourStepsOnceWithHalfASecondPerStep) {
    GamePresenter& game = SPlayer::game();
    ASSERT_EQ(game.guideState(), 0);
    Events();
    auto* g = Open<GuideDialog>();
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(g->contentPane()->GetChild("skipBtn")->visible());  // first run: no skip
    EXPECT_TRUE(game.isGuideShowing());
    std::vector<int> seen{g->guideId()};
    // Each step holds for half a second (a double tap cannot skip one); then a tap anywhere,
    // the step's own card included, moves on.
    for (int i = 0; i < 6 && !g->isGuideFinish(); ++i) {
        // The current step has been up long enough by now: 0.7 s from Open in the first round, 0.3
        // + 0.3 s in later ones. The taps therefore lead from 1001 to 1002, 1003, 1004 and, in the
        // fourth round, to 0.
        TapScreen({540, 1300});
        if (g->guideId() != seen.back()) seen.push_back(g->guideId());
        // Leaving before the runs below keeps the clock at the last tap; their 0.6 s would already
        // have closed the dialog that is expected to be open after the loop.
        if (g->isGuideFinish()) break;
        TapScreen({540, 960});
        EXPECT_EQ(g->guideId(), seen.back()) << "advanced twice at once";
        Run(0.3f);
        TapScreen({540, 960});
        EXPECT_EQ(g->guideId(), seen.back()) << "advanced within half a second";
        Run(0.3f);
    }
    EXPECT_EQ(seen, (std::vector<int>{1001, 1002, 1003, 1004, 0}));
    EXPECT_EQ(game.guideState(), 1);
    EXPECT_TRUE(g->isOpen);  // closes half a second after the last step
    Run(0.6f);
    EXPECT_EQ(SDialogManager::instance().GetDialogByName("GuideDialog"), nullptr);
    EXPECT_FALSE(game.isGuideShowing());
    auto ev = Events();
    for (int id : {1001, 1002, 1003, 1004})
        EXPECT_TRUE(Has(ev, std::to_string(id))) << id;
}

TEST_F(MenuDialogsTest, ReplayFromTheSettingsCanBeSkippedWithoutFinishing) {
    auto* s = Open<SettingDialog>();
    Tap(s->contentPane()->GetChild("m_btnHowPlay"));
    Run(0.7f);
    auto* g = SDialogManager::instance().GetDialog<GuideDialog>();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(SDialogManager::instance().GetDialog<SettingDialog>(), nullptr);
    EXPECT_TRUE(g->allowSkip());
    GObject* skip = g->contentPane()->GetChild("skipBtn");
    EXPECT_TRUE(skip->visible());
    // No frame runs between this tap and the reads of `g`, which check the dialog in the state the
    // tap left it.
    Tap(skip);
    EXPECT_FALSE(g->isOpen);
    EXPECT_EQ(g->guideId(), GuideDialog::FIRST_STEP);  // the skip tap did not advance
    EXPECT_EQ(SPlayer::game().guideState(), 0);
    EXPECT_FALSE(SPlayer::game().isGuideShowing());
    EXPECT_TRUE(Has(Events(), "c_index"));  // the replay counts as a main-screen button
}

TEST_F(MenuDialogsTest, RatingStarsLeadToTheStoreOrToFeedback) {
    struct Case {
        int star;
        const char* page;
        const char* button;
        const char* link;
    };
    // `star` is the zero-based node index: node4 means five stars and leads to the store, node3
    // means four and leads to feedback.
    for (const Case& c : {Case{4, "jumpGp", "goGpBtn", SdkDesktopProxy::STORE_URL},
                          Case{3, "feedback", "feedbackBtn", SdkDesktopProxy::FEEDBACK_MAIL}}) {
        SCOPED_TRACE(c.page);
        auto* d = Open<EvaluateDialog>({std::any(GameStatisticsHelper::EVALUATE_TYPE_CASH)});
        GComponent* stars = d->contentPane()->GetChild("starList")->asCom();
        EXPECT_EQ(Page(stars->GetChild("node0"), "c1"), "off");
        Tap(stars->GetChild("node" + std::to_string(c.star)));
        Tap(stars->GetChild("node0"));  // a second choice is ignored
        EXPECT_EQ(d->rateStarCount(), c.star + 1);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(Page(stars->GetChild("node" + std::to_string(i)), "c1"),
                      i <= c.star ? "on" : "off");
        EXPECT_EQ(Page(stars, "showFinger"), "no");
        EXPECT_EQ(Page(d->contentPane(), "state"), c.page);
        // Both values are still 1 in the second round, on the same player, so they act as flags
        // and do not count the dialogs shown.
        EXPECT_EQ(SPlayer::game().GetEvaluateGuide(1), 1);
        EXPECT_EQ(SPlayer::game().GetEvaluateGuide(2), 1);
        Tap(d->contentPane()->GetChild(c.button));
        EXPECT_FALSE(d->isOpen);
        ASSERT_FALSE(sdk->openedLinks().empty());
        EXPECT_EQ(sdk->openedLinks().back(), c.link);
        // Lets the closed dialog leave the screen before the next one opens.
        Run(0.3f);
    }
    // Closing reports whether a star was chosen: 1 after a star, 2 without.
    Events();
    auto* d = Open<EvaluateDialog>({std::any(GameStatisticsHelper::EVALUATE_TYPE_NEW_MYSTERY)});
    EXPECT_EQ(SPlayer::game().GetEvaluateGuide(3), 1);
    Tap(d->contentPane()->GetChild("m_btnClose"));
    EXPECT_FALSE(d->isOpen);
    auto ev = Events();
    ASSERT_FALSE(ev.empty());
    EXPECT_TRUE(Has(ev, "rate_close 1 2")) << ev.back();
}

TEST_F(MenuDialogsTest, SettingsSwitchesActAtOnceAndPersist) {
    auto* s = Open<SettingDialog>();
    GComponent* c = s->contentPane();
    struct Case {
        const char* button;
        bool (*get)();
    };
    // Each getter is read before and after the tap, so the check compares the live setting with
    // the button's page and not just one button state with another.
    for (const Case& k : {Case{"m_btnSound", &SAudioManager::isSoundOpen},
                          Case{"m_btnMusic", &SAudioManager::isMusicOpen},
                          Case{"m_btnShock", &SVibrationManager::isVibrationOpen}}) {
        SCOPED_TRACE(k.button);
        bool before = k.get();
        EXPECT_EQ(Page(c->GetChild(k.button), "switch"), before ? "on" : "off");
        Tap(c->GetChild(k.button));
        EXPECT_EQ(k.get(), !before);
        EXPECT_EQ(Page(c->GetChild(k.button), "switch"), !before ? "on" : "off");
    }
    // Stored at once: the next start reads the switches off.
    for (const std::string& key :
         {SAudioManager::S_PREF_SOUND_OPEN, SAudioManager::S_PREF_MUSIC_OPEN,
          SVibrationManager::S_PREF_VIBRATION_OPEN})
        EXPECT_FALSE(PrefSwitch::Read(key, true)) << key;
    // Test mode is off: no panel button.
    EXPECT_FALSE(c->GetChild("testBtn")->visible());
}

TEST_F(MenuDialogsTest, LanguageListReportsTheChoiceAndKeepsEnglish) {
    auto* s = Open<SettingDialog>();
    GObject* lang = s->contentPane()->GetChild("m_btnLanguage");
    Events();
    Tap(lang);
    EXPECT_EQ(Page(lang, "showList"), "show");
    GObject* de = lang->asCom()->GetChild("l_de");
    ASSERT_TRUE(de->visible());
    Tap(de);
    EXPECT_EQ(Page(lang, "showList"), "hide");
    // The choice is only reported: the button's page stays at English although German was picked.
    EXPECT_EQ(Page(lang, "language"), "en");
    auto ev = Events();
    EXPECT_TRUE(Has(ev, "de"));
    Tap(s->contentPane()->GetChild("m_btnPrivacy"));
    EXPECT_EQ(sdk->openedLinks().back(), SdkDesktopProxy::PRIVACY_URL);
}

TEST_F(MenuDialogsTest, RulesOpenAtTheAskedPageAndShowActivityPagesOnlyWithTheActivity) {
    GameInstructionsDialog::SetActivityOdds(nullptr);  // the activity is off
    auto* d = Open<GameInstructionsDialog>({std::any(static_cast<int>(RuleIndex::GAME_SLOT))});
    ASSERT_TRUE(d->itemDic().count(RuleIndex::GAME_SLOT));
    EXPECT_FALSE(d->itemDic().count(RuleIndex::REAL_SPIN));
    // Scrolling to the asked page takes some frames after the show animation, so the position is
    // read only after this.
    Run(0.5f);
    EXPECT_GT(d->scorllList()->scrollPos().y, 100.f);
    d->Close();
    Run(0.3f);
    // Activity off: its page does not exist and the list stays at the top.
    d = Open<GameInstructionsDialog>({std::any(static_cast<int>(RuleIndex::REAL_SPIN))});
    Run(0.5f);
    EXPECT_EQ(d->scorllList()->scrollPos().y, 0.f);
    d->Close();
    Run(0.3f);

    // Activity on: one row per configured prize with the chance the draw uses now.
    RegisterMenuDialogs();  // brings back the activity's own odds
    // Without an open activity its pages would not be built and the lookups below would have
    // nothing to find.
    ASSERT_TRUE(RealMgr::Instance().FuncController.IsFunOpen());
    d = Open<GameInstructionsDialog>({std::any(static_cast<int>(RuleIndex::REAL_LUCKY))});
    ASSERT_TRUE(d->itemDic().count(RuleIndex::REAL_LUCKY));
    ASSERT_TRUE(d->itemDic().count(RuleIndex::REAL_SPIN));
    GList* list = d->itemDic().at(RuleIndex::REAL_LUCKY)->GetChild("list")->asList();
    const auto& prizes = RealMgr::Instance().GetPrizeInfos();
    auto odds = RealMgr::Instance().GetPrizeOdds();
    ASSERT_EQ(list->numChildren(), static_cast<int>(prizes.size()));
    double shown = 0;
    int row = 0;
    // Rows are matched to prizes by position, so the dialog has to fill its list in the iteration
    // order of this container.
    for (const auto& [id, info] : prizes) {
        GComponent* r = list->GetChildAt(row)->asCom();
        std::string name = info.name;
        // Configured names may hold line breaks, which the row shows as spaces.
        std::replace(name.begin(), name.end(), '\n', ' ');
        EXPECT_EQ(r->GetChild("title1")->text(), name);
        EXPECT_EQ(Page(r, "color"), row % 2 == 0 ? "1" : "2");
        std::string text = r->GetChild("title2")->text();
        double v = std::stod(text);
        // stod reads the leading number and ignores any text after it. The odds are fractions, so
        // 0.1234 is compared as 12.34; a text of 12.3 is off by 0.04 and passes.
        EXPECT_NEAR(v, odds[id] * 100.0, 0.06) << text;
        shown += v;
        ++row;
    }
    // Rounding errors of the rows add up, so the sum gets a wider tolerance: twelve rows that are
    // each off by 0.05 would still fit in 0.6.
    EXPECT_NEAR(shown, 100.0, 0.6);
    Run(0.5f);
    EXPECT_GT(d->scorllList()->scrollPos().y, 0.f);
}

TEST_F(MenuDialogsTest, TestPanelExistsOnlyInTestModeAndDrivesThePresenters) {
    auto* d = Open<TestModeDialog>();
    EXPECT_EQ(d->listView()->numChildren(), 0);
    d->Close();
    Run(0.3f);

    Util::IsTestMode = true;
    auto buttons = TestModeDialog::BuildButtons({});
    // Finds a button by its exact title and runs its action directly, with no dialog open. A
    // missing title or an entry without an action fails the test, but the ASSERT only leaves this
    // lambda.
    auto press = [&](const std::string& title) {
        auto it = std::find_if(buttons.begin(), buttons.end(),
                               [&](const auto& b) { return b.title == title; });
        ASSERT_NE(it, buttons.end()) << title;
        ASSERT_TRUE(it->action) << title;
        it->action();
    };
    RewardPresenter& reward = SPlayer::reward();
    GamePresenter& game = SPlayer::game();
    // The first entry is a plain label showing the version number, so it has no action to run.
    EXPECT_EQ(buttons.front().title, "NumVersion=" + std::to_string(game.GetNumVersion()));
    EXPECT_FALSE(buttons.front().action);
    // The starting gold is not assumed to be zero, so the gain is checked against the amount read
    // here.
    int64_t gold = reward.gold();
    press("+Gold: 1000000");
    EXPECT_EQ(reward.gold(), gold + 1000000);
    press("ClearGold");
    EXPECT_EQ(reward.gold(), 0);
    press("+Cash: 0.05");
    // Cash is held in units of 1/10000, so 0.05 becomes 500. The check also relies on the player
    // having had no cash before.
    EXPECT_EQ(reward.cash(), 500);
    press("ClearCoin");
    EXPECT_EQ(game.coinCount(), 0);
    press("ClearCoin");  // at zero: nothing changes
    EXPECT_EQ(game.coinCount(), 0);
    press("+Coin: 10");
    EXPECT_EQ(game.coinCount(), 10);
    // One press raises the counts of several placements: 50 video plays for the wall and 10
    // purchases for the coin offer.
    press("UseAllAdCount");
    EXPECT_EQ(SPlayer::ad().GetDailyAdPlayCount(AdPointId::VIDEO_WALL), 50);
    EXPECT_EQ(SPlayer::ad().GetDailyAdBuyCount(AdPointId::VIDEO_OBTAIN_COIN), 10);
    press("AddSlotGoldCoin+100");
    EXPECT_EQ(SPlayer::slot().waitSlotGoldCoin(), 100);
    // The offline button says what it adds.
    EXPECT_TRUE(std::any_of(buttons.begin(), buttons.end(),
                            [](const auto& b) { return b.title == "OfflineTime+1200s"; }));

    // The panel was empty when opened with test mode off; opened now, it lists one child for each
    // entry of BuildButtons.
    d = Open<TestModeDialog>();
    EXPECT_EQ(d->listView()->numChildren(), static_cast<int>(buttons.size()));
}
