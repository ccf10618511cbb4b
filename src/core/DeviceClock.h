#pragma once
// The device's own clock and time zone. The game's time comes from the network (SDateManager);
// the device clock only places local midnight, stamps the first start and paces the
// interstitial time filter. Swappable so tests can move the clock and the zone.
#include <cstdint>
#include <memory>

#include "core/Util.h"

class IDeviceClock {
  public:
    virtual ~IDeviceClock() = default;
    // Milliseconds since 1970-01-01 UTC.
    virtual int64_t NowMs() = 0;
    int64_t NowSeconds() { return FloorDiv(NowMs(), 1000); }
    // Local wall-clock date-time of a Unix time, by the zone's rules for that instant.
    virtual DateTime ToLocal(int64_t unixSeconds) = 0;
    // Unix time of a local date-time; a time skipped by a clock change counts as the instant
    // after the change, a repeated one as its first occurrence.
    virtual int64_t FromLocal(const DateTime& local) = 0;

    static int64_t FloorDiv(int64_t a, int64_t b) {
        return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
    }
};

// The machine's clock in the process time zone (Util::SetTimeZone changes it).
class SystemDeviceClock : public IDeviceClock {
  public:
    int64_t NowMs() override;
    DateTime ToLocal(int64_t unixSeconds) override { return Util::TimeStampToDate(unixSeconds); }
    int64_t FromLocal(const DateTime& local) override { return Util::DateToTimeStamp(local); }
};

class DeviceClock {
  public:
    static IDeviceClock& Get();
    // Null restores the system clock.
    static void Install(std::unique_ptr<IDeviceClock> clock);
};
