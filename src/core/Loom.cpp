/*
 * Carries work from other threads to the one that calls Update. QueueOnMainThread appends to one
 * of two lists, each under its own lock; Update moves the ready entries out under that lock and
 * runs them after releasing it, so an action may queue more work without deadlock. Within one
 * Update the immediate actions run before the delayed ones.
 */
#include "core/Loom.h"

#include "engine/platform/Time.h"

namespace {
std::atomic<bool> g_initialized{false};
}

Loom& Loom::Current() {
    static Loom* s_current = [] {
        g_initialized.store(true);
        return new Loom();  // lives for the process: other threads may still post at exit
    }();
    return *s_current;
}

bool Loom::initialized() {
    return g_initialized.load();
}

void Loom::QueueOnMainThread(Action action, float time) {
    if (!action) return;
    Loom& l = Current();
    if (time == 0.f) {
        std::lock_guard lock(l._actionsLock);
        l._actions.push_back(std::move(action));
    } else {
        // The due time counts from the clock stored by the last Update, not from the moment of the
        // call. A negative time also lands here and is due at the next drain.
        double due = l.now() + static_cast<double>(time);
        std::lock_guard lock(l._delayedLock);
        l._delayed.push_back({due, std::move(action)});
    }
}

void Loom::Update() {
    double now = engine::Time::time();
    _now.store(now, std::memory_order_release);
    {
        std::lock_guard lock(_actionsLock);
        _currentActions.swap(_actions);
    }
    // Swapped out: an action that queues more work adds to the next frame, not to this loop.
    std::vector<Action> run;
    run.swap(_currentActions);
    for (Action& a : run)
        a();
    run.clear();
    if (_currentActions.empty()) _currentActions.swap(run);  // keep the capacity

    {
        std::lock_guard lock(_delayedLock);
        for (size_t i = 0; i < _delayed.size();) {
            if (_delayed[i].time <= now) {
                _currentDelayed.push_back(std::move(_delayed[i]));
                // Erasing in place, not swapping with the last item, keeps queueing order; items
                // due in the same frame run in that order, not by due time.
                _delayed.erase(_delayed.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
    }
    std::vector<DelayedItem> due;
    due.swap(_currentDelayed);
    for (DelayedItem& d : due)
        d.action();
    due.clear();
    if (_currentDelayed.empty()) _currentDelayed.swap(due);
}

size_t Loom::pendingCount() {
    size_t n = 0;
    {
        std::lock_guard lock(_actionsLock);
        n += _actions.size();
    }
    std::lock_guard lock(_delayedLock);
    return n + _delayed.size();
}

void Loom::ResetForTests() {
    {
        std::lock_guard lock(_actionsLock);
        _actions.clear();
    }
    std::lock_guard lock(_delayedLock);
    _delayed.clear();
    _now.store(0.0);
}
