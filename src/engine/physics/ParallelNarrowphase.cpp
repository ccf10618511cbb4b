#include "engine/physics/ParallelNarrowphase.h"

#include <btBulletCollisionCommon.h>

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <algorithm>

namespace engine {

// ---------------------------------------------------------------------------------------------
// JobPool

JobPool::JobPool(int threads) {
    for (int slot = 1; slot < threads; ++slot)
        _workers.emplace_back([this, slot] { WorkerMain(slot); });
}

JobPool::~JobPool() {
    {
        std::lock_guard lock(_mutex);
        _stop = true;
    }
    _wake.notify_all();
    for (std::thread& t : _workers)
        t.join();
}

void JobPool::ParallelFor(int n, int grain, const std::function<void(int, int, int)>& fn) {
    if (n <= 0) return;
    grain = std::max(1, grain);
    if (_workers.empty() || n <= grain) {
        for (int begin = 0; begin < n; begin += grain)
            fn(begin, std::min(begin + grain, n), 0);
        return;
    }
    {
        std::lock_guard lock(_mutex);
        _fn = &fn;
        _n = n;
        _grain = grain;
        _next.store(0, std::memory_order_relaxed);
        _busy = static_cast<int>(_workers.size());
        ++_generation;
    }
    _wake.notify_all();
    RunChunks(0);
    std::unique_lock lock(_mutex);
    _done.wait(lock, [this] { return _busy == 0; });
    _fn = nullptr;
}

void JobPool::RunChunks(int slot) {
    for (;;) {
        int begin = _next.fetch_add(_grain, std::memory_order_relaxed);
        if (begin >= _n) return;
        (*_fn)(begin, std::min(begin + _grain, _n), slot);
    }
}

void JobPool::WorkerMain(int slot) {
    uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [&] { return _stop || _generation != seen; });
            if (_stop) return;
            seen = _generation;
        }
        RunChunks(slot);
        std::lock_guard lock(_mutex);
        if (--_busy == 0) _done.notify_one();
    }
}

int SuggestedPhysicsThreads() {
    // Past four threads the narrowphase of the benchmark table gains little (see
    // docs/scene-and-physics.md); 0 means the count is unknown.
    unsigned hw = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(hw, 1u, 4u));
}

// ---------------------------------------------------------------------------------------------
// ParallelNarrowphase

namespace {

// The two objects of a pair as the dispatcher hands them to an algorithm.
struct PairCall {
    explicit PairCall(const btBroadphasePair& p)
        : a(static_cast<btCollisionObject*>(p.m_pProxy0->m_clientObject)),
          b(static_cast<btCollisionObject*>(p.m_pProxy1->m_clientObject)),
          w0(nullptr, a->getCollisionShape(), a, a->getWorldTransform(), -1, -1),
          w1(nullptr, b->getCollisionShape(), b, b->getWorldTransform(), -1, -1),
          out(&w0, &w1) {}
    btCollisionObject *a, *b;
    btCollisionObjectWrapper w0, w1;
    btManifoldResult out;
};

}  // namespace

ParallelNarrowphase::ParallelNarrowphase(int threads, DiscContactFuncs* funcs)
    : _threads(std::max(1, threads)), _funcs(funcs), _counts(static_cast<size_t>(_threads)) {}

ParallelNarrowphase::~ParallelNarrowphase() = default;

void ParallelNarrowphase::Dispatch(btOverlappingPairCache* cache, btCollisionDispatcher* d,
                                   const btDispatcherInfo& info) {
    _parallelPairs = 0;
    int n = cache->getNumOverlappingPairs();
    // Anything but the plain discrete dispatch goes the way Bullet goes.
    if (!_funcs || _threads < 2 || n < kMinParallelPairs ||
        d->getNearCallback() != &btCollisionDispatcher::defaultNearCallback ||
        info.m_dispatchFunc != btDispatcherInfo::DISPATCH_DISCRETE ||
        info.m_deterministicOverlappingPairs) {
        d->dispatchAllCollisionPairs(cache, info, d);
        return;
    }
    btBroadphasePair* pairs = cache->getOverlappingPairArrayPtr();
    // 1. Which pairs are ours and ready (their algorithm exists); the rest keep their turn.
    _ours.clear();
    _serial.assign(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        btBroadphasePair& p = pairs[i];
        auto* a = static_cast<btCollisionObject*>(p.m_pProxy0->m_clientObject);
        auto* b = static_cast<btCollisionObject*>(p.m_pProxy1->m_clientObject);
        if (!d->needsCollision(a, b)) continue;
        if (p.m_algorithm && IsDiscAlgorithm(p.m_algorithm))
            _ours.push_back(i);
        else
            _serial[static_cast<size_t>(i)] = 1;
    }
    int nOurs = static_cast<int>(_ours.size());
    _declined.assign(_ours.size(), 0);
    // 2. Our routines, on all threads. Each pair writes only its own manifold.
    auto ours = [&](int begin, int end, int slot) {
        DiscContactCounts& counts = _counts[static_cast<size_t>(slot)].c;
        for (int k = begin; k < end; ++k) {
            btBroadphasePair& p = pairs[_ours[static_cast<size_t>(k)]];
            PairCall c(p);
            if (!ProcessOurDiscContacts(p.m_algorithm, &c.w0, &c.w1, &c.out, counts))
                _declined[static_cast<size_t>(k)] = 1;
        }
    };
    if (nOurs >= kMinParallelPairs) {
        // Small chunks: pairs differ in cost (most are proved apart at once).
        int grain = std::max(16, nOurs / (_threads * 8));
        if (!_pool) _pool = std::make_unique<JobPool>(_threads);
        _pool->ParallelFor(nOurs, grain, ours);
    } else {
        ours(0, nOurs, 0);
    }
    int handled = 0;
    for (SlotCounts& s : _counts) {
        handled += s.c.ours;
        AddDiscContactCounts(*_funcs, s.c);
        s.c = {};
    }
    if (nOurs >= kMinParallelPairs) _parallelPairs = handled;
    // 3. The rest on this thread, in the pair order of the one-thread dispatch.
    size_t k = 0;
    for (int i = 0; i < n; ++i) {
        btBroadphasePair& p = pairs[i];
        if (k < _ours.size() && _ours[k] == i) {
            if (_declined[k++]) {
                PairCall c(p);
                ProcessGeneralDiscContacts(p.m_algorithm, &c.w0, &c.w1, info, &c.out);
            }
        } else if (_serial[static_cast<size_t>(i)]) {
            btCollisionDispatcher::defaultNearCallback(p, *d, info);
        }
    }
}

}  // namespace engine
