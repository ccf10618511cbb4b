#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"

class btRigidBody;
class btCollisionShape;

namespace engine {

class RigidBody;
class PhysicsWorld;
struct PhysicsBody;

constexpr uint32_t kAllLayers = 0xffffffffu;

// Named physics layers (0..31). "Default" is layer 0; other names get the next free number the
// first time a scene or a caller uses them. Thread-safe.
class Layers {
  public:
    static int NameToLayer(const std::string& name);  // -1 when unknown
    static std::string LayerToName(int layer);        // empty when unnamed
    // Returns the layer of `name`, assigning a free one first if needed (-1 when all are used).
    static int Define(const std::string& name);
    // Bit mask of the named layers; unknown names are ignored.
    static uint32_t GetMask(std::initializer_list<std::string> names);
    static void ResetForTests();
};

// Global switches of the physics step.
class Physics {
  public:
    // When off, the frame loop still runs FixedUpdate but bodies do not move and no trigger
    // events arrive; Scene::RunFixedStep(step, true) steps by hand.
    static bool autoSimulation() { return s_autoSimulation; }
    static void SetAutoSimulation(bool on) { s_autoSimulation = on; }
    // Thread count that new PhysicsSettings start with (1 unless the program sets it).
    static int defaultThreads() { return s_defaultThreads; }
    static void SetDefaultThreads(int n) { s_defaultThreads = n; }
    // Whether new PhysicsSettings start with coinContactsAnyTilt (off unless the program turns
    // it on: the game's --coin-contacts).
    static bool defaultCoinContactsAnyTilt() { return s_defaultCoinContactsAnyTilt; }
    static void SetDefaultCoinContactsAnyTilt(bool on) { s_defaultCoinContactsAnyTilt = on; }
    // Whether new PhysicsSettings start with pushOutOfFixedBodies (on unless the program turns
    // it off: the game's --push-out).
    static bool defaultPushOutOfFixedBodies() { return s_defaultPushOutOfFixedBodies; }
    static void SetDefaultPushOutOfFixedBodies(bool on) { s_defaultPushOutOfFixedBodies = on; }

  private:
    static inline bool s_autoSimulation = true;
    static inline int s_defaultThreads = 1;
    static inline bool s_defaultCoinContactsAnyTilt = false;
    static inline bool s_defaultPushOutOfFixedBodies = true;
};

enum class ColliderShape { Box, Sphere, Cylinder, ConvexHull };

template <>
struct EnumNames<ColliderShape> {
    static constexpr bool defined = true;
    static inline const std::vector<std::pair<ColliderShape, const char*>> list = {
        {ColliderShape::Box, "box"},
        {ColliderShape::Sphere, "sphere"},
        {ColliderShape::Cylinder, "cylinder"},
        {ColliderShape::ConvexHull, "convexHull"},
    };
};

// The collision shape of an object. Without a RigidBody on the same object it is a static
// collider (moved only by moving its transform). Sizes are in the object's local units and
// follow its world scale. A trigger collider makes no contacts; bodies entering it raise
// OnTriggerEnter on the behaviours of both objects.
class Collider : public Component {
  public:
    Collider();
    ~Collider() override;

    ColliderShape shape = ColliderShape::Box;
    glm::vec3 size{1.f};            // box: full size
    glm::vec3 center{0.f};          // offset in local space
    float radius = 0.5f;            // sphere, cylinder
    float height = 1.f;             // cylinder, along local y
    std::vector<glm::vec3> points;  // convex hull, local space
    bool isTrigger = false;
    float friction = 0.5f;
    float rollingFriction = 0.f;
    float restitution = 0.f;

    RigidBody* attachedRigidBody() const;
    // World bounds of the shape (empty box when not in a physics world).
    void GetWorldBounds(glm::vec3* min, glm::vec3* max) const;
    btRigidBody* btBody() const;
    PhysicsBody* physicsBody() const { return _body.get(); }
    // Re-creates the Bullet object after a change of the fields above.
    void Rebuild();

    static void Describe(TypeBuilder<Collider>& t);

  protected:
    void OnEnterWorld() override;
    void OnLeaveWorld() override;

  private:
    friend class PhysicsWorld;
    friend class RigidBody;
    std::unique_ptr<PhysicsBody> _body;
    PhysicsWorld* _world = nullptr;
};

enum class ForceMode { Force, Impulse, VelocityChange, Acceleration };

// Makes the object's collider a moving body. Kinematic bodies follow MovePosition/MoveRotation
// (or their transform) and push dynamic ones; they are not moved by the simulation.
class RigidBody : public Component {
  public:
    float mass() const { return _mass; }
    void SetMass(float m);
    bool useGravity() const { return _useGravity; }
    void SetUseGravity(bool on);
    bool isKinematic() const { return _isKinematic; }
    void SetKinematic(bool on);
    float drag() const { return _drag; }
    void SetDrag(float d);
    float angularDrag() const { return _angularDrag; }
    void SetAngularDrag(float d);
    // Resting bodies with this flag are frozen out of the simulation after a short rest and
    // thawed when something moving touches them. Meant for the many small items of a pile.
    bool restFreeze() const { return _restFreeze; }
    void SetRestFreeze(bool on);

    glm::vec3 velocity() const;
    void SetVelocity(const glm::vec3& v);
    glm::vec3 angularVelocity() const;
    void SetAngularVelocity(const glm::vec3& w);
    void AddForce(const glm::vec3& f, ForceMode mode = ForceMode::Force);

    // Pose of the body (the transform follows it after every step).
    glm::vec3 position() const;
    glm::quat rotation() const;
    // Teleport: body and transform jump there at once.
    void SetPosition(const glm::vec3& p);
    void SetRotation(const glm::quat& q);
    // Kinematic motion target reached at the end of the next physics step (contacts push what
    // is in the way); for dynamic bodies the same as a teleport.
    void MovePosition(const glm::vec3& p);
    void MoveRotation(const glm::quat& q);

    // Asleep in the simulation (Bullet deactivation) or frozen by restFreeze.
    bool IsSleeping() const;
    bool isFrozen() const;
    void Sleep();
    void WakeUp();

    Collider* collider() const;
    static void Describe(TypeBuilder<RigidBody>& t);

  protected:
    void OnEnterWorld() override;
    void OnLeaveWorld() override;

  private:
    friend class PhysicsWorld;
    friend class Collider;
    PhysicsBody* live() const;
    float _mass = 1.f;
    bool _useGravity = true;
    bool _isKinematic = false;
    float _drag = 0.f;
    float _angularDrag = 0.05f;
    bool _restFreeze = false;
    glm::vec3 _initialVelocity{0.f};
};

struct RaycastHit {
    Collider* collider = nullptr;
    glm::vec3 point{0.f};
    glm::vec3 normal{0.f};
    float distance = 0.f;
    GameObject* gameObject() const { return collider ? &collider->gameObject() : nullptr; }
};

enum class QueryTriggers { Ignore, Collide };

// Solver, broadphase and resting settings of one world. The defaults are tuned for coin piles
// (see bench/physics_bench.cpp).
struct PhysicsSettings {
    glm::vec3 gravity{0.f, -9.81f, 0.f};
    // Broadphase bounds: everything of interest lies inside; tight bounds keep pairs few.
    glm::vec3 worldMin{-60.f, -40.f, -60.f};
    glm::vec3 worldMax{60.f, 60.f, 60.f};
    int solverIterations = 10;
    float sleepLinear = 0.3f;  // Bullet deactivation thresholds
    float sleepAngular = 0.5f;
    // restFreeze: a body slower than these for freezeTime seconds is frozen; a frozen body is
    // thawed when a body moving faster than wakeSpeed (or a moving kinematic body) comes within
    // wakeDistance of it.
    // Bullet piles of thin cylinders never come fully to rest: contacts rock at up to ~0.3 units/s.
    // Freezing below that and thawing only for clearly faster movers keeps a resting pile still.
    float freezeLinear = 0.3f;
    float freezeAngular = 1.5f;
    float freezeTime = 0.3f;
    // A resting body whose supports all hold still (static, frozen, or freezing with it) may
    // freeze after this shorter rest.
    float supportedFreezeTime = 0.2f;
    float wakeSpeed = 0.6f;
    float wakeDistance = 0.03f;
    // A body rocking in place (within restDrift units and restDriftAngle radians of where its
    // rest began) is at rest even above freezeLinear/freezeAngular: coins deep in a pile never
    // get fully still under the solver's pressure.
    float restDrift = 0.01f;
    float restDriftAngle = 0.05f;
    bool restFreezeEnabled = true;
    // Analytic face contacts for coins lying on coins or boxes (DiscContacts.h).
    bool discContacts = true;
    // Every coin-box pair and every tilted coin pair through our own routines too, so the
    // general convex test never runs for a coin. Off: tilted coins and coins against a box's
    // side go through Bullet's general test. In steady play on the game's table it spills
    // within the seeds' spread of the general path, but the game's first table spills twice as
    // much in its first minute and the tapping feel test runs a third over its reference
    // (docs/scene-and-physics.md, "The point between the samples"), so it stays off by default.
    bool coinContactsAnyTilt = Physics::defaultCoinContactsAnyTilt();
    // A moving body found more than 2 cm inside the table or a kinematic body (the plate) after
    // the solver is pushed out, a cm a step. On the benchmark table it ends the tunnels at the
    // plate's front face. On the game's table it spills no more than without it once the play is
    // compared over nudged runs (docs/scene-and-physics.md, "The plate's front face"). On by
    // default since coins tipping off an edge rest on it (DiscContacts.cpp): without it the
    // deep-pile feel test spills too little when built with clang ("A coin tipping off an
    // edge").
    bool pushOutOfFixedBodies = Physics::defaultPushOutOfFixedBodies();
    // Threads for the narrowphase (our coin contacts; see ParallelNarrowphase.h). 0 or 1: all on
    // the stepping thread. Results are the same for every count.
    int threads = Physics::defaultThreads();
};

struct PhysicsStats {
    int bodies = 0;     // moving (non-static) bodies, frozen ones included
    int awake = 0;      // moving bodies the solver works on
    int frozen = 0;     // frozen by restFreeze
    int manifolds = 0;  // contact manifolds after the last step
    int freezes = 0;    // freezes and thaws in the last step
    int thaws = 0;
    int unjammed = 0;   // bodies held back by continuous collision, velocity cut to their motion
    int pushedOut = 0;  // bodies found deep inside a static or kinematic body and pushed out
    long steps = 0;     // steps the world has run since it was made
    // Time of the last step by stage (ms): bounds and broadphase pairs; the narrowphase split
    // into our coin contacts and Bullet's general convex test; the solver; the rest (moved
    // transforms in, integration, islands, freezing and thawing, poses back out). On several
    // threads the general test's time is summed over them and ours is the narrowphase's rest.
    double broadphaseMs = 0, ourContactsMs = 0, generalContactsMs = 0, solverMs = 0, otherMs = 0;
    int ourPairs = 0, generalPairs = 0;  // narrowphase calls of the last step
    int parallelPairs = 0;  // of ourPairs and generalPairs, those answered on the job pool
    // Of ourPairs, those answered by the pair's last answer: proven apart along the same
    // direction, or both bodies still where they were (coinContactsAnyTilt).
    int keptApartPairs = 0, keptTouchingPairs = 0;
};

struct TriggerEvent {
    Collider* trigger;
    Collider* other;
    bool enter;  // false: exit
};

// A Bullet world. Owned by a Scene; colliders add themselves while they are live.
class PhysicsWorld {
  public:
    explicit PhysicsWorld(const PhysicsSettings& settings = {});
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    const PhysicsSettings& settings() const { return _settings; }
    void SetGravity(const glm::vec3& g);

    // One step of `dt` seconds: pulls moved transforms and kinematic targets in, simulates,
    // writes poses back, then collects trigger enters/exits (see TakeEvents).
    void Step(float dt);
    // Trigger events of the steps since the last call, in the order they were found.
    std::vector<TriggerEvent> TakeEvents();

    // Closest hit along the ray within maxDistance on the layers of `layerMask`.
    bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                 RaycastHit* hit, uint32_t layerMask = kAllLayers,
                 QueryTriggers triggers = QueryTriggers::Ignore) const;

    PhysicsStats stats() const;

    // Moves every awake moving body by `offset` (frozen, static and kinematic bodies stay). For
    // comparing settings on a table that starts the same way in every run: a few micrometres
    // make each run a pile of its own.
    void Nudge(const glm::vec3& offset);

  private:
    friend class Collider;
    friend class RigidBody;
    struct Impl;
    void Add(PhysicsBody* b);
    void Remove(PhysicsBody* b);
    void Freeze(PhysicsBody* b);
    void Thaw(PhysicsBody* b);
    void TrackRest(PhysicsBody* b, float dt);
    void PushOutOfFixedBodies();
    bool HoldsStill(const PhysicsBody* s) const;
    void FreezeSupported(const std::vector<PhysicsBody*>& candidates,
                         const std::vector<std::pair<PhysicsBody*, PhysicsBody*>>& supports);
    void ApplyBodyKind(PhysicsBody* b);
    void AddToBullet(PhysicsBody* b);
    void RemoveFromBullet(PhysicsBody* b);

    PhysicsSettings _settings;
    std::unique_ptr<Impl> _impl;
};

}  // namespace engine
