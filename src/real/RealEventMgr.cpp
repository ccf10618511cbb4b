/*
 * Keeps a list of callbacks per owner and calls those that match a pushed event. A push first
 * copies pointers to the matching live items, then runs them, so a handler can subscribe,
 * unsubscribe or push again without disturbing the walk. Removal only clears a flag that the
 * running pushes check, and the dead items are freed when the outermost push ends.
 */
#include "real/RealEventMgr.h"

#include <spdlog/spdlog.h>

#include <exception>

#include "real/RealUtil.h"

// Linear search by pointer value. The result points into _items, so use it before another owner is
// added, which may move the vector's elements.
std::list<RealListenerItem>* RealEventMgr::Find(const void* owner) {
    for (auto& [o, list] : _items)
        if (o == owner) return &list;
    return nullptr;
}

const std::list<RealListenerItem>* RealEventMgr::Find(const void* owner) const {
    for (const auto& [o, list] : _items)
        if (o == owner) return &list;
    return nullptr;
}

void RealEventMgr::AddListener(const void* owner, RealEventType type, RealCallBack cb) {
    std::list<RealListenerItem>* list = Find(owner);
    // A new owner goes to the end, and a known one keeps its place. If A, B and then A again
    // subscribe to one event, both of A's callbacks run before B's.
    if (!list) list = &_items.emplace_back(owner, std::list<RealListenerItem>{}).second;
    // Nothing filters duplicates: the same owner and type added twice is called twice per push.
    list->push_back({type, std::move(cb), nullptr});
}

void RealEventMgr::AddListener(const void* owner, RealEventType type, RealCallBackArgs cb) {
    std::list<RealListenerItem>* list = Find(owner);
    if (!list) list = &_items.emplace_back(owner, std::list<RealListenerItem>{}).second;
    list->push_back({type, nullptr, std::move(cb)});
}

void RealEventMgr::RemoveListener(const void* owner) {
    std::list<RealListenerItem>* list = Find(owner);
    if (!list) return;
    RealUtil::Log(TAG, fmt::format("RemoveListener-->{}", owner));
    // Marked, not erased: a push may be walking these items; they go when it ends.
    for (RealListenerItem& item : *list)
        item._alive = false;
    if (_pushDepth == 0) Compact();
}

// Dead items can remain until a push ends, so finding a list is not enough; one live item is
// needed.
bool RealEventMgr::HasListener(const void* owner) const {
    const std::list<RealListenerItem>* list = Find(owner);
    if (!list) return false;
    for (const RealListenerItem& item : *list)
        if (item._alive) return true;
    return false;
}

void RealEventMgr::PushEvent(RealEventType type, const RealEventArgs& args) {
    // The walk covers what was listening when the push began: snapshot the targets, then call
    // each unless it was removed meanwhile.
    std::vector<std::pair<const void*, RealListenerItem*>> targets;
    for (auto& [owner, list] : _items)
        for (RealListenerItem& item : list)
            if (item._alive && item._type == type) targets.emplace_back(owner, &item);
    if (targets.empty()) return;
    ++_pushDepth;
    for (auto& [owner, item] : targets) {
        if (!item->_alive) continue;  // its owner left during this push
        RealUtil::Log(TAG,
                      fmt::format("PushEvent-->{}，obj={}", static_cast<int32_t>(type), owner));
        // A std::exception from one listener is logged here, so the remaining listeners still run
        // and the depth count below is still brought down.
        try {
            if (item->_callback) {
                item->_callback();
            } else if (item->_callbackArgs) {
                item->_callbackArgs(args);
            }
        } catch (const std::exception& e) {
            spdlog::error("{}: a listener of event {} threw: {}", TAG, static_cast<int32_t>(type),
                          e.what());
        }
    }
    // A push made inside a handler takes the depth from 1 to 2 and back to 1, so it frees nothing
    // the outer push still points to.
    if (--_pushDepth == 0) Compact();
}

// Dead items go first, because only then do the lists of departed owners become empty and
// removable.
void RealEventMgr::Compact() {
    for (auto& [owner, list] : _items)
        list.remove_if([](const RealListenerItem& i) { return !i._alive; });
    std::erase_if(_items, [](const auto& e) { return e.second.empty(); });
}
