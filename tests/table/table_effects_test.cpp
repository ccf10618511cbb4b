/*
 * Checks the effects around the table: the camera's fit to the screen, the paddle's sweep, the
 * tower burst and the speed lines. Each test loads a small scene from JSON and finds its object by
 * name. Apart from the camera, which follows the screen size, the effects are driven by events
 * sent through the pusher and crazy mode presenters, and the tests then read the state of the
 * object that listens. The last test destroys the scene and sends the events once more.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ReelsFixture.h"
#include "engine/input/Screen.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Components.h"
#include "rules/CrazyModePresenter.h"
#include "rules/PusherHandPresenter.h"
#include "table/ParticleEffect.h"
#include "table/TableEffects.h"

namespace {

class TableEffectsTest : public bqtest::ReelsTest {
  protected:
    void TearDown() override {
        // The screen size is global and outlives the scene, so the desktop size is put back for
        // the tests that follow.
        engine::Screen::Set(540.f, 960.f);
        ReelsTest::TearDown();
    }
    engine::GameObject& Find(const char* name) {
        engine::GameObject* g = scene->FindByName(name);
        EXPECT_NE(g, nullptr) << name;
        return *g;
    }
};

TEST_F(TableEffectsTest, CameraWidensOnTallScreensOnlyAndFitsAgainOnResize) {
    struct Case {
        float w, h, scale;
    };
    // The scale is the screen's height to width ratio over that of the design: 2340/1080 over
    // 1920/1080 gives 1.21875. 3200/1080 would give about 1.67 and is held at the limit of 1.5. A
    // result of 0 marks a size that cannot be used.
    const Case cases[] = {
        {1080, 1920, 1.f},       // the design shape
        {1080, 2340, 1.21875f},  // 19.5:9
        {1080, 3200, 1.5f},      // capped
        {1920, 1080, 1.f},       // wide screens keep the design height
        {540, 960, 1.f},         // the desktop window
        {0, 960, 0.f},           // unusable sizes are skipped
        {540, 0, 0.f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(CameraAdjust::FovScale(c.w, c.h, 1.5f), c.scale) << c.w << "x" << c.h;

    // Set before loading, so that the first fit already sees the tall screen: 40 degrees become
    // 48.75.
    engine::Screen::Set(1080.f, 2340.f);
    Load(R"([{"name": "Cam", "components": [{"type": "Camera", "fieldOfView": 40},
                                           {"type": "CameraAdjust"}]}])");
    auto* cam = Find("Cam").GetComponent<engine::Camera>();
    EXPECT_FLOAT_EQ(cam->fieldOfView, 40.f * 1.21875f);
    engine::Screen::Set(1080.f, 1920.f);
    Frame();
    // Back to exactly 40, so the fit starts from the designed angle and not from the one already
    // widened.
    EXPECT_FLOAT_EQ(cam->fieldOfView, 40.f);
}

TEST_F(TableEffectsTest, ShakePaddleSweepsOnceWhenTheBigCoinLands) {
    Load(R"([{"prefab": "shake_paddle", "position": [0, 0.2, -1]}])");
    engine::GameObject& paddle = Find("ShakePaddle");
    EXPECT_FALSE(paddle.activeSelf());
    EXPECT_FALSE(paddle.GetComponent<engine::MeshRenderer>()->enabled());
    auto* shake = paddle.GetComponent<ShakeEntity>();

    pusher().BigCoinDropOnGround();
    EXPECT_TRUE(paddle.activeSelf());
    // 0.6 along the table's z axis tilted 30 degrees upwards.
    const glm::vec3 end = shake->endValue();
    EXPECT_NEAR(end.x, 0.f, 1e-5f);
    EXPECT_NEAR(end.y, 0.2f + 0.6f * std::sin(glm::radians(30.f)), 1e-4f);
    EXPECT_NEAR(end.z, -1.f + 0.6f * std::cos(glm::radians(30.f)), 1e-4f);

    auto* body = paddle.GetComponent<engine::RigidBody>();
    int steps = 0;
    // The limit of 60 ends the loop if the paddle never switches itself off.
    while (paddle.activeSelf() && steps < 60) {
        // Fixed steps are run directly instead of whole frames, so the count of steps is exact.
        scene->RunFixedStep(1.f / 60.f, true);
        ++steps;
    }
    // One step to take the start pose, 12 steps of 1/60 s to sweep, one to switch off.
    EXPECT_EQ(steps, 14);
    EXPECT_NEAR(glm::length(body->position() - end), 0.f, 1e-3f);
    EXPECT_FALSE(shake->running());

    // A second shake starts again from the start value.
    pusher().BigCoinDropOnGround();
    EXPECT_TRUE(paddle.activeSelf());
    EXPECT_NEAR(glm::length(paddle.transform().position() - shake->startValue()), 0.f, 1e-4f);
}

TEST_F(TableEffectsTest, TowerBurstPlaysOnEachTowerFasterInCrazyMode) {
    Load(R"([{"prefab": "tower_spawn_effect"}])");
    engine::GameObject& fx = Find("TowerSpawnEffect");
    auto* tower = fx.GetComponent<TowerSpawnEffect>();
    EXPECT_FALSE(fx.activeSelf());
    ASSERT_EQ(tower->effects().size(), 3u);  // its own and the two below it

    pusher().SpawnTower();
    EXPECT_TRUE(fx.activeSelf());
    // The speed is checked on each of the three effects, since the burst must reach the children
    // as well as its own.
    for (ParticleEffect* e : tower->effects())
        EXPECT_FLOAT_EQ(e->simulationSpeed(), 1.25f);
    Frame();
    EXPECT_GT(engine::Particles::instance().alive(), 0u);

    crazy().energy(CrazyModePresenter::MAX_ENERGY());
    crazy().EnterCrazyMode();
    // The second burst must take the crazy speed, twice the normal 1.25, though the effects were
    // already set up by the first.
    pusher().SpawnTower();
    for (ParticleEffect* e : tower->effects()) {
        EXPECT_FLOAT_EQ(e->simulationSpeed(), 2.5f);
        EXPECT_TRUE(e->isPlaying());
    }
}

TEST_F(TableEffectsTest, SpeedLinesFollowCrazyModeAndEveryEffectLetsGoWhenDestroyed) {
    Load(R"([{"prefab": "crazy_speed_lines"}, {"prefab": "shake_paddle"},
             {"prefab": "tower_spawn_effect"}])");
    engine::GameObject& lines = Find("CrazySpeedLines");
    EXPECT_FALSE(lines.activeSelf());
    crazy().energy(CrazyModePresenter::MAX_ENERGY());
    crazy().EnterCrazyMode();
    EXPECT_TRUE(lines.activeSelf());
    auto* streak = scene->FindByName("Streak0");
    // Copied before the run, because only a change in z shows that the streaks really move.
    const float z = streak->transform().localPosition().z;
    Run(0.1f);
    EXPECT_NE(streak->transform().localPosition().z, z);
    crazy().ExitCrazyMode();
    EXPECT_FALSE(lines.activeSelf());

    // Gone with the scene: events afterwards reach nobody.
    scene.reset();
    // No expectation follows: an effect that had left its listener behind would be called here
    // after its destruction, so the test passes by getting through these events.
    crazy().energy(CrazyModePresenter::MAX_ENERGY());
    crazy().EnterCrazyMode();
    crazy().ExitCrazyMode();
    pusher().BigCoinDropOnGround();
    pusher().SpawnTower();
}

}  // namespace
