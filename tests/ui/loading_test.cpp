/*
 * Drives the loading scene frame by frame and checks when it hands over to the target scene. Each
 * test starts the scene from a small JSON text, advances game time in fixed steps and reads the
 * outcome from the scene's UI, the stored preferences, the dialogs and the active scene. Launch
 * count and consent live in the preferences, so a test of a later launch has to write them before
 * it starts the scene. The UI instance goes away with its scene, so after a possible switch it is
 * fetched again and may be null.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/app/App.h"
#include "engine/platform/Prefs.h"
#include "ui/HudFixture.h"
#include "ui/LoadingSceneUI.h"

using namespace engine;

namespace {

class LoadingTest : public bqtest::HudFixture {
  protected:
    // The loading scene as the game starts it, switching to `target` (the demo table here).
    LoadingSceneUI* StartLoading(const std::string& target = "demo") {
        // The target is pasted into the JSON unescaped, so it must not contain quotes or
        // backslashes.
        const std::string text = R"({"objects": [{"name": "LoadingUI", "components": [
            {"type": "LoadingSceneUI", "_sceneName": ")" +
                                 target + R"("}]}]})";
        SceneManager::instance().SetActiveScene(
            SceneLoader::FromText("loading", text, "loading.json"));
        Step();
        return LoadingSceneUI::instance();
    }
    // Frames of game time; the background build runs on its own thread, so each frame also
    // waits (briefly) for it once it has started.
    void RunUntil(float seconds, float dt = 0.1f) {
        // Advances by `seconds` from now, not up to an absolute time. The small tolerance keeps
        // float rounding from adding a frame: 0.3 gives three frames of 0.1, while 1.05 gives
        // eleven, so 1.1 s pass.
        for (float t = 0; t < seconds - 1e-4f; t += dt) {
            LoadingSceneUI* l = LoadingSceneUI::instance();
            // Step(0) runs a frame without moving game time, so a slow build cannot eat into the
            // countdown. The wait ends after 500 rounds of 2 ms, and it applies only to the demo
            // target because a target that fails to load would use up the whole wait on each
            // frame.
            for (int i = 0; l && l->timeRunFromStart() > 0 && !l->isLoadSceneFinish() &&
                            l->sceneName() == "demo" && i < 500;
                 ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                Step(0.f);
            }
            Step(dt);
        }
    }
    static void SecondLaunch(bool agreed) {
        // A stored count of 1 makes the next start count itself as launch 2, so this has to run
        // before StartLoading.
        Prefs::Get().SetInt(LoadingSceneUI::KEY_ENTER_COUNT, 1);
        if (agreed) Prefs::Get().SetInt(LoadingSceneUI::KEY_AGREE, 1);
    }
};

TEST_F(LoadingTest, FirstLaunchWaitsForTheCountdownCutShortByTheSdkThenSwitches) {
    LoadingSceneUI* l = StartLoading();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->enterGameCount(), 1);
    EXPECT_EQ(Prefs::Get().GetInt(LoadingSceneUI::KEY_ENTER_COUNT), 1);
    EXPECT_EQ(l->timeNeedForLoad(), 15);
    EXPECT_FALSE(l->openAdPreloaded()) << "no open ad on the first launch";
    EXPECT_EQ(l->view()->GetController("isFirstOpen")->selectedPage(), "yes");
    RunUntil(1.05f);
    EXPECT_EQ(l->timeNeedForLoad(), 4) << "the SDK's ready signal leaves three seconds";
    // The first eleven frames made 1.1 s; these 28 bring it to 3.9, just short of the 4 needed,
    // and the three after them cross it.
    RunUntil(2.8f);
    EXPECT_FALSE(l->hasSwitchScene()) << "second 2 and below: the countdown still runs";
    RunUntil(0.3f);
    // Once the switch has run the loading screen may already be gone with its scene.
    if (LoadingSceneUI* now = LoadingSceneUI::instance()) {
        EXPECT_TRUE(now->hasSwitchScene());
        EXPECT_TRUE(now->switchSceneFinish());
    }
    EXPECT_EQ(Prefs::Get().GetInt(LoadingSceneUI::KEY_AGREE), 1) << "acceptance is remembered";
    Step();
    EXPECT_EQ(SceneManager::instance().activeScene()->name(), "demo");
    EXPECT_EQ(LoadingSceneUI::instance(), nullptr);
    EXPECT_TRUE(SDialogManager::instance().openDialogNames().empty());
}

TEST_F(LoadingTest, WithoutTheSdkSignalTheFullCountdownRuns) {
    SdkDesktopProxy::startSettings().testData.loadingReady = false;
    LoadingSceneUI* l = StartLoading();
    // This passes the check at second 14, which is still one short of 15.
    RunUntil(14.1f);
    EXPECT_FALSE(l->hasSwitchScene());
    EXPECT_EQ(l->timeNeedForLoad(), 15);
    RunUntil(2.f);  // checks come every second second: 16 is the first at or past 15
    LoadingSceneUI* now = LoadingSceneUI::instance();
    EXPECT_TRUE(!now || now->hasSwitchScene());
    if (!now) {
        EXPECT_EQ(SceneManager::instance().activeScene()->name(), "demo");
    }
}

TEST_F(LoadingTest, LaterLaunchesPreloadAndShowTheOpenAdAndHideAcceptedConsent) {
    SecondLaunch(/*agreed=*/true);
    LoadingSceneUI* l = StartLoading();
    EXPECT_EQ(l->enterGameCount(), 2);
    EXPECT_EQ(l->timeNeedForLoad(), 3);
    EXPECT_TRUE(l->openAdPreloaded());
    EXPECT_EQ(l->view()->GetController("isFirstOpen")->selectedPage(), "no");
    GComponent* node = l->view()->GetChild("mTextBtnNode")->asCom();
    EXPECT_EQ(node->GetController("tab")->selectedPage(), "yes");
    EXPECT_FALSE(node->GetChild("m_btn")->visible());
    // Three seconds are needed but checks fall on every second second, so the first that can
    // switch is at 4; 41 frames reach 4.1.
    RunUntil(4.05f);
    if (LoadingSceneUI* now = LoadingSceneUI::instance()) {
        ASSERT_TRUE(now->switchSceneFinish());
        EXPECT_TRUE(now->openAdShown()) << "shown at the switch";
        EXPECT_DOUBLE_EQ(now->progressValue(), 100);
    } else {
        EXPECT_EQ(SceneManager::instance().activeScene()->name(), "demo");
    }
}

TEST_F(LoadingTest, UntickedConsentAsksAgainUntilAcceptedAndDeclineQuits) {
    // This pointer stays usable for the whole test because the missing consent keeps the scene
    // from switching.
    LoadingSceneUI* l = StartLoading();
    std::string why;
    GObject* box = l->view()->GetChildByPath("mTextBtnNode.m_btn");
    ASSERT_TRUE(GRoot::inst().Click(box, &why)) << why;
    EXPECT_FALSE(l->agreeTicked());
    EXPECT_EQ(box->asCom()->GetController("state")->selectedPage(), "no");
    RunUntil(4.05f);
    EXPECT_FALSE(l->hasSwitchScene());
    SDialogManager& dm = SDialogManager::instance();
    auto* d = dm.GetDialog<LoadingPrivacyDialog>();
    ASSERT_NE(d, nullptr) << "the consent dialog asks";
    RunUntil(0.6f);  // its show animation
    // Closing it leaves the box unticked: the next check asks again.
    ASSERT_TRUE(GRoot::inst().Click(d->contentPane()->GetChild("m_btnClose"), &why)) << why;
    RunUntil(0.3f);
    EXPECT_EQ(dm.GetDialog<LoadingPrivacyDialog>(), nullptr);
    // Two seconds span a whole interval between checks, so one of them falls in here.
    RunUntil(2.f);
    d = dm.GetDialog<LoadingPrivacyDialog>();
    ASSERT_NE(d, nullptr);
    RunUntil(0.6f);

    // Declining says why and leaves the game.
    ASSERT_TRUE(GRoot::inst().Click(d->contentPane()->GetChild("m_btnNo"), &why)) << why;
    EXPECT_EQ(SGameUIManager::instance().bigTipsList().size(), 1u);
    EXPECT_TRUE(l->view()->GetChild("quitText")->visible());
    EXPECT_FALSE(App::instance().quitRequested());
    // Quitting is delayed: the request is still unset right after the tap and set by the end of
    // this run.
    RunUntil(2.6f);
    EXPECT_TRUE(App::instance().quitRequested());
    EXPECT_EQ(Prefs::Get().GetInt(LoadingSceneUI::KEY_AGREE), 0);
}

TEST_F(LoadingTest, AcceptingInTheDialogStoresConsentAndSwitches) {
    LoadingSceneUI* l = StartLoading();
    l->ClickTicked();
    RunUntil(4.05f);
    auto* d = SDialogManager::instance().GetDialog<LoadingPrivacyDialog>();
    ASSERT_NE(d, nullptr);
    d->ClickOK();
    EXPECT_TRUE(l->agreeTicked());
    // Accepting starts the switch inside the call, without waiting for the next periodic check;
    // the frames below only complete it.
    EXPECT_TRUE(l->hasSwitchScene());
    EXPECT_EQ(Prefs::Get().GetInt(LoadingSceneUI::KEY_AGREE), 1);
    RunUntil(0.2f);
    EXPECT_EQ(SceneManager::instance().activeScene()->name(), "demo");
}

TEST_F(LoadingTest, ATableThatFailsToLoadIsRetriedWithATip) {
    LoadingSceneUI* l = StartLoading("nowhere");
    // RunUntil does not wait for this target, so the loop gives the loader thread real time
    // itself. It stops at the first failure or after 50 rounds, which are 5 s of game time.
    for (int i = 0; i < 50 && l->loadFailures() == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Step(0.1f);
    }
    EXPECT_GE(l->loadFailures(), 1);
    EXPECT_GE(SGameUIManager::instance().bigTipsList().size(), 1u);
    EXPECT_FALSE(l->switchSceneFinish());
    // The count is taken again because more than one failure may have happened by now; only a rise
    // above it proves a new attempt.
    const int failures = l->loadFailures();
    for (int i = 0; i < 100 && l->loadFailures() == failures; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Step(0.1f);
    }
    EXPECT_GT(l->loadFailures(), failures) << "tried again";
    EXPECT_EQ(SceneManager::instance().activeScene()->name(), "loading");
}

}  // namespace
