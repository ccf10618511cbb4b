#pragma once
// The loaders log every fault they refuse; at thousands of inputs a second that is only noise.
#include <spdlog/spdlog.h>

namespace bqfuzz {
inline const bool kQuiet = (spdlog::set_level(spdlog::level::off), true);
}  // namespace bqfuzz
