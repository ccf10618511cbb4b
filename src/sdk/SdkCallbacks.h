#pragma once
// The game's side of the platform callbacks. The platform may call them on any thread; they
// only log and queue the game's work on the main thread (Loom), drained in the next frame.
#include <atomic>
#include <functional>

#include "sdk/ISdk.h"

// One per rewarded-ad request.
class SdkAdCallbackImp final : public ISdkAdCallback {
  public:
    explicit SdkAdCallbackImp(ISdk::Action action) : _action(std::move(action)) {}

    // Grants once: a platform that reports the same ad twice must not pay twice.
    void OnRewarded(int position) override;
    void OnAdClosed(int position) override;
    void OnAdFail(int position) override {}
    void OnAdClick(int position) override {}

    bool hadReward() const { return _hadReward.load(); }

  private:
    ISdk::Action _action;
    std::atomic<bool> _hadReward{false};
};

class SdkAppCallbackImp final : public ISdkAndroidCallback {
  public:
    explicit SdkAppCallbackImp(ISdk::Action action) : _action(std::move(action)) {}
    void OnAppStart() override;

  private:
    ISdk::Action _action;
};

// Forwards share events to the receiver set with SetReceiver (the share manager), on the main
// thread. Without a receiver the events are only logged.
class SdkFissionCallbackImp final : public ISdkFissionCallback {
  public:
    void ShowShareReward(int rewardType, double rewardVal) override;
    void OnShareSwitchStateChange(bool fissionSwitchOpen, bool crossSwitchOpen, int rewardType,
                                  double targetRewardVal) override;

    // Main thread. The receiver must outlive its registration (pass null to drop it).
    static void SetReceiver(ISdkFissionCallback* receiver);
    static ISdkFissionCallback* receiver();
};
