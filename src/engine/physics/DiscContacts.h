#pragma once
#include <memory>

class btCollisionDispatcher;
class btCollisionConfiguration;
class btCollisionAlgorithm;
class btManifoldResult;
struct btCollisionObjectWrapper;
struct btDispatcherInfo;

namespace engine {

// Contacts for flat discs (coins: y-axis cylinders much wider than thick) lying face to face on
// each other or on a box face: the whole contact patch (up to four points) in one go, computed
// analytically. Bullet's general convex test adds one point per step, so a resting coin rocks
// between points, and it is most of the cost of a pile. Other configurations (a coin on its rim,
// tilted steeply) still go through the general test.
// The returned object holds the algorithm factories; keep it until the dispatcher is gone.
struct DiscContactFuncs;
struct DiscContactFuncsDeleter {
    void operator()(DiscContactFuncs* f) const;
};
// `anyTilt`: coin-box and tilted coin-coin pairs through our routines as well (see
// PhysicsSettings::coinContactsAnyTilt).
std::unique_ptr<DiscContactFuncs, DiscContactFuncsDeleter> RegisterDiscContacts(
    btCollisionDispatcher& dispatcher, btCollisionConfiguration& config, bool anyTilt);

// Narrowphase calls since the last take: answered by our routines or passed to the general
// test (with the time spent there).
struct DiscContactCounts {
    int ours = 0, general = 0;
    double generalMs = 0;
    // Of `ours`: answered by last step's answer (proven apart along the same direction, or
    // both bodies still where they were).
    int keptApart = 0, keptTouching = 0;
};
DiscContactCounts TakeDiscContactCounts(DiscContactFuncs& f);
void AddDiscContactCounts(DiscContactFuncs& f, const DiscContactCounts& c);

// For spreading coin pairs over threads (ParallelNarrowphase). Whether a pair's algorithm is
// ours; then the pair's contacts wherever they write only the pair's own manifolds, which may run
// on any thread, counting into `counts`. False: the pair's first general test, which takes a
// manifold from the dispatcher and so runs on the dispatching thread, by
// ProcessGeneralDiscContacts.
bool IsDiscAlgorithm(const btCollisionAlgorithm* a);
bool ProcessDiscContactsOnAnyThread(btCollisionAlgorithm* a, const btCollisionObjectWrapper* w0,
                                    const btCollisionObjectWrapper* w1,
                                    const btDispatcherInfo& info, btManifoldResult* out,
                                    DiscContactCounts& counts);
void ProcessGeneralDiscContacts(btCollisionAlgorithm* a, const btCollisionObjectWrapper* w0,
                                const btCollisionObjectWrapper* w1, const btDispatcherInfo& info,
                                btManifoldResult* out, DiscContactCounts& counts);
// Asks the cache for the manifold of a pair of ours ahead of its turn (nothing for others): its
// head and tail, or (called later, when those are in) the points it holds.
void PrefetchDiscContacts(const btCollisionAlgorithm* a, bool points);

}  // namespace engine
