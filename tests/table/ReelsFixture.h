#pragma once
// The rules over test tables plus a running scene built from JSON text, stepped frame by frame
// the way the game loop does: behaviours, fixed physics steps, late update, tweens, destroys.
#include <memory>
#include <string>

#include "engine/gfx/Particles.h"
#include "engine/platform/Time.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/tween/Tween.h"
#include "rules/CoreRulesFixture.h"
#include "table/ReelsComponents.h"

namespace bqtest {

class ReelsTest : public presenters::RulesTest {
  protected:
    void SetUp() override {
        RulesTest::SetUp();
        RegisterReelsComponents();
        engine::TweenManager::Reset();
        engine::Particles::instance().Clear();
        engine::Time::Reset();
    }
    void TearDown() override {
        scene.reset();
        engine::TweenManager::Reset();
        RulesTest::TearDown();
    }

    // Builds and starts a scene and runs its first frame of these objects (a JSON array of object
    // descriptions).
    engine::Scene& Load(const std::string& objects) {
        scene = engine::SceneLoader::FromText("fixture", R"({"objects": )" + objects + "}",
                                              "fixture.json");
        scene->Start();
        Frame();  // Start hooks run before the first update
        return *scene;
    }
    // One frame of `dt` seconds.
    void Frame(float dt = 1.f / 60.f) {
        engine::Time::BeginFrame(dt);
        for (SPresenter* p : SPlayer::instance().presenters())
            p->Update(dt);
        scene->Update(dt);
        scene->FixedUpdate(dt);
        scene->LateUpdate(dt);
        engine::TweenManager::Update(dt, dt);
        scene->EndOfFrame();
        now += dt;
    }
    void Run(float seconds, float dt = 1.f / 60.f) {
        for (float t = 0.f; t < seconds - 1e-5f; t += dt)
            Frame(dt);
    }
    template <class Done>
    bool RunUntil(Done done, float limit, float dt = 1.f / 60.f) {
        for (float t = 0.f; t < limit; t += dt) {
            if (done()) return true;
            Frame(dt);
        }
        return done();
    }

    std::unique_ptr<engine::Scene> scene;
    double now = 0.0;
};

}  // namespace bqtest
