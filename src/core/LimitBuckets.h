#pragma once
// Rate limits by key for sounds and vibrations: a bucket lets `limit` plays through and loses
// one count every `duration` seconds, on a clock that runs whether or not anything plays. A
// shower of coins so makes a few clicks instead of hundreds. Main thread only.
#include <map>
#include <string>

struct LimitSoundItem {
    float passTime = 0.f;  // seconds into the current drain period
    int count = 0;         // plays currently counted
    float duration = 0.f;  // drain period, seconds
    int limit = 0;         // most plays counted at once
};
using LimitVibrateItem = LimitSoundItem;

class LimitBuckets {
  public:
    // Whether a play under `key` passes now; a pass is counted. The bucket takes the given
    // period and limit every time (the latest caller decides).
    bool TryPass(const std::string& key, float duration, int limit);
    // Whether TryPass would pass now, without counting.
    bool Allow(const std::string& key) const;
    // Advances every bucket's drain clock.
    void Drain(float dt);

    const LimitSoundItem* Find(const std::string& key) const;
    size_t size() const { return _items.size(); }
    void Clear() { _items.clear(); }

  private:
    std::map<std::string, LimitSoundItem, std::less<>> _items;
};
