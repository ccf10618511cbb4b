#pragma once
// The redeem and collection screens over a fresh player root: in-memory saves, the packaged UI,
// a desktop SDK whose analytics the tests read, and a device clock that stands still.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/gui/GRoot.h"
#include "engine/gui/UIPackage.h"
#include "engine/platform/Time.h"
#include "engine/tween/Tween.h"
#include "rules/RedeemGoals.h"
#include "rules/RedeemPresenter.h"
#include "rules/RulesTestEnv.h"
#include "sdk/GameTagHelper.h"
#include "sdk/SdkDesktopProxy.h"
#include "sdk/SdkMgr.h"
#include "ui/RedeemScreens.h"
#include "ui/SDialogManager.h"
#include "ui/SGameUIManager.h"

namespace bqtest {

class RedeemScreensTest : public RulesTest {
  protected:
    void SetUp() override {
        RulesTest::SetUp();
        engine::Time::Reset();
        engine::TweenManager::Reset();
        engine::GRoot::ResetForTests();
        engine::UIPackage::RemoveAllPackages();
        engine::UIPackage::ClearErrors();
        SDialogManager::ResetForTests();
        SGameUIManager::ResetForTests();
        GameTagHelper::instance().CheckInit();  // the desktop SDK keeps the analytics
        auto& cfg = JsonMeta::redeemConfig();
        // The gold goal pays more than it asks for: reaching it is not enough to be paid.
        cfg.config = {{"1", Goal(1, 2, 1, 600000, 500000, "Gold for ${val}")},
                      {"2", Goal(2, 1, 1, 100000, 100000, "Cash out {val=0} dollars")},
                      {"3", Goal(3, 3, 2, 1000000, 20, "Gift card")},
                      {"4", Goal(4, 4, 1, 1000000, 10, "Bundles")},
                      {"5", Goal(5, 5, 1, 1000000, 9, "Animals")},
                      {"6", Goal(6, 6, 1, 1000000, 7, "Chips")}};
        SPlayer::gameSdkData().openMoney = true;
        gameData().version = 150;
        EnterPlay();
        SPlayer::redeem().deviceClock = [this] { return now; };
        SGameUIManager::instance().CheckInit();
        RedeemScreens::Register();
    }
    void TearDown() override {
        SDialogManager::ResetForTests();
        SGameUIManager::ResetForTests();
        engine::GRoot::ResetForTests();
        engine::TweenManager::Reset();
        RulesTest::TearDown();
    }

    // One frame as the game runs it: the dialog manager, tweens, the toolkit.
    static void Step(float dt = 0.05f) {
        engine::Time::BeginFrame(dt);
        SDialogManager::instance().Update(dt);
        engine::TweenManager::Update(dt, dt);
        engine::GRoot::inst().Update(dt);
    }
    static void Run(float seconds) {
        for (float t = 0; t < seconds - 1e-4f; t += 0.05f)
            Step();
    }
    // A tap the way the automation's click does it: refused on hidden or untouchable objects.
    static bool Click(engine::GObject* obj) {
        std::string why;
        return obj && engine::GRoot::inst().Click(obj, &why);
    }
    template <class T>
    static T* Open() {
        T* d = SDialogManager::instance().OpenDialog<T>();
        Run(0.6f);  // show animation: touchable afterwards
        return d;
    }
    template <class T>
    static T* Dialog() {
        return SDialogManager::instance().GetDialog<T>();
    }
    static engine::GObject* Child(SDialog* d, const std::string& path) {
        return d && d->contentPane() ? d->contentPane()->GetChildByPath(path) : nullptr;
    }
    // The text of the newest tip on the screen ("" when none).
    static std::string LastTip() {
        auto& tips = SGameUIManager::instance().bigTipsList();
        return tips.empty() ? std::string() : tips.back()->title();
    }
    static std::vector<AnalyticsEvent> Events() {
        SdkDesktopProxy* d = SdkMgr::Instance().desktop();
        return d ? d->events() : std::vector<AnalyticsEvent>{};
    }
    // "name:ebk1:ebk2" of every redeem screen event sent, in order (balance events left out).
    static std::vector<std::string> EventLines() {
        static const std::vector<std::string> screens = {"c_redeem",        "s_enter_mail",
                                                         "s_redeem_sus",    "s_redeem",
                                                         "s_redeem_record", "s_instructions"};
        std::vector<std::string> out;
        for (const auto& e : Events()) {
            if (std::find(screens.begin(), screens.end(), e.name) != screens.end())
                out.push_back(e.name + ":" + e.ebk1 + ":" + e.ebk2);
        }
        return out;
    }
    static void ClearEvents() {
        if (SdkDesktopProxy* d = SdkMgr::Instance().desktop()) d->ClearEvents();
    }

    int64_t now = 1718000000;
};

}  // namespace bqtest
