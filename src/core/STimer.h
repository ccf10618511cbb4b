#pragma once
// Frame-driven timers. The owner calls Update(dt) once per frame; a timer fires when its
// interval has elapsed. Timers may be anonymous or keyed (found again to pause, re-arm, query).
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class STimer {
  public:
    using Callback = std::function<void()>;

    STimer() = default;
    ~STimer();
    STimer(const STimer&) = delete;
    STimer& operator=(const STimer&) = delete;

    // Creates a timer, or re-arms the one under `key` (empty key: anonymous). A re-armed timer
    // keeps its paused/running state. runCount > 0: removes itself after that many firings;
    // 0 or less: fires forever. Timers set from a callback join after the current pass.
    void SetTimer(float interval, Callback callback, const std::string& key = {}, int runCount = 1);

    // Advances every running timer by `dt`; at most one firing per timer per call (surplus
    // time is dropped). A one-shot timer is already gone when its callback runs, so the
    // callback may set a new timer under the same key.
    void Update(float dt);

    bool HasTimer(const std::string& key) const;
    void PauseTimerByKey(const std::string& key);
    void ResumeTimerByKey(const std::string& key);
    void RemoveTimer(const std::string& key);
    // Restarts the keyed timer's interval; the key must exist.
    void ReClock(const std::string& key);
    void SetInterval(const std::string& key, float interval);
    void SetPassTime(const std::string& key, float t);
    // Makes the keyed timer fire on the next Update with a positive dt.
    void CallTimer(const std::string& key);
    int GetRunIndex(const std::string& key) const;
    int Count() const { return _count; }
    void Clear();

  private:
    struct TimerNode {
        TimerNode* _next = nullptr;
        TimerNode* _prev = nullptr;
        float _interval = 0.f;
        float _passTime = 0.f;
        std::string _key;
        bool _hasKey = false;
        int _runIndex = 0;
        int _runCount = 0;
        Callback _listener;
        bool _disposed = false;
        bool _running = true;
    };
    class PassGuard;

    TimerNode* Find(const std::string& key) const;
    void AddNode(TimerNode* node);
    void RemoveNode(TimerNode* node);
    void EndPass();
    void FreeTrash();

    bool _isLocked = false;
    TimerNode* _head = nullptr;
    TimerNode* _tail = nullptr;
    std::unordered_map<std::string, TimerNode*> _timers;
    std::vector<TimerNode*> _delayAddList;
    // Nodes removed during a pass stay allocated until the walk is past them.
    std::vector<TimerNode*> _trash;
    int _count = 0;
};
