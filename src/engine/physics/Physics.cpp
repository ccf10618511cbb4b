#include "engine/physics/Physics.h"

#include <btBulletDynamicsCommon.h>

#include <BulletCollision/BroadphaseCollision/btAxisSweep3.h>
#include <algorithm>
#include <array>
#include <cassert>
#include <chrono>
#include <cmath>

#include "engine/physics/DiscContacts.h"
#include "engine/physics/ParallelNarrowphase.h"
#include "engine/physics/Prefetch.h"
#include "engine/platform/Log.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Scene.h"

extern btScalar gDeactivationTime;

namespace engine {

// ---------------------------------------------------------------------------------------------
// Layers

namespace {
std::mutex g_layerMutex;
std::array<std::string, 32> g_layerNames = {"Default"};
}  // namespace

int Layers::NameToLayer(const std::string& name) {
    std::lock_guard lock(g_layerMutex);
    for (int i = 0; i < 32; ++i) {
        if (g_layerNames[static_cast<size_t>(i)] == name) return i;
    }
    return -1;
}

std::string Layers::LayerToName(int layer) {
    if (layer < 0 || layer > 31) return {};
    std::lock_guard lock(g_layerMutex);
    return g_layerNames[static_cast<size_t>(layer)];
}

int Layers::Define(const std::string& name) {
    std::lock_guard lock(g_layerMutex);
    for (int i = 0; i < 32; ++i) {
        if (g_layerNames[static_cast<size_t>(i)] == name) return i;
    }
    // Low numbers are kept for the engine's conventional layers.
    for (int i = 8; i < 32; ++i) {
        if (g_layerNames[static_cast<size_t>(i)].empty()) {
            g_layerNames[static_cast<size_t>(i)] = name;
            return i;
        }
    }
    return -1;
}

uint32_t Layers::GetMask(std::initializer_list<std::string> names) {
    uint32_t m = 0;
    for (const auto& n : names) {
        int l = NameToLayer(n);
        if (l >= 0) m |= 1u << l;
    }
    return m;
}

void Layers::ResetForTests() {
    std::lock_guard lock(g_layerMutex);
    g_layerNames = {"Default"};
}

// ---------------------------------------------------------------------------------------------
// Bodies

namespace {

btVector3 ToBt(const glm::vec3& v) {
    return {v.x, v.y, v.z};
}
glm::vec3 ToGlm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
btQuaternion ToBt(const glm::quat& q) {
    return {q.x, q.y, q.z, q.w};
}
glm::quat ToGlm(const btQuaternion& q) {
    return glm::quat(q.w(), q.x(), q.y(), q.z());
}

// Collision groups. Frozen bodies are static to Bullet but still meet moving bodies, so the
// kinematic plate can thaw them; static and frozen bodies never meet each other.
enum Group : int {
    kDynamic = 1,
    kStatic = 2,
    kKinematic = 4,
    kFrozen = 8,
    kTriggerVolume = 16,
};
// A contact whose normal leans less than 60 degrees from the vertical carries the upper body.
constexpr float kSupportCos = 0.5f;
// Deeper than this into its support a body is not lying on it at rest.
constexpr float kRestPenetration = 0.004f;
// Deeper than this into the table or the plate a body is pushed out of it after the step.
constexpr float kDeepPenetration = 0.02f;
// At most this far a step (the plate sinks a squeezed coin by a few mm a step).
constexpr float kMaxPushOut = 0.01f;

int MaskOf(int group) {
    switch (group) {
        case kDynamic:
            return kDynamic | kStatic | kKinematic | kFrozen | kTriggerVolume;
        case kStatic:
            return kDynamic;
        case kKinematic:
            return kDynamic | kFrozen;
        case kFrozen:
            return kDynamic | kKinematic;
        case kTriggerVolume:
            return kDynamic;
        default:
            return 0;
    }
}

// Thin cylinders keep their contact points for a realistic slide per step: Bullet's default
// breaking threshold scales with the shape's size and is far smaller than a pushed coin's travel
// per step, so points would be dropped and re-found every step.
class WideCylinderY : public btCylinderShape {
  public:
    WideCylinderY(const btVector3& halfExtents, btScalar threshold)
        : btCylinderShape(halfExtents), _threshold(threshold) {}
    btScalar getContactBreakingThreshold(btScalar) const override { return _threshold; }

  private:
    btScalar _threshold;
};

}  // namespace

struct PhysicsBody {
    enum Kind { Static, Kinematic, Dynamic };
    Collider* collider = nullptr;
    RigidBody* rigid = nullptr;
    Kind kind = Static;
    bool trigger = false;
    bool restFreeze = false;
    bool frozen = false;
    bool inBullet = false;
    float restTime = 0.f;
    // Where the current rest began: a body rocking in place around it is still at rest.
    btVector3 restAnchor{0, 0, 0};
    btQuaternion restAnchorRot{0, 0, 0, 1};
    // Once frozen: what it lay on (static, frozen or frozen with it). Removing one of those lets
    // it fall again.
    std::vector<PhysicsBody*> restsOn;
    bool freezeCandidate = false;  // scratch of the freeze pass
    bool pressedIn = false;        // sunk into what it lies on (scratch too)
    int heldBack = 0;              // steps in a row continuous collision held it back
    float mass = 0.f;
    int group = kStatic;
    int index = -1;       // in the world's list
    uint64_t serial = 0;  // order of joining the world: orders trigger events
    uint64_t seenVersion = 0;
    glm::vec3 builtScale{1.f};
    // Kinematic motion target for the next step.
    bool hasTarget = false;
    bool movedLastStep = false;
    glm::vec3 targetPos{0.f};
    glm::quat targetRot{1, 0, 0, 0};
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionShape> inner;  // the real shape when `shape` is an offset compound
    std::unique_ptr<btRigidBody> body;
};

namespace {

btTransform PoseOf(const Transform& t) {
    btTransform x;
    x.setOrigin(ToBt(t.position()));
    x.setRotation(ToBt(t.rotation()));
    return x;
}

// Smallest full extent of the shape, for continuous collision settings.
float MinExtent(const Collider& c, const glm::vec3& s) {
    glm::vec3 a = glm::abs(s);
    switch (c.shape) {
        case ColliderShape::Box:
            return std::min({c.size.x * a.x, c.size.y * a.y, c.size.z * a.z});
        case ColliderShape::Sphere:
            return 2.f * c.radius * std::max({a.x, a.y, a.z});
        case ColliderShape::Cylinder:
            return std::min(2.f * c.radius * std::min(a.x, a.z), c.height * a.y);
        case ColliderShape::ConvexHull: {
            glm::vec3 lo(1e30f), hi(-1e30f);
            for (const auto& p : c.points) {
                lo = glm::min(lo, p * s);
                hi = glm::max(hi, p * s);
            }
            glm::vec3 d = hi - lo;
            return std::min({d.x, d.y, d.z});
        }
    }
    return 0.1f;
}

constexpr int kHeldBackSteps = 2;

// True when it cut the velocity.
bool LimitToRealMotion(PhysicsBody* b, const btVector3& moved, float dt) {
    // Continuous collision stops a fast body at its first hit and leaves it its velocity for
    // the contacts of the next step to answer. A coin wedged in a pile where they never do
    // gains speed on the spot step after step (100 units/s seen at 1000 coins), and a body that
    // fast thaws everything it touches. Held back twice in a row, it moves as fast as it
    // really moved.
    btRigidBody* body = b->body.get();
    btScalar v2 = body->getLinearVelocity().length2() * dt * dt;
    if (v2 > 16.f * moved.length2() + 1e-4f) {
        if (++b->heldBack >= kHeldBackSteps) {
            body->setLinearVelocity(moved / dt);
            return true;
        }
    } else {
        b->heldBack = 0;
    }
    return false;
}

void BuildShape(PhysicsBody& b, const glm::vec3& scale) {
    const Collider& c = *b.collider;
    glm::vec3 s = glm::abs(scale);
    std::unique_ptr<btCollisionShape> shape;
    switch (c.shape) {
        case ColliderShape::Box:
            shape = std::make_unique<btBoxShape>(ToBt(c.size * 0.5f * s));
            break;
        case ColliderShape::Sphere:
            shape = std::make_unique<btSphereShape>(c.radius * std::max({s.x, s.y, s.z}));
            break;
        case ColliderShape::Cylinder: {
            float r = c.radius * std::max(s.x, s.z);
            shape =
                std::make_unique<WideCylinderY>(btVector3(r, c.height * 0.5f * s.y, r), 0.2f * r);
            break;
        }
        case ColliderShape::ConvexHull: {
            auto hull = std::make_unique<btConvexHullShape>();
            for (const auto& p : c.points)
                hull->addPoint(ToBt(p * scale), false);
            // Bullet pads hulls by their margin (0.04 by default), which would float them.
            hull->setMargin(0.005f);
            hull->recalcLocalAabb();
            shape = std::move(hull);
            break;
        }
    }
    if (c.center != glm::vec3(0.f)) {
        auto compound = std::make_unique<btCompoundShape>(false, 1);
        btTransform off;
        off.setIdentity();
        off.setOrigin(ToBt(c.center * scale));
        compound->addChildShape(off, shape.get());
        b.inner = std::move(shape);
        b.shape = std::move(compound);
    } else {
        b.inner.reset();
        b.shape = std::move(shape);
    }
    b.builtScale = scale;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// World

namespace {

double MsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Bullet's solver, with each manifold and its bodies asked for a few manifolds before it is
// turned into solver rows: a pile's manifolds are spread over megabytes, and the solver's setup
// otherwise waits on memory for each.
class PrefetchingSolver : public btSequentialImpulseConstraintSolver {
  protected:
    void convertContacts(btPersistentManifold** manifolds, int n,
                         const btContactSolverInfo& info) override {
        constexpr int kFar = 8, kNear = 4;
        for (int i = 0; i < n; ++i) {
            if (i + kFar < n) PrefetchManifoldHead(manifolds[i + kFar]);
            if (i + kNear < n) {
                const btPersistentManifold* m = manifolds[i + kNear];
                PrefetchManifoldPoints(m);
                PrefetchBody(m->getBody0());
                PrefetchBody(m->getBody1());
            }
            convertContact(manifolds[i], info);
        }
    }
};

// Bullet's world with the time of each stage of the step taken apart (Debian's Bullet has its
// profiling zones compiled out).
// With our coin contacts the narrowphase goes through ParallelNarrowphase (on one thread, its
// in-order dispatch).
class TimedWorld : public btDiscreteDynamicsWorld {
  public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    double broadphaseMs = 0, narrowphaseMs = 0, solverMs = 0;
    ParallelNarrowphase* parallel = nullptr;

    void performDiscreteCollisionDetection() override {
        auto t0 = std::chrono::steady_clock::now();
        updateAabbs();
        computeOverlappingPairs();
        auto t1 = std::chrono::steady_clock::now();
        btOverlappingPairCache* pairs = m_broadphasePairCache->getOverlappingPairCache();
        if (parallel) {
            parallel->Dispatch(pairs, static_cast<btCollisionDispatcher*>(m_dispatcher1),
                               getDispatchInfo());
        } else {
            m_dispatcher1->dispatchAllCollisionPairs(pairs, getDispatchInfo(), m_dispatcher1);
        }
        broadphaseMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        narrowphaseMs += MsSince(t1);
    }
    void solveConstraints(btContactSolverInfo& info) override {
        auto t0 = std::chrono::steady_clock::now();
        btDiscreteDynamicsWorld::solveConstraints(info);
        solverMs += MsSince(t0);
    }
};

}  // namespace

struct PhysicsWorld::Impl {
    std::unique_ptr<DiscContactFuncs, DiscContactFuncsDeleter> discFuncs;  // outlives the rest
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btBroadphaseInterface> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<TimedWorld> world;
    std::unique_ptr<ParallelNarrowphase> parallel;  // with our coin contacts
    std::vector<PhysicsBody*> bodies;
    std::vector<std::pair<PhysicsBody*, PhysicsBody*>> overlaps;  // (trigger, other), by serial
    uint64_t nextSerial = 1;
    std::vector<TriggerEvent> events;
    int frozenCount = 0;
    int freezes = 0, thaws = 0;
    int unjammed = 0;   // bodies whose velocity was cut to their real motion in the last step
    int pushedOut = 0;  // bodies pushed out of a static or kinematic body in the last step
    long steps = 0;
    PhysicsStats stageStats;  // time split of the last step
};

PhysicsWorld::PhysicsWorld(const PhysicsSettings& settings)
    : _settings(settings), _impl(std::make_unique<Impl>()) {
    btDefaultCollisionConstructionInfo ci;
    // Piles of coins make many pairs; pools avoid a heap allocation per new contact.
    ci.m_defaultMaxPersistentManifoldPoolSize = 65536;
    ci.m_defaultMaxCollisionAlgorithmPoolSize = 65536;
    _impl->config = std::make_unique<btDefaultCollisionConfiguration>(ci);
    _impl->dispatcher = std::make_unique<btCollisionDispatcher>(_impl->config.get());
    if (settings.discContacts)
        _impl->discFuncs =
            RegisterDiscContacts(*_impl->dispatcher, *_impl->config, settings.coinContactsAnyTilt);
    // Sweep and prune over tight bounds finds about half the pairs of the tree broadphase on a
    // pile. Its ray-cast tree stays on: continuous collision of fast coins sweeps through the
    // broadphase every step, and without the tree each sweep visits every object.
    _impl->broadphase = std::make_unique<btAxisSweep3>(
        ToBt(settings.worldMin), ToBt(settings.worldMax), 16384, nullptr, false);
    _impl->solver = std::make_unique<PrefetchingSolver>();
    _impl->world = std::make_unique<TimedWorld>(_impl->dispatcher.get(), _impl->broadphase.get(),
                                                _impl->solver.get(), _impl->config.get());
    // On one thread too: its in-order dispatch fetches the pairs' memory ahead.
    if (_impl->discFuncs) {
        _impl->parallel =
            std::make_unique<ParallelNarrowphase>(settings.threads, _impl->discFuncs.get());
        _impl->world->parallel = _impl->parallel.get();
    }
    _impl->world->setGravity(ToBt(settings.gravity));
    _impl->world->setForceUpdateAllAabbs(false);
    btContactSolverInfo& info = _impl->world->getSolverInfo();
    info.m_numIterations = settings.solverIterations;
    // With split impulse, coins jammed against the infinite-mass plate keep sinking.
    info.m_splitImpulse = false;
    gDeactivationTime = 0.5f;
}

PhysicsWorld::~PhysicsWorld() {
    // Colliders normally leave before the world; detach any that are left.
    for (PhysicsBody* b : _impl->bodies) {
        RemoveFromBullet(b);
        b->index = -1;
        if (b->collider) b->collider->_world = nullptr;
    }
    _impl->bodies.clear();
}

void PhysicsWorld::SetGravity(const glm::vec3& g) {
    _settings.gravity = g;
    _impl->world->setGravity(ToBt(g));
    for (PhysicsBody* b : _impl->bodies) {
        if (b->kind == PhysicsBody::Dynamic && b->rigid && b->rigid->useGravity())
            b->body->setGravity(ToBt(g));
    }
}

void PhysicsWorld::AddToBullet(PhysicsBody* b) {
    if (b->inBullet) return;
    _impl->world->addRigidBody(b->body.get(), b->group, MaskOf(b->group));
    b->inBullet = true;
}

void PhysicsWorld::RemoveFromBullet(PhysicsBody* b) {
    if (!b->inBullet) return;
    _impl->world->removeRigidBody(b->body.get());
    b->inBullet = false;
}

void PhysicsWorld::ApplyBodyKind(PhysicsBody* b) {
    btRigidBody* body = b->body.get();
    int flags = body->getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                  btCollisionObject::CF_NO_CONTACT_RESPONSE);
    if (b->trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    btVector3 inertia(0, 0, 0);
    if (b->kind == PhysicsBody::Dynamic && !b->frozen) {
        b->shape->calculateLocalInertia(b->mass, inertia);
        body->setMassProps(b->mass, inertia);
        b->group = kDynamic;
    } else {
        body->setMassProps(0.f, inertia);
        body->setLinearVelocity(btVector3(0, 0, 0));
        body->setAngularVelocity(btVector3(0, 0, 0));
        if (b->frozen) {
            b->group = kFrozen;
            flags |= btCollisionObject::CF_STATIC_OBJECT;
        } else if (b->kind == PhysicsBody::Kinematic) {
            b->group = b->trigger ? kTriggerVolume : kKinematic;
            flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        } else {
            b->group = b->trigger ? kTriggerVolume : kStatic;
            flags |= btCollisionObject::CF_STATIC_OBJECT;
        }
    }
    body->setCollisionFlags(flags);
    body->updateInertiaTensor();
}

void PhysicsWorld::Add(PhysicsBody* b) {
    Collider& c = *b->collider;
    RigidBody* rb = c.attachedRigidBody();
    b->rigid = rb;
    b->trigger = c.isTrigger;
    b->kind = !rb ? PhysicsBody::Static
                  : (rb->isKinematic() ? PhysicsBody::Kinematic : PhysicsBody::Dynamic);
    b->mass = rb ? std::max(rb->mass(), 1e-4f) : 0.f;
    b->restFreeze = rb && rb->restFreeze() && _settings.restFreezeEnabled;
    const Transform& t = c.transform();
    BuildShape(*b, t.lossyScale());
    btRigidBody::btRigidBodyConstructionInfo info(0.f, nullptr, b->shape.get());
    info.m_startWorldTransform = PoseOf(t);
    info.m_friction = c.friction;
    info.m_rollingFriction = c.rollingFriction;
    info.m_restitution = c.restitution;
    info.m_linearSleepingThreshold = _settings.sleepLinear;
    info.m_angularSleepingThreshold = _settings.sleepAngular;
    if (rb) {
        info.m_linearDamping = std::clamp(rb->drag(), 0.f, 1.f);
        info.m_angularDamping = std::clamp(rb->angularDrag(), 0.f, 1.f);
    }
    b->body = std::make_unique<btRigidBody>(info);
    b->body->setUserPointer(b);
    ApplyBodyKind(b);
    if (b->kind == PhysicsBody::Dynamic) {
        // Continuous collision for fast small items (a dropped coin must not pass the table).
        float e = MinExtent(c, t.lossyScale());
        b->body->setCcdMotionThreshold(0.5f * e);
        b->body->setCcdSweptSphereRadius(0.4f * e);
    }
    if (b->kind == PhysicsBody::Kinematic) b->body->setActivationState(ISLAND_SLEEPING);
    if (rb && !rb->useGravity()) b->body->setFlags(b->body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b->seenVersion = t.worldVersion();
    AddToBullet(b);
    if (rb && !rb->useGravity()) b->body->setGravity(btVector3(0, 0, 0));
    if (rb && b->kind == PhysicsBody::Dynamic) {
        b->body->setLinearVelocity(ToBt(rb->_initialVelocity));
        b->body->activate(true);
    }
    b->index = static_cast<int>(_impl->bodies.size());
    b->serial = _impl->nextSerial++;
    _impl->bodies.push_back(b);
}

void PhysicsWorld::Remove(PhysicsBody* b) {
    if (b->index < 0) return;
    // Frozen bodies that rested on this one, directly or on others that did, fall again; its
    // other neighbours stay as they are.
    if (_impl->frozenCount > 0 && b->inBullet) {
        std::vector<PhysicsBody*> onTop;
        // A body that moves has no frozen dependants of its own, but frozen bodies may still
        // lie on it (it was thawed from under them).
        if (!b->frozen) {
            // Only the manifolds of this body's own pairs: the dispatcher's list also holds the
            // last step's predictive contacts, which may still name bodies already removed and
            // freed since.
            btManifoldArray manifolds;
            btBroadphaseProxy* proxy = b->body->getBroadphaseHandle();
            btBroadphasePairArray& pairs =
                _impl->broadphase->getOverlappingPairCache()->getOverlappingPairArray();
            for (int i = 0; proxy && i < pairs.size(); ++i) {
                const btBroadphasePair& p = pairs[i];
                if ((p.m_pProxy0 == proxy || p.m_pProxy1 == proxy) && p.m_algorithm)
                    p.m_algorithm->getAllContactManifolds(manifolds);
            }
            for (int m = 0; m < manifolds.size(); ++m) {
                btPersistentManifold* pm = manifolds[m];
                if (pm->getNumContacts() == 0) continue;
                auto* a = static_cast<PhysicsBody*>(pm->getBody0()->getUserPointer());
                auto* c = static_cast<PhysicsBody*>(pm->getBody1()->getUserPointer());
                if (a != b && c != b) continue;
                PhysicsBody* other = a == b ? c : a;
                if (!other || !other->frozen) continue;
                // The normal points from body 1 to body 0: up means body 0 lies on body 1.
                float up = pm->getContactPoint(0).m_normalWorldOnB.y();
                if ((other == a ? up : -up) > kSupportCos) onTop.push_back(other);
            }
        }
        auto gone = [&](const PhysicsBody* s) {
            return s == b || std::find(onTop.begin(), onTop.end(), s) != onTop.end();
        };
        for (bool more = true; more;) {
            more = false;
            for (PhysicsBody* h : _impl->bodies) {
                if (!h->frozen || gone(h)) continue;
                if (std::any_of(h->restsOn.begin(), h->restsOn.end(), gone)) {
                    onTop.push_back(h);
                    more = true;
                }
            }
        }
        for (PhysicsBody* h : onTop)
            Thaw(h);
    }
    if (b->frozen) --_impl->frozenCount;
    RemoveFromBullet(b);
    auto& v = _impl->bodies;
    size_t i = static_cast<size_t>(b->index);
    v[i] = v.back();
    v[i]->index = static_cast<int>(i);
    v.pop_back();
    b->index = -1;
    std::erase_if(_impl->overlaps, [b](const auto& p) { return p.first == b || p.second == b; });
}

void PhysicsWorld::Freeze(PhysicsBody* b) {
    if (b->frozen) return;
    RemoveFromBullet(b);
    b->frozen = true;
    ApplyBodyKind(b);
    AddToBullet(b);
    ++_impl->frozenCount;
    ++_impl->freezes;
}

void PhysicsWorld::Thaw(PhysicsBody* b) {
    if (!b->frozen) return;
    RemoveFromBullet(b);
    b->frozen = false;
    b->restTime = 0.f;
    b->restsOn.clear();
    ApplyBodyKind(b);
    AddToBullet(b);
    if (b->rigid && !b->rigid->useGravity()) b->body->setGravity(btVector3(0, 0, 0));
    b->body->activate(true);
    --_impl->frozenCount;
    ++_impl->thaws;
}

void PhysicsWorld::TrackRest(PhysicsBody* b, float dt) {
    const btRigidBody* body = b->body.get();
    const btTransform& x = body->getWorldTransform();
    const float lin2 = _settings.freezeLinear * _settings.freezeLinear;
    const float ang2 = _settings.freezeAngular * _settings.freezeAngular;
    const float v2 = body->getLinearVelocity().length2();
    const float w2 = body->getAngularVelocity().length2();
    bool slow = !body->isActive() || (v2 < lin2 && w2 < ang2);
    // Coins deep in a pile rock faster than that under the solver's pressure without going
    // anywhere: a little faster is still at rest while it stays where its rest began.
    constexpr float kRock2 = 1.5f * 1.5f;
    bool inPlace =
        b->restTime > 0.f && v2 < kRock2 * lin2 && w2 < kRock2 * ang2 &&
        (x.getOrigin() - b->restAnchor).length2() < _settings.restDrift * _settings.restDrift &&
        x.getRotation().angleShortestPath(b->restAnchorRot) < _settings.restDriftAngle;
    if (!slow && !inPlace) {
        b->restTime = 0.f;
        return;
    }
    if (b->restTime == 0.f) {
        b->restAnchor = x.getOrigin();
        b->restAnchorRot = x.getRotation();
    }
    b->restTime += dt;
}

bool PhysicsWorld::HoldsStill(const PhysicsBody* s) const {
    if (s->trigger) return false;
    switch (s->kind) {
        case PhysicsBody::Static:
            return true;
        case PhysicsBody::Kinematic:
            return !s->movedLastStep;
        case PhysicsBody::Dynamic:
            return s->frozen || s->freezeCandidate || !s->body->isActive();
    }
    return false;
}

void PhysicsWorld::FreezeSupported(
    const std::vector<PhysicsBody*>& candidates,
    const std::vector<std::pair<PhysicsBody*, PhysicsBody*>>& supports) {
    // A body at rest for freezeTime freezes whatever it lies on. One at rest for only
    // supportedFreezeTime freezes when everything it lies on holds still (static, frozen, or
    // freezing now), so a resting pile freezes from the bottom up in one step instead of coin
    // by coin as each outlasts the jitter of those under it.
    const float quick = _settings.supportedFreezeTime;
    auto early = [&](const PhysicsBody* b) { return b->restTime < _settings.freezeTime; };
    for (PhysicsBody* b : candidates)
        b->restsOn.clear();
    for (const auto& [upper, lower] : supports)
        upper->restsOn.push_back(lower);
    for (PhysicsBody* b : candidates) {
        // Sunk into its support it is still being pushed out (a stack squeezed by its own
        // weight a moment after landing): frozen now, it would keep the overlap.
        if (early(b) && (b->restTime < quick || b->restsOn.empty() || b->pressedIn))
            b->freezeCandidate = false;
    }
    for (bool changed = true; changed;) {
        changed = false;
        for (const auto& [upper, lower] : supports) {
            if (upper->freezeCandidate && early(upper) && !HoldsStill(lower)) {
                upper->freezeCandidate = false;
                changed = true;
            }
        }
    }
    for (PhysicsBody* b : candidates) {
        if (b->freezeCandidate) Freeze(b);
    }
    for (PhysicsBody* b : candidates) {
        if (!b->frozen) b->restsOn.clear();
        b->freezeCandidate = b->pressedIn = false;
    }
}

void PhysicsWorld::PushOutOfFixedBodies() {
    // The solver gives up on a coin squeezed between the plate and a deep pile ahead of it (or
    // under a tall column on the plate's top): ten iterations do not carry the plate's push
    // through the pile, the coin sinks a few mm a step and ends up inside the plate. Pushed out
    // here, the overlap moves into the pile, where bodies that can give way answer it.
    Impl& im = *_impl;
    btDispatcher* d = im.world->getDispatcher();
    for (int m = 0, nm = d->getNumManifolds(); m < nm; ++m) {
        btPersistentManifold* pm = d->getManifoldByIndexInternal(m);
        if (pm->getNumContacts() == 0) continue;
        auto* a = static_cast<PhysicsBody*>(pm->getBody0()->getUserPointer());
        auto* c = static_cast<PhysicsBody*>(pm->getBody1()->getUserPointer());
        if (!a || !c || a->trigger || c->trigger) continue;
        auto fixed = [](const PhysicsBody* x) {
            return x->kind == PhysicsBody::Static || x->kind == PhysicsBody::Kinematic;
        };
        auto loose = [](const PhysicsBody* x) {
            return x->kind == PhysicsBody::Dynamic && !x->frozen;
        };
        PhysicsBody* mover;
        PhysicsBody* wall;
        if (loose(a) && fixed(c)) {
            mover = a;
            wall = c;
        } else if (loose(c) && fixed(a)) {
            mover = c;
            wall = a;
        } else {
            continue;
        }
        // Depth at the poses after this step's motion (the manifold's are from before it).
        const btTransform& x0 = pm->getBody0()->getWorldTransform();
        const btTransform& x1 = pm->getBody1()->getWorldTransform();
        float deepest = 0.f;
        btVector3 normal(0, 0, 0);
        for (int k = 0; k < pm->getNumContacts(); ++k) {
            const btManifoldPoint& pt = pm->getContactPoint(k);
            float depth = (x0(pt.m_localPointA) - x1(pt.m_localPointB)).dot(pt.m_normalWorldOnB);
            if (depth < deepest) {
                deepest = depth;
                normal = pt.m_normalWorldOnB;
            }
        }
        if (deepest > -kDeepPenetration) continue;
        // The normal points from body 1 to body 0: out of the wall for body 0.
        btVector3 out = mover == a ? normal : -normal;
        // Out of a static body only upwards (out of the table): coins wedged between the
        // barrier over the plate and the coins the plate drags back, pushed forward out of the
        // barrier, were pressed back in every step, and the 1000-coin pile with our contacts
        // for every pair jammed (240 coins a step held back by continuous collision).
        if (wall->kind == PhysicsBody::Static && out.y() < kSupportCos) continue;
        btRigidBody* body = mover->body.get();
        btTransform x = body->getWorldTransform();
        // A little at a time: moved out at once, a coin deep in the plate lands deep inside
        // its neighbours.
        x.setOrigin(x.getOrigin() + out * std::min(-deepest - kRestPenetration, kMaxPushOut));
        body->setWorldTransform(x);
        body->setInterpolationWorldTransform(x);
        // At least as fast out of the wall as the wall moves, or the next step sinks it again.
        btVector3 v = body->getLinearVelocity();
        float behind = wall->body->getLinearVelocity().dot(out) - v.dot(out);
        if (behind > 0.f) body->setLinearVelocity(v + out * behind);
        im.world->updateSingleAabb(body);
        ++im.pushedOut;
    }
}

void PhysicsWorld::Step(float dt) {
    if (dt <= 0.f) return;
    auto stepStart = std::chrono::steady_clock::now();
    Impl& im = *_impl;
    ++im.steps;
    im.freezes = im.thaws = im.unjammed = im.pushedOut = 0;
    im.world->broadphaseMs = im.world->narrowphaseMs = im.world->solverMs = 0;
    if (im.discFuncs) TakeDiscContactCounts(*im.discFuncs);
    // 1. Transforms moved by code and kinematic targets go into the bodies.
    for (size_t i = 0; i < im.bodies.size(); ++i) {
        PhysicsBody* b = im.bodies[i];
        const Transform& t = b->collider->transform();
        bool moved = t.worldVersion() != b->seenVersion;
        if (moved) {
            b->seenVersion = t.worldVersion();
            glm::vec3 ls = t.lossyScale();
            if (glm::any(glm::greaterThan(glm::abs(ls - b->builtScale), glm::vec3(1e-5f)))) {
                // A new size (an item made big): rebuild the shape in place.
                RemoveFromBullet(b);
                BuildShape(*b, ls);
                b->body->setCollisionShape(b->shape.get());
                ApplyBodyKind(b);
                AddToBullet(b);
            }
            if (b->kind == PhysicsBody::Kinematic) {
                if (!b->hasTarget) {
                    b->hasTarget = true;
                    b->targetPos = t.position();
                    b->targetRot = t.rotation();
                }
            } else {
                btTransform x = PoseOf(t);
                if (b->frozen) Thaw(b);
                b->body->setCenterOfMassTransform(x);
                b->body->setInterpolationWorldTransform(x);
                im.world->updateSingleAabb(b->body.get());
                if (b->kind == PhysicsBody::Dynamic) b->body->activate(true);
            }
        }
        if (b->kind == PhysicsBody::Kinematic) {
            if (b->hasTarget) {
                btTransform x;
                x.setOrigin(ToBt(b->targetPos));
                x.setRotation(ToBt(b->targetRot));
                b->body->setWorldTransform(x);
                // Awake only while it moves: a resting plate must not keep the pile awake.
                b->body->forceActivationState(DISABLE_DEACTIVATION);
                b->movedLastStep = true;
            } else if (b->movedLastStep) {
                b->movedLastStep = false;
                b->body->setInterpolationWorldTransform(b->body->getWorldTransform());
                b->body->setLinearVelocity(btVector3(0, 0, 0));
                b->body->setAngularVelocity(btVector3(0, 0, 0));
                b->body->forceActivationState(ISLAND_SLEEPING);
            }
        }
    }

    // 2. Simulate exactly one step of dt.
    im.world->stepSimulation(dt, 0, dt);
    if (_settings.pushOutOfFixedBodies) PushOutOfFixedBodies();

    // 3. Poses back to the transforms; rest tracking.
    std::vector<PhysicsBody*> candidates;
    const float candidateTime = std::min(_settings.freezeTime, _settings.supportedFreezeTime);
    for (size_t i = 0; i < im.bodies.size(); ++i) {
        PhysicsBody* b = im.bodies[i];
        if (b->kind == PhysicsBody::Kinematic) {
            if (b->hasTarget) {
                b->hasTarget = false;
                Transform& t = b->collider->transform();
                t.SetPositionAndRotation(b->targetPos, b->targetRot);
                b->seenVersion = t.worldVersion();
            }
            continue;
        }
        if (b->kind != PhysicsBody::Dynamic || b->frozen) continue;
        btRigidBody* body = b->body.get();
        const btTransform& x = body->getWorldTransform();
        if (body->isActive()) {
            Transform& t = b->collider->transform();
            if (LimitToRealMotion(b, x.getOrigin() - ToBt(t.position()), dt)) ++im.unjammed;
            t.SetPositionAndRotation(ToGlm(x.getOrigin()), ToGlm(x.getRotation()));
            b->seenVersion = t.worldVersion();
        }
        if (!b->restFreeze) continue;
        TrackRest(b, dt);
        if (b->restTime >= candidateTime) {
            b->freezeCandidate = true;
            candidates.push_back(b);
        }
    }

    // 4. Contacts: trigger overlaps, frozen bodies that something moving reached, and what the
    // bodies ready to freeze lie on.
    std::vector<std::pair<PhysicsBody*, PhysicsBody*>> now;
    std::vector<PhysicsBody*> toThaw;
    std::vector<std::pair<PhysicsBody*, PhysicsBody*>> supports;  // (upper, lower)
    btDispatcher* d = im.world->getDispatcher();
    int nm = d->getNumManifolds();
    float wake2 = _settings.wakeSpeed * _settings.wakeSpeed;
    for (int m = 0; m < nm; ++m) {
        if (m + 8 < nm) PrefetchManifoldHead(d->getManifoldByIndexInternal(m + 8));
        btPersistentManifold* pm = d->getManifoldByIndexInternal(m);
        int np = pm->getNumContacts();
        if (np == 0) continue;
        auto* a = static_cast<PhysicsBody*>(pm->getBody0()->getUserPointer());
        auto* c = static_cast<PhysicsBody*>(pm->getBody1()->getUserPointer());
        if (!a || !c) continue;
        if (a->trigger != c->trigger) {
            PhysicsBody* vol = a->trigger ? a : c;
            PhysicsBody* other = a->trigger ? c : a;
            for (int k = 0; k < np; ++k) {
                if (pm->getContactPoint(k).getDistance() <= 0.f) {
                    now.emplace_back(vol, other);
                    break;
                }
            }
            continue;
        }
        if (a->trigger) continue;
        float closest = 1e30f;
        for (int k = 0; k < np; ++k)
            closest = std::min(closest, pm->getContactPoint(k).getDistance());
        const btVector3& n = pm->getContactPoint(0).m_normalWorldOnB;  // from body 1 to body 0
        if (!candidates.empty() && closest < _settings.wakeDistance) {
            bool pressed = closest < -kRestPenetration;
            if (a->freezeCandidate && n.y() > kSupportCos) {
                supports.emplace_back(a, c);
                a->pressedIn = a->pressedIn || pressed;
            }
            if (c->freezeCandidate && -n.y() > kSupportCos) {
                supports.emplace_back(c, a);
                c->pressedIn = c->pressedIn || pressed;
            }
        }
        if (a->frozen == c->frozen) continue;
        PhysicsBody* ice = a->frozen ? a : c;
        PhysicsBody* mover = a->frozen ? c : a;
        const btRigidBody* mb = mover->body.get();
        bool moving;
        if (mover->kind == PhysicsBody::Kinematic) {
            moving = mb->isActive() && (mb->getLinearVelocity().length2() > 1e-6f ||
                                        mb->getAngularVelocity().length2() > 1e-6f);
        } else {
            moving = mb->isActive() && (mb->getLinearVelocity().length2() > wake2 ||
                                        mb->getAngularVelocity().length2() > 4.f * wake2);
        }
        if (!moving) continue;
        // Thaw what the mover will reach during the next step too: met while still frozen, the
        // body would stop it like a wall and only then start to move. The distances are from
        // before this step's motion, so the mover has two steps of approach to cover.
        float approach = mb->getLinearVelocity().dot(ice == a ? n : -n);
        // Not ahead of a kinematic mover, though: a coin thawed before the plate reaches it
        // is squeezed between the plate and the still frozen coins in front of it, and the
        // plate, which nothing stops, drives it into itself.
        float ahead = mover->kind == PhysicsBody::Kinematic ? 0.f : std::max(0.f, approach);
        float reach = _settings.wakeDistance + 2.f * ahead * dt;
        if (closest < reach) toThaw.push_back(ice);
    }
    for (PhysicsBody* b : toThaw)
        Thaw(b);
    FreezeSupported(candidates, supports);

    // 5. Trigger enters and exits against the previous step, ordered by when the bodies joined
    // the world: ordered by address, the events (and the game's reactions to them) came in an
    // order that changed with anything else the program had allocated, such as the thread count.
    auto bySerial = [](const std::pair<PhysicsBody*, PhysicsBody*>& x,
                       const std::pair<PhysicsBody*, PhysicsBody*>& y) {
        return std::pair(x.first->serial, x.second->serial) <
               std::pair(y.first->serial, y.second->serial);
    };
    std::sort(now.begin(), now.end(), bySerial);
    now.erase(std::unique(now.begin(), now.end()), now.end());
    for (const auto& p : now) {
        if (!std::binary_search(im.overlaps.begin(), im.overlaps.end(), p, bySerial))
            im.events.push_back({p.first->collider, p.second->collider, true});
    }
    std::vector<std::pair<PhysicsBody*, PhysicsBody*>> kept;
    for (const auto& p : im.overlaps) {
        if (std::binary_search(now.begin(), now.end(), p, bySerial)) continue;
        // A body that went to rest inside a volume has not left it.
        if (p.second->frozen || !p.second->body->isActive()) {
            kept.push_back(p);
            continue;
        }
        im.events.push_back({p.first->collider, p.second->collider, false});
    }
    if (!kept.empty()) {
        now.insert(now.end(), kept.begin(), kept.end());
        std::sort(now.begin(), now.end(), bySerial);
    }
    im.overlaps = std::move(now);

    PhysicsStats& st = im.stageStats;
    DiscContactCounts counts;
    if (im.discFuncs) counts = TakeDiscContactCounts(*im.discFuncs);
    st.broadphaseMs = im.world->broadphaseMs;
    st.generalContactsMs = im.discFuncs ? counts.generalMs : im.world->narrowphaseMs;
    st.ourContactsMs = std::max(0.0, im.world->narrowphaseMs - st.generalContactsMs);
    st.solverMs = im.world->solverMs;
    st.otherMs =
        std::max(0.0, MsSince(stepStart) - st.broadphaseMs - im.world->narrowphaseMs - st.solverMs);
    st.ourPairs = counts.ours;
    st.generalPairs = counts.general;
    st.keptApartPairs = counts.keptApart;
    st.keptTouchingPairs = counts.keptTouching;
    st.parallelPairs = im.parallel ? im.parallel->parallelPairs() : 0;
}

std::vector<TriggerEvent> PhysicsWorld::TakeEvents() {
    std::vector<TriggerEvent> e = std::move(_impl->events);
    _impl->events.clear();
    return e;
}

bool PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                           RaycastHit* hit, uint32_t layerMask, QueryTriggers triggers) const {
    float len = glm::length(direction);
    if (len < 1e-9f || !(maxDistance > 0.f)) return false;
    glm::vec3 dir = direction / len;
    btVector3 from = ToBt(origin);
    btVector3 to = ToBt(origin + dir * std::min(maxDistance, 1e6f));
    struct Cb : btCollisionWorld::ClosestRayResultCallback {
        Cb(const btVector3& a, const btVector3& b) : ClosestRayResultCallback(a, b) {}
        uint32_t mask = kAllLayers;
        bool hitTriggers = false;
        btVector3 invDir;
        unsigned sign[3];
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* co = static_cast<btCollisionObject*>(proxy->m_clientObject);
            auto* pb = static_cast<PhysicsBody*>(co->getUserPointer());
            if (!pb || !pb->collider) return false;
            if (pb->trigger && !hitTriggers) return false;
            int layer = pb->collider->gameObject().layer();
            if (!(mask & (1u << layer))) return false;
            // Cull by bounds before the exact test (the sweep-and-prune handles do not keep the
            // bounds of objects that never moved, so take them from the object).
            btScalar lambda = 1.f;
            btVector3 bounds[2];
            co->getCollisionShape()->getAabb(co->getWorldTransform(), bounds[0], bounds[1]);
            btScalar tmin = 0.f;
            return btRayAabb2(m_rayFromWorld, invDir, sign, bounds, tmin, 0.f, lambda);
        }
    } cb(from, to);
    cb.mask = layerMask;
    cb.hitTriggers = triggers == QueryTriggers::Collide;
    btVector3 rd = to - from;
    cb.invDir = btVector3(rd[0] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / rd[0],
                          rd[1] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / rd[1],
                          rd[2] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / rd[2]);
    cb.sign[0] = cb.invDir[0] < 0;
    cb.sign[1] = cb.invDir[1] < 0;
    cb.sign[2] = cb.invDir[2] < 0;
    _impl->world->rayTest(from, to, cb);
    if (!cb.hasHit()) return false;
    if (hit) {
        auto* pb = static_cast<PhysicsBody*>(cb.m_collisionObject->getUserPointer());
        hit->collider = pb->collider;
        hit->point = ToGlm(cb.m_hitPointWorld);
        hit->normal = glm::normalize(ToGlm(cb.m_hitNormalWorld));
        hit->distance = glm::length(hit->point - origin);
    }
    return true;
}

void PhysicsWorld::Nudge(const glm::vec3& offset) {
    for (PhysicsBody* b : _impl->bodies) {
        if (b->kind != PhysicsBody::Dynamic || b->frozen || !b->body->isActive()) continue;
        btRigidBody* body = b->body.get();
        btTransform x = body->getWorldTransform();
        x.setOrigin(x.getOrigin() + ToBt(offset));
        body->setWorldTransform(x);
        body->setInterpolationWorldTransform(x);
        _impl->world->updateSingleAabb(body);
        Transform& t = b->collider->transform();
        t.SetPositionAndRotation(ToGlm(x.getOrigin()), ToGlm(x.getRotation()));
        b->seenVersion = t.worldVersion();
    }
}

PhysicsStats PhysicsWorld::stats() const {
    PhysicsStats s = _impl->stageStats;
    for (const PhysicsBody* b : _impl->bodies) {
        if (b->kind == PhysicsBody::Static) continue;
        ++s.bodies;
        if (b->frozen) {
            ++s.frozen;
        } else if (b->kind == PhysicsBody::Dynamic && b->body->isActive()) {
            ++s.awake;
        }
    }
    s.manifolds = _impl->world->getDispatcher()->getNumManifolds();
    s.freezes = _impl->freezes;
    s.thaws = _impl->thaws;
    s.unjammed = _impl->unjammed;
    s.pushedOut = _impl->pushedOut;
    s.steps = _impl->steps;
    return s;
}

// ---------------------------------------------------------------------------------------------
// Collider

Collider::Collider() = default;

Collider::~Collider() {
    if (_body && _world) _world->Remove(_body.get());
}

RigidBody* Collider::attachedRigidBody() const {
    RigidBody* rb = gameObject().GetComponent<RigidBody>();
    return rb && rb->enabled() ? rb : nullptr;
}

btRigidBody* Collider::btBody() const {
    return _body ? _body->body.get() : nullptr;
}

void Collider::GetWorldBounds(glm::vec3* mn, glm::vec3* mx) const {
    if (!_body || !_body->body) {
        *mn = *mx = transform().position();
        return;
    }
    btVector3 a, b;
    _body->body->getAabb(a, b);
    *mn = ToGlm(a);
    *mx = ToGlm(b);
}

void Collider::OnEnterWorld() {
    Scene* s = gameObject().scene();
    _world = &s->physics();
    _body = std::make_unique<PhysicsBody>();
    _body->collider = this;
    _world->Add(_body.get());
}

void Collider::OnLeaveWorld() {
    if (_world && _body) _world->Remove(_body.get());
    _body.reset();
    _world = nullptr;
}

void Collider::Rebuild() {
    if (!isLive()) return;
    OnLeaveWorld();
    OnEnterWorld();
}

void Collider::Describe(TypeBuilder<Collider>& t) {
    t.Field("shape", &Collider::shape)
        .Field("size", &Collider::size)
        .Field("center", &Collider::center)
        .Field("radius", &Collider::radius)
        .Field("height", &Collider::height)
        .Field("points", &Collider::points)
        .Field("isTrigger", &Collider::isTrigger)
        .Field("friction", &Collider::friction)
        .Field("rollingFriction", &Collider::rollingFriction)
        .Field("restitution", &Collider::restitution)
        .AfterRead([](Collider& c) {
            switch (c.shape) {
                case ColliderShape::Box:
                    if (!(c.size.x > 0 && c.size.y > 0 && c.size.z > 0))
                        throw FieldError("box size must be positive");
                    break;
                case ColliderShape::Sphere:
                    if (!(c.radius > 0)) throw FieldError("radius must be positive");
                    break;
                case ColliderShape::Cylinder:
                    if (!(c.radius > 0 && c.height > 0))
                        throw FieldError("radius and height must be positive");
                    break;
                case ColliderShape::ConvexHull:
                    if (c.points.size() < 4) throw FieldError("a convex hull needs 4 points");
                    break;
            }
            if (c.friction < 0 || c.restitution < 0)
                throw FieldError("friction and restitution must not be negative");
        });
}

// ---------------------------------------------------------------------------------------------
// RigidBody

PhysicsBody* RigidBody::live() const {
    Collider* c = collider();
    return c ? c->_body.get() : nullptr;
}

Collider* RigidBody::collider() const {
    return gameObject().GetComponent<Collider>();
}

void RigidBody::SetMass(float m) {
    _mass = m;
    if (PhysicsBody* b = live(); b && b->kind == PhysicsBody::Dynamic) {
        b->mass = std::max(m, 1e-4f);
        if (!b->frozen) {
            btVector3 inertia;
            b->shape->calculateLocalInertia(b->mass, inertia);
            b->body->setMassProps(b->mass, inertia);
            b->body->updateInertiaTensor();
        }
    }
}

void RigidBody::SetUseGravity(bool on) {
    if (_useGravity == on) return;
    _useGravity = on;
    if (PhysicsBody* b = live()) {
        btRigidBody* body = b->body.get();
        if (on) {
            body->setFlags(body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            body->setGravity(ToBt(b->collider->_world->settings().gravity));
        } else {
            body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            body->setGravity(btVector3(0, 0, 0));
        }
        body->activate(true);
    }
}

void RigidBody::SetKinematic(bool on) {
    if (_isKinematic == on) return;
    _isKinematic = on;
    if (PhysicsBody* b = live()) {
        PhysicsWorld* w = b->collider->_world;
        if (b->frozen) w->Thaw(b);
        w->RemoveFromBullet(b);
        b->kind = on ? PhysicsBody::Kinematic : PhysicsBody::Dynamic;
        b->mass = std::max(_mass, 1e-4f);
        b->hasTarget = false;
        w->ApplyBodyKind(b);
        w->AddToBullet(b);
        if (!_useGravity) b->body->setGravity(btVector3(0, 0, 0));
        if (on) {
            b->body->setActivationState(ISLAND_SLEEPING);
        } else {
            b->body->activate(true);
        }
    }
}

void RigidBody::SetDrag(float d) {
    _drag = d;
    if (PhysicsBody* b = live())
        b->body->setDamping(std::clamp(_drag, 0.f, 1.f), std::clamp(_angularDrag, 0.f, 1.f));
}

void RigidBody::SetAngularDrag(float d) {
    _angularDrag = d;
    SetDrag(_drag);
}

void RigidBody::SetRestFreeze(bool on) {
    _restFreeze = on;
    if (PhysicsBody* b = live()) {
        b->restFreeze = on && b->collider->_world->settings().restFreezeEnabled;
        if (!on && b->frozen) b->collider->_world->Thaw(b);
    }
}

glm::vec3 RigidBody::velocity() const {
    PhysicsBody* b = live();
    if (!b) return _initialVelocity;
    return ToGlm(b->body->getLinearVelocity());
}

void RigidBody::SetVelocity(const glm::vec3& v) {
    PhysicsBody* b = live();
    if (!b) {
        _initialVelocity = v;
        return;
    }
    if (b->kind != PhysicsBody::Dynamic) return;
    if (b->frozen) b->collider->_world->Thaw(b);
    b->body->setLinearVelocity(ToBt(v));
    b->body->activate(true);
}

glm::vec3 RigidBody::angularVelocity() const {
    PhysicsBody* b = live();
    return b ? ToGlm(b->body->getAngularVelocity()) : glm::vec3(0.f);
}

void RigidBody::SetAngularVelocity(const glm::vec3& w) {
    PhysicsBody* b = live();
    if (!b || b->kind != PhysicsBody::Dynamic) return;
    if (b->frozen) b->collider->_world->Thaw(b);
    b->body->setAngularVelocity(ToBt(w));
    b->body->activate(true);
}

void RigidBody::AddForce(const glm::vec3& f, ForceMode mode) {
    PhysicsBody* b = live();
    if (!b || b->kind != PhysicsBody::Dynamic) return;
    if (b->frozen) b->collider->_world->Thaw(b);
    btRigidBody* body = b->body.get();
    switch (mode) {
        case ForceMode::Force:
            body->applyCentralForce(ToBt(f));
            break;
        case ForceMode::Acceleration:
            body->applyCentralForce(ToBt(f * b->mass));
            break;
        case ForceMode::Impulse:
            body->applyCentralImpulse(ToBt(f));
            break;
        case ForceMode::VelocityChange:
            body->setLinearVelocity(body->getLinearVelocity() + ToBt(f));
            break;
    }
    body->activate(true);
}

glm::vec3 RigidBody::position() const {
    PhysicsBody* b = live();
    if (!b) return transform().position();
    if (b->hasTarget) return b->targetPos;
    return ToGlm(b->body->getWorldTransform().getOrigin());
}

glm::quat RigidBody::rotation() const {
    PhysicsBody* b = live();
    if (!b) return transform().rotation();
    if (b->hasTarget) return b->targetRot;
    return ToGlm(b->body->getWorldTransform().getRotation());
}

void RigidBody::SetPosition(const glm::vec3& p) {
    transform().SetPosition(p);  // the next step moves the body (and thaws it)
    if (PhysicsBody* b = live(); b && b->kind == PhysicsBody::Kinematic) {
        b->targetPos = p;
        b->targetRot = transform().rotation();
    }
}

void RigidBody::SetRotation(const glm::quat& q) {
    transform().SetRotation(q);
    if (PhysicsBody* b = live(); b && b->kind == PhysicsBody::Kinematic) {
        b->targetPos = transform().position();
        b->targetRot = q;
    }
}

void RigidBody::MovePosition(const glm::vec3& p) {
    PhysicsBody* b = live();
    if (!b || b->kind != PhysicsBody::Kinematic) {
        SetPosition(p);
        return;
    }
    if (!b->hasTarget) b->targetRot = ToGlm(b->body->getWorldTransform().getRotation());
    b->hasTarget = true;
    b->targetPos = p;
}

void RigidBody::MoveRotation(const glm::quat& q) {
    PhysicsBody* b = live();
    if (!b || b->kind != PhysicsBody::Kinematic) {
        SetRotation(q);
        return;
    }
    if (!b->hasTarget) b->targetPos = ToGlm(b->body->getWorldTransform().getOrigin());
    b->hasTarget = true;
    b->targetRot = glm::normalize(q);
}

bool RigidBody::IsSleeping() const {
    PhysicsBody* b = live();
    if (!b) return false;
    return b->frozen || !b->body->isActive();
}

bool RigidBody::isFrozen() const {
    PhysicsBody* b = live();
    return b && b->frozen;
}

void RigidBody::Sleep() {
    PhysicsBody* b = live();
    if (!b || b->kind != PhysicsBody::Dynamic || b->frozen) return;
    b->body->setLinearVelocity(btVector3(0, 0, 0));
    b->body->setAngularVelocity(btVector3(0, 0, 0));
    b->body->setActivationState(ISLAND_SLEEPING);
}

void RigidBody::WakeUp() {
    PhysicsBody* b = live();
    if (!b || b->kind != PhysicsBody::Dynamic) return;
    if (b->frozen) b->collider->_world->Thaw(b);
    b->body->activate(true);
}

void RigidBody::OnEnterWorld() {
    // The collider builds the body with this component's settings.
    if (Collider* c = collider(); c && c->_body && c->_body->rigid != this) c->Rebuild();
}

void RigidBody::OnLeaveWorld() {
    // Disabled or removed on its own: the collider stays as a static one. When the whole
    // object goes inactive or away, the collider leaves by itself.
    Collider* c = collider();
    if (c && c->isLive() && c->_body && c->_body->rigid == this &&
        gameObject().activeInHierarchy() && !gameObject().isDestroyed())
        c->Rebuild();
}

void RigidBody::Describe(TypeBuilder<RigidBody>& t) {
    t.Field("mass", &RigidBody::_mass)
        .Field("useGravity", &RigidBody::_useGravity)
        .Field("isKinematic", &RigidBody::_isKinematic)
        .Field("drag", &RigidBody::_drag)
        .Field("angularDrag", &RigidBody::_angularDrag)
        .Field("restFreeze", &RigidBody::_restFreeze)
        .Field("velocity", &RigidBody::_initialVelocity)
        .AfterRead([](RigidBody& r) {
            if (!(r._mass > 0.f)) throw FieldError("mass must be positive");
            if (r._drag < 0.f || r._angularDrag < 0.f)
                throw FieldError("drag must not be negative");
        });
}

}  // namespace engine
