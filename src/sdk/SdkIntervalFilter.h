#pragma once
// Interval filters that pace interstitials. They keep no counters of their own: everything is
// in the preference store, written at every change, so a filter may be built fresh for each
// check and a changed remote interval applies at the next one.
#include <cstdint>
#include <string>

class ISdkIntervalFilter {
  public:
    virtual ~ISdkIntervalFilter() = default;
    // Counts this chance and says whether an ad may be shown.
    virtual bool NeedShow() = 0;
    // An ad was really shown.
    virtual void OnShow() = 0;
    virtual int GetHadShowCount() const = 0;
};

// Shows on the (interval + 1)-th chance after the last show, and keeps saying show until an
// ad was shown. Interval 0 or less: every chance.
class SdkCountIntervalFilter final : public ISdkIntervalFilter {
  public:
    SdkCountIntervalFilter(const std::string& key, int32_t interval);
    bool NeedShow() override;
    void OnShow() override;
    int GetHadShowCount() const override;
    int GetShowCount() const;

  private:
    std::string _showCountKey;
    std::string _hadShowCountKey;
    int32_t _intvevalCount;
};

// Shows when at least `interval` seconds of the device clock lie between now and the last show
// (either way: a clock set back counts too).
class SdkTimeIntervalFilter final : public ISdkIntervalFilter {
  public:
    SdkTimeIntervalFilter(const std::string& key, int32_t intervalSeconds);
    bool NeedShow() override;
    void OnShow() override;
    int GetHadShowCount() const override;
    // The stored time of the last show in ms, 0 when absent or unreadable.
    int64_t GetLastShowTime() const;

  private:
    std::string _lastshowTimeKey;
    std::string _hadShowCountKey;
    int32_t _intvevalTime;
};
