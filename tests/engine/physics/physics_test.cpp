/*
 * Drives the physics engine through whole scenes: a test starts a Scene, fills it with fixed
 * boxes, trigger volumes and coins, steps it at a constant rate, then checks places, frozen flags,
 * callbacks or ray hits. Box and Coin build the objects, and Simulate runs the frames in between.
 * The expected numbers follow from the sizes given to those helpers, so changing a coin's radius
 * or height there shifts bounds all through the tests. Scenes are local to a test or case, but the
 * auto-simulation switch and the resource root are set through static calls, so the tests that
 * change them put them back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/Physics.h"
#include "engine/platform/Resources.h"
#include "engine/scene/Components.h"
#include "engine/scene/DemoTable.h"
#include "engine/scene/SceneLoader.h"

using engine::Collider;
using engine::ColliderShape;
using engine::GameObject;
using engine::RigidBody;
using engine::Scene;

namespace {

constexpr float kStep = 1.f / 60.f;

// Adds no RigidBody, so the box stays fixed unless the caller adds one, as the plate tests do to
// make it kinematic. `pos` is the centre and `size` the full extent: a floor at y -0.5 with height
// 1 has its top at y 0.
GameObject& Box(Scene& s, const char* name, glm::vec3 pos, glm::vec3 size, int layer = 0,
                bool trigger = false) {
    GameObject& g = s.CreateGameObject(name);
    g.SetLayer(layer);
    g.transform().SetPosition(pos);
    auto& c = g.AddComponent<Collider>();
    c.shape = ColliderShape::Box;
    c.size = size;
    c.isTrigger = trigger;
    c.Rebuild();
    return g;
}

GameObject& Coin(Scene& s, glm::vec3 pos, bool freeze = true) {
    GameObject& g = s.CreateGameObject("coin");
    g.SetTag("Coin");
    g.transform().SetPosition(pos);
    auto& c = g.AddComponent<Collider>();
    c.shape = ColliderShape::Cylinder;
    c.radius = 0.45f;
    c.height = 0.12f;
    c.friction = 0.5f;
    c.Rebuild();
    auto& rb = g.AddComponent<RigidBody>();
    rb.SetRestFreeze(freeze);
    return g;
}

// Rounds to the nearest whole number of steps: 0.2 s gives 12, and a call with kStep itself gives
// one. Without the added half, a quotient a hair under a whole number would lose a step. Each
// frame makes exactly one FixedUpdate call, so tests can count steps from seconds.
void Simulate(Scene& s, float seconds) {
    int n = static_cast<int>(seconds / kStep + 0.5f);
    for (int i = 0; i < n; ++i) {
        s.Update(kStep);
        s.FixedUpdate(kStep);
        s.LateUpdate(kStep);
        s.EndOfFrame();
    }
}

// Records trigger callbacks as "object:other-tag".
struct TriggerLog : engine::Behaviour {
    // Borrowed, and used without a null check, so the test must set it before the first step that
    // can report an event.
    std::vector<std::string>* log = nullptr;
    void OnTriggerEnter(Collider& other) override {
        log->push_back(gameObject().name() + " enter " + other.gameObject().tag());
    }
    void OnTriggerExit(Collider& other) override {
        log->push_back(gameObject().name() + " exit " + other.gameObject().tag());
    }
};

}  // namespace

// The volume spans y 1.5 to 2.5. The ball starts above it at 4 and comes to rest with its centre
// near 0.2, wholly below it, so one fall gives one enter and one exit.
TEST(Physics, TriggerEnterArrivesOncePerEntryWithTheVolumesTag) {
    Scene s;
    s.Start();
    Box(s, "floor", {0, -0.5f, 0}, {10, 1, 10});
    GameObject& area = Box(s, "area", {0, 2, 0}, {4, 1, 4}, 0, true);
    area.SetTag("ItemRewardArea");
    std::vector<std::string> log;
    area.AddComponent<TriggerLog>().log = &log;
    GameObject& ball = s.CreateGameObject("ball");
    ball.SetTag("Coin");
    ball.transform().SetPosition({0, 4, 0});
    auto& c = ball.AddComponent<Collider>();
    c.shape = ColliderShape::Sphere;
    c.radius = 0.2f;
    c.Rebuild();
    ball.AddComponent<RigidBody>();
    ball.AddComponent<TriggerLog>().log = &log;

    Simulate(s, 2.f);  // falls through the volume onto the floor
    // Both sides hear of each event, the volume too although it has no RigidBody. The order inside
    // a pair is part of the check: the body's callback runs before the volume's.
    std::vector<std::string> want = {"ball enter ItemRewardArea", "area enter Coin",
                                     "ball exit ItemRewardArea", "area exit Coin"};
    EXPECT_EQ(log, want);

    // The ball is put back from the floor to above the volume. The same four lines come out only
    // if this jump does not itself count as passing through.
    log.clear();
    ball.transform().SetPosition({0, 4, 0});  // a second entry is a second event
    Simulate(s, 2.f);
    EXPECT_EQ(log, want);
}

// Bodies entering a volume in the same step are reported in the order they joined the world,
// not in an order of memory addresses (which changed with whatever else the program allocated,
// so the game's reactions, and the table after them, differed between runs with other thread
// counts). Coins made after others were destroyed reuse their memory, out of order.
TEST(Physics, TriggerEventsOfOneStepComeInTheOrderBodiesJoined) {
    Scene s;
    s.Start();
    Box(s, "floor", {0, -0.5f, 0}, {14, 1, 14});
    GameObject& area = Box(s, "area", {0, 2, 0}, {12, 1, 12}, 0, true);
    struct Names : engine::Behaviour {
        std::vector<std::string>* log = nullptr;
        void OnTriggerEnter(Collider& other) override { log->push_back(other.gameObject().name()); }
    };
    std::vector<std::string> log;
    area.AddComponent<Names>().log = &log;
    // Eight columns, 1.1 apart, wider than a coin's 0.9, so the coins fall without touching. All
    // start at the same height and so reach the volume in the same step. For example i = 10 is
    // column 2, row 1, at x -1.8 and z -1.9.
    auto at = [](int i) { return glm::vec3(-4.f + (i % 8) * 1.1f, 3.5f, -3.f + (i / 8) * 1.1f); };
    std::vector<GameObject*> first;
    for (int i = 0; i < 40; ++i) {
        GameObject& c = Coin(s, at(i), false);
        c.SetName("first" + std::to_string(i));
        first.push_back(&c);
    }
    for (int i = 0; i < 40; i += 2)
        s.Destroy(first[static_cast<size_t>(i)]);
    // Carries out the pending destruction now, before the second batch is made, so that the new
    // coins can take over the freed memory.
    s.FlushDestroyed();
    // The odd survivors come first, then the new coins: first1, first3 to first39, then second0,
    // second2 to second38. The new ones stand in the gaps of the grid, so an order by place would
    // mix the two groups and fail.
    std::vector<std::string> want;
    for (int i = 1; i < 40; i += 2)
        want.push_back("first" + std::to_string(i));
    for (int i = 0; i < 40; i += 2) {
        Coin(s, at(i), false).SetName("second" + std::to_string(i));
        want.push_back("second" + std::to_string(i));
    }
    Simulate(s, 1.f);
    EXPECT_EQ(log, want);
}

// Destroys objects from inside a physics callback. There is no floor, so a coin the volume missed
// would fall on and still be found by its tag. A count of exactly five also shows that no coin is
// reported twice.
TEST(Physics, TriggerCallbackMayDestroyTheItemAndItIsGoneAtFrameEnd) {
    struct Collect : engine::Behaviour {
        int* count = nullptr;
        void OnTriggerEnter(Collider& other) override {
            ++*count;
            engine::Destroy(&other.gameObject());
        }
    };
    Scene s;
    s.Start();
    GameObject& area = Box(s, "area", {0, 0, 0}, {6, 1, 6}, 0, true);
    int count = 0;
    area.AddComponent<Collect>().count = &count;
    for (int i = 0; i < 5; ++i)
        Coin(s, {-2.f + i, 1.5f, 0});
    Simulate(s, 1.5f);
    EXPECT_EQ(count, 5);
    EXPECT_TRUE(s.FindGameObjectsWithTag("Coin").empty());
    // The volume still exists here, so the zero also shows that a collider without a RigidBody is
    // not counted as a body.
    EXPECT_EQ(s.physics().stats().bodies, 0);
}

// Seen from y 10 downwards, the volume's top is at 3.5, the crate's at 1.5 and the table's at 0.
// Table and volume share the Ground layer and the crate is on layer 0, so each query below has a
// different nearest hit.
TEST(Physics, RaycastHitsOnlyTheLayersOfTheMask) {
    Scene s;
    s.Start();
    int ground = engine::Layers::Define("Ground");
    Box(s, "table", {0, -0.2f, 0}, {6, 0.4f, 10}, ground);
    Box(s, "crate", {0, 1, 0}, {1, 1, 1});
    Box(s, "volume", {0, 3, 0}, {2, 1, 2}, ground, true);

    engine::PhysicsWorld& w = s.physics();
    engine::RaycastHit hit;
    uint32_t mask = engine::Layers::GetMask({"Ground"});
    // The ray passes through the volume although its layer is in the mask, because triggers are
    // left out unless the query asks for them. The distance is 10 - 0 = 10.
    ASSERT_TRUE(w.Raycast({0, 10, 0}, {0, -1, 0}, 200.f, &hit, mask));
    EXPECT_EQ(hit.gameObject()->name(), "table");
    EXPECT_NEAR(hit.point.y, 0.f, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1.f, 1e-3f);
    EXPECT_NEAR(hit.distance, 10.f, 1e-3f);

    ASSERT_TRUE(w.Raycast({0, 10, 0}, {0, -1, 0}, 200.f, &hit));
    EXPECT_EQ(hit.gameObject()->name(), "crate") << "all layers: the crate is in the way";
    ASSERT_TRUE(
        w.Raycast({0, 10, 0}, {0, -1, 0}, 200.f, &hit, mask, engine::QueryTriggers::Collide));
    EXPECT_EQ(hit.gameObject()->name(), "volume");

    // A length of 5 from y 10 ends at y 5, above everything. In the next query x = 20 is far
    // outside the table's half width of 3.
    EXPECT_FALSE(w.Raycast({0, 10, 0}, {0, -1, 0}, 5.f, &hit, mask)) << "too short";
    EXPECT_FALSE(w.Raycast({20, 10, 0}, {0, -1, 0}, 200.f, &hit, mask)) << "beside the table";
    EXPECT_FALSE(w.Raycast({0, 10, 0}, {0, 0, 0}, 200.f, &hit, mask)) << "no direction";
}

TEST(Physics, KinematicPlatePushesRestingCoinsEvenFrozenOnes) {
    Scene s;
    s.Start();
    Box(s, "floor", {0, -0.5f, 0}, {20, 1, 20});
    // The underside is at 0.405 - 0.4 = 0.005, just clear of the floor, and the front face at -2 +
    // 1.5 = -0.5. The coins' near rims are at 0.2 - 0.45 = -0.25, so the plate does not touch them
    // until it moves.
    GameObject& plate = Box(s, "plate", {0, 0.405f, -2.f}, {6, 0.8f, 3});
    auto& prb = plate.AddComponent<RigidBody>();
    prb.SetKinematic(true);
    std::vector<GameObject*> coins;
    for (int i = 0; i < 5; ++i)
        coins.push_back(&Coin(s, {-2.f + i, 0.07f, 0.2f}));
    Simulate(s, 2.f);
    for (GameObject* c : coins)
        EXPECT_TRUE(c->GetComponent<RigidBody>()->isFrozen()) << "rested long enough to freeze";
    EXPECT_EQ(s.physics().stats().awake, 0);

    // Forward 1.5 units at 2 units per second.
    glm::vec3 p = prb.position();
    // 45 steps of 2/60 make 1.5 units and bring the face from -0.5 to 1. A new target is set
    // before each step, counted from `p` and not from where the body got to. A coin in rim contact
    // then has its centre at about 1.45, so the bound of 1.2 leaves some slack.
    for (int i = 0; i < 45; ++i) {
        p.z += 2.f * kStep;
        prb.MovePosition(p);
        Simulate(s, kStep);
    }
    Simulate(s, 1.f);
    for (GameObject* c : coins) {
        glm::vec3 cp = c->transform().position();
        EXPECT_GT(cp.z, 1.2f) << "pushed ahead of the plate's front face (z = 1)";
        EXPECT_GT(cp.y, 0.f) << "still on the floor";
    }
    // The plate ends exactly where it was sent, -2 + 1.5: the coins do not hold it back, and it
    // does not drift in the second after the last move.
    EXPECT_NEAR(plate.transform().position().z, -0.5f, 1e-4f);
}

TEST(Physics, AutoSimulationOffFreezesBodiesButFixedUpdateRuns) {
    struct Counter : engine::Behaviour {
        int fixed = 0;
        void FixedUpdate() override { ++fixed; }
    };
    Scene s;
    s.Start();
    GameObject& coin = Coin(s, {0, 5, 0}, false);
    auto& counter = coin.AddComponent<Counter>();
    Simulate(s, 0.2f);
    float y = coin.transform().position().y;
    EXPECT_LT(y, 5.f);

    // The switch is static, not part of this scene, so it is turned back on right after the steps
    // and before the checks.
    engine::Physics::SetAutoSimulation(false);
    Simulate(s, 0.5f);
    engine::Physics::SetAutoSimulation(true);
    EXPECT_FLOAT_EQ(coin.transform().position().y, y);
    // 12 steps before the switch and 30 while it was off make 42, so reaching 40 needs the
    // callbacks of both stretches.
    EXPECT_GE(counter.fixed, 40);

    engine::Physics::SetAutoSimulation(false);
    s.RunFixedStep(kStep, true);  // stepping by hand still works
    engine::Physics::SetAutoSimulation(true);
    EXPECT_LT(coin.transform().position().y, y);
}

TEST(Physics, APileSettlesWithoutTunnellingAndMostlyFreezes) {
    Scene s;
    s.Start();
    // The table's top is at y 0, and the inner faces of the four walls stand at x = ±3 and z = ±5,
    // which are the limits checked at the end.
    Box(s, "table", {0, -0.2f, 0}, {6, 0.4f, 10});
    Box(s, "left", {-3.1f, 1, 0}, {0.2f, 2, 10});
    Box(s, "right", {3.1f, 1, 0}, {0.2f, 2, 10});
    Box(s, "back", {0, 1, -5.1f}, {6.4f, 2, 0.2f});
    Box(s, "front", {0, 1, 5.1f}, {6.4f, 2, 0.2f});
    std::vector<GameObject*> coins;
    // Seven columns by nine rows make layers of 63, stacked 0.3 apart: i = 100 lands at x -0.8, y
    // 1.3, z 0.5. Columns are only 0.8 apart, so rims start 0.1 into each other and must be pushed
    // apart. Every tenth coin starts at 12 units per second, 0.2 a step, which is more than its
    // thickness of 0.12 and so could skip through a surface.
    for (int i = 0; i < 150; ++i) {
        float x = -2.4f + 0.8f * static_cast<float>(i % 7);
        float z = -4.f + 0.9f * static_cast<float>((i / 7) % 9);
        float y = 1.f + 0.3f * static_cast<float>(i / 63);
        coins.push_back(&Coin(s, {x, y, z}));
        // Some fall fast from high up.
        if (i % 10 == 0) coins.back()->GetComponent<RigidBody>()->SetVelocity({0, -12, 0});
    }
    Simulate(s, 6.f);
    int frozen = 0;
    for (GameObject* c : coins) {
        glm::vec3 p = c->transform().position();
        EXPECT_GT(p.y, 0.04f) << "a coin sank into the table";
        EXPECT_LT(std::abs(p.x), 3.f);
        EXPECT_LT(std::abs(p.z), 5.f);
        auto* rb = c->GetComponent<RigidBody>();
        EXPECT_LT(glm::length(rb->velocity()), 0.2f)
            << "still moving after 6 s at " << p.x << ", " << p.y << ", " << p.z;
        frozen += rb->isFrozen() ? 1 : 0;
    }
    EXPECT_GT(frozen, 140);
    EXPECT_LE(s.physics().stats().awake, 10);
}

TEST(Physics, EveryShapeComesToRestOnTheFloorAtItsSize) {
    struct Case {
        const char* name;
        ColliderShape shape;
        glm::vec3 size;
        float radius, height;
        std::vector<glm::vec3> points;
        float scale;
        float restY;  // centre height at rest
    };
    // A wedge with its flat base at y -0.25 and a ridge along z at y 0.25. It rests with its
    // origin 0.25 up, since that is how far the base lies below the origin; the centroid is lower,
    // at a third of the wedge's height.
    const std::vector<glm::vec3> prism = {{-0.5f, -0.25f, -0.5f}, {0.5f, -0.25f, -0.5f},
                                          {-0.5f, -0.25f, 0.5f},  {0.5f, -0.25f, 0.5f},
                                          {0.f, 0.25f, -0.5f},    {0.f, 0.25f, 0.5f}};
    // The resting height is half the height, or the radius, times the scale: 0.4 / 2 = 0.2 for the
    // box and twice that at scale 2, 0.8 / 2 = 0.4 for the drum. Sizes a shape does not use are
    // left zero or empty.
    const Case cases[] = {
        {"box", ColliderShape::Box, {1, 0.4f, 1}, 0, 0, {}, 1.f, 0.2f},
        {"scaled box", ColliderShape::Box, {1, 0.4f, 1}, 0, 0, {}, 2.f, 0.4f},
        {"sphere", ColliderShape::Sphere, {}, 0.3f, 0, {}, 1.f, 0.3f},
        {"drum", ColliderShape::Cylinder, {}, 0.3f, 0.8f, {}, 1.f, 0.4f},
        {"hull", ColliderShape::ConvexHull, {}, 0, 0, prism, 1.f, 0.25f},
    };
    for (const Case& c : cases) {
        Scene s;
        s.Start();
        Box(s, "floor", {0, -0.5f, 0}, {10, 1, 10});
        GameObject& g = s.CreateGameObject(c.name);
        g.transform().SetPosition({0, 1.5f, 0});
        g.transform().SetLocalScale(glm::vec3(c.scale));
        auto& col = g.AddComponent<Collider>();
        col.shape = c.shape;
        col.size = c.size;
        col.radius = c.radius;
        col.height = c.height;
        col.points = c.points;
        col.Rebuild();
        auto& rb = g.AddComponent<RigidBody>();
        if (c.shape == ColliderShape::Sphere) rb.SetAngularDrag(0.5f);  // do not roll away
        Simulate(s, 2.5f);
        EXPECT_NEAR(g.transform().position().y, c.restY, 0.02f) << c.name;
        EXPECT_LT(glm::length(rb.velocity()), 0.05f) << c.name;
    }
}

TEST(Physics, AStackOfCoinsStandsStillAndFreezes) {
    Scene s;
    s.Start();
    Box(s, "floor", {0, -0.5f, 0}, {10, 1, 10});
    std::vector<GameObject*> stack;
    // Coins start 5 mm apart and sideways by 0, 0.02 or 0.04, so the stack has to close up without
    // toppling. The last one starts at 1.44 and should rest at 0.06 + 11 * 0.12 = 1.38.
    for (int i = 0; i < 12; ++i)
        stack.push_back(&Coin(s, {0.02f * static_cast<float>(i % 3), 0.065f + 0.125f * i, 0}));
    // A tilted coin nearby goes through the general contact test.
    GameObject& leaning = Coin(s, {3.f, 0.3f, 0});
    // Tilted by 60 degrees, the coin reaches 0.45 * sin 60 + 0.06 * cos 60, about 0.42, below its
    // centre. At height 0.3 it therefore starts partly in the floor and has to be pushed out
    // before it can lie down.
    leaning.transform().SetEulerAngles({0, 0, 60});
    Simulate(s, 2.f);
    std::vector<glm::vec3> rest;
    for (size_t i = 0; i < stack.size(); ++i) {
        glm::vec3 p = stack[i]->transform().position();
        rest.push_back(p);
        EXPECT_NEAR(p.y, 0.06f + 0.12f * static_cast<float>(i), 0.01f) << "coin " << i;
        EXPECT_LT(std::abs(p.x), 0.08f) << "coin " << i;
        EXPECT_TRUE(stack[i]->GetComponent<RigidBody>()->isFrozen()) << "coin " << i;
    }
    Simulate(s, 3.f);  // and it does not creep afterwards
    for (size_t i = 0; i < stack.size(); ++i)
        EXPECT_LT(glm::length(stack[i]->transform().position() - rest[i]), 1e-4f) << i;
    EXPECT_GT(leaning.transform().position().y, 0.04f);
    EXPECT_EQ(s.physics().stats().awake, 0);
}

TEST(Physics, FrozenCoinFallsWhenWhatItRestsOnGoesAway) {
    Scene s;
    s.Start();
    Box(s, "floor", {0, -0.5f, 0}, {10, 1, 10});
    GameObject& low = Coin(s, {0, 0.07f, 0});
    GameObject& high = Coin(s, {0.1f, 0.2f, 0});
    Simulate(s, 2.f);
    ASSERT_TRUE(high.GetComponent<RigidBody>()->isFrozen());
    float y = high.transform().position().y;
    // On top of the lower coin the centre is near 0.06 + 0.12 = 0.18, beside it only 0.06. This
    // makes sure the coin really rests on the one about to go.
    EXPECT_GT(y, 0.15f);
    s.Destroy(&low);
    Simulate(s, 1.f);
    EXPECT_LT(high.transform().position().y, 0.1f) << "dropped onto the floor";
}

TEST(Physics, DemoTableDropsCoinsAndCollectsWhatFallsOverTheEdge) {
    // The resource root is static too: it is kept here and restored at the end. Clearing the
    // prefab cache makes the prefabs load from the new root and not come from an earlier one.
    auto old = engine::Resources::Root();
    engine::Resources::SetRoot(BQ_SOURCE_RESOURCES);
    engine::Prefab::ClearCache();
    auto scene = engine::SceneLoader::Load("demo");
    scene->Start();
    engine::DemoTable* table = engine::DemoTable::instance();
    ASSERT_NE(table, nullptr);
    GameObject* a = table->DropCoin({0, 0, 0});
    GameObject* b = table->DropCoin({100, 0, 100}, true);  // clamped into the drop area
    ASSERT_TRUE(a && b);
    EXPECT_EQ(b->tag(), "GreenCoin");
    Simulate(*scene, 2.f);
    EXPECT_EQ(table->coinCount(), 2);
    EXPECT_NEAR(a->transform().position().y, 0.06f, 0.02f) << "resting on the table top";
    EXPECT_LE(b->transform().position().x, 3.f);

    // A coin past the front edge falls into the collecting volume.
    GameObject& over = scene->Instantiate(*engine::Prefab::Load("gold_coin"), {0, 0.5f, 5.5f},
                                          glm::quat(1, 0, 0, 0));
    (void)over;
    Simulate(*scene, 1.5f);
    EXPECT_EQ(table->goldCollected(), 1);
    EXPECT_EQ(table->coinCount(), 2);

    // The ray of a tap finds the table top on the Ground layer.
    engine::RaycastHit hit;
    ASSERT_TRUE(scene->physics().Raycast({0, 10, 1}, {0, -1, 0}, 200.f, &hit,
                                         engine::Layers::GetMask({"Ground"})));
    EXPECT_EQ(hit.gameObject()->name(), "Top");
    // The scene has to go before the next check, which expects the table's static instance to be
    // cleared along with it.
    scene.reset();
    EXPECT_EQ(engine::DemoTable::instance(), nullptr);
    engine::Resources::SetRoot(old);
}

// Coins lying in one layer meet rim to rim: a coin slid into a row passes its push along the
// row without the rims sinking into each other, and a neighbour a few mm away is left alone.
TEST(Physics, FlatCoinsSlidIntoARowPushRimToRim) {
    struct Case {
        float speed;
        float gap;  // between the resting rims
        int count;  // coins in the row
    };
    const Case cases[] = {{4.f, 0.f, 1}, {4.f, 0.02f, 3}, {8.f, 0.02f, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "speed " << c.speed << " gap " << c.gap << " coins " << c.count);
        Scene s;
        s.Start();
        Box(s, "floor", {0, -0.2f, 0}, {20, 0.4f, 20});
        std::vector<RigidBody*> row;
        for (int i = 0; i < c.count; ++i) {
            float x = static_cast<float>(i) * (0.9f + c.gap);
            row.push_back(Coin(s, {x, 0.06f, 0}).GetComponent<RigidBody>());
        }
        // The centres are 0.95 apart against a diameter of 0.9, so the rims are 0.05 clear of each
        // other. A contact made too early would push this coin aside.
        GameObject& far = Coin(s, {0.f, 0.06f, 0.95f});  // 5 mm beside the first
        Simulate(s, 0.5f);
        glm::vec3 farStart = far.transform().position();
        // Starts with 1.6 - 0.9 = 0.7 of free way to the first rim. Freezing is off so that it
        // cannot be held in place while it slides.
        auto* mover = Coin(s, {-1.6f, 0.06f, 0}, false).GetComponent<RigidBody>();
        mover->SetVelocity({c.speed, 0, 0});
        float closest = 1e9f;
        // Looks after every single step, because an overlap in the middle of the impact would be
        // gone by the end. The mover is first in `p` and the row follows in order, so each
        // distance is between neighbours.
        for (int f = 0; f < 120; ++f) {
            Simulate(s, kStep);
            std::vector<glm::vec3> p = {mover->transform().position()};
            for (RigidBody* r : row)
                p.push_back(r->transform().position());
            for (size_t i = 0; i + 1 < p.size(); ++i)
                closest = std::min(closest, glm::length(p[i + 1] - p[i]));
        }
        EXPECT_GT(closest, 0.9f - 0.05f) << "rims sank into each other";
        EXPECT_GT(row.back()->transform().position().x,
                  static_cast<float>(c.count - 1) * (0.9f + c.gap) + 0.05f)
            << "the push did not reach the end of the row";
        for (RigidBody* r : row)
            EXPECT_LT(r->transform().position().y, 0.1f) << "a coin climbed its neighbour";
        EXPECT_LT(glm::length(far.transform().position() - farStart), 0.05f);
    }
}

// Taking a body away lets fall only what lay on it: frozen neighbours beside it and under it
// stay frozen (a collected coin must not thaw half the pile).
TEST(Physics, RemovingABodyThawsOnlyWhatRestedOnIt) {
    struct Case {
        const char* name;
        bool removeShelf;  // the static shelf under the stack instead of its middle coin
    };
    for (const Case& c : {Case{"middle coin", false}, Case{"static shelf", true}}) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.Start();
        Box(s, "floor", {0, -0.5f, 0}, {10, 1, 10});
        // The shelf's top is at 0.6, so the three coins on it rest near 0.66, 0.78 and 0.90.
        GameObject& shelf = Box(s, "shelf", {0, 0.5f, 0}, {1.2f, 0.2f, 1.2f});
        GameObject& low = Coin(s, {0, 0.665f, 0});
        GameObject& mid = Coin(s, {0.02f, 0.79f, 0});
        GameObject& top = Coin(s, {0.04f, 0.915f, 0});
        GameObject& beside = Coin(s, {2.f, 0.065f, 0});
        GameObject& under = Coin(s, {1.2f, 0.065f, 0});  // rim to rim with `beside`'s row
        GameObject& onUnder = Coin(s, {1.25f, 0.19f, 0});
        Simulate(s, 2.f);
        for (GameObject* g : {&low, &mid, &top, &beside, &under, &onUnder})
            ASSERT_TRUE(g->GetComponent<RigidBody>()->isFrozen()) << g->transform().position().x;
        if (c.removeShelf) {
            s.Destroy(&shelf);
        } else {
            s.Destroy(&mid);
        }
        // A single step, so the flags show what the removal itself thawed, before falling coins
        // can disturb others. With the shelf gone the thaw must climb from `low` through `mid` to
        // `top` within this step.
        Simulate(s, kStep);
        if (c.removeShelf) {
            EXPECT_FALSE(low.GetComponent<RigidBody>()->isFrozen());
        } else {
            EXPECT_TRUE(low.GetComponent<RigidBody>()->isFrozen()) << "under the removed coin";
        }
        EXPECT_FALSE(top.GetComponent<RigidBody>()->isFrozen()) << "on the removed coin";
        EXPECT_TRUE(beside.GetComponent<RigidBody>()->isFrozen());
        EXPECT_TRUE(under.GetComponent<RigidBody>()->isFrozen());
        EXPECT_TRUE(onUnder.GetComponent<RigidBody>()->isFrozen());
        Simulate(s, 1.f);
        // Without the middle coin the top one drops from 0.90 to 0.78, and 0.83 lies between the
        // two. Without the shelf the stack of three stands on the floor with its top coin near
        // 0.30.
        EXPECT_LT(top.transform().position().y, c.removeShelf ? 0.35f : 0.83f) << "it fell";
    }
}

// A column resting on the floor freezes from the bottom up, before each coin has outlasted
// freezeTime on its own; a coin lying on a coin that still slides does not.
TEST(Physics, AColumnAtRestFreezesTogetherFromTheBottomUp) {
    Scene s;
    s.Start();
    Box(s, "floor", {0, -0.5f, 0}, {10, 1, 10});
    std::vector<RigidBody*> column;
    for (int i = 0; i < 5; ++i)
        column.push_back(
            Coin(s, {0, 0.06f + 0.1201f * static_cast<float>(i), 0}).GetComponent<RigidBody>());
    // The slider cannot freeze but its rider may, so the rider staying awake below is due only to
    // the motion of what carries it.
    RigidBody* slider = Coin(s, {3.f, 0.06f, 0}, false).GetComponent<RigidBody>();
    RigidBody* rider = Coin(s, {3.f, 0.1801f, 0}).GetComponent<RigidBody>();
    slider->AddForce({3.f, 0, 0}, engine::ForceMode::VelocityChange);
    const float freezeTime = s.physics().settings().freezeTime;
    // If the two times were closer, a column frozen because of its support could not be told from
    // coins that had simply waited out freezeTime. The loop below stops short of freezeTime for
    // the same reason.
    ASSERT_LT(s.physics().settings().supportedFreezeTime + 2 * kStep, freezeTime);
    int frozenAt = -1;
    for (int f = 0; f * kStep < freezeTime - kStep; ++f) {
        Simulate(s, kStep);
        int n = 0;
        for (RigidBody* c : column)
            n += c->isFrozen() ? 1 : 0;
        // Keeps the first frame in which all five are frozen; -1 means it never happened.
        if (n == 5 && frozenAt < 0) frozenAt = f;
        if (slider->velocity().x > 0.5f) {
            EXPECT_FALSE(rider->isFrozen()) << "frame " << f;
        }
    }
    EXPECT_GE(frozenAt, 0) << "the whole column frozen before freezeTime";
}

// With pushOutOfFixedBodies a coin found deep inside the table or the plate after a step
// (squeezed there by a pile the solver could not push in time) is pushed out within a few steps,
// and the moving plate takes it along.
TEST(Physics, ACoinDeepInsideTheTableOrThePlateIsPushedOut) {
    struct Case {
        const char* name;
        glm::vec3 coin, euler;  // the coin's pose: 5 cm into the floor or into the plate's face
        glm::vec3 out;          // the way out
        float plateSpeed;       // the plate moves along +z
    };
    // Each pose is 0.05 deep. Flat, the underside is at 0.01 - 0.06 = -0.05. Turned by 90 degrees
    // about x, the coin's axis lies along z and its back is at -0.49 - 0.06 = -0.55, behind the
    // face at -0.5; its height of 0.45 equals the radius, so the rim just meets the floor.
    const Case cases[] = {
        {"flat in the floor", {0, 0.01f, 2.f}, {0, 0, 0}, {0, 1, 0}, 0.f},
        {"upright in the resting plate's face", {0, 0.45f, -0.49f}, {90, 0, 0}, {0, 0, 1}, 0.f},
        {"upright in the moving plate's face", {0, 0.45f, -0.49f}, {90, 0, 0}, {0, 0, 1}, 2.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        engine::PhysicsSettings settings;
        settings.pushOutOfFixedBodies = true;
        s.SetPhysicsSettings(settings);
        s.Start();
        Box(s, "floor", {0, -0.5f, 0}, {20, 1, 20});
        GameObject& plate = Box(s, "plate", {0, 0.405f, -2.f}, {6, 0.8f, 3});  // face at z = -0.5
        auto& prb = plate.AddComponent<RigidBody>();
        prb.SetKinematic(true);
        GameObject& coin = Coin(s, c.coin);
        coin.transform().SetEulerAngles(c.euler);
        // The face (or underside) of the coin lies this far inside: 5 cm.
        auto depth = [&] {
            glm::vec3 p = coin.transform().position();
            // Measured along the way out, from the floor at y 0 or from the plate's face where it
            // stood at the start. It does not follow a moving plate.
            return c.out.y > 0 ? 0.06f - p.y : (-0.5f + 0.06f) - p.z;
        };
        ASSERT_NEAR(depth(), 0.05f, 1e-4f);
        // A cm a step: out within four (the solver alone leaves 2 cm after those).
        const int steps = 4;
        for (int i = 1; i <= steps; ++i) {
            if (c.plateSpeed > 0)
                prb.MovePosition({0, 0.405f, -2.f + c.plateSpeed * kStep * static_cast<float>(i)});
            Simulate(s, kStep);
        }
        // Adds the way the face has gone since the start, 2 * 4 / 60, about 0.133, so the depth is
        // taken against the face where it is now. It is zero for the resting cases.
        float wallMoved = c.plateSpeed * kStep * steps * c.out.z;
        EXPECT_LT(depth() + wallMoved, 0.01f) << "out within four steps";
        auto* rb = coin.GetComponent<RigidBody>();
        EXPECT_GE(glm::dot(rb->velocity(), c.out), c.plateSpeed - 1e-3f)
            << "leaves at least as fast as the wall moves";
    }
}

// The benches' nudge moves what is awake and nothing that holds still: frozen coins, static
// and kinematic bodies keep their places, and the nudged coin's transform follows its body.
TEST(Physics, ANudgeMovesOnlyTheAwakeBodies) {
    Scene s;
    s.Start();
    GameObject& floor = Box(s, "floor", {0, -0.5f, 0}, {10, 1, 10});
    GameObject& plate = Box(s, "plate", {0, 0.4f, 3.f}, {6, 0.8f, 1});
    plate.AddComponent<RigidBody>().SetKinematic(true);
    GameObject& still = Coin(s, {-2.f, 0.06f, 0});
    Simulate(s, 1.f);
    ASSERT_TRUE(still.GetComponent<RigidBody>()->isFrozen());
    // Added after the other coin has frozen and stepped only twice, so it is still in the air and
    // awake when the nudge comes.
    GameObject& falling = Coin(s, {2.f, 1.f, 0});
    Simulate(s, 2 * kStep);
    struct Place {
        GameObject* g;
        glm::vec3 before;
        float moved;
    };
    // The y part is zero, so an unchanged height also shows that the nudge does not run a step of
    // gravity on the falling coin.
    const glm::vec3 d(1e-3f, 0, -2e-3f);
    std::vector<Place> places = {
        {&floor, {}, 0.f}, {&plate, {}, 0.f}, {&still, {}, 0.f}, {&falling, {}, 1.f}};
    for (Place& p : places)
        p.before = p.g->transform().position();
    s.physics().Nudge(d);
    for (const Place& p : places) {
        SCOPED_TRACE(p.g->name());
        glm::vec3 now = p.g->transform().position();
        EXPECT_NEAR(now.x, p.before.x + p.moved * d.x, 1e-6f);
        EXPECT_NEAR(now.y, p.before.y, 1e-6f);
        EXPECT_NEAR(now.z, p.before.z + p.moved * d.z, 1e-6f);
    }
    EXPECT_NEAR(falling.GetComponent<RigidBody>()->position().x, 2.f + d.x, 1e-6f);
    EXPECT_TRUE(still.GetComponent<RigidBody>()->isFrozen());
}
