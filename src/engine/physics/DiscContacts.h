#pragma once
#include <memory>

class btCollisionDispatcher;
class btCollisionConfiguration;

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
};
DiscContactCounts TakeDiscContactCounts(DiscContactFuncs& f);

}  // namespace engine
