/*
 * Builds a pusher table in a scene of its own and steps it at a fixed rate. The constructor places
 * the static boxes, then the kinematic plate, then a coin at each given point, which either pile
 * function can supply. A step advances the plate driver, hands its z to the plate body as a motion
 * target and runs the scene once. The testbed keeps plain pointers to bodies living in the scene,
 * so coins have to leave through RemoveCoin.
 */
#include "engine/physics/PusherTestbed.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Transform.h"

namespace engine {

const std::vector<PusherTestbed::Box>& PusherTestbed::Statics() {
    static const std::vector<Box> boxes = {
        {{0, -0.2f, 0}, {6, 0.4f, 10}},       {{-3.1f, 4, 0}, {0.2f, 8, 10}},
        {{3.1f, 4, 0}, {0.2f, 8, 10}},        {{0, 4, -5.1f}, {6.4f, 8, 0.2f}},
        {{0, 4.81f, -3.3f}, {6.4f, 8, 0.2f}},
    };
    return boxes;
}

std::vector<glm::vec3> PusherTestbed::InitialPile(int n, std::mt19937& rng) {
    std::uniform_real_distribution<float> j(-0.03f, 0.03f);
    std::vector<glm::vec3> p;
    for (int i = 0; static_cast<int>(p.size()) < n; ++i) {
        // A layer is 6 columns by 7 rows. Coin 50 has layer 1 and k 8, so column 2 and row 1:
        // before jitter x is -0.475, z is -0.55 and y is 0.22.
        int layer = i / 42, k = i % 42;
        float x = -2.375f + 0.95f * static_cast<float>(k % 6);
        float z = -1.5f + 0.95f * static_cast<float>(k / 6);
        float y = 0.07f + 0.15f * static_cast<float>(layer);
        p.push_back({x + j(rng), y, z + j(rng)});
    }
    return p;
}

std::vector<glm::vec3> PusherTestbed::PlayedPile(int n, std::mt19937& rng) {
    // Columns on the grid of InitialPile plus a row on the plate's open top, each as high as
    // its share of a depth that falls linearly from the plate to the front edge.
    std::uniform_real_distribution<float> j(-0.03f, 0.03f);
    const float plateTop = kPlateY + 0.4f, edge = 4.65f;
    std::vector<float> rows = {-2.6f};
    for (int r = 0; r < 7; ++r)
        rows.push_back(-1.5f + 0.95f * static_cast<float>(r));
    float total = 0.f;
    for (float z : rows)
        total += 6.f * (edge - z);
    std::vector<int> height;
    int placed = 0;
    for (float z : rows) {
        for (int k = 0; k < 6; ++k) {
            // Truncation leaves coins over for the loop below. With n 300 the total is 182.1, so a
            // back column, 7.25 from the edge, gets 11.9 cut to 11 and a front one 0.7 cut to 0;
            // the 24 left go one each to the four back rows.
            int h = static_cast<int>(static_cast<float>(n) * (edge - z) / total);
            height.push_back(h);
            placed += h;
        }
    }
    for (size_t c = 0; placed < n; c = (c + 1) % height.size(), ++placed)
        ++height[c];  // the rounding remainder, from the back
    std::vector<glm::vec3> p;
    p.reserve(static_cast<size_t>(n));
    for (size_t c = 0; c < height.size(); ++c) {
        float z = rows[c / 6], x = -2.375f + 0.95f * static_cast<float>(c % 6);
        // This constant is the plate centre's forward limit, but the front face also rests there
        // at the start: -3.5 plus half the depth of 3 is -2. Only the row at -2.6 starts on the
        // plate.
        float floor = z < kPlateFrontZ ? plateTop : 0.f;
        for (int layer = 0; layer < height[c]; ++layer)
            p.push_back(
                {x + j(rng), floor + 0.07f + 0.15f * static_cast<float>(layer), z + j(rng)});
    }
    return p;
}

bool PusherTestbed::Tunnelled(const glm::vec3& c, float plateZ) {
    if (std::abs(c.x) < 2.98f && c.z > -4.98f && c.z < 4.98f && c.y < -0.03f && c.y > -0.4f)
        return true;
    return std::abs(c.x) < 2.98f && std::abs(c.z - plateZ) < 1.47f && c.y > 0.03f &&
           c.y < kPlateY + 0.37f;
}

bool PusherTestbed::PlateDriver::Step() {
    switch (state) {
        case 0:
        case 2:
            rest += kStep;
            if (rest >= 2.f) {
                rest = 0.f;
                state = state == 0 ? 1 : 3;
            }
            return false;
        case 1:
            // The clamp makes z land exactly on the limit, so the test below ends the move. That
            // last step still returns true, or the plate body would miss its final target.
            z = std::min(z + 2.f * kStep, kPlateFrontZ);
            if (z >= kPlateFrontZ) state = 2;
            return true;
        default:
            z = std::max(z - 2.f * kStep, kPlateBackZ);
            if (z <= kPlateBackZ) state = 0;
            return true;
    }
}

namespace {

GameObject& AddBox(Scene& s, glm::vec3 pos, glm::vec3 size) {
    GameObject& g = s.CreateGameObject("box");
    g.transform().SetPosition(pos);
    auto& c = g.AddComponent<Collider>();
    c.size = size;
    c.friction = 0.5f;
    c.Rebuild();
    return g;
}

}  // namespace

PusherTestbed::PusherTestbed(const std::vector<glm::vec3>& coins, const PhysicsSettings& settings) {
    PhysicsSettings s = settings;
    s.worldMin = {-12, -20, -12};
    s.worldMax = {12, 20, 16};
    _scene.SetPhysicsSettings(s);
    _scene.Start();
    for (const Box& b : Statics())
        AddBox(_scene, b.pos, b.size);
    GameObject& plate = AddBox(_scene, {0, kPlateY, kPlateBackZ}, {6, 0.8f, 3});
    _plateBody = &plate.AddComponent<RigidBody>();
    _plateBody->SetKinematic(true);
    for (const glm::vec3& p : coins)
        AddCoin(p);
}

RigidBody& PusherTestbed::AddCoin(const glm::vec3& p, const glm::vec3& eulerDeg) {
    GameObject& g = _scene.CreateGameObject("coin");
    g.transform().SetPosition(p);
    if (eulerDeg != glm::vec3(0.f)) g.transform().SetEulerAngles(eulerDeg);
    auto& c = g.AddComponent<Collider>();
    c.shape = ColliderShape::Cylinder;
    c.radius = kCoinR;
    c.height = kCoinH;
    c.friction = 0.5f;
    c.Rebuild();
    auto& rb = g.AddComponent<RigidBody>();
    rb.SetRestFreeze(true);
    _coins.push_back(&rb);
    return rb;
}

void PusherTestbed::RemoveCoin(size_t i) {
    // The pointer is read here, so the erase comes last. Later coins move down one index; remove
    // several from the highest index down.
    _scene.Destroy(&_coins[i]->gameObject());
    _scene.FlushDestroyed();
    _coins.erase(_coins.begin() + static_cast<long>(i));
}

void PusherTestbed::StepPhysics() {
    bool moving = _plate.Step();
    StepPhysics(_plate.z, moving);
}

void PusherTestbed::StepPhysics(float plateZ, bool moving) {
    // An outside cycle leaves _plate alone, so plateZ() keeps reporting the testbed's own cycle.
    if (moving) _plateBody->MovePosition({0, kPlateY, plateZ});
    _scene.RunFixedStep(kStep);
}

}  // namespace engine
