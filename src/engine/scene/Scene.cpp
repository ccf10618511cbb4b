/*
 * Keeps a tree of game objects, moves them in and out of the running world, and drives their
 * behaviours and physics through a frame. Objects join through Adopt or AdoptAt, which set the
 * scene, attach the tree and call RefreshLive last. Behaviours sit in a slot list that ForLive
 * walks for the update hooks, with pending Starts run before Update and before each fixed step.
 * Destroy only marks and queues; FlushDestroyed does the teardown later, so callbacks can still
 * hold raw pointers in between.
 */
#include "engine/scene/Scene.h"

#include <algorithm>
#include <cassert>

#include "engine/physics/Physics.h"
#include "engine/platform/Log.h"
#include "engine/scene/SceneLoader.h"

namespace engine {

Scene::Scene(std::string name) : _name(std::move(name)) {}

Scene::~Scene() {
    // Objects go first (their colliders leave the physics world), then the world.
    for (auto& r : _roots)
        r->_destroyPending = true;
    // DestroyNow takes the object out of _roots through DetachFromParent, which is what ends this
    // loop. Left to member destruction, _physics would be freed before _roots, because it is
    // declared after it.
    while (!_roots.empty()) {
        GameObject* g = _roots.back().get();
        DestroyNow(g);
    }
    _physics.reset();
}

GameObject& Scene::CreateGameObject(const std::string& name, Transform* parent) {
    return Adopt(GameObject::CreateDetached(name), parent);
}

GameObject& Scene::Adopt(std::unique_ptr<GameObject> obj, Transform* parent,
                         bool worldPositionStays) {
    assert(obj && "Adopt needs an object");
    GameObject& ref = *obj;
    // Read the world pose while the object is still detached; once it is attached, the parent's
    // pose is part of it.
    glm::vec3 wp = ref.transform().position();
    glm::quat wr = ref.transform().rotation();
    ref.SetSceneRecursive(this);
    if (parent) {
        assert(parent->gameObject().scene() == this && "parent lives in another scene");
        parent->gameObject().AttachChild(std::move(obj));
        if (worldPositionStays) ref.transform().SetPositionAndRotation(wp, wr);
    } else {
        _roots.push_back(std::move(obj));
    }
    ref.transform().MarkDirty();
    ref.RefreshLive();
    return ref;
}

namespace {
void PlaceInstance(GameObject& g, const glm::vec3& position, const glm::quat& rotation) {
    g.transform().SetPositionAndRotation(position, rotation);
}
}  // namespace

// Attaching comes before placing because a world pose can only be turned into a local one once the
// parent is known.
GameObject& Scene::AdoptAt(std::unique_ptr<GameObject> g, const glm::vec3& position,
                           const glm::quat& rotation, Transform* parent) {
    GameObject* raw = g.get();
    // Place before adopting so Awake/OnEnable and the physics body see the final pose.
    raw->SetSceneRecursive(this);
    if (parent) {
        parent->gameObject().AttachChild(std::move(g));
    } else {
        _roots.push_back(std::move(g));
    }
    PlaceInstance(*raw, position, rotation);
    raw->RefreshLive();
    return *raw;
}

GameObject& Scene::Instantiate(const Prefab& prefab, Transform* parent) {
    return Adopt(prefab.Build(), parent, false);
}

GameObject& Scene::Instantiate(const Prefab& prefab, const glm::vec3& position,
                               const glm::quat& rotation, Transform* parent) {
    return AdoptAt(prefab.Build(), position, rotation, parent);
}

GameObject& Scene::Instantiate(const GameObject& original, const glm::vec3& position,
                               const glm::quat& rotation, Transform* parent) {
    return AdoptAt(SceneLoader::Copy(original), position, rotation, parent);
}

GameObject& Scene::Instantiate(const GameObject& original, Transform* parent) {
    return Adopt(SceneLoader::Copy(original), parent, false);
}

// Marks the whole subtree but queues only its top, since DestroyNow takes the children along. A
// later call for a child returns at the first test; a child destroyed before its parent leaves
// both queued, which FlushDestroyed sorts out.
void Scene::Destroy(GameObject* obj) {
    if (!obj || obj->_destroyPending) return;
    assert(obj->scene() == this && "object belongs to another scene");
    std::function<void(GameObject&)> mark = [&](GameObject& g) {
        g._destroyPending = true;
        for (Transform* c : g.transform().children())
            mark(c->gameObject());
    };
    mark(*obj);
    _destroyObjects.push_back(obj);
}

void Scene::Destroy(Component* c) {
    if (!c || c->_destroyPending) return;
    c->_destroyPending = true;
    _destroyComponents.push_back(c);
}

void Scene::DestroyNow(GameObject* obj) {
    // Leave the world first (OnDisable, bodies out), then OnDestroy, then free.
    std::vector<GameObject*> all;
    std::function<void(GameObject*)> collect = [&](GameObject* g) {
        all.push_back(g);
        for (Transform* c : g->transform().children())
            collect(&c->gameObject());
    };
    // The list is gathered before the hooks run, and _dying is set on all of it before
    // RefreshLive, so the tree leaves the world as a whole.
    collect(obj);
    for (GameObject* g : all)
        g->_dying = true;
    obj->RefreshLive();
    for (GameObject* g : all) {
        for (auto& c : g->_components)
            c->OnDestroyed();
    }
    std::unique_ptr<GameObject> owned = obj->DetachFromParent();
    owned.reset();
}

void Scene::FlushDestroyed() {
    // Destroy hooks may destroy more; loop until nothing is left.
    while (!_destroyComponents.empty() || !_destroyObjects.empty()) {
        // Hooks below may call Destroy, which appends to the member list, so the loop works on a
        // moved-out batch. The clear gives the moved-from vector a known state.
        auto comps = std::move(_destroyComponents);
        _destroyComponents.clear();
        for (Component* c : comps) {
            GameObject* g = c->_owner;
            if (g->_destroyPending) continue;  // goes with its object
            if (c->_live) {
                c->_live = false;
                c->OnLeaveWorld();
            }
            c->OnDestroyed();
            std::erase_if(g->_components, [c](const auto& p) { return p.get() == c; });
        }
        auto objs = std::move(_destroyObjects);
        _destroyObjects.clear();
        // An object whose ancestor is also queued goes with the ancestor.
        std::vector<GameObject*> tops;
        for (GameObject* g : objs) {
            bool covered = false;
            // Destroy(plate) and then Destroy(table), with plate under table, queues both; plate
            // is covered, so only table reaches DestroyNow and takes plate with it.
            for (GameObject* h : objs) {
                if (h != g && g->transform().IsChildOf(h->transform())) {
                    covered = true;
                    break;
                }
            }
            if (!covered) tops.push_back(g);
        }
        for (GameObject* g : tops)
            DestroyNow(g);
    }
}

namespace {
// Tests a parent before its children, and a parent that does not match does not stop the search
// below it. With firstOnly, out must be empty on entry, because a filled out is the signal that
// unwinds the recursion.
void FindAll(const GameObject& g, const std::function<bool(const GameObject&)>& pred,
             std::vector<GameObject*>* out, bool firstOnly) {
    if (pred(g)) {
        out->push_back(const_cast<GameObject*>(&g));
        if (firstOnly) return;
    }
    for (Transform* c : g.transform().children()) {
        FindAll(c->gameObject(), pred, out, firstOnly);
        if (firstOnly && !out->empty()) return;
    }
}
}  // namespace

// "Table/Plate" splits into head "Table" and rest "Plate", which is looked up below that root. If
// several roots share the head name, one that lacks the rest does not end the search.
GameObject* Scene::Find(const std::string& nameOrPath) const {
    size_t slash = nameOrPath.find('/');
    std::string head = nameOrPath.substr(0, slash);
    for (const auto& r : _roots) {
        if (r->_destroyPending || r->name() != head) continue;
        if (slash == std::string::npos) return r.get();
        if (Transform* t = r->transform().Find(nameOrPath.substr(slash + 1)))
            return &t->gameObject();
    }
    return nullptr;
}

GameObject* Scene::FindByName(const std::string& name) const {
    std::vector<GameObject*> out;
    for (const auto& r : _roots) {
        FindAll(
            *r, [&](const GameObject& g) { return !g.isDestroyed() && g.name() == name; }, &out,
            true);
        if (!out.empty()) return out.front();
    }
    return nullptr;
}

GameObject* Scene::FindWithTag(const std::string& tag) const {
    std::vector<GameObject*> out;
    for (const auto& r : _roots) {
        FindAll(
            *r,
            [&](const GameObject& g) {
                return !g.isDestroyed() && g.activeInHierarchy() && g.tag() == tag;
            },
            &out, true);
        if (!out.empty()) return out.front();
    }
    return nullptr;
}

std::vector<GameObject*> Scene::FindGameObjectsWithTag(const std::string& tag) const {
    std::vector<GameObject*> out;
    for (const auto& r : _roots) {
        FindAll(
            *r,
            [&](const GameObject& g) {
                return !g.isDestroyed() && g.activeInHierarchy() && g.tag() == tag;
            },
            &out, false);
    }
    return out;
}

// Indices and fresh counts let fn add objects during the walk. It must not detach any, as that
// would shift the indices and skip a sibling; Destroy is fine because it only marks.
void Scene::ForEach(const std::function<void(GameObject&)>& fn) const {
    std::function<void(GameObject&)> walk = [&](GameObject& g) {
        fn(g);
        for (size_t i = 0; i < g.transform().childCount(); ++i)
            walk(g.transform().GetChild(i)->gameObject());
    };
    for (size_t i = 0; i < _roots.size(); ++i)
        walk(*_roots[i]);
}

// Creates the world with default settings, so a call made before SetPhysicsSettings trips the
// assertion there.
PhysicsWorld& Scene::physics() {
    if (!_physics) _physics = std::make_unique<PhysicsWorld>();
    return *_physics;
}

void Scene::SetPhysicsSettings(const PhysicsSettings& s) {
    assert(!_physics && "physics settings must be set before the world exists");
    _physics = std::make_unique<PhysicsWorld>(s);
}

void Scene::Start() {
    if (_started) return;
    _started = true;
    for (size_t i = 0; i < _roots.size(); ++i)
        _roots[i]->RefreshLive();
}

void Scene::RegisterBehaviour(Behaviour* b) {
    b->_slot = static_cast<int>(_behaviours.size());
    _behaviours.push_back(b);
}

// The slot is blanked, not erased, so a ForLive loop in progress keeps its indices. With _slot at
// -1 afterwards, a second call changes nothing.
void Scene::UnregisterBehaviour(Behaviour* b) {
    if (b->_slot >= 0 && b->_slot < static_cast<int>(_behaviours.size()) &&
        _behaviours[static_cast<size_t>(b->_slot)] == b) {
        _behaviours[static_cast<size_t>(b->_slot)] = nullptr;
        _behavioursHoles = true;
    }
    b->_slot = -1;
}

// [A, null, C] becomes [A, C] and the slot of C goes from 2 to 1. This waits while a ForLive is
// running, since shifting entries would make that loop skip behaviours.
void Scene::Compact() {
    if (!_behavioursHoles || _iterating > 0) return;
    std::erase(_behaviours, nullptr);
    for (size_t i = 0; i < _behaviours.size(); ++i)
        _behaviours[i]->_slot = static_cast<int>(i);
    _behavioursHoles = false;
}

void Scene::RunPendingStarts() {
    while (!_pendingStart.empty()) {
        // A Start may queue more behaviours; they land in the emptied member list and the outer
        // loop starts them within the same call.
        auto batch = std::move(_pendingStart);
        _pendingStart.clear();
        for (Behaviour* b : batch)
            b->_startQueued = false;
        for (Behaviour* b : batch) {
            // A behaviour may leave the world while earlier ones start; skip it then (it is
            // queued again when it comes back).
            if (b->_started || !b->_live) continue;
            b->_started = true;
            b->Start();
        }
    }
}

// A behaviour whose _unusedHooks has a bit of the mask set is skipped. n is fixed up front, so
// behaviours registered during the loop wait for the next pass. _iterating is a counter, so a pass
// begun inside a hook does not let Compact run under the outer one.
template <class Fn>
void Scene::ForLive(unsigned char unused, Fn&& fn) {
    Compact();
    ++_iterating;
    size_t n = _behaviours.size();
    for (size_t i = 0; i < n; ++i) {
        Behaviour* b = _behaviours[i];
        if (b && b->_live && b->_started && !(b->_unusedHooks & unused)) fn(b);
    }
    --_iterating;
    Compact();
}

void Scene::Update(float dt) {
    if (!_started) return;
    RunPendingStarts();
    ForLive(Behaviour::kNoUpdate, [](Behaviour* b) { b->Update(); });
}

void Scene::FixedUpdate(float dt) {
    if (!_started) return;
    _fixedAccumulator += dt;
    int steps = 0;
    // The factor lets a step run when rounding leaves the sum a hair short. A 0.04 s frame at 1/60
    // s runs two steps and keeps about 0.0067 s for the next frame.
    while (_fixedAccumulator >= fixedDeltaTime * 0.9999f && steps < maxStepsPerFrame) {
        RunFixedStep(fixedDeltaTime);
        _fixedAccumulator -= fixedDeltaTime;
        ++steps;
    }
    // Behind by more than the frame allows: drop the backlog rather than spiral.
    if (steps == maxStepsPerFrame && _fixedAccumulator > fixedDeltaTime) _fixedAccumulator = 0.f;
}

// Starts run in each step, so a behaviour queued by one step's trigger callbacks is started before
// the next step's FixedUpdate. Without a physics world only the hooks run, and none is created
// here.
void Scene::RunFixedStep(float step, bool force) {
    if (!_started) return;
    RunPendingStarts();
    ForLive(Behaviour::kNoFixedUpdate, [](Behaviour* b) { b->FixedUpdate(); });
    if (_physics && (force || Physics::autoSimulation())) {
        _physics->Step(step);
        DeliverTriggerEvents();
    }
}

void Scene::DeliverTriggerEvents() {
    std::vector<TriggerEvent> events = _physics->TakeEvents();
    for (const TriggerEvent& e : events) {
        // Either side may have been destroyed by an earlier callback of this batch.
        // Components are only freed at the end of the frame, so the pointers are valid here.
        if (!e.trigger->isLive() || !e.other->isLive()) continue;
        GameObject& item = e.other->gameObject();
        GameObject& volume = e.trigger->gameObject();
        // Destroy leaves _live alone, so an object can be pending destruction while its collider
        // is still live; that needs its own test.
        if (item.isDestroyed() || volume.isDestroyed()) continue;
        for (Behaviour* b : item.GetComponents<Behaviour>()) {
            if (!b->isLive() || !e.trigger->isLive()) continue;
            if (e.enter) {
                b->OnTriggerEnter(*e.trigger);
            } else {
                b->OnTriggerExit(*e.trigger);
            }
        }
        for (Behaviour* b : volume.GetComponents<Behaviour>()) {
            if (!b->isLive() || !e.other->isLive()) continue;
            if (e.enter) {
                b->OnTriggerEnter(*e.other);
            } else {
                b->OnTriggerExit(*e.other);
            }
        }
    }
}

void Scene::LateUpdate(float dt) {
    if (!_started) return;
    ForLive(Behaviour::kNoLateUpdate, [](Behaviour* b) { b->LateUpdate(); });
}

}  // namespace engine
