#pragma once
// The game clock: Unix seconds taken from network time and advanced one second per tick in
// between; the time the game spent closed or in the background (offline time); and the start
// of a new local calendar day. Before network time arrives the clock does not run. Ticked once
// per second by the player root, on the main thread; callbacks run inside that tick.
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// The clock's saved record.
struct GameTimeData {
    static constexpr int64_t SENTINEL = 1555100000;    // never saved by a running clock
    static constexpr int64_t MAX_TIME = 253402300799;  // the end of year 9999, UTC
    int64_t time = SENTINEL;
    int64_t createTime = 0;
    int64_t playTime = 0;
    int64_t loginTime = 0;

    // "time,createTime,playTime,loginTime". Parse leaves the record at its defaults unless the
    // text holds four whole numbers.
    std::string ToText() const;
    static GameTimeData Parse(const std::string& text);
};

class SDateManager {
  public:
    static constexpr const char* SAVE_KEY = "S_GameTimeData";
    using TimeUpdateCallback = std::function<void(int64_t)>;
    using NewDayCallback = std::function<void()>;
    // Milliseconds since 1970 UTC, or 0 while there is no network time.
    using NetworkTimeSource = std::function<int64_t()>;

    static SDateManager& instance();
    static bool hasInstance();
    static void ResetForTests();

    // Once: loads the record and places the next midnight.
    void CheckInit();
    bool isInit() const { return _isInit; }
    // From the player root, once per second.
    void OnSecondTick();

    int64_t offlineTime() const { return _offlineTime; }
    int64_t countdownNewDay() const { return _countdownNewDay; }
    int64_t playTime() const { return _data.playTime; }
    int64_t curTime() const { return _curTime; }
    int64_t nextNewDay() const { return _nextNewDay; }
    const GameTimeData& data() const { return _data; }
    int requestCount() const { return _requestCount; }

    // Keyed by owner; adding again replaces, so an owner is never called twice.
    void AddNewDayCallback(const void* owner, NewDayCallback cb);
    void RemoveNewDayCallback(const void* owner);
    void AddTimeUpdateCallback(const void* owner, TimeUpdateCallback cb);
    void RemoveTimeUpdateCallback(const void* owner);

    // Back from the background: the clock stops until the next network time, which then
    // measures the time spent away.
    void EnterForeground();

    void RequestTime();
    void OnTimeResponse(int64_t t);
    void SetCurrentTime(int64_t t);
    // The local midnight that follows `t`, by the zone rules of that day; always after `t`.
    int64_t GetNextNewDayWithLocalTime(int64_t t) const;
    void SaveData();
    void SendGetTimeRequest();
    bool CalcRequestTimeInterval() const { return _requestCount != 0; }

    // Where network time comes from; the ad-pacing front's GetCurrentNtpTime by default.
    void SetNetworkTimeSource(NetworkTimeSource source) { _networkTime = std::move(source); }

    // "yyyy/MM/dd/HH:mm:ss" in local time.
    static std::string FormatLocal(int64_t t);

    nlohmann::json StateJson() const;

  private:
    SDateManager();
    template <class C>
    static void Put(std::vector<std::pair<const void*, C>>& list, const void* owner, C cb);

    int64_t _curTime = 0;
    bool _isInit = false;
    GameTimeData _data;
    int64_t _lastSaveTime = 0;
    int64_t _nextNewDay = 0;
    int _requestCount = 0;
    int64_t _offlineTime = 0;
    bool _isDirty = false;
    int _saveInterval = 0;
    float _requestPassTime = 0.f;
    float _requestInterval = 0.f;
    int64_t _countdownNewDay = 0;
    std::vector<std::pair<const void*, TimeUpdateCallback>> _onTimeUpdateCallback;
    std::vector<std::pair<const void*, NewDayCallback>> _onNewDayCallback;
    NetworkTimeSource _networkTime;
};
