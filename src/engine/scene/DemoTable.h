#pragma once
// Behaviours of the demo pusher table (resources/scenes/demo.json): a plate that slides back
// and forth, a table that drops coins where it is told, and the front-edge volume that
// collects what falls over the edge.
#include <glm/glm.hpp>

#include "engine/scene/Registry.h"

namespace engine {

class RigidBody;

// Moves its kinematic body along z between two local positions, resting at each end.
class DemoPlate : public Behaviour {
  public:
    static void Describe(TypeBuilder<DemoPlate>& t);
    void Start() override;
    void FixedUpdate() override;
    bool moving() const { return _state == 1 || _state == 3; }

  private:
    float _backZ = -3.5f;   // rest position, world z
    float _frontZ = -2.0f;  // forward limit, world z
    float _speed = 2.f;     // units per second
    float _rest = 2.f;      // seconds at each end
    RigidBody* _body = nullptr;
    int _state = 0;  // 0 rest at back, 1 forward, 2 rest at front, 3 back
    float _z = 0.f;
    float _restTime = 0.f;
};

// The table root: drops coins and keeps the tally.
class DemoTable : public Behaviour {
  public:
    static void Describe(TypeBuilder<DemoTable>& t);
    // The live demo table, if any.
    static DemoTable* instance() { return s_instance; }

    // Drops a coin above the table at the x/z of `worldPoint` (clamped to the drop area).
    GameObject* DropCoin(const glm::vec3& worldPoint, bool green = false);
    // Coins lying on (or falling onto) the table.
    int coinCount() const;
    int goldCollected() const { return _goldCollected; }
    int greenCollected() const { return _greenCollected; }
    int lost() const { return _lost; }
    // A coin reached the collecting volume (called by DemoRewardArea).
    void Collect(GameObject& coin);

    void Awake() override;
    void OnDestroy() override;
    void Update() override;

  private:
    PrefabRef _goldCoin;
    PrefabRef _greenCoin;
    glm::vec3 _dropMin{-2.6f, 2.f, -2.f};  // drop area (world); y is the drop height
    glm::vec3 _dropMax{2.6f, 2.f, 3.f};
    float _lostBelowY = -10.f;
    int _goldCollected = 0;
    int _greenCollected = 0;
    int _lost = 0;
    static inline DemoTable* s_instance = nullptr;
};

// On the trigger volume under the front edge: coins entering it are collected.
class DemoRewardArea : public Behaviour {
  public:
    static void Describe(TypeBuilder<DemoRewardArea>&) {}
    void OnTriggerEnter(Collider& other) override;
};

void RegisterDemoComponents();

}  // namespace engine
