/*
 * Formats numbers, gold amounts, countdowns and local dates, and switches debug output and mesh
 * drawing. NumberToString and ToKMBTUnitString share one decimal character, which GetDotChar looks
 * up on first use and then keeps. The date conversions follow the C library's process-wide zone,
 * so they and SetTimeZone take the same mutex. NextLocalMidnight and TimeStampFormat go through
 * those conversions and take no lock themselves.
 */
#include "core/Util.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <locale>
#include <mutex>

#include "engine/platform/Log.h"
#include "engine/scene/Components.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"

void Util::SetIsLog(bool on) {
    IsLog = on;
    engine::Log::SetDebug(on);
}

void Util::WriteDebug(const std::string& line) {
    // IsLog is a public field and can be set without SetIsLog, so the engine's debug level may
    // still be off here and the line would be dropped. The level stays on after the call.
    if (!engine::Log::IsDebug()) engine::Log::SetDebug(true);
    spdlog::debug("{}", line);
}

void Util::HideMeshRenderByTag(const std::string& tag) {
    engine::SceneManager& sm = engine::SceneManager::instance();
    engine::GameObject* obj = nullptr;
    if (engine::Scene* active = sm.activeScene()) obj = active->FindWithTag(tag);
    // Also reached when there is no active scene at all.
    if (!obj) obj = sm.persistentScene().FindWithTag(tag);
    if (!obj) {
        spdlog::warn("HideMeshRenderByTag, not found tag:{}", tag);
        return;
    }
    for (engine::MeshRenderer* r : obj->GetComponents<engine::MeshRenderer>())
        r->SetEnabled(false);
}

std::string Util::NumberToString(double value, int digits) {
    // Infinities, NaN and digit counts outside 0 to 4 take fmt's rounding path, which prints a
    // plain point whatever the locale.
    if (digits < 0 || digits > 4 || !std::isfinite(value)) {
        return fmt::format("{:.{}f}", value, digits < 0 ? 0 : digits);
    }
    // Cut on the shortest decimal text of the value rather than on value * 10^n: 0.29 * 100
    // is 28.999... in binary and would print 0.28.
    char buf[512];  // the longest fixed text of a double fits
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (res.ec != std::errc()) return fmt::format("{:.{}f}", value, digits);
    std::string s(buf, res.ptr);
    std::string intPart = s, frac;
    if (auto dot = s.find('.'); dot != std::string::npos) {
        intPart = s.substr(0, dot);
        frac = s.substr(dot + 1);
    }
    // Cuts or pads as needed: with three digits "2345" becomes "234", and with two digits a value
    // of 5, which has no fraction text, gets "00".
    frac.resize(static_cast<size_t>(digits), '0');
    std::string out = intPart;
    if (digits > 0) {
        out += GetDotChar();
        out += frac;
    }
    // A negative amount cut to zero prints without its sign.
    if (!out.empty() && out[0] == '-' && out.find_first_not_of("-0.,") == std::string::npos)
        out.erase(0, 1);
    return out;
}

char Util::GetDotChar() {
    if (!s_isCheckDotChar) {
        // Set before the lookup, so a locale that fails to load is not tried again on each call.
        s_isCheckDotChar = true;
        // The player's own locale (LC_ALL, LC_NUMERIC, LANG); the program itself runs in "C".
        s_dotChar = '.';
        try {
            const std::locale user("");
            s_dotChar = std::use_facet<std::numpunct<char>>(user).decimal_point();
        } catch (const std::runtime_error&) {
            // A locale named in the environment but not installed: the plain point.
        }
    }
    return s_dotChar;
}

std::string Util::ToKMBTUnitString(int64_t value) {
    // Negated as unsigned because the smallest int64_t has no positive counterpart. -12345 becomes
    // 12345 and returns "-12.3k".
    if (value < 0) {
        // Only gold is formatted here and it is never negative; keep the sign readable anyway.
        uint64_t mag = uint64_t(0) - static_cast<uint64_t>(value);
        return "-" + ToKMBTUnitString(std::to_string(mag));
    }
    return ToKMBTUnitString(std::to_string(value));
}

// Works from the digit count alone, so the text must be bare digits without sign or separators.
// From 15 digits on the unit stays "t" and the leading part grows: 16 digits starting 1234 give
// "1234t".
std::string Util::ToKMBTUnitString(const std::string& s) {
    size_t n = s.size();
    if (n < 5) return s;
    if (n >= 15) return s.substr(0, n - 12) + UnitList[4];
    char dot = GetDotChar();
    std::string out;
    // The remainder is the number of digits before the point, with 0 meaning three. 12345 has n =
    // 5, so two digits and unit 5 / 3 = 1: "12.3k". For 123456 the division gives 2, one unit too
    // high, hence the minus 1: "123k".
    switch (n % 3) {
        case 2:
            out = s.substr(0, 2) + dot + s[2] + UnitList[n / 3];
            break;
        case 1:
            out = s.substr(0, 1) + dot + s.substr(1, 2) + UnitList[n / 3];
            break;
        default:
            out = s.substr(0, 3) + UnitList[n / 3 - 1];
            break;
    }
    return out;
}

int64_t Util::KMBTStringToLong(const std::string& str) {
    if (str.empty()) return 0;
    char last = str.back();
    int unit = 0;
    // Starts at 1 because the first unit is an empty string. The match is case-sensitive, and the
    // index is also the power of 1000: "2b" has unit 3 and becomes 2000000000.
    for (int i = 1; i <= 4; ++i) {
        if (last == UnitList[i][0]) unit = i;
    }
    if (unit == 0) return 0;
    int64_t v = 0;
    const char* b = str.data();
    const char* e = str.data() + str.size() - 1;
    auto res = std::from_chars(b, e, v);
    // The number must end right at the unit letter. "12.3k" stops at the point and gives 0, so
    // shortened amounts with decimals cannot be read back.
    if (res.ec != std::errc() || res.ptr != e) return 0;
    for (int i = 0; i < unit; ++i)
        v *= 1000;
    return v;
}

int64_t Util::localTimeStamp() {
    return static_cast<int64_t>(std::time(nullptr));
}

namespace {
// localtime_r/mktime read the process-wide TZ; changing it must not race a conversion.
std::mutex g_tzMutex;
}  // namespace

void Util::SetTimeZone(const std::string& tzName) {
    std::lock_guard lock(g_tzMutex);
    if (tzName.empty()) {
        unsetenv("TZ");
    } else {
        setenv("TZ", tzName.c_str(), 1);
    }
    // localtime_r is not required to look at TZ again by itself, so the new zone is loaded here.
    tzset();
}

DateTime Util::TimeStampToDate(int64_t secondTick) {
    // Years 1 to 9999: beyond them the year no longer fits the calendar fields.
    constexpr int64_t kFirst = -62135596800, kLast = 253402300799;
    // The day's margin at each end leaves room for the zone offset, which could otherwise push the
    // local year outside the range.
    std::time_t t = static_cast<std::time_t>(std::clamp(secondTick, kFirst + 86400, kLast - 86400));
    std::tm tm{};
    {
        // The mutex is not recursive: a caller already holding it would deadlock here.
        std::lock_guard lock(g_tzMutex);
        localtime_r(&t, &tm);
    }
    DateTime d;
    d.year = tm.tm_year + 1900;
    d.month = tm.tm_mon + 1;
    d.day = tm.tm_mday;
    d.hour = tm.tm_hour;
    d.minute = tm.tm_min;
    d.second = tm.tm_sec;
    d.dayOfWeek = tm.tm_wday;
    return d;
}

int64_t Util::DateToTimeStamp(const DateTime& date) {
    std::tm tm{};
    tm.tm_year = date.year - 1900;
    tm.tm_mon = date.month - 1;
    tm.tm_mday = date.day;
    tm.tm_hour = date.hour;
    tm.tm_min = date.minute;
    tm.tm_sec = date.second;
    tm.tm_isdst = -1;  // let the zone rules decide for this date
    std::lock_guard lock(g_tzMutex);
    std::time_t t = mktime(&tm);
    return static_cast<int64_t>(t);
}

// Steps the calendar day instead of adding 86400 seconds, which would miss midnight around a clock
// change. 31 January 15:00 becomes day 32 at 00:00, read as 1 February. A `t` exactly at midnight
// gives the following one.
int64_t Util::NextLocalMidnight(int64_t t) {
    DateTime d = TimeStampToDate(t);
    d.day += 1;  // mktime carries the overflow into the month and year
    d.hour = d.minute = d.second = 0;
    return DateToTimeStamp(d);
}

std::string Util::TimeStampFormat(int64_t timeStamp) {
    DateTime d = TimeStampToDate(timeStamp);
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", d.year, d.month, d.day, d.hour,
                       d.minute, d.second);
}

// Fills parts from the largest unit down and drops what is left once maxCount is reached: 90061
// with two parts is "1d 1h ". Day, hour and minute parts keep a trailing space.
std::string Util::FormatSeconds(int64_t seconds, int maxCount) {
    const int64_t dayRem = seconds % 86400;
    const int64_t hourRem = seconds % 3600;
    const int64_t secs = seconds % 60;
    std::string out;
    int count = 0;
    if (seconds >= 86400 && count < maxCount) {
        out += fmt::format("{}{} ", seconds / 86400, s_timeFormatStrList[0]);
        ++count;
    }
    // A full day brings the hour part even at zero: 86400 gives "1d 0h ".
    if ((seconds >= 86400 || dayRem >= 3600) && count < maxCount) {
        out += fmt::format("{}{} ", dayRem / 3600, s_timeFormatStrList[1]);
        ++count;
    }
    if ((dayRem >= 3600 || hourRem >= 60) && count < maxCount) {
        out += fmt::format("{}{} ", hourRem / 60, s_timeFormatStrList[2]);
        ++count;
    }
    // Seconds follow non-zero minutes even at zero: 120 gives "2m 0s", while 3600 ends as "1h 0m
    // ".
    if (count < maxCount && (hourRem >= 60 || secs >= 1)) {
        out += fmt::format("{}{}", secs, s_timeFormatStrList[3]);
        ++count;
    }
    if (count == 0 && secs == 0) out = "0s";
    return out;
}

// Hours do not wrap into days: 90000 gives "25", "00", "00".
void Util::FormatSeconds(int64_t seconds, std::string& hourStr, std::string& minStr,
                         std::string& secStr) {
    int64_t hours = seconds / 3600;
    hourStr = (seconds < 36000 ? "0" : "") + std::to_string(hours);
    minStr = fmt::format("{:02}", (seconds % 3600) / 60);
    secStr = fmt::format("{:02}", seconds % 60);
}

// Minutes run past 59 for want of an hour field: 3725 gives "62" and "05".
void Util::FormatSeconds(int64_t seconds, std::string& minStr, std::string& secStr) {
    int64_t mins = seconds / 60;
    minStr = (seconds < 600 ? "0" : "") + std::to_string(mins);
    secStr = fmt::format("{:02}", seconds % 60);
}

bool Util::EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // tolower is undefined for negative values, which a plain char can hold, hence the casts.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}
