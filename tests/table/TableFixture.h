/*
 * Puts a test on a clean table: SetUp clears the process-wide engine, GUI and dialog state before
 * it starts the player, LoadTable installs the scene, and Frame or Run moves it on. TearDown
 * clears the same state again, so nothing leaks into the next test. A test that needs a HUD fills
 * `hud`, which registers itself as the current TableHud for as long as it lives.
 */
#pragma once
// The real table scene over a started player root (in-memory store, desktop SDK), stepped
// frame by frame the way the app does it.
#include <gtest/gtest.h>

#include <fstream>
#include <glm/glm.hpp>
#include <memory>
#include <nlohmann/json.hpp>

#include "core/SPlayer.h"
#include "engine/gui/GComponent.h"
#include "engine/gui/GRoot.h"
#include "engine/gui/UIPackage.h"
#include "engine/input/Input.h"
#include "engine/platform/Random.h"
#include "engine/platform/Resources.h"
#include "engine/scene/SceneLoader.h"
#include "engine/tween/Tween.h"
#include "rules/GamePresenter.h"
#include "rules/RewardPresenter.h"
#include "sdk/SdkFixture.h"
#include "table/MainScene.h"
#include "table/ReelsComponents.h"
#include "table/TableHud.h"
#include "table/TableSetup.h"
#include "ui/SDialogManager.h"

// A HUD stand-in: a full-screen view with one button.
class FakeHud : public TableHud {
  public:
    FakeHud() {
        view = std::make_shared<engine::GComponent>();
        view->SetSize(engine::GRoot::inst().width(), engine::GRoot::inst().height());
        button = std::make_shared<engine::GComponent>();
        button->SetSize(200, 120);
        button->SetXY(40, 40);
        view->AddChild(button);
        engine::GRoot::inst().AddChild(view);
        TableHud::SetCurrent(this);
    }
    // Unregisters first, so the current HUD is not left pointing at a disposed view.
    ~FakeHud() override {
        TableHud::ClearCurrent(this);
        view->Dispose();
    }
    engine::GComponent* mainView() override { return view.get(); }
    glm::vec2 goldTarget() override { return {100, 100}; }
    glm::vec2 cashTarget() override { return {900, 100}; }
    std::shared_ptr<engine::GComponent> view;
    std::shared_ptr<engine::GComponent> button;
};

class TableTest : public SdkFixture {
  protected:
    void SetUp() override {
        SdkFixture::SetUp();
        engine::SceneManager::instance().ResetForTests();
        engine::TweenManager::Reset();
        engine::GRoot::ResetForTests();
        engine::UIPackage::RemoveAllPackages();
        SDialogManager::ResetForTests();
        engine::Input::instance().ResetForTests();
        // A fixed seed makes the random draws repeat from run to run.
        engine::Random::Seed(7);
        StartDesktop({}, true);
        SPlayer::instance().CheckInit();
        // Both sets of component types must be known before LoadTable builds objects from the
        // scene's JSON.
        RegisterTableComponents();
        RegisterReelsComponents();
    }
    void TearDown() override {
        hud.reset();
        engine::SceneManager::instance().ResetForTests();
        SDialogManager::ResetForTests();
        engine::GRoot::ResetForTests();
        engine::TweenManager::Reset();
        engine::Input::instance().ResetForTests();
        SdkFixture::TearDown();
    }

    // Loads the table; `carpet` lets a brand-new game lay its first coins.
    MainScene& LoadTable(bool carpet = false) {
        // Marking the first coins as laid leaves the table empty, which the entity counts in the
        // tests rely on.
        if (!carpet) SPlayer::game().hadFinishFirstPlayCoin(true);
        // The real scene without the HUD object: these tests bring their own stand-in.
        std::ifstream in(engine::Resources::Root() / "scenes" / "main.json");
        nlohmann::json scene = nlohmann::json::parse(in);
        auto& objects = scene["objects"];
        for (auto it = objects.begin(); it != objects.end();) {
            // erase returns the element after the removed one, so only the other branch advances.
            // An object without a name reads as "" and stays.
            it = it->value("name", "") == "HUD" ? objects.erase(it) : it + 1;
        }
        engine::SceneManager::instance().SetActiveScene(
            engine::SceneLoader::FromText("main", scene.dump(), "scenes/main.json"));
        Run(0.5f);  // running after 0.3 s
        EXPECT_NE(MainScene::instance, nullptr);
        return *MainScene::instance;
    }

    // Taps are dispatched before any update, so a tap pushed ahead of a frame takes effect within
    // that frame.
    static void Frame(float dt = 1.f / 60.f) {
        engine::Time::BeginFrame(dt);
        engine::Input::instance().Dispatch();
        Loom::Current().Update();
        SPlayer::instance().Update();
        auto& sm = engine::SceneManager::instance();
        sm.RunUpdate(dt);
        sm.RunPhysics(dt);
        sm.RunLateUpdate(dt);
        engine::TweenManager::Update(dt, dt);
        engine::GRoot::inst().Update(dt);
        sm.RunEndOfFrame();
    }
    static void Run(float seconds) {
        // Rounds to whole frames: 0.25 s gives 15. Without the added half, a product just under 15
        // would be cut to 14.
        for (int i = 0, n = static_cast<int>(seconds * 60.f + 0.5f); i < n; ++i)
            Frame();
    }
    static int Count(EntityType t) {
        int n = 0;
        for (GameEntity* e : MainScene::instance->entities())
            n += e->entityType() == t;
        return n;
    }
    // The middle of the screen looks at the table.
    static glm::vec2 TablePoint() { return {270.f, 640.f}; }

    std::unique_ptr<FakeHud> hud;
};
