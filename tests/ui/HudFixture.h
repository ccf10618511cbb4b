#pragma once
// The game core started as the game starts it (desktop SDK, presenters, dialog manager) with
// an empty scene to put the HUD or the loading screen on, and frames run the way the game runs
// them.
#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/JsonMeta.h"
#include "engine/gui/GRoot.h"
#include "engine/gui/UIPackage.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/tween/Tween.h"
#include "sdk/FissionMgr.h"
#include "sdk/SdkFixture.h"
#include "ui/HudSetup.h"
#include "ui/SDialogManager.h"
#include "ui/SGameUIManager.h"

namespace bqtest {

// A stand-in for another area's dialog: records how it was opened.
class FakeDialog : public SDialog {
  public:
    static inline std::vector<std::pair<std::string, DialogArgs>>* opened = nullptr;
    void InitData(const DialogArgs& args) override { _args = args; }
    void OnInit() override { SetContentWith("common", "DemoDialog", FixMode::Center); }
    void OnEnter() override {
        if (opened) opened->push_back({className(), _args});
    }
    void InitTouchListener() override {}
    void OnExit() override {}

  private:
    DialogArgs _args;
};

class HudFixture : public SdkFixture {
  protected:
    void SetUp() override {
        ResetUi();
        SdkFixture::SetUp();
        std::string error;
        ASSERT_TRUE(JsonMeta::TryLoad(&error)) << error;
        FakeDialog::opened = &opened;
        HudSetup::RegisterComponents();
        engine::SceneManager::instance().ResetForTests();
    }
    void TearDown() override {
        engine::SceneManager::instance().ResetForTests();
        ResetUi();
        FakeDialog::opened = nullptr;
        SdkFixture::TearDown();
    }
    static void ResetUi() {
        SDialogManager::ResetForTests();
        SGameUIManager::ResetForTests();
        FissionMgr::ResetForTests();
        engine::TweenManager::Reset();
        engine::GRoot::ResetForTests();
        engine::UIPackage::RemoveAllPackages();
    }

    // The core as the game starts it; the scene the behaviours go on.
    static engine::Scene& StartCore() {
        SPlayer::instance().CheckInit();
        SPlayer::isRunning(true);
        auto& sm = engine::SceneManager::instance();
        return sm.SetActiveScene(std::make_unique<engine::Scene>("main"));
    }

    static void Step(float dt = 1.f / 60.f) {
        engine::Time::BeginFrame(dt);
        Loom::Current().Update();
        SPlayer::instance().Update();
        auto& sm = engine::SceneManager::instance();
        sm.Update();
        sm.RunUpdate(dt);
        engine::TweenManager::Update(dt, dt);
        engine::GRoot::inst().Update(dt);
        sm.RunEndOfFrame();
    }
    static void Run(float seconds, float dt = 1.f / 60.f) {
        for (float t = 0; t < seconds - 1e-4f; t += dt)
            Step(dt);
    }
    template <class T = FakeDialog>
    static void Register(const std::string& className) {
        SDialogManager::instance().RegisterClassAs<T>(className);
    }

    std::vector<std::pair<std::string, DialogArgs>> opened;
};

}  // namespace bqtest
