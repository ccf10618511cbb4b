/*
 * Sets up the process logger on stderr and keeps the debug switch in a flag, so SetDebug works
 * before or after Init: Init takes its level from that flag.
 */
#include "engine/platform/Log.h"

#include <spdlog/sinks/stdout_color_sinks.h>

namespace engine {

namespace {
bool g_debug = false;
}

void Log::Init() {
    static bool done = false;
    if (done) return;
    done = true;
    auto logger = spdlog::stderr_color_mt("brimquay");
    logger->set_pattern("[%H:%M:%S.%e] [%^%l%$] %v");
    spdlog::set_default_logger(logger);
    spdlog::set_level(g_debug ? spdlog::level::debug : spdlog::level::info);
}

void Log::SetDebug(bool on) {
    g_debug = on;
    spdlog::set_level(on ? spdlog::level::debug : spdlog::level::info);
}

bool Log::IsDebug() {
    return g_debug;
}

}  // namespace engine
