/*
 * Keeps timers in a linked list in the order they were linked and walks it once per Update, with a
 * map beside it for those that have a key. Callbacks may add, remove or re-arm timers while the
 * walk is on, so the list is locked for its length. New nodes then wait in one list and removed
 * nodes in another, and EndPass links the first and frees the second.
 */
#include "core/STimer.h"

#include <cassert>
#include <utility>

// Unlocks the list at the end of a pass, also when a callback throws, and links the timers
// that callbacks created meanwhile.
class STimer::PassGuard {
  public:
    explicit PassGuard(STimer& t) : _t(t) { _t._isLocked = true; }
    ~PassGuard() { _t.EndPass(); }
    PassGuard(const PassGuard&) = delete;
    PassGuard& operator=(const PassGuard&) = delete;

  private:
    STimer& _t;
};

// A node sits in one of three places: the linked list, the waiting list or the trash. All three
// have to be emptied.
STimer::~STimer() {
    for (TimerNode* n = _head; n;) {
        TimerNode* next = n->_next;
        delete n;
        n = next;
    }
    for (TimerNode* n : _delayAddList)
        delete n;
    FreeTrash();
}

STimer::TimerNode* STimer::Find(const std::string& key) const {
    // Anonymous timers are never entered in the map, so no keyed call can reach them.
    if (key.empty()) return nullptr;
    auto it = _timers.find(key);
    return it == _timers.end() ? nullptr : it->second;
}

void STimer::SetTimer(float interval, Callback callback, const std::string& key, int runCount) {
    TimerNode* node = Find(key);
    if (!node) {
        node = new TimerNode();
        node->_running = true;
        node->_key = key;
        node->_hasKey = !key.empty();
        if (!_isLocked) {
            AddNode(node);
        } else {
            _delayAddList.push_back(node);
        }
        // Mapped even while the node still waits to be linked, so a second SetTimer with this key
        // in the same pass re-arms it and makes no duplicate.
        if (node->_hasKey) _timers[key] = node;
    }
    node->_disposed = false;
    node->_listener = std::move(callback);
    node->_interval = interval;
    node->_runIndex = 0;
    node->_runCount = runCount;
    node->_passTime = 0.f;
}

void STimer::AddNode(TimerNode* node) {
    node->_prev = _tail;
    node->_next = nullptr;
    if (_tail) {
        _tail->_next = node;
    } else {
        _head = node;
    }
    _tail = node;
    ++_count;
}

void STimer::RemoveNode(TimerNode* node) {
    if (node->_prev) {
        node->_prev->_next = node->_next;
    } else if (_head == node) {
        _head = node->_next;
    }
    if (node->_next) {
        node->_next->_prev = node->_prev;
    } else if (_tail == node) {
        _tail = node->_prev;
    }
    if (node->_hasKey) {
        auto it = _timers.find(node->_key);
        // The entry is erased only if it still points to this node, so a newer timer under the
        // same key keeps its own.
        if (it != _timers.end() && it->second == node) _timers.erase(it);
    }
    node->_listener = nullptr;
    node->_disposed = true;
    --_count;
    if (_isLocked) {
        // The walk may still stand on this node; its links lead it on.
        _trash.push_back(node);
    } else {
        delete node;
    }
}

void STimer::Update(float dt) {
    // Counts linked timers only; those waiting for the end of a pass are added by EndPass.
    if (_count <= 0) return;
    PassGuard guard(*this);
    TimerNode* node = _head;
    while (node) {
        if (node->_running && !node->_disposed) {
            float old = node->_passTime;
            node->_passTime = old + dt;
            // With interval 0.5 and steps of 0.2 the time goes 0.2, 0.4, 0.6 and the third step
            // fires. With interval 0 the first step only gathers time, since `old` is 0, and the
            // second fires.
            if (node->_interval <= node->_passTime && (old > 0.f || node->_interval > 0.f)) {
                // Moved out rather than copied: firing allocates nothing, and a callback
                // that re-arms its own key cannot destroy the function that is running.
                Callback cb = std::move(node->_listener);
                node->_listener = nullptr;
                node->_passTime = 0.f;
                node->_runIndex += 1;
                if (node->_runCount > 0 && node->_runIndex >= node->_runCount) RemoveNode(node);
                if (cb) cb();
                // Gives a repeating timer its function back, unless the callback removed the timer
                // or armed it with a new function.
                if (!node->_disposed && !node->_listener) node->_listener = std::move(cb);
            }
        }
        // Read after the callback, which may have removed the following node. If this node was
        // removed too, its kept link can lead to other removed nodes; they are skipped, and their
        // links lead back to live ones.
        TimerNode* next = node->_next;
        if (node->_disposed) node->_next = node->_prev = nullptr;
        node = next;
    }
}

void STimer::EndPass() {
    _isLocked = false;
    if (!_delayAddList.empty()) {
        std::vector<TimerNode*> pending;
        pending.swap(_delayAddList);
        for (TimerNode* n : pending) {
            // Removed again before it was ever linked, so it is in neither the count nor the trash
            // and is freed here.
            if (n->_disposed) {
                delete n;
            } else {
                AddNode(n);
            }
        }
    }
    FreeTrash();
}

void STimer::FreeTrash() {
    for (TimerNode* n : _trash)
        delete n;
    _trash.clear();
}

bool STimer::HasTimer(const std::string& key) const {
    return Find(key) != nullptr;
}

// The time already passed is kept, so a resumed timer goes on from where it stopped.
void STimer::PauseTimerByKey(const std::string& key) {
    if (TimerNode* n = Find(key)) n->_running = false;
}

void STimer::ResumeTimerByKey(const std::string& key) {
    if (TimerNode* n = Find(key)) n->_running = true;
}

void STimer::RemoveTimer(const std::string& key) {
    TimerNode* n = Find(key);
    if (!n) return;
    // A waiting node has no links and is not counted yet, so RemoveNode would upset the list's
    // count.
    for (TimerNode* p : _delayAddList) {
        if (p == n) {
            // Created during this pass and not linked yet: dropped when the pass ends.
            _timers.erase(key);
            n->_listener = nullptr;
            n->_disposed = true;
            return;
        }
    }
    RemoveNode(n);
}

void STimer::ReClock(const std::string& key) {
    TimerNode* n = Find(key);
    assert(n && "ReClock needs an existing key");
    if (n) n->_passTime = 0.f;
}

void STimer::SetInterval(const std::string& key, float interval) {
    // The passed time stays. With 3 s passed of 5, a new interval of 2 makes the timer fire on the
    // next Update if it is running.
    if (TimerNode* n = Find(key)) n->_interval = interval;
}

void STimer::SetPassTime(const std::string& key, float t) {
    if (TimerNode* n = Find(key)) n->_passTime = t;
}

void STimer::CallTimer(const std::string& key) {
    if (TimerNode* n = Find(key)) n->_passTime = n->_interval;
}

// 0 can mean no such timer or one that has not fired. A one-shot timer also reads 0 inside its own
// callback, being removed by then.
int STimer::GetRunIndex(const std::string& key) const {
    TimerNode* n = Find(key);
    return n ? n->_runIndex : 0;
}

void STimer::Clear() {
    for (TimerNode* n = _head; n;) {
        TimerNode* next = n->_next;
        n->_disposed = true;
        n->_listener = nullptr;
        // During a pass the nodes keep their forward links, so the walk can run through them to
        // the end.
        if (_isLocked) {
            _trash.push_back(n);
        } else {
            delete n;
        }
        n = next;
    }
    _head = _tail = nullptr;
    _count = 0;
    _timers.clear();
}
