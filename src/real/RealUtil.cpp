/*
 * Turns network time into whole seconds, local midnights and countdown texts, and wraps the game's
 * generator for weighted draws and shuffles. Zero stands for missing network time, and the
 * midnight helpers that read the clock pass it on instead of computing a date from it.
 */
#include "real/RealUtil.h"

#include <fmt/format.h>

#include <cmath>

#include "core/RandomUtil.h"
#include "sdk/GameTagHelper.h"

namespace {
std::function<int64_t()> g_ntpSource;

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text cannot loop.
    for (size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size()))
        s.replace(pos, from.size(), to);
}
}  // namespace

int64_t RealUtil::GetCurrentNtpTimeSecond() {
    const int64_t ms = g_ntpSource ? g_ntpSource() : GameTagHelper::instance().GetCurrentNtpTime();
    return ms <= 0 ? 0 : ms / 1000;
}

void RealUtil::SetNtpSourceForTests(std::function<int64_t()> ms) {
    g_ntpSource = std::move(ms);
}

// Each letter is replaced wherever it occurs in the format. 93784 seconds with "Dd:Hh:Mm" gives
// "1d:2h:03m".
std::string RealUtil::FormatTime(int32_t seconds, const std::string& format) {
    if (seconds < 0) seconds = 0;
    std::string out = format;
    ReplaceAll(out, "D", std::to_string(seconds / 86400));
    ReplaceAll(out, "H", std::to_string((seconds % 86400) / 3600));
    ReplaceAll(out, "M", fmt::format("{:02}", (seconds % 3600) / 60));
    return out;
}

std::string RealUtil::FormatSeconds(int32_t seconds, const std::string& format) {
    if (seconds < 0) seconds = 0;
    if (format.find("{m}") == std::string::npos) return std::to_string(seconds);
    std::string out = format;
    // Minutes are not wrapped into hours: 3600 seconds with "{m}m{s}s" gives "60m00s".
    ReplaceAll(out, "{m}", fmt::format("{:02}", seconds / 60));
    ReplaceAll(out, "{s}", fmt::format("{:02}", seconds % 60));
    return out;
}

std::string RealUtil::FormatCount(double value) {
    if (!std::isfinite(value)) return "0";
    // The fixed two decimals guarantee a point at which the stripping stops, so 100 goes from
    // "100.00" to "100." to "100". -0.001 ends up as "-0" and is turned into "0".
    std::string s = fmt::format("{:.2f}", std::round(value * 100.0) / 100.0);
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    if (s == "-0") s = "0";
    return s;
}

int RealUtil::GetRandomWeightIndex(std::span<const int32_t> weights, const char* logTag) {
    // Negative weights count as 0, and the 64-bit sum cannot overflow on large weights.
    int64_t total = 0;
    for (int32_t w : weights)
        total += w > 0 ? w : 0;
    if (total <= 0) {
        Log(logTag ? logTag : "Real", "Error totalKey = " + std::to_string(total));
        return -1;
    }
    return RandomUtil::RandomWeightIndex(std::span<const int>(weights.data(), weights.size()),
                                         logTag);
}

int64_t RealUtil::GetTimeStamp(const DateTime& dateTime) {
    return Util::DateToTimeStamp(dateTime);
}

DateTime RealUtil::GetDateTime(int64_t timeStamp) {
    // The number of digits selects the unit: 1700000000000 is taken as milliseconds and 1700000000
    // as seconds.
    const int digits = timeStamp <= 0 ? 0 : static_cast<int>(std::to_string(timeStamp).size());
    if (digits == 13) return Util::TimeStampToDate(timeStamp / 1000);
    if (digits == 10) return Util::TimeStampToDate(timeStamp);
    DateTime min;
    min.year = 1;
    return min;
}

// Counts calendar days instead of adding 86400 seconds, which would miss midnight across a day of
// 23 or 25 hours.
int64_t RealUtil::MidnightAfterDays(int64_t t, int days) {
    DateTime d = Util::TimeStampToDate(t);
    d.day += days;  // mktime carries into months and years
    d.hour = d.minute = d.second = 0;
    return Util::DateToTimeStamp(d);
}

int64_t RealUtil::GetTimeStampStartOfToday() {
    const int64_t now = GetCurrentNtpTimeSecond();
    return now == 0 ? 0 : MidnightAfterDays(now, 0);
}

int64_t RealUtil::GetTimeStampEndOfDays(int days) {
    const int64_t now = GetCurrentNtpTimeSecond();
    return now == 0 ? 0 : MidnightAfterDays(now, days);
}

std::string RealUtil::FrmatDate(int64_t timeStamp) {
    return Util::TimeStampFormat(timeStamp);
}

int RealUtil::ShuffleDraw(int n) {
    return RandomUtil::Range(0, n);
}
