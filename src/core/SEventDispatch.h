#pragma once
// Listener lists: callbacks grouped by event kind and by owner, safe against subscribing and
// unsubscribing from inside a callback of the list being walked.
#include <cassert>
#include <cstddef>
#include <functional>
#include <list>
#include <unordered_map>
#include <utility>
#include <vector>

// Something subscriptions can be dropped from by owner. The player root keeps one of these
// per presenter so a closing dialog can drop everything it subscribed with one call.
class ISRemoveAbleContainer {
  public:
    virtual ~ISRemoveAbleContainer() = default;
    virtual void Remove(const void* objKey) = 0;
};

// K: event-kind enumeration with small non-negative values. T: callback type.
//
// While any walk is in progress (walks may nest: a callback may emit on the same list), Add and
// Remove are queued and applied when the outermost walk ends, additions first. So a callback
// added during an emission is not called in it, and an owner removed during an emission still
// gets its remaining callbacks of that emission. A callback that throws still ends its walk.
// Main thread only.
template <class K, class T>
class SLockList {
  public:
    using CallbackList = std::list<T>;

    struct EventNodePair {
        K _eventKey;
        typename CallbackList::iterator _node;
    };
    struct DelayAddEntry {
        const void* _objKey;
        K _eventKey;
        T _callback;
    };

    // Read-only view of the callbacks of one kind.
    class IterList {
      public:
        explicit IterList(const CallbackList& list) : _list(&list) {}
        auto begin() const { return _list->begin(); }
        auto end() const { return _list->end(); }
        size_t size() const { return _list->size(); }
        bool empty() const { return _list->empty(); }

      private:
        const CallbackList* _list;
    };

    // Holds the list locked for the lifetime of a walk, also when a callback throws.
    class WalkGuard {
      public:
        explicit WalkGuard(SLockList& l) : _l(l) { _l.Begin(); }
        ~WalkGuard() { _l.End(); }
        WalkGuard(const WalkGuard&) = delete;
        WalkGuard& operator=(const WalkGuard&) = delete;

      private:
        SLockList& _l;
    };

    void Add(const void* objKey, K eventType, T callback) {
        if (_lockDepth > 0) {
            _delayAddList.push_back({objKey, eventType, std::move(callback)});
            return;
        }
        size_t index = static_cast<size_t>(eventType);
        if (_callbackLists.size() <= index) _callbackLists.resize(index + 1);
        CallbackList& list = _callbackLists[index];
        list.push_back(std::move(callback));
        _items[objKey].push_back({eventType, std::prev(list.end())});
    }

    void Remove(const void* objKey) {
        if (_lockDepth > 0) {
            _delayRemoveList.push_back(objKey);
            return;
        }
        auto it = _items.find(objKey);
        if (it == _items.end()) return;
        for (const EventNodePair& p : it->second)
            _callbackLists[static_cast<size_t>(p._eventKey)].erase(p._node);
        _items.erase(it);
    }

    // The callbacks of one kind; an empty view for a kind nobody subscribed to (nothing is
    // created inside the list).
    IterList operator[](K kind) const {
        size_t index = static_cast<size_t>(kind);
        if (index < _callbackLists.size()) return IterList(_callbackLists[index]);
        static const CallbackList empty;
        return IterList(empty);
    }

    void Begin() { ++_lockDepth; }
    void End() {
        assert(_lockDepth > 0 && "End without Begin");
        if (_lockDepth > 0) --_lockDepth;
        CheckAddAndRemove();
    }

    // Applies queued changes once no walk is in progress.
    void CheckAddAndRemove() {
        if (_lockDepth > 0) return;
        if (!_delayAddList.empty()) {
            // Swap out first: an Add that re-enters must see a consistent queue.
            std::vector<DelayAddEntry> adds;
            adds.swap(_delayAddList);
            for (DelayAddEntry& e : adds)
                Add(e._objKey, e._eventKey, std::move(e._callback));
            if (_delayAddList.empty()) {
                adds.clear();
                _delayAddList.swap(adds);  // keep the capacity for the next walk
            }
        }
        if (!_delayRemoveList.empty()) {
            std::vector<const void*> removes;
            removes.swap(_delayRemoveList);
            for (const void* k : removes)
                Remove(k);
            if (_delayRemoveList.empty()) {
                removes.clear();
                _delayRemoveList.swap(removes);
            }
        }
    }

    // Walks the callbacks of `kind` in subscription order, passing `args` to each.
    template <class... A>
    void Invoke(K kind, A&&... args) {
        size_t index = static_cast<size_t>(kind);
        if (index >= _callbackLists.size()) return;
        CallbackList& list = _callbackLists[index];
        if (list.empty()) return;
        WalkGuard guard(*this);
        // Nodes cannot go away while locked, so holding an iterator across a call is safe.
        for (auto it = list.begin(); it != list.end();) {
            T& cb = *it;
            ++it;
            if (cb) cb(args...);
        }
    }

    bool isLocked() const { return _lockDepth > 0; }
    int lockDepth() const { return _lockDepth; }
    size_t kindCount() const { return _callbackLists.size(); }
    bool HasOwner(const void* objKey) const { return _items.count(objKey) != 0; }

  private:
    std::vector<CallbackList> _callbackLists;
    std::unordered_map<const void*, std::vector<EventNodePair>> _items;
    std::vector<DelayAddEntry> _delayAddList;
    std::vector<const void*> _delayRemoveList;
    int _lockDepth = 0;
};

// The event list every publisher derives its Listener from: one subscribe operation per event
// calling Add(owner, EventType::X, cb). Events carry no data; subscribers read the new state
// from the publisher.
template <class K>
class SEventDispatch : public ISRemoveAbleContainer {
  public:
    using EventType = K;
    using Callback = std::function<void()>;

    SLockList<K, Callback> items;

    virtual void Add(const void* objKey, K eventType, Callback callback) {
        items.Add(objKey, eventType, std::move(callback));
    }
    void Remove(const void* objKey) override { items.Remove(objKey); }
    // Calls every subscriber of `eventType` in subscription order. Allocates nothing.
    void EmitEvent(K eventType) { items.Invoke(eventType); }
};
