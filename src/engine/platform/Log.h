#pragma once
#include <spdlog/spdlog.h>

namespace engine {

// All logging goes to stderr: stdout belongs to the automation protocol.
class Log {
  public:
    static void Init();
    // Debug lines are written only while debug logging is switched on.
    static void SetDebug(bool on);
    static bool IsDebug();
};

}  // namespace engine
