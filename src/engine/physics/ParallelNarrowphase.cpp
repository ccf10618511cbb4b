#include "engine/physics/ParallelNarrowphase.h"

#include <btBulletCollisionCommon.h>

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <algorithm>

#include "engine/physics/Prefetch.h"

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
        _open = true;
        ++_generation;
    }
    _wake.notify_all();
    RunChunks(0);
    // Workers that have not woken by now sit this loop out; wait only for those inside it.
    std::unique_lock lock(_mutex);
    _open = false;
    _done.wait(lock, [this] { return _active == 0; });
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
            _wake.wait(lock, [&] { return _stop || (_open && _generation != seen); });
            if (_stop) return;
            seen = _generation;
            ++_active;
        }
        RunChunks(slot);
        std::lock_guard lock(_mutex);
        if (--_active == 0) _done.notify_one();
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

// What a pair reads first, fetched a few pairs ahead: a pile's pairs, their bodies, algorithms
// and manifolds are spread over megabytes, and the dispatch otherwise waits on memory for each.
constexpr int kFarAhead = 32, kNearAhead = 12, kPointsAhead = 4;

void PrefetchFar(const btBroadphasePair& p) {
    PrefetchLine(p.m_pProxy0);
    PrefetchLine(p.m_pProxy1);
    // Our algorithm keeps its manifold 208 bytes in, past its third line.
    const char* a = reinterpret_cast<const char*>(p.m_algorithm);
    if (a)
        for (int line = 0; line < 5; ++line)
            PrefetchLine(a + 64 * line);
}

void PrefetchNear(const btBroadphasePair& p) {
    PrefetchBody(static_cast<const btCollisionObject*>(p.m_pProxy0->m_clientObject));
    PrefetchBody(static_cast<const btCollisionObject*>(p.m_pProxy1->m_clientObject));
    if (p.m_algorithm) PrefetchDiscContacts(p.m_algorithm, false);
}

void PrefetchPoints(const btBroadphasePair& p) {
    if (p.m_algorithm) PrefetchDiscContacts(p.m_algorithm, true);
}

// Before pair i of [.., end): each stage for the pair its distance ahead.
void PrefetchAhead(const btBroadphasePair* pairs, int i, int end) {
    if (i + kFarAhead < end) PrefetchFar(pairs[i + kFarAhead]);
    if (i + kNearAhead < end) PrefetchNear(pairs[i + kNearAhead]);
    if (i + kPointsAhead < end) PrefetchPoints(pairs[i + kPointsAhead]);
}

}  // namespace

void ParallelNarrowphase::DispatchInOrder(btBroadphasePair* pairs, int n, btCollisionDispatcher* d,
                                          const btDispatcherInfo& info) {
    // As Bullet's own dispatch does it (the same calls in the same order), with the next pairs'
    // memory asked for ahead.
    for (int i = 0; i < n; ++i) {
        PrefetchAhead(pairs, i, n);
        btCollisionDispatcher::defaultNearCallback(pairs[i], *d, info);
    }
}

ParallelNarrowphase::ParallelNarrowphase(int threads, DiscContactFuncs* funcs)
    : _threads(std::clamp(threads, 1, kMaxThreads)),
      _funcs(funcs),
      _counts(static_cast<size_t>(_threads)) {}

ParallelNarrowphase::~ParallelNarrowphase() = default;

void ParallelNarrowphase::Dispatch(btOverlappingPairCache* cache, btCollisionDispatcher* d,
                                   const btDispatcherInfo& info) {
    _parallelPairs = 0;
    int n = cache->getNumOverlappingPairs();
    // Anything but the plain discrete dispatch goes the way Bullet goes.
    if (!_funcs || d->getNearCallback() != &btCollisionDispatcher::defaultNearCallback ||
        info.m_dispatchFunc != btDispatcherInfo::DISPATCH_DISCRETE ||
        info.m_deterministicOverlappingPairs) {
        d->dispatchAllCollisionPairs(cache, info, d);
        return;
    }
    btBroadphasePair* pairs = cache->getOverlappingPairArrayPtr();
    if (_threads < 2 || n < kMinParallelPairs) {
        DispatchInOrder(pairs, n, d, info);
        return;
    }
    // 1. On all threads: which pairs need collision, and for those of ours whose algorithm
    // exists our routines at once. Each such pair writes only its own manifold; deciding reads
    // only flags that nothing changes during the narrowphase.
    _state.assign(static_cast<size_t>(n), kSkip);
    auto run = [&](int begin, int end, int slot) {
        DiscContactCounts& counts = _counts[static_cast<size_t>(slot)].c;
        for (int i = begin; i < end; ++i) {
            PrefetchAhead(pairs, i, end);
            btBroadphasePair& p = pairs[i];
            if (!d->needsCollision(static_cast<btCollisionObject*>(p.m_pProxy0->m_clientObject),
                                   static_cast<btCollisionObject*>(p.m_pProxy1->m_clientObject)))
                continue;
            uint8_t& state = _state[static_cast<size_t>(i)];
            if (!p.m_algorithm || !IsDiscAlgorithm(p.m_algorithm)) {
                state = kSerial;
                continue;
            }
            PairCall c(p);
            if (!ProcessDiscContactsOnAnyThread(p.m_algorithm, &c.w0, &c.w1, info, &c.out, counts))
                state = kGeneral;
        }
    };
    // Small chunks: pairs differ in cost (most are proved apart at once).
    if (!_pool) _pool = std::make_unique<JobPool>(_threads);
    _pool->ParallelFor(n, std::max(32, n / (_threads * 8)), run);
    for (SlotCounts& s : _counts) {
        _parallelPairs += s.c.ours + s.c.general;
        AddDiscContactCounts(*_funcs, s.c);
        s.c = {};
    }
    // 2. The rest on this thread, in the pair order of the one-thread dispatch: new pairs (their
    // algorithm and manifold come from the dispatcher's pools), Bullet's own algorithms and the
    // first general test of the coin pairs our routines declined.
    DiscContactCounts serial;
    for (int i = 0; i < n; ++i) {
        btBroadphasePair& p = pairs[i];
        switch (_state[static_cast<size_t>(i)]) {
            case kSerial:
                btCollisionDispatcher::defaultNearCallback(p, *d, info);
                break;
            case kGeneral: {
                PairCall c(p);
                ProcessGeneralDiscContacts(p.m_algorithm, &c.w0, &c.w1, info, &c.out, serial);
                break;
            }
            default:
                break;
        }
    }
    AddDiscContactCounts(*_funcs, serial);
}

}  // namespace engine
