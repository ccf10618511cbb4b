// The job pool, and the narrowphase spread over it: the same manifolds in the same order and
// the same poses bit for bit as on one thread.
#include <gtest/gtest.h>

#include <btBulletCollisionCommon.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "engine/physics/DiscContacts.h"
#include "engine/physics/ParallelNarrowphase.h"
#include "engine/physics/PusherTestbed.h"

using engine::JobPool;
using engine::ParallelNarrowphase;
using engine::PusherTestbed;

namespace {

TEST(JobPool, EveryIndexRunsOnceOnASlotOfThePool) {
    struct Case {
        int threads, n, grain;
    };
    for (Case c : {Case{1, 100, 7}, Case{4, 0, 8}, Case{4, 3, 8}, Case{4, 1000, 1},
                   Case{4, 1000, 33}, Case{8, 5000, 64}, Case{3, 17, 17}}) {
        SCOPED_TRACE(testing::Message()
                     << c.threads << " threads, n " << c.n << ", grain " << c.grain);
        JobPool pool(c.threads);
        EXPECT_EQ(pool.threads(), c.threads);
        // The pool is reused: every loop must see all its chunks run, none twice.
        for (int round = 0; round < 50; ++round) {
            std::vector<std::atomic<int>> hits(static_cast<size_t>(c.n));
            std::atomic<bool> badSlot{false};
            pool.ParallelFor(c.n, c.grain, [&](int begin, int end, int slot) {
                if (slot < 0 || slot >= c.threads || end - begin > c.grain) badSlot = true;
                for (int i = begin; i < end; ++i)
                    hits[static_cast<size_t>(i)].fetch_add(1);
            });
            EXPECT_FALSE(badSlot);
            for (int i = 0; i < c.n; ++i)
                ASSERT_EQ(hits[static_cast<size_t>(i)].load(), 1) << "index " << i;
        }
    }
}

TEST(JobPool, ChunksRunAtTheSameTimeOnEveryThread) {
    // Each chunk waits until all are under way: only a pool that really runs them at once on
    // its threads gets past that.
    constexpr int kThreads = 4;
    JobPool pool(kThreads);
    std::atomic<int> started{0};
    std::atomic<bool> allMet{true};
    std::vector<std::atomic<int>> bySlot(kThreads);
    pool.ParallelFor(kThreads, 1, [&](int, int, int slot) {
        bySlot[static_cast<size_t>(slot)].fetch_add(1);
        started.fetch_add(1);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (started.load() < kThreads) {
            if (std::chrono::steady_clock::now() > deadline) {
                allMet = false;
                return;
            }
            std::this_thread::yield();
        }
    });
    EXPECT_TRUE(allMet);
    for (int s = 0; s < kThreads; ++s)
        EXPECT_EQ(bySlot[static_cast<size_t>(s)].load(), 1) << "slot " << s;
}

TEST(JobPool, SuggestedThreadsFollowTheMachineCapped) {
    int n = engine::SuggestedPhysicsThreads();
    EXPECT_GE(n, 1);
    EXPECT_LE(n, 4);
    unsigned hw = std::thread::hardware_concurrency();
    if (hw >= 1 && hw <= 4) {
        EXPECT_EQ(n, static_cast<int>(hw));
    }
}

// A heap of coins at random poses (flat, tilted, on edge) on a box, as a bare Bullet collision
// world with our coin contacts, dispatched by Bullet or by ours (always with more than one
// thread; on one thread its in-order dispatch that fetches memory ahead).
class CoinHeap {
  public:
    CoinHeap(int threads, uint32_t seed, bool ourDispatch = false) : _rng(seed) {
        _dispatcher = std::make_unique<btCollisionDispatcher>(&_config);
        _funcs = engine::RegisterDiscContacts(*_dispatcher, _config, false);
        _broadphase = std::make_unique<btDbvtBroadphase>();
        _world = std::make_unique<btCollisionWorld>(_dispatcher.get(), _broadphase.get(), &_config);
        if (threads > 1 || ourDispatch)
            _parallel = std::make_unique<ParallelNarrowphase>(threads, _funcs.get());
        _coin = std::make_unique<btCylinderShape>(btVector3(0.45f, 0.06f, 0.45f));
        _floor = std::make_unique<btBoxShape>(btVector3(3, 0.5f, 3));
        Add(_floor.get(), btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
        for (int i = 0; i < 450; ++i)
            Add(_coin.get(), RandomPose());
    }
    ~CoinHeap() {
        for (auto& o : _objects)
            _world->removeCollisionObject(o.get());
    }

    // Moves some coins (pairs come and go, new algorithms and general fallbacks are made and
    // dropped) and runs the narrowphase.
    void Round() {
        std::uniform_int_distribution<size_t> pick(1, _objects.size() - 1);
        for (int k = 0; k < 60; ++k)
            _objects[pick(_rng)]->setWorldTransform(RandomPose());
        _world->updateAabbs();
        _world->computeOverlappingPairs();
        btOverlappingPairCache* pairs = _broadphase->getOverlappingPairCache();
        if (_parallel) {
            _parallel->Dispatch(pairs, _dispatcher.get(), _world->getDispatchInfo());
            parallelPairs += _parallel->parallelPairs();
        } else {
            _dispatcher->dispatchAllCollisionPairs(pairs, _world->getDispatchInfo(),
                                                   _dispatcher.get());
        }
        engine::DiscContactCounts c = engine::TakeDiscContactCounts(*_funcs);
        ours += c.ours;
        general += c.general;
    }

    // Every manifold in the dispatcher's order: its two objects and each point's data.
    std::vector<float> Manifolds() const {
        std::vector<float> out;
        for (int m = 0; m < _dispatcher->getNumManifolds(); ++m) {
            const btPersistentManifold* pm = _dispatcher->getManifoldByIndexInternal(m);
            out.push_back(static_cast<float>(pm->getBody0()->getUserIndex()));
            out.push_back(static_cast<float>(pm->getBody1()->getUserIndex()));
            out.push_back(static_cast<float>(pm->getNumContacts()));
            for (int k = 0; k < pm->getNumContacts(); ++k) {
                const btManifoldPoint& p = pm->getContactPoint(k);
                for (int a = 0; a < 3; ++a) {
                    out.push_back(p.m_positionWorldOnA[a]);
                    out.push_back(p.m_positionWorldOnB[a]);
                    out.push_back(p.m_normalWorldOnB[a]);
                }
                out.push_back(p.m_distance1);
                out.push_back(static_cast<float>(p.m_lifeTime));
            }
        }
        return out;
    }

    long ours = 0, general = 0, parallelPairs = 0;

  private:
    btTransform RandomPose() {
        std::uniform_real_distribution<float> xz(-2.5f, 2.5f), y(0.f, 1.2f), ang(-3.2f, 3.2f),
            flat(0.f, 1.f);
        btQuaternion q = btQuaternion::getIdentity();
        float f = flat(_rng);
        if (f < 0.5f) {
            q.setEuler(ang(_rng), 0.05f * ang(_rng), 0.05f * ang(_rng));  // nearly flat
        } else {
            q.setEuler(ang(_rng), ang(_rng), ang(_rng));  // any tilt, on edge
        }
        return btTransform(q, btVector3(xz(_rng), y(_rng), xz(_rng)));
    }
    void Add(btCollisionShape* shape, const btTransform& pose) {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(shape);
        o->setWorldTransform(pose);
        o->setUserIndex(static_cast<int>(_objects.size()));
        _world->addCollisionObject(o.get());
        _objects.push_back(std::move(o));
    }

    std::mt19937 _rng;
    btDefaultCollisionConfiguration _config;
    std::unique_ptr<engine::DiscContactFuncs, engine::DiscContactFuncsDeleter> _funcs;
    std::unique_ptr<btCollisionDispatcher> _dispatcher;
    std::unique_ptr<btBroadphaseInterface> _broadphase;
    std::unique_ptr<btCollisionWorld> _world;
    std::unique_ptr<ParallelNarrowphase> _parallel;
    std::unique_ptr<btCylinderShape> _coin;
    std::unique_ptr<btBoxShape> _floor;
    std::vector<std::unique_ptr<btCollisionObject>> _objects;
};

TEST(ParallelNarrowphase, SameManifoldsInTheSameOrderAsOneThread) {
    CoinHeap one(1, 7), inOrder(1, 7, true), four(4, 7), eight(8, 7);
    for (int round = 0; round < 12; ++round) {
        one.Round();
        inOrder.Round();
        four.Round();
        eight.Round();
        std::vector<float> m1 = one.Manifolds();
        for (const CoinHeap* other : {&inOrder, &four, &eight}) {
            std::vector<float> m = other->Manifolds();
            ASSERT_EQ(m1.size(), m.size()) << "round " << round;
            ASSERT_EQ(std::memcmp(m1.data(), m.data(), m1.size() * sizeof(float)), 0)
                << "round " << round;
        }
    }
    // The heap exercises both sides: pairs on the pool and general tests after it.
    EXPECT_EQ(one.ours, four.ours);
    EXPECT_EQ(one.general, four.general);
    EXPECT_GT(four.parallelPairs, 0);
    EXPECT_GT(four.general, 0);
}

// Every coin's pose, bit for bit, after each step of a pusher table with coins dropped at tilts
// (new pairs, general tests) and fallen coins taken away (manifolds released).
std::vector<float> PlayTable(int threads, bool anyTilt, long* parallelPairs) {
    engine::PhysicsSettings s;
    s.threads = threads;
    s.coinContactsAnyTilt = anyTilt;
    std::mt19937 rng(99);
    PusherTestbed table(PusherTestbed::InitialPile(420, rng), s);
    std::uniform_real_distribution<float> x(-2.5f, 2.5f), z(-2.2f, 0.5f), tilt(-30.f, 30.f);
    std::vector<float> poses;
    *parallelPairs = 0;
    for (int f = 0; f < 150; ++f) {
        if (f % 10 == 0) table.AddCoin({x(rng), 2.f, z(rng)}, {tilt(rng), tilt(rng), tilt(rng)});
        table.StepPhysics();
        *parallelPairs += table.physics().stats().parallelPairs;
        const auto& coins = table.coins();
        for (size_t k = coins.size(); k-- > 0;) {
            if (coins[k]->position().y < -1.f) table.RemoveCoin(k);
        }
        for (engine::RigidBody* c : table.coins()) {
            glm::vec3 p = c->position();
            glm::quat q = c->rotation();
            poses.insert(poses.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
        }
    }
    return poses;
}

TEST(ParallelNarrowphase, APileMovesTheSameOnOneAndOnManyThreads) {
    for (bool anyTilt : {false, true}) {
        SCOPED_TRACE(anyTilt ? "every coin pair ours" : "default contacts");
        long p1 = 0, p4a = 0, p4b = 0;
        std::vector<float> one = PlayTable(1, anyTilt, &p1);
        std::vector<float> fourA = PlayTable(4, anyTilt, &p4a);
        std::vector<float> fourB = PlayTable(4, anyTilt, &p4b);
        EXPECT_EQ(p1, 0);
        EXPECT_GT(p4a, 0);  // the pool really ran
        ASSERT_EQ(one.size(), fourA.size());
        ASSERT_EQ(one.size(), fourB.size());
        EXPECT_EQ(std::memcmp(one.data(), fourA.data(), one.size() * sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(fourA.data(), fourB.data(), one.size() * sizeof(float)), 0);
    }
}

}  // namespace
