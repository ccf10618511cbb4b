#pragma once
// Helpers of the activity: its log, network time, countdown texts, local midnights and the
// weighted draw.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/Util.h"

class RealUtil {
  public:
    // tag + ": " + the parts joined by ", ", only while logging is on.
    template <class... A>
    static void Log(std::string_view tag, const A&... parts) {
        if (!Util::IsLog) return;
        std::string m = Util::ToLogMessage(tag, parts...);
        m.replace(tag.size(), 2, ": ");
        Util::WriteDebug(m);
    }

    // Network time in whole seconds, 0 while there is none. Never the device clock.
    static int64_t GetCurrentNtpTimeSecond();
    // Tests replace where network time comes from (milliseconds); null restores the SDK front.
    static void SetNtpSourceForTests(std::function<int64_t()> ms);

    // "Dd:Hh:Mm" style: D whole days, H hours of the day, M minutes with two digits.
    static std::string FormatTime(int32_t seconds, const std::string& format);
    // "{m}" and "{s}" as two-digit minutes and seconds; without "{m}" the plain number.
    static std::string FormatSeconds(int32_t seconds, const std::string& format);
    // At most two decimals, trailing zeros dropped ("0.##").
    static std::string FormatCount(double value);
    // -1 when the weights sum to less than 1 (logged), else the drawn index.
    static int GetRandomWeightIndex(std::span<const int32_t> weights, const char* logTag);

    // Local date-time helpers (the zone rules of that very day).
    static int64_t GetTimeStamp(const DateTime& dateTime);
    // A timestamp in milliseconds (13 digits) or seconds (10 digits); the minimum date otherwise.
    static DateTime GetDateTime(int64_t timeStamp);
    // Today's local midnight by network time (0 without network time).
    static int64_t GetTimeStampStartOfToday();
    // The local midnight `days` calendar days after today's (0 without network time).
    static int64_t GetTimeStampEndOfDays(int days);
    // The local midnight `days` calendar days after the local midnight of `t`.
    static int64_t MidnightAfterDays(int64_t t, int days);
    // "yyyy-MM-dd HH:mm:ss".
    static std::string FrmatDate(int64_t timeStamp);

    // Fisher-Yates with the game's generator.
    template <class T>
    static void Shuffle(std::vector<T>& list);

  private:
    static int ShuffleDraw(int n);
};

template <class T>
void RealUtil::Shuffle(std::vector<T>& list) {
    for (int i = static_cast<int>(list.size()) - 1; i > 0; --i) {
        int j = ShuffleDraw(i + 1);
        std::swap(list[static_cast<size_t>(i)], list[static_cast<size_t>(j)]);
    }
}
