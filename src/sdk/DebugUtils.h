#pragma once
// Diagnostic logging of the SDK layer, switched by the start-up configuration's "log".
#include <fmt/format.h>

#include <string>
#include <string_view>

class DebugUtils {
  public:
    static inline bool isLog = false;

    static void Log(const std::string& message);
    static void LogError(const std::string& message);

    // The values joined into one line under the tag: "tag value1 value2".
    template <class... A>
    static void Log(std::string_view tag, const A&... values) {
        if (!isLog) return;
        Log(Join(tag, values...));
    }
    template <class... A>
    static void LogError(std::string_view tag, const A&... values) {
        if (!isLog) return;
        LogError(Join(tag, values...));
    }

  private:
    template <class... A>
    static std::string Join(std::string_view tag, const A&... values) {
        std::string out(tag);
        ((out += ' ', out += fmt::format("{}", values)), ...);
        return out;
    }
};
