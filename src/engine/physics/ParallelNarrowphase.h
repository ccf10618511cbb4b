#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/physics/DiscContacts.h"

class btCollisionDispatcher;
class btOverlappingPairCache;
struct btBroadphasePair;
struct btDispatcherInfo;

namespace engine {

// A fixed set of worker threads that run one loop at a time together with the calling thread.
// Idle workers sleep on a condition variable (no spinning between steps).
class JobPool {
  public:
    // `threads` counts the calling thread too: threads - 1 workers are started.
    explicit JobPool(int threads);
    ~JobPool();
    JobPool(const JobPool&) = delete;
    JobPool& operator=(const JobPool&) = delete;

    int threads() const { return static_cast<int>(_workers.size()) + 1; }
    // Calls fn(begin, end, slot) over [0, n) in chunks of about `grain` and returns when all
    // are done. `slot` (0 .. threads() - 1) tells which thread runs the chunk, for per-thread
    // data. Not re-entrant: one loop at a time, from one thread.
    void ParallelFor(int n, int grain, const std::function<void(int, int, int)>& fn);

  private:
    void WorkerMain(int slot);
    void RunChunks(int slot);

    std::vector<std::thread> _workers;
    std::mutex _mutex;
    std::condition_variable _wake, _done;
    uint64_t _generation = 0;  // bumped for every loop
    bool _open = false;        // the current loop still takes workers
    int _active = 0;           // workers inside the current loop
    bool _stop = false;
    // The current loop.
    const std::function<void(int, int, int)>* _fn = nullptr;
    int _n = 0, _grain = 1;
    std::atomic<int> _next{0};
};

// The thread count the game uses when nothing else is asked for: the machine's cores, capped
// (the narrowphase of a pile stops gaining well before that, and the rest of the frame and the
// system need cores too).
int SuggestedPhysicsThreads();

// Bullet's narrowphase (btCollisionDispatcher::dispatchAllCollisionPairs) with our coin pairs
// spread over a job pool. Debian's Bullet is not built thread-safe, so only work that touches
// nothing but the pair's own manifold runs in parallel: deciding which pairs need collision,
// and our coin routines for pairs whose algorithm already exists. Everything else - creating
// algorithms and manifolds (the dispatcher's pools and manifold list), Bullet's general algorithms
// and the general test of declined coin pairs - runs afterwards on the calling thread in the order
// of the pair array, the same order as the one-thread dispatch. So the manifolds, their order (what
// the solver sees) and every contact are the same for any thread count. On one thread, or with
// fewer pairs than kMinParallelPairs, it makes Bullet's own calls in Bullet's order, asking for
// the memory of the pairs a few places ahead.
class ParallelNarrowphase {
  public:
    // Fewer overlapping pairs than this in a step stay on one thread (waking the workers costs
    // more than they would save).
    static constexpr int kMinParallelPairs = 1536;
    // More threads than this are not started (a mistyped count must not start thousands).
    static constexpr int kMaxThreads = 64;

    // `funcs`: our registered coin contacts (their counts take the pool's counts).
    ParallelNarrowphase(int threads, DiscContactFuncs* funcs);
    ~ParallelNarrowphase();

    void Dispatch(btOverlappingPairCache* pairs, btCollisionDispatcher* dispatcher,
                  const btDispatcherInfo& info);
    int threads() const { return _threads; }
    // Coin pairs our routines answered on the pool in the last Dispatch (0 when it stayed on
    // one thread).
    int parallelPairs() const { return _parallelPairs; }

  private:
    void DispatchInOrder(btBroadphasePair* pairs, int n, btCollisionDispatcher* d,
                         const btDispatcherInfo& info);

    struct alignas(64) SlotCounts {
        DiscContactCounts c;
    };
    int _threads;
    std::unique_ptr<JobPool> _pool;  // started with the first pile that needs it
    DiscContactFuncs* _funcs;
    // Per pair after the pool: nothing more to do, Bullet's dispatch on the calling thread, or
    // the general test of a coin pair our routines declined.
    enum : uint8_t { kSkip, kSerial, kGeneral };
    std::vector<uint8_t> _state;
    std::vector<SlotCounts> _counts;
    int _parallelPairs = 0;
};

}  // namespace engine
