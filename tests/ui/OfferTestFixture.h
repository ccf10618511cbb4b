#pragma once
// A started game for the offer and reward dialog tests: player root, desktop SDK (its
// analytics sink and simulated ads), the shipped UI packages, and the dialogs registered as
// at start-up. A restart keeps the preference store, as a second run of the game would.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/Loom.h"
#include "core/SDataManager.h"
#include "core/SPlayer.h"
#include "core/Util.h"
#include "engine/gui/GRoot.h"
#include "engine/gui/UIPackage.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/Time.h"
#include "engine/tween/Tween.h"
#include "rules/AdPresenter.h"
#include "sdk/SdkFixture.h"
#include "ui/OfferDialogs.h"
#include "ui/OfferEffects.h"
#include "ui/SDialogManager.h"
#include "ui/SGameUIManager.h"

namespace bqtest {

class OfferTest : public SdkFixture {
  protected:
    void TearDown() override {
        Kept().clear();
        StopUi();
        SdkFixture::TearDown();
    }
    // Dialogs a test opened stay alive until it ends, so it may read them after they closed.
    static std::vector<std::shared_ptr<engine::GObject>>& Kept() {
        static std::vector<std::shared_ptr<engine::GObject>> k;
        return k;
    }

    static void StopUi() {
        SDialogManager::ResetForTests();
        SGameUIManager::ResetForTests();
        engine::GRoot::ResetForTests();
        engine::TweenManager::Reset();
    }

    // A fresh save (or, with `keepSave`, the one in the store) and a started game.
    void StartGame(bool audit = false, double adSeconds = 0.0, bool keepSave = false) {
        _audit = audit;
        _adSeconds = adSeconds;
        StopUi();
        if (!keepSave) Reset();
        engine::UIPackage::RemoveAllPackages();
        engine::UIPackage::ClearErrors();
        DesktopSdkSettings s;
        s.testData = DesktopSdkSettings::DefaultTestData();
        s.testData.auditModeSwitch = audit;
        s.adSeconds = adSeconds;
        sdk = &StartDesktop(s, /*testData=*/true);
        SPlayer::instance().CheckInit();
        OfferEffects::RegisterDialogs();
        Util::IsTestMode = false;
        _seenEvents = 0;
    }

    // A second run over the same store.
    void Restart() {
        WaitForAds();
        SDataManager::instance().SaveAllDataNow();
        StopUi();
        SPlayer::ResetForTests();
        SDataManager::ResetForTests();
        StartGame(_audit, _adSeconds, /*keepSave=*/true);
    }

    static void Step(float dt) {
        engine::Time::BeginFrame(dt);
        Loom::Current().Update();
        SPlayer::instance().Update();
        engine::TweenManager::Update(dt, dt);
        engine::GRoot::inst().Update(dt);
    }
    static void Run(float seconds, float dt = 0.05f) {
        for (float t = 0; t < seconds - 1e-4f; t += dt)
            Step(dt);
    }

    // Simulated ads end on a thread of their own; their rewards then run in a frame.
    void WaitForAds() {
        for (int i = 0; i < 400 && sdk && sdk->pendingAds() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Step(0.02f);
    }

    static SDialog* Open(const std::string& cls, const DialogArgs& args = {}) {
        SDialog* d = SDialogManager::instance().OpenDialogByName(cls, args);
        if (d) Kept().push_back(d->shared_from_this());
        Run(0.7f);  // past the show animation
        return d;
    }
    static VideoOfferDialog* OpenOffer(const AdPointId& p) {
        const char* cls = &p == &AdPointId::VIDEO_SHAKE  ? "ShakeDialog"
                          : &p == &AdPointId::VIDEO_WALL ? "WallDialog"
                                                         : "ObtainCoinDialog";
        return dynamic_cast<VideoOfferDialog*>(Open(cls));
    }

    static engine::GObject* Child(const SDialog* d, const std::string& path) {
        return d && d->contentPane() ? d->contentPane()->GetChildByPath(path) : nullptr;
    }
    static std::string Page(const SDialog* d, const std::string& controller) {
        engine::Controller* c =
            d && d->contentPane() ? d->contentPane()->GetController(controller) : nullptr;
        return c ? c->selectedPage() : "(none)";
    }
    static bool Visible(const SDialog* d, const std::string& path) {
        engine::GObject* o = Child(d, path);
        return o && o->effectiveVisible();
    }
    // A press as a player makes it: nothing happens on hidden or untouchable objects.
    static bool Tap(const SDialog* d, const std::string& path) {
        engine::GObject* o = Child(d, path);
        EXPECT_NE(o, nullptr) << path;
        return o && engine::GRoot::inst().Click(o);
    }
    static size_t Tips() { return SGameUIManager::instance().bigTipsList().size(); }

    // Spinning coins flying in the top layer.
    static size_t FlyingCoins() {
        size_t n = 0;
        for (const auto& c : SGameUIManager::instance().topLayer()->children()) {
            engine::GComponent* com = c->asCom();
            engine::GObject* first = com && com->numChildren() > 0 ? com->GetChildAt(0) : nullptr;
            if (first && first->asLoader() && first->asLoader()->url() == "ui://main/金币旋转动画")
                ++n;
        }
        return n;
    }

    // The first parameters of the analytics events of that name sent since the last call.
    std::vector<std::string> Events(const std::string& name) {
        std::vector<std::string> out;
        for (size_t i = _seenEvents; i < sdk->events().size(); ++i)
            if (sdk->events()[i].name == name) out.push_back(sdk->events()[i].ebk1);
        return out;
    }
    void ForgetEvents() { _seenEvents = sdk->events().size(); }

    SdkDesktopProxy* sdk = nullptr;

  private:
    bool _audit = false;
    double _adSeconds = 0.0;
    size_t _seenEvents = 0;
};

}  // namespace bqtest
