/*
 * Keeps handlers in the order they were added and runs them in that order. Removing only marks an
 * entry; Compact erases marked entries once no Call is running, so the indexes Call walks by stay
 * valid. Lookups and counts skip marked entries, so a removal shows at once.
 */
#include "engine/gui/Events.h"

#include <algorithm>

namespace engine {

int EventListener::Add(Handler h) {
    int id = _nextId++;
    _entries.push_back({id, nullptr, std::move(h), false});
    return id;
}

int EventListener::Add(Simple h) {
    return Add(Handler([h = std::move(h)](EventContext&) { h(); }));
}

void EventListener::Add(const void* key, Handler h) {
    if (Has(key)) return;
    _entries.push_back({_nextId++, key, std::move(h), false});
}

// A null key matches nothing, which keeps entries added without a key, stored with a null one, out
// of keyed lookups.
bool EventListener::Has(const void* key) const {
    for (const auto& e : _entries)
        if (!e.removed && key && e.key == key) return true;
    return false;
}

void EventListener::Remove(int id) {
    for (auto& e : _entries)
        if (e.id == id) e.removed = true;
    Compact();
}

void EventListener::Remove(const void* key) {
    for (auto& e : _entries)
        if (key && e.key == key) e.removed = true;
    Compact();
}

void EventListener::Clear() {
    for (auto& e : _entries)
        e.removed = true;
    Compact();
}

bool EventListener::empty() const {
    return size() == 0;
}

size_t EventListener::size() const {
    return static_cast<size_t>(
        std::count_if(_entries.begin(), _entries.end(), [](const Entry& e) { return !e.removed; }));
}

void EventListener::Compact() {
    if (_calling) return;
    _entries.erase(
        std::remove_if(_entries.begin(), _entries.end(), [](const Entry& e) { return e.removed; }),
        _entries.end());
}

void EventListener::Call(EventContext& ctx) {
    // A counter and not a flag, because a handler may call the same list again and only the
    // outermost call may compact.
    ++_calling;
    // Handlers added during the call wait for the next one.
    size_t n = _entries.size();
    for (size_t i = 0; i < n && i < _entries.size(); ++i) {
        if (_entries[i].removed) continue;
        Handler h = _entries[i].h;  // the entry may move when a handler adds another
        h(ctx);
    }
    --_calling;
    Compact();
}

}  // namespace engine
