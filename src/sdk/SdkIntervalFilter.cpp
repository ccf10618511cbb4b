/*
 * Decides from stored state whether enough chances or enough time have passed since an ad was last
 * shown. Each filter builds its store keys from the caller's key with a prefix of its own, so a
 * count filter and a time filter given the same key do not disturb each other. NeedShow is asked
 * first; OnShow follows once the ad was shown, restarts the wait and raises the running total.
 */
#include "sdk/SdkIntervalFilter.h"

#include <fmt/format.h>

#include <charconv>

#include "core/DeviceClock.h"
#include "engine/platform/Prefs.h"
#include "sdk/DebugUtils.h"

SdkCountIntervalFilter::SdkCountIntervalFilter(const std::string& key, int32_t interval)
    : _showCountKey("funI_Count_" + key),
      _hadShowCountKey("funI_Count_" + key + "_hadShow"),
      _intvevalCount(interval) {}

// Asking has a side effect: each call stores one more chance, even when the answer is no. With
// interval 2 the count goes 1, 2, 3, and the third call is the first to give 2 < 3.
bool SdkCountIntervalFilter::NeedShow() {
    engine::IPrefs& prefs = engine::Prefs::Get();
    const int count = prefs.GetInt(_showCountKey, 0) + 1;
    prefs.SetInt(_showCountKey, count);
    prefs.Flush();
    DebugUtils::Log(fmt::format(
        "SdkManager_Game--NeedShow：-key:{}--ThisShowCount:{}--HadShowCount:{}--interval:{}",
        _showCountKey, count, GetHadShowCount(), _intvevalCount));
    return _intvevalCount <= 0 || _intvevalCount < count;
}

void SdkCountIntervalFilter::OnShow() {
    engine::IPrefs& prefs = engine::Prefs::Get();
    prefs.SetInt(_showCountKey, 0);
    prefs.SetInt(_hadShowCountKey, prefs.GetInt(_hadShowCountKey, 0) + 1);
    prefs.Flush();
}

int SdkCountIntervalFilter::GetHadShowCount() const {
    return engine::Prefs::Get().GetInt(_hadShowCountKey, 0);
}

int SdkCountIntervalFilter::GetShowCount() const {
    return engine::Prefs::Get().GetInt(_showCountKey, 0);
}

SdkTimeIntervalFilter::SdkTimeIntervalFilter(const std::string& key, int32_t intervalSeconds)
    : _lastshowTimeKey("funI_Time_" + key),
      _hadShowCountKey("funI_Time_" + key + "_hadShow"),
      _intvevalTime(intervalSeconds) {}

int64_t SdkTimeIntervalFilter::GetLastShowTime() const {
    const std::string s = engine::Prefs::Get().GetString(_lastshowTimeKey, "");
    int64_t v = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be a number: "12x" stops the parser before the end and reads as 0, as
    // does an empty text.
    if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return 0;
    return v;
}

bool SdkTimeIntervalFilter::NeedShow() {
    const int64_t last = GetLastShowTime();
    const int64_t now = DeviceClock::Get().NowMs();
    const int64_t diff = now >= last ? now - last : last - now;
    DebugUtils::Log(
        fmt::format("SdkManager_Game--NeedShow：-key:{}--已经intervalTime:{}--interval:{}",
                    _lastshowTimeKey, diff, _intvevalTime));
    // Widened before multiplying, since the milliseconds of a long interval would not fit in 32
    // bits. An interval of 30 needs a difference of at least 30000.
    return static_cast<int64_t>(_intvevalTime) * 1000 <= diff;
}

void SdkTimeIntervalFilter::OnShow() {
    engine::IPrefs& prefs = engine::Prefs::Get();
    prefs.SetString(_lastshowTimeKey, std::to_string(DeviceClock::Get().NowMs()));
    prefs.SetInt(_hadShowCountKey, prefs.GetInt(_hadShowCountKey, 0) + 1);
    prefs.Flush();
}

int SdkTimeIntervalFilter::GetHadShowCount() const {
    return engine::Prefs::Get().GetInt(_hadShowCountKey, 0);
}
