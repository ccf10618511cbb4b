/*
 * Buffers pointer, text and key input and hands it to registered listeners in one batch. The Push
 * methods append to one queue, so the different kinds keep their relative order, and Dispatch
 * drains it. Pointer listeners are tried by ascending order until one returns true, while text and
 * key events reach every live listener. Handles come from one counter shared by the three lists,
 * which lets Remove search them all without knowing the kind.
 */
#include "engine/input/Input.h"

#include <algorithm>

namespace engine {

Input& Input::instance() {
    static Input input;
    return input;
}

int Input::AddPointerListener(PointerListener fn, int order) {
    int h = _next++;
    // Joins after the events being delivered, so an insert never shifts the walk.
    if (_dispatching) {
        _pendingPointer.push_back({h, order, std::move(fn)});
        return h;
    }
    InsertPointer({h, order, std::move(fn)});
    return h;
}

void Input::InsertPointer(PointerSub sub) {
    // Inserting after equal orders keeps registration order among them: adding order 0 to orders
    // 0, 0, 5 puts it at index 2.
    auto it = std::upper_bound(_pointer.begin(), _pointer.end(), sub.order,
                               [](int o, const PointerSub& s) { return o < s.order; });
    _pointer.insert(it, std::move(sub));
}

int Input::AddTextListener(TextListener fn) {
    int h = _next++;
    _text.emplace_back(h, std::move(fn));
    return h;
}

int Input::AddKeyListener(KeyListener fn) {
    int h = _next++;
    _key.emplace_back(h, std::move(fn));
    return h;
}

void Input::Remove(int handle) {
    // Cleared in place so a listener may remove itself (or another) while events go out.
    for (auto& s : _pointer)
        if (s.handle == handle) s.fn = nullptr;
    for (auto& s : _pendingPointer)
        if (s.handle == handle) s.fn = nullptr;
    for (auto& s : _text)
        if (s.first == handle) s.second = nullptr;
    for (auto& s : _key)
        if (s.first == handle) s.second = nullptr;
}

void Input::PushPointer(const PointerEvent& e) {
    Item it;
    it.kind = 0;
    it.pointer = e;
    _queue.push_back(std::move(it));
}

void Input::PushText(const std::string& utf8) {
    if (utf8.empty()) return;
    Item it;
    it.kind = 1;
    it.text = utf8;
    _queue.push_back(std::move(it));
}

void Input::PushKey(Key k) {
    Item it;
    it.kind = 2;
    it.key = k;
    _queue.push_back(std::move(it));
}

void Input::PushTap(float x, float y) {
    // Both halves go out in the same Dispatch, yet isPointerDown(0) is true for listeners of the
    // first and false for those of the second.
    PushPointer({PointerPhase::Began, 0, x, y});
    PushPointer({PointerPhase::Ended, 0, x, y});
}

bool Input::isPointerDown(int id) const {
    return std::find(_down.begin(), _down.end(), id) != _down.end();
}

void Input::Dispatch() {
    if (_queue.empty()) return;
    std::vector<Item> items;
    // Swapping leaves an empty queue for listeners to push into, so the loop below walks a vector
    // that no push can reallocate.
    items.swap(_queue);
    _dispatching = true;
    for (const Item& it : items) {
        switch (it.kind) {
            case 0: {
                const PointerEvent& e = it.pointer;
                if (e.phase == PointerPhase::Began) {
                    // Updated before delivery, so listeners see the state after this event; a
                    // repeated Began adds no second entry.
                    if (!isPointerDown(e.id)) _down.push_back(e.id);
                } else if (e.phase == PointerPhase::Ended || e.phase == PointerPhase::Cancelled) {
                    std::erase(_down, e.id);
                }
                for (size_t i = 0; i < _pointer.size(); ++i) {
                    if (!_pointer[i].fn) continue;
                    // The copy keeps the callable alive if the listener removes itself, which
                    // clears the stored one during the call.
                    PointerListener fn = _pointer[i].fn;
                    if (fn(e)) break;
                }
                break;
            }
            case 1: {
                // Text listeners join the list at once, so this count makes one added during the
                // call wait for the next queued item.
                size_t n = _text.size();
                for (size_t i = 0; i < n && i < _text.size(); ++i) {
                    if (!_text[i].second) continue;
                    TextListener fn = _text[i].second;
                    fn(it.text);
                }
                break;
            }
            default: {
                size_t n = _key.size();
                for (size_t i = 0; i < n && i < _key.size(); ++i) {
                    if (!_key[i].second) continue;
                    KeyListener fn = _key[i].second;
                    fn(it.key);
                }
                break;
            }
        }
    }
    _dispatching = false;
    // Cleared entries are dropped only now, when no index into the lists is in use.
    std::erase_if(_pointer, [](const PointerSub& s) { return !s.fn; });
    for (auto& s : _pendingPointer)
        if (s.fn) InsertPointer(std::move(s));
    _pendingPointer.clear();
    std::erase_if(_text, [](const auto& s) { return !s.second; });
    std::erase_if(_key, [](const auto& s) { return !s.second; });
}

void Input::ResetForTests() {
    _queue.clear();
    // The handle counter is not reset, so a handle from before cannot match a later listener.
    _pointer.clear();
    _pendingPointer.clear();
    _dispatching = false;
    _text.clear();
    _key.clear();
    _down.clear();
    _textInput = false;
}

}  // namespace engine
