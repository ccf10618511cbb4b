/*
 * Keeps a play count per key: TryPass raises a bucket's count up to its limit, and Drain lowers it
 * again as time passes.
 */
#include "core/LimitBuckets.h"

bool LimitBuckets::TryPass(const std::string& key, float duration, int limit) {
    auto it = _items.find(key);
    if (it == _items.end()) {
        _items.emplace(key, LimitSoundItem{0.f, 1, duration, limit});
        return true;
    }
    LimitSoundItem& b = it->second;
    b.duration = duration;
    b.limit = limit;
    if (b.count >= b.limit) return false;
    ++b.count;
    return true;
}

bool LimitBuckets::Allow(const std::string& key) const {
    auto it = _items.find(key);
    return it == _items.end() || it->second.count < it->second.limit;
}

void LimitBuckets::Drain(float dt) {
    for (auto& [key, b] : _items) {
        b.passTime += dt;
        if (b.passTime >= b.duration) {
            // The remainder is dropped and a call takes off one count at most: with a period of
            // 0.1, a frame of 0.35 s drains one, not three.
            b.passTime = 0.f;
            if (b.count > 0) --b.count;
        }
    }
}

const LimitSoundItem* LimitBuckets::Find(const std::string& key) const {
    auto it = _items.find(key);
    return it == _items.end() ? nullptr : &it->second;
}
