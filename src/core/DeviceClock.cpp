/*
 * Keeps the one clock that the whole process shares and reads system time for the default one.
 */
#include "core/DeviceClock.h"

#include <chrono>

namespace {
std::unique_ptr<IDeviceClock>& Slot() {
    static std::unique_ptr<IDeviceClock> s = std::make_unique<SystemDeviceClock>();
    return s;
}
}  // namespace

int64_t SystemDeviceClock::NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

IDeviceClock& DeviceClock::Get() {
    return *Slot();
}

// Replacing the clock destroys the old one, so keep no reference from Get.
void DeviceClock::Install(std::unique_ptr<IDeviceClock> clock) {
    Slot() = clock ? std::move(clock) : std::make_unique<SystemDeviceClock>();
}
