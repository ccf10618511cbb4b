#pragma once
#include <atomic>
#include <memory>

namespace engine {

enum class NetworkReachability {
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaLocalAreaNetwork = 2,
};

// Whether the device can reach the internet. Checked by the rules before anything leaves the
// player's balance for an outside request; a phone build swaps in the platform's answer.
class IReachability {
  public:
    virtual ~IReachability() = default;
    virtual NetworkReachability internetReachability() const = 0;
    bool IsReachable() const { return internetReachability() != NetworkReachability::NotReachable; }
};

// Desktop: always on the local network unless switched off (command line `--offline`, the
// automation `sdk` command, or a test).
class DesktopReachability final : public IReachability {
  public:
    NetworkReachability internetReachability() const override {
        return _reachable.load() ? NetworkReachability::ReachableViaLocalAreaNetwork
                                 : NetworkReachability::NotReachable;
    }
    void SetReachable(bool on) { _reachable.store(on); }

  private:
    std::atomic<bool> _reachable{true};
};

// The process-wide reachability. Until another is installed the desktop one is used.
class Reachability {
  public:
    static IReachability& Get();
    static void Install(std::unique_ptr<IReachability> r);
    // Switches the desktop implementation (ignored when another one is installed).
    static void SetDesktopReachable(bool on);
    // Back to a reachable desktop implementation (tests).
    static void Reset();
};

}  // namespace engine
