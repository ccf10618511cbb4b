/*
 * Sends SDK diagnostics to spdlog at info or error level while isLog is set.
 */
#include "sdk/DebugUtils.h"

#include <spdlog/spdlog.h>

void DebugUtils::Log(const std::string& message) {
    if (!isLog) return;
    spdlog::info("{}", message);
}

void DebugUtils::LogError(const std::string& message) {
    if (!isLog) return;
    spdlog::error("{}", message);
}
