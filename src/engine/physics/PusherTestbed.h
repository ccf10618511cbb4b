#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <random>
#include <vector>

#include "engine/physics/Physics.h"
#include "engine/scene/Scene.h"

namespace engine {

// The standard pusher table the physics benchmark and the pile tests share: a 6 x 10 table
// (top face at y = 0), side and back walls, a barrier above the plate, a kinematic plate
// 6 x 0.8 x 3 moving 1.5 units at 2 units/s with 2 s rests at each end, coins of radius 0.45
// and thickness 0.12. One fixed 1/60 s step per frame.
class PusherTestbed {
  public:
    static constexpr float kStep = 1.f / 60.f;
    static constexpr float kPlateBackZ = -3.5f;  // plate centre at rest
    static constexpr float kPlateFrontZ = -2.0f;
    static constexpr float kPlateY = 0.405f;
    static constexpr float kCoinR = 0.45f, kCoinH = 0.12f;

    struct Box {
        glm::vec3 pos, size;
    };
    // Table top, side walls, back wall, the barrier above the plate.
    static const std::vector<Box>& Statics();
    // A pile of `n` coins in flat layers of 42 over the front of the table.
    static std::vector<glm::vec3> InitialPile(int n, std::mt19937& rng);
    // The same count spread over the whole table the way play leaves it: deepest at the plate
    // (a row on its open top too) and thinning out towards the front edge.
    static std::vector<glm::vec3> PlayedPile(int n, std::mt19937& rng);
    // Inside the table top or the plate (more than a few mm deep).
    static bool Tunnelled(const glm::vec3& c, float plateZ);

    // The plate cycle: rest, forward, rest, back.
    struct PlateDriver {
        int state = 0;
        float z = kPlateBackZ, rest = 0.f;
        // Advances one step; true while the plate moves.
        bool Step();
    };

    PusherTestbed(const std::vector<glm::vec3>& coins, const PhysicsSettings& settings);

    // The plate's own cycle and one physics step.
    void StepPhysics();
    // One physics step with the plate moved to `plateZ` when `moving` (an outside cycle).
    void StepPhysics(float plateZ, bool moving);
    float plateZ() const { return _plate.z; }

    // Drops a coin at `p` tilted by `eulerDeg`.
    RigidBody& AddCoin(const glm::vec3& p, const glm::vec3& eulerDeg = glm::vec3(0.f));
    // Takes a coin away (fallen over the edge and collected).
    void RemoveCoin(size_t i);
    const std::vector<RigidBody*>& coins() const { return _coins; }

    Scene& scene() { return _scene; }
    PhysicsWorld& physics() { return _scene.physics(); }

  private:
    Scene _scene;
    PlateDriver _plate;
    RigidBody* _plateBody = nullptr;
    std::vector<RigidBody*> _coins;
};

}  // namespace engine
