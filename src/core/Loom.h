#pragma once
// The main-thread dispatcher: the one door from other threads (SDK callbacks) into the game.
// Queueing is thread-safe; the queued work runs on the main thread once per frame, outside
// the locks, in the order it was queued.
#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

class Loom {
  public:
    using Action = std::function<void()>;

    // Created on first use (thread-safe).
    static Loom& Current();
    static bool initialized();

    // Runs `action` on the main thread in the next drain. With `time` > 0 it runs at the
    // first drain at least `time` seconds of game time from now.
    static void QueueOnMainThread(Action action, float time = 0.f);

    // Main thread, once per frame: runs what is queued and what is due.
    void Update();
    // Game time (seconds) the delayed queue compares against; set by Update, read by callers
    // on any thread.
    double now() const { return _now.load(std::memory_order_acquire); }
    size_t pendingCount();
    void ResetForTests();

  private:
    struct DelayedItem {
        double time;
        Action action;
    };
    Loom() = default;

    std::mutex _actionsLock;
    std::vector<Action> _actions;
    std::vector<Action> _currentActions;
    std::mutex _delayedLock;
    std::vector<DelayedItem> _delayed;
    std::vector<DelayedItem> _currentDelayed;
    std::atomic<double> _now{0.0};
};
