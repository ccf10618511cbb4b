/*
 * Keeps a game clock in Unix seconds that starts with the first network time and then gains one
 * second per tick. CheckInit has to run before the first tick, because offline time and the next
 * midnight are both measured from the saved record. Ticks and network replies meet in
 * SetCurrentTime, which refuses bad times, works out offline time, detects a new day, saves and
 * then calls the subscribers. A _curTime of 0 means the clock is stopped. Saving only hands text
 * to the preference store and leaves the flush to SDataManager.
 */
#include "core/SDateManager.h"

#include <fmt/format.h>

#include <charconv>

#include "core/DeviceClock.h"
#include "core/SDataManager.h"
#include "core/Util.h"
#include "engine/platform/Prefs.h"
#include "sdk/GameTagHelper.h"

namespace {
std::unique_ptr<SDateManager>& Slot() {
    static std::unique_ptr<SDateManager> s;
    return s;
}

// The whole text has to be one number: "12x" stops at the x and is refused, as are empty text and
// values beyond 64 bits.
bool ParseInt64(std::string_view s, int64_t& out) {
    auto res = std::from_chars(s.data(), s.data() + s.size(), out);
    return res.ec == std::errc() && res.ptr == s.data() + s.size() && !s.empty();
}
}  // namespace

std::string GameTimeData::ToText() const {
    return fmt::format("{},{},{},{}", time, createTime, playTime, loginTime);
}

GameTimeData GameTimeData::Parse(const std::string& text) {
    std::vector<std::string_view> parts;
    std::string_view rest(text);
    while (true) {
        size_t comma = rest.find(',');
        // Without a comma left, substr(0, npos) takes the whole rest, so the last field needs no
        // separate step.
        parts.push_back(rest.substr(0, comma));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    GameTimeData d;
    if (parts.size() < 4) return d;
    // The numbers are gathered here first, so a bad fourth field cannot leave a half-filled
    // record. Fields after the fourth are ignored.
    int64_t v[4];
    // Times outside the calendar are as unreadable as text: the clock's arithmetic on them
    // would overflow.
    for (int i = 0; i < 4; ++i)
        if (!ParseInt64(parts[static_cast<size_t>(i)], v[i]) || v[i] < 0 || v[i] > MAX_TIME)
            return GameTimeData{};
    d.time = v[0];
    d.createTime = v[1];
    d.playTime = v[2];
    d.loginTime = v[3];
    return d;
}

SDateManager& SDateManager::instance() {
    auto& s = Slot();
    if (!s) s.reset(new SDateManager());
    return *s;
}

bool SDateManager::hasInstance() {
    return Slot() != nullptr;
}

void SDateManager::ResetForTests() {
    Slot().reset();
}

SDateManager::SDateManager() {
    _networkTime = [] { return GameTagHelper::instance().GetCurrentNtpTime(); };
}

void SDateManager::CheckInit() {
    if (_isInit) return;
    _isInit = true;
    engine::IPrefs& prefs = engine::Prefs::Get();
    // The first number equals SENTINEL, so a missing record gives the same state as an unreadable
    // one.
    std::string text = "1555100000,0,0,0";
    if (prefs.HasKey(SAVE_KEY)) {
        std::string decoded, error;
        if (SDataManager::Decode(prefs.GetString(SAVE_KEY), decoded, &error)) {
            text = decoded;
        } else {
            text.clear();  // unreadable: treated as a first start
        }
    }
    _data = GameTimeData::Parse(text);
    if (_data.createTime == 0) _data.createTime = DeviceClock::Get().NowSeconds();
    // The starting point for offline time; _curTime stays 0 until a time is accepted.
    _lastSaveTime = _data.time;
    // Placed from the saved time, not from now, so a midnight that passed while the game was
    // closed triggers a new day on the first accepted time.
    _nextNewDay = GetNextNewDayWithLocalTime(_data.time);
    _requestPassTime = 0.f;
    _requestInterval = 0.f;
}

void SDateManager::OnSecondTick() {
    if (_curTime != 0) {
        _data.playTime += 1;
        SetCurrentTime(_curTime + 1);
    }
    _requestPassTime += 1.f;
    if (_requestPassTime >= _requestInterval) {
        _requestPassTime = 0.f;
        RequestTime();
        _requestInterval = _requestCount != 0 ? 1.f : 0.f;
    }
    // Runs after the request so that a time just received is included. SaveData sets the counter
    // to 1 and the next tick brings it to 0, so a dirty clock is written then.
    _saveInterval -= 1;
    if (_saveInterval < 1 && _isDirty) {
        SaveData();
        _saveInterval = 1;
    }
}

// Replacing in place keeps the owner's position, and with it the order of calls.
template <class C>
void SDateManager::Put(std::vector<std::pair<const void*, C>>& list, const void* owner, C cb) {
    for (auto& [o, c] : list) {
        if (o == owner) {
            c = std::move(cb);
            return;
        }
    }
    list.emplace_back(owner, std::move(cb));
}

void SDateManager::AddNewDayCallback(const void* owner, NewDayCallback cb) {
    // An empty callback would throw when called; ignoring it leaves the owner's earlier callback
    // in place.
    if (!cb) return;
    Put(_onNewDayCallback, owner, std::move(cb));
}

void SDateManager::RemoveNewDayCallback(const void* owner) {
    std::erase_if(_onNewDayCallback, [owner](const auto& e) { return e.first == owner; });
}

void SDateManager::AddTimeUpdateCallback(const void* owner, TimeUpdateCallback cb) {
    if (!cb) return;
    Put(_onTimeUpdateCallback, owner, std::move(cb));
}

void SDateManager::RemoveTimeUpdateCallback(const void* owner) {
    std::erase_if(_onTimeUpdateCallback, [owner](const auto& e) { return e.first == owner; });
}

// _lastSaveTime is deliberately left alone: with a last save at 1700000000 and a next network time
// of 1700000600, offline time becomes 600.
void SDateManager::EnterForeground() {
    _requestCount = 0;
    _curTime = 0;
    _requestPassTime = 0.f;
    _requestInterval = 0.f;
}

void SDateManager::RequestTime() {
    _requestCount += 1;
    Util::LogDebug("DateManager",
                   fmt::format("requestTime:{}, interval:{}", _requestCount, _requestInterval));
    const int64_t ms = _networkTime ? _networkTime() : 0;
    // Whole seconds only: 1999 ms gives 1, and anything under 1000 ms gives 0, which counts as no
    // time.
    OnTimeResponse(ms / 1000);
}

void SDateManager::OnTimeResponse(int64_t t) {
    if (Util::IsLog)
        Util::WriteDebug(fmt::format("DateManager->OnTimeResponse:{}, curTime:{}, requestCount:{}",
                                     t, FormatLocal(t), _requestCount));
    // Without network time a running clock simply goes on by its ticks.
    if (t == 0) return;
    if (_requestCount < 10) _requestCount += 10;
    SetCurrentTime(t);
}

void SDateManager::SetCurrentTime(int64_t t) {
    if (t < GameTimeData::SENTINEL || t > GameTimeData::MAX_TIME) return;
    if (_curTime != 0 && t < _curTime) return;  // time never goes backwards
    // The first time after a start or a return to the foreground is saved at once.
    bool save = _curTime == 0;
    if (_data.time == GameTimeData::SENTINEL) _lastSaveTime = t;  // first start: nothing offline
    if (_data.createTime == 0) _data.createTime = _data.time;
    // Overwritten by every accepted time: a long absence shows here during the callbacks of this
    // call, and the next tick replaces it with the second or so since the last save.
    _offlineTime = t - _lastSaveTime;
    if (_offlineTime > 9) {
        if (Util::IsLog)
            Util::WriteDebug(fmt::format("DateManager-> set offline time:{}", _offlineTime));
        save = true;
    }
    _curTime = t;
    _data.time = t;
    _isDirty = true;
    _countdownNewDay = _nextNewDay - t;
    bool newDay = false;
    if (_countdownNewDay <= 0) {
        if (Util::IsLog)
            Util::WriteDebug(
                fmt::format("DateManager->NewDay curTime:{}, nextNewDay:{}, offlineTime:{}",
                            FormatLocal(_curTime), FormatLocal(_nextNewDay), _offlineTime));
        // Counted from the current time, so three missed midnights still give a single new day.
        _nextNewDay = GetNextNewDayWithLocalTime(_curTime);
        _countdownNewDay = _nextNewDay - _curTime;
        if (Util::IsLog)
            Util::WriteDebug(
                fmt::format("DateManager->NextNewDay Time:{}", FormatLocal(_nextNewDay)));
        newDay = true;
        SaveData();
    } else if (save) {
        SaveData();
    }
    // Copies: a callback may subscribe or unsubscribe.
    auto updates = _onTimeUpdateCallback;
    // The clock's fields are already updated here, so callbacks read the new state. An owner
    // removed by an earlier callback is still called in this round.
    for (auto& [owner, cb] : updates)
        cb(_curTime);
    if (newDay) {
        // Copied after the time callbacks, so a new-day subscription made in one of them is
        // already called.
        auto days = _onNewDayCallback;
        for (auto& [owner, cb] : days)
            cb();
    }
}

int64_t SDateManager::GetNextNewDayWithLocalTime(int64_t t) const {
    IDeviceClock& clock = DeviceClock::Get();
    DateTime local = clock.ToLocal(t);
    // Midnight of the following calendar days, each placed by that day's own zone rules; a
    // zone change that lands it at or before `t` moves on to the day after, so a new day
    // never fires on every tick.
    for (int add = 1; add <= 4; ++add) {
        DateTime next = local;
        // The day may run past the end of the month, such as 32; FromLocal has to carry it over.
        next.day += add;
        next.hour = next.minute = next.second = 0;
        int64_t m = clock.FromLocal(next);
        if (m > t) return m;
    }
    // Keeps the result later than `t` when none of the four midnights is.
    return t + 86400;
}

void SDateManager::SaveData() {
    _lastSaveTime = _data.time;
    engine::Prefs::Get().SetString(SAVE_KEY, SDataManager::Encode(_data.ToText()));
    SDataManager::instance().NeedFlushPrefs();
    _isDirty = false;
    _saveInterval = 1;
}

// Asks for nothing itself; it restarts the wait and leaves the request to a following tick.
void SDateManager::SendGetTimeRequest() {
    _requestPassTime = 0.f;
    _requestInterval = CalcRequestTimeInterval() ? 1.f : 0.f;
}

std::string SDateManager::FormatLocal(int64_t t) {
    DateTime d = DeviceClock::Get().ToLocal(t);
    return fmt::format("{:04}/{:02}/{:02}/{:02}:{:02}:{:02}", d.year, d.month, d.day, d.hour,
                       d.minute, d.second);
}

// While the clock is stopped, curTime is 0 and savedTime still shows the last accepted time.
nlohmann::json SDateManager::StateJson() const {
    return {{"curTime", _curTime},
            {"offlineTime", _offlineTime},
            {"countdownNewDay", _countdownNewDay},
            {"nextNewDay", _nextNewDay},
            {"playTime", _data.playTime},
            {"createTime", _data.createTime},
            {"savedTime", _data.time},
            {"requestCount", _requestCount}};
}
