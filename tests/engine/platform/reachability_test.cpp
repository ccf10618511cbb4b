/*
 * Checks that the global reachability object follows a desktop switch by default and an installed
 * implementation once there is one. The tests share that global state, so each begins by setting
 * it up with Reset or Install and leaves it reachable at the end.
 */
#include <gtest/gtest.h>

#include "engine/platform/Reachability.h"

namespace {

class FixedReachability final : public engine::IReachability {
  public:
    explicit FixedReachability(engine::NetworkReachability r) : _r(r) {}
    engine::NetworkReachability internetReachability() const override { return _r; }

  private:
    engine::NetworkReachability _r;
};

TEST(Reachability, DesktopIsReachableUntilSwitchedOff) {
    engine::Reachability::Reset();
    EXPECT_TRUE(engine::Reachability::Get().IsReachable());
    engine::Reachability::SetDesktopReachable(false);
    EXPECT_FALSE(engine::Reachability::Get().IsReachable());
    EXPECT_EQ(engine::Reachability::Get().internetReachability(),
              engine::NetworkReachability::NotReachable);
    engine::Reachability::SetDesktopReachable(true);
    EXPECT_TRUE(engine::Reachability::Get().IsReachable());
}

TEST(Reachability, InstalledImplementationAnswersAndIgnoresTheDesktopSwitch) {
    engine::Reachability::Install(
        std::make_unique<FixedReachability>(engine::NetworkReachability::NotReachable));
    // With the switch on, a false answer can only come from the installed object.
    engine::Reachability::SetDesktopReachable(true);
    EXPECT_FALSE(engine::Reachability::Get().IsReachable());
    engine::Reachability::Install(std::make_unique<FixedReachability>(
        engine::NetworkReachability::ReachableViaCarrierDataNetwork));
    EXPECT_TRUE(engine::Reachability::Get().IsReachable());
    engine::Reachability::Reset();
    // Reset drops the carrier-data object too, and the default answers reachable again.
    EXPECT_TRUE(engine::Reachability::Get().IsReachable());
}

}  // namespace
