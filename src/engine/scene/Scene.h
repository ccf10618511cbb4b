#pragma once
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/GameObject.h"

namespace engine {

class PhysicsWorld;
struct PhysicsSettings;
class Prefab;

// A set of scene objects with their own physics world. A scene is built (from code or JSON,
// possibly off the main thread) and then started; only a started scene runs behaviours and
// physics. Everything after Start is main-thread only.
class Scene {
  public:
    explicit Scene(std::string name = "Scene");
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return _name; }
    bool started() const { return _started; }

    GameObject& CreateGameObject(const std::string& name, Transform* parent = nullptr);
    // Takes a detached object tree in (at the top level, or under `parent`).
    GameObject& Adopt(std::unique_ptr<GameObject> obj, Transform* parent = nullptr,
                      bool worldPositionStays = false);

    // A copy of a template at a world pose; `parent` nullptr puts it at the top level.
    GameObject& Instantiate(const Prefab& prefab, const glm::vec3& position,
                            const glm::quat& rotation, Transform* parent = nullptr);
    // Keeps the template's own pose (relative to `parent` when given).
    GameObject& Instantiate(const Prefab& prefab, Transform* parent = nullptr);
    // A copy of an existing object tree, references inside the tree pointing into the copy.
    GameObject& Instantiate(const GameObject& original, const glm::vec3& position,
                            const glm::quat& rotation, Transform* parent = nullptr);
    GameObject& Instantiate(const GameObject& original, Transform* parent = nullptr);

    // Deferred: the object (with its children) or component goes away at the end of the frame.
    void Destroy(GameObject* obj);
    void Destroy(Component* c);
    // Runs the pending destroys now (the frame loop calls this at the end of every frame).
    void FlushDestroyed();

    // Finds a top-level object by name, or any object by a path ("Table/Plate").
    GameObject* Find(const std::string& nameOrPath) const;
    // Depth-first search of the whole scene by object name.
    GameObject* FindByName(const std::string& name) const;
    GameObject* FindWithTag(const std::string& tag) const;
    std::vector<GameObject*> FindGameObjectsWithTag(const std::string& tag) const;
    const std::vector<std::unique_ptr<GameObject>>& roots() const { return _roots; }
    // Visits every object, parents before children.
    void ForEach(const std::function<void(GameObject&)>& fn) const;

    // The scene's physics world (created on first use).
    PhysicsWorld& physics();
    bool hasPhysics() const { return _physics != nullptr; }
    // Creates the physics world with these settings (before any collider goes live).
    void SetPhysicsSettings(const PhysicsSettings& s);

    // Makes the scene run: Awake/OnEnable for active objects, bodies join the physics world.
    void Start();

    // One frame's work, in frame-loop order. The SceneManager calls these from the App phases;
    // tests call them by hand.
    void Update(float dt);
    // Runs as many fixed steps as the accumulated (scaled) time allows.
    void FixedUpdate(float dt);
    // Exactly one fixed step of `step` seconds: FixedUpdate, the physics step (when automatic
    // simulation is on or `force`), trigger callbacks.
    void RunFixedStep(float step, bool force = false);
    void LateUpdate(float dt);
    void EndOfFrame() { FlushDestroyed(); }

    // Fixed physics step length (seconds) and the most steps one frame may run.
    float fixedDeltaTime = 1.f / 60.f;
    int maxStepsPerFrame = 4;

  private:
    // Adopts a fresh instance at a world pose, placed before it goes live.
    GameObject& AdoptAt(std::unique_ptr<GameObject> g, const glm::vec3& position,
                        const glm::quat& rotation, Transform* parent);
    friend class GameObject;
    friend class Behaviour;
    void RegisterBehaviour(Behaviour* b);
    void UnregisterBehaviour(Behaviour* b);
    void RunPendingStarts();
    void Compact();
    template <class Fn>
    void ForLive(unsigned char unused, Fn&& fn);
    void DestroyNow(GameObject* obj);
    void DeliverTriggerEvents();

    std::string _name;
    bool _started = false;
    std::vector<std::unique_ptr<GameObject>> _roots;
    std::vector<Behaviour*> _behaviours;  // live behaviours; nullptr slots are compacted
    bool _behavioursHoles = false;
    int _iterating = 0;
    std::vector<Behaviour*> _pendingStart;
    std::vector<GameObject*> _destroyObjects;
    std::vector<Component*> _destroyComponents;
    std::unique_ptr<PhysicsWorld> _physics;
    float _fixedAccumulator = 0.f;
};

}  // namespace engine
