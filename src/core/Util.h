#pragma once
// Shared helpers: debug logging, money and countdown formats, local dates.
#include <fmt/format.h>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

// A local calendar date and time (what a wall clock in the player's zone shows).
struct DateTime {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int dayOfWeek = 4;  // 0 = Sunday
    bool operator==(const DateTime& o) const {
        return year == o.year && month == o.month && day == o.day && hour == o.hour &&
               minute == o.minute && second == o.second;
    }
};

// a + b held at the limits of T instead of wrapping: counts and balances saturate.
template <class T>
constexpr T SaturatingAdd(T a, T b) {
    static_assert(std::is_integral_v<T> && std::is_signed_v<T>);
    T out{};
    if (!__builtin_add_overflow(a, b, &out)) return out;
    return b > 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
}

class Util {
  public:
    // Debug logging of the game, switched from the SDK's start-up configuration.
    static inline bool IsLog = false;
    // Developer shortcuts.
    static inline bool IsTestMode = false;
    static inline bool s_isCheckDotChar = false;
    static inline char s_dotChar = '.';
    static constexpr const char* UnitList[5] = {"", "k", "m", "b", "t"};
    static constexpr const char* s_timeFormatStrList[4] = {"d", "h", "m", "s"};

    // Sets IsLog and the engine log's debug level together.
    static void SetIsLog(bool on);

    // tag + "->" + the parts joined by ", "; a null pointer prints "null".
    template <class... A>
    static std::string ToLogMessage(std::string_view tag, const A&... parts) {
        std::string out(tag);
        out += "->";
        [[maybe_unused]] bool first = true;
        (AppendPart(out, parts, first), ...);
        return out;
    }
    template <class... A>
    static void LogDebug(std::string_view tag, const A&... parts) {
        if (!IsLog) return;
        WriteDebug(ToLogMessage(tag, parts...));
    }
    static void WriteDebug(const std::string& line);

    static bool IsIOS() { return false; }
    static bool IsAndroid() {
#if defined(__ANDROID__)
        return true;
#else
        return false;
#endif
    }

    // Switches off the mesh drawing of the scene object with this tag (active scene first,
    // then the persistent one); logs when no object has it.
    static void HideMeshRenderByTag(const std::string& tag);

    // Prints `value` with `digits` decimals. For 0 to 4 decimals the value is cut toward zero,
    // never rounded up (1.2345 with 3 decimals is 1.234); other counts round.
    static std::string NumberToString(double value, int digits);
    static char GetDotChar();
    // Gold amounts: 9999, 12.3k, 123k, 1.23m, ... (digits beyond the third are cut).
    static std::string ToKMBTUnitString(int64_t value);
    static std::string ToKMBTUnitString(const std::string& numberStr);
    // "12k" -> 12000. Text without a unit letter, or not a whole number before it, gives 0.
    static int64_t KMBTStringToLong(const std::string& s);

    // Device clock, Unix seconds.
    static int64_t localTimeStamp();
    // Local date-time of a Unix time, using the zone's rules for that very instant (so
    // summer time is right all year).
    static DateTime TimeStampToDate(int64_t secondTick);
    // Unix seconds of a local date-time. A time skipped by a clock change counts as the
    // instant after the change; a repeated one as its first occurrence.
    static int64_t DateToTimeStamp(const DateTime& date);
    // The local midnight that follows `t` (days around a clock change last 23 or 25 hours).
    static int64_t NextLocalMidnight(int64_t t);
    // "yyyy-MM-dd HH:mm:ss" in local time.
    static std::string TimeStampFormat(int64_t timeStamp);
    // Local zone by TZ name ("Europe/Berlin"); empty restores the system zone. Tests use it.
    static void SetTimeZone(const std::string& tzName);

    // Countdown parts: "1d 1h ", "1h 2m 5s", "0s" (up to maxCount parts).
    static std::string FormatSeconds(int64_t seconds, int maxCount);
    static void FormatSeconds(int64_t seconds, std::string& hourStr, std::string& minStr,
                              std::string& secStr);
    static void FormatSeconds(int64_t seconds, std::string& minStr, std::string& secStr);

    static bool EqualsIgnoreCase(std::string_view a, std::string_view b);

  private:
    template <class T>
    static void AppendPart(std::string& out, const T& v, bool& first) {
        if (!first) out += ", ";
        first = false;
        if constexpr (std::is_same_v<T, std::nullptr_t>) {
            out += "null";
        } else if constexpr (std::is_pointer_v<T>) {
            if (v == nullptr) {
                out += "null";
            } else if constexpr (std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, char>) {
                out += v;
            } else {
                out += fmt::format("{}", static_cast<const void*>(v));
            }
        } else if constexpr (std::is_enum_v<T>) {
            out += fmt::format("{}", static_cast<std::underlying_type_t<T>>(v));
        } else {
            out += fmt::format("{}", v);
        }
    }
};
