#include "sdk/SdkHelper.h"

#include <spdlog/spdlog.h>

#include <mutex>
#include <set>

#include "sdk/DebugUtils.h"
#include "sdk/ISdk.h"

std::string SdkHelper::GetContent(ISdk* sdk, const std::string& abKey) {
    return sdk ? sdk->GetAbContent(abKey) : std::string();
}

void SdkHelper::LogError(const std::string& message) {
    // The switches are re-read every second: say it once per distinct fault, not every tick.
    static std::mutex s_lock;
    static std::set<std::string> s_told;
    {
        std::lock_guard lock(s_lock);
        if (s_told.size() > 256) s_told.clear();
        if (!s_told.insert(message).second) return;
    }
    spdlog::warn("remote configuration ignored, defaults kept: {}", message);
    DebugUtils::LogError(message);
}
