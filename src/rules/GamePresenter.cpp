/*
 * Keeps the coin supply and refills it by a countdown, and answers for the tuning profile, the
 * new-player period, the tutorial and the rating prompt. Init binds the saved record that the
 * other methods read, so it has to run first; the tick and day handlers and StateJson tolerate a
 * missing record. The coin code turns on nextCoinTime, where -1 means no countdown and a positive
 * value is the seconds left. Spending below the maximum starts it, the second tick and the offline
 * report run it down, and a full supply stops it.
 */
#include "rules/GamePresenter.h"

#include <algorithm>

#include "core/JsonMeta.h"
#include "core/SDataManager.h"
#include "core/SPlayer.h"
#include "core/Util.h"
#include "records/GameData.h"
#include "rules/RewardPresenter.h"
#include "sdk/GameTagHelper.h"

void GamePresenter::Init() {
    _option = &SDataManager::instance().gameDataOption;
    _data = &_option->data;
    Util::LogDebug(logTag(), "Init=", "todayRecoverCoin:", std::to_string(_data->todayRecoverCoin),
                   "nextCoinTime:", std::to_string(_data->nextCoinTime));
}

int GamePresenter::maxCoinCount() const {
    return JsonMeta::global().maxCoinCount;
}

int GamePresenter::coinCount() const {
    return _data->coinCount;
}
int GamePresenter::greenCoinCount() const {
    return _data->greenCoinCount;
}
int GamePresenter::nextCoinTime() const {
    return _data->nextCoinTime;
}

// The wait depends on how many coins have come back today: with todayRecoverCoin at 199 it is 3
// seconds, at 200 it is 600. Code that grants a regenerated coin therefore has to raise the
// counter before asking for the next wait.
int GamePresenter::recoverCoinTime() const {
    return _data->todayRecoverCoin < FAST_RECOVER_COINS_PER_DAY ? FAST_RECOVER_SECONDS
                                                                : SLOW_RECOVER_SECONDS;
}

bool GamePresenter::isShowRealMoney() const {
    return SPlayer::gameSdkData().openMoney;
}

bool GamePresenter::hadFinishFirstPlayCoin() const {
    return _data->firstPlayCoin != 0;
}

void GamePresenter::hadFinishFirstPlayCoin(bool value) {
    int v = value ? 1 : 0;
    if (_data->firstPlayCoin == v) return;
    _data->firstPlayCoin = v;
    _option->SetDirty(true);
}

// True until the first play is recorded, then until slotFinish reaches the length of the bonus
// list or the cash, including what lies on the table, reaches the limit. The last comparison goes
// through GetNumVersion and can fix the tuning profile as a side effect.
bool GamePresenter::isInNewPlayerTime() const {
    if (_data->firstPlayCoin == 0) return true;
    if (_data->slotFinish >= static_cast<int>(JsonMeta::global().slotFirstBonusIdList.size()))
        return false;
    return _data->cash + SPlayer::reward().cashCountOnTable() < slotFirstOffCash();
}

int64_t GamePresenter::slotFirstOffCash() const {
    return JsonMeta::global().SlotFirstOffCash(GetNumVersion());
}

int64_t GamePresenter::goldRatioLimit() const {
    return JsonMeta::global().GoldRatioLimit(GetNumVersion());
}

int GamePresenter::guideState() const {
    return _data->guideId;
}

void GamePresenter::guideState(int value) {
    if (_data->guideId == value) return;
    _data->guideId = value;
    _option->SetDirty(true);
}

// The id is stored and announced even while no guide is open, but the getter reports 0 until
// OnGuideShow. Closing keeps the id, so reopening the same guide emits OnGuideShow without
// OnGuideChange.
void GamePresenter::showingGuideId(int value) {
    if (_showGuideId == value) return;
    _showGuideId = value;
    listener.EmitEvent(EventType::OnGuideChange);
}

void GamePresenter::OnGuideShow() {
    _isGuideShowing = true;
    listener.EmitEvent(EventType::OnGuideShow);
}

void GamePresenter::OnGuideClose() {
    _isGuideShowing = false;
    listener.EmitEvent(EventType::OnGuideHide);
}

void GamePresenter::CostCoinCount(int count) {
    if (_data->coinCount <= 0) return;
    _option->SetDirty(false);
    _data->coinCount = std::max(_data->coinCount - count, 0);
    // A countdown starts only from -1, so spending during a running one does not throw away the
    // seconds already waited. A supply that is still at or above the maximum after the cost starts
    // none.
    if (_data->coinCount < maxCoinCount() && _data->nextCoinTime == -1) {
        _data->nextCoinTime = recoverCoinTime();
        listener.EmitEvent(EventType::OnCoinCountChanged);
        listener.EmitEvent(EventType::OnNextCoinTimeChange);
    } else {
        listener.EmitEvent(EventType::OnCoinCountChanged);
    }
    if (_data->coinCount <= 0) GameTagHelper::instance().ShowPlayCoinEmpty();
}

// The sum is not cut to the maximum, so a grant may lift the supply above it. Reaching the maximum
// also ends a running countdown, and that event goes out before the coin event.
void GamePresenter::AddCoinCount(int count) {
    _data->coinCount = SaturatingAdd(_data->coinCount, count);
    _option->SetDirty(true);
    if (_data->coinCount >= maxCoinCount() && _data->nextCoinTime != -1) {
        _data->nextCoinTime = -1;
        listener.EmitEvent(EventType::OnNextCoinTimeChange);
    }
    listener.EmitEvent(EventType::OnCoinCountChanged);
}

void GamePresenter::CostGreenCoinCount(int count) {
    if (_data->greenCoinCount <= 0) return;
    _data->greenCoinCount = std::max(_data->greenCoinCount - count, 0);
    _option->SetDirty(false);
}

void GamePresenter::OnSecondTick() {
    if (!_data) return;
    if (_data->nextCoinTime > 0) ReduceNextCoinTime(1);
}

void GamePresenter::ReduceNextCoinTime(int delta) {
    if (_data->nextCoinTime <= 0) return;
    _data->nextCoinTime -= delta;
    _option->SetDirty(false);
    if (_data->nextCoinTime <= 0) {
        if (_data->coinCount < maxCoinCount()) {
            // This call may fill the supply and set nextCoinTime to -1 itself. The daily counter
            // rises before the next wait is computed, so the 200th coin of the day is followed by
            // 600 seconds and not by 3.
            AddCoinCount(1);
            _data->todayRecoverCoin = SaturatingAdd(_data->todayRecoverCoin, 1);
            _data->nextCoinTime = _data->coinCount >= maxCoinCount() ? -1 : recoverCoinTime();
        } else {
            // A spent countdown on a full supply must read "not counting"; a stored 0 would
            // keep the next tap from ever starting regeneration again.
            _data->nextCoinTime = -1;
        }
        Util::LogDebug(logTag(), "OnOfflineTimeTick=", "todayRecoverCoin:",
                       std::to_string(_data->todayRecoverCoin),
                       "nextCoinTime:", std::to_string(_data->nextCoinTime));
    }
    listener.EmitEvent(EventType::OnNextCoinTimeChange);
}

// Credits the seconds spent away. Absences of 10 seconds or less and a full supply are ignored,
// and the coins are added directly so that listeners get one pair of events instead of one for
// each coin.
void GamePresenter::OnOfflineTimeTick(int64_t offline) {
    if (!_data) return;  // the clock may report before the presenters are bound
    if (offline <= 10 || _data->coinCount >= maxCoinCount()) return;
    int64_t t = _data->nextCoinTime == -1 ? recoverCoinTime() : _data->nextCoinTime;
    if (t >= 1 && offline < t) {
        // The cast cannot overflow, because offline is smaller than t here and t came from an int.
        ReduceNextCoinTime(static_cast<int>(offline));
        return;
    }
    int64_t step = t;
    // The first coin costs what was left of the old countdown, later ones a full interval. With 2
    // seconds left, 12 seconds away and an interval of 3, the remainder goes 10, 7, 4, 1: four
    // coins, if the maximum allows them, and then 3 - 1 = 2 seconds to the next. The interval is
    // read again after each coin because the daily counter may cross the fast limit.
    while (_data->coinCount < maxCoinCount()) {
        _data->coinCount += 1;
        _data->todayRecoverCoin += 1;
        offline -= step;
        step = recoverCoinTime();
        if (offline < step) break;
    }
    if (_data->coinCount < maxCoinCount()) {
        int64_t left = recoverCoinTime() - offline;
        _data->nextCoinTime = static_cast<int>(left > 0 ? left : recoverCoinTime());
    } else {
        _data->nextCoinTime = -1;
    }
    Util::LogDebug(logTag(), "OnOfflineTimeTick=", "todayRecoverCoin:",
                   std::to_string(_data->todayRecoverCoin),
                   "nextCoinTime:", std::to_string(_data->nextCoinTime));
    listener.EmitEvent(EventType::OnCoinCountChanged);
    listener.EmitEvent(EventType::OnNextCoinTimeChange);
    _option->SetDirty(false);
}

void GamePresenter::OnNewDay() {
    if (!_data) return;
    _data->todayRecoverCoin = 0;
    // The reset counter makes coins fast again, so a slow wait begun yesterday is shortened, for
    // example from 450 seconds to 3. A value of -1 stays, as no countdown is running.
    if (_data->nextCoinTime != -1 && _data->nextCoinTime > FAST_RECOVER_SECONDS)
        _data->nextCoinTime = FAST_RECOVER_SECONDS;
    Util::LogDebug(logTag(),
                   "OnNewDay=", "todayRecoverCoin:", std::to_string(_data->todayRecoverCoin),
                   "nextCoinTime:", std::to_string(_data->nextCoinTime));
    _option->SetDirty(true);
}

// A stored profile wins, then the update-user rule, then the remote number. A remote number
// outside the three known profiles falls back to 150.
int GamePresenter::PeekNumVersion() const {
    if (_data->version != 0) return _data->version;
    if (GameTagHelper::instance().IsUpdateUser()) return Num_version_150;
    int remote = SPlayer::gameSdkData().numerical_version;
    if (remote == Num_version_150 || remote == Num_version_300 || remote == Num_version_1000)
        return remote;
    return Num_version_150;
}

// Writes the choice into the record although the method is const. From then on a different remote
// number has no effect on this save.
int GamePresenter::GetNumVersion() const {
    if (_data->version == 0) _data->version = PeekNumVersion();
    return _data->version;
}

int GamePresenter::GetEvaluateGuide(int position) const {
    const std::string& s = _data->evaluateGuide;
    int i = position - 1;
    // Positions count from 1, and the last character of the string is not read as a flag. The cast
    // keeps an empty string from wrapping size() - 1 to a huge unsigned number.
    if (i < 0 || i >= static_cast<int>(s.size()) - 1) return 0;
    return s[i] == '1' ? 1 : 0;
}

void GamePresenter::SetEvaluateGuide(int position) {
    int i = position - 1;
    if (i < 0) return;
    std::string& s = _data->evaluateGuide;
    // Pads until one character follows the flag, matching the bound in GetEvaluateGuide. Setting
    // position 2 on an empty string pads it to "000" and then gives "010".
    while (i >= static_cast<int>(s.size()) - 1)
        s.push_back('0');
    if (s[i] == '1') return;
    s[i] = '1';
    _option->SetDirty(true);
}

// Answers without recording anything; flags are set through SetEvaluateGuide. Flag 1 blocks both
// prompts, flag 2 the cash prompt and flag 3 the mystery prompt, and the remote switch decides
// once none of them objects.
bool GamePresenter::AllShowEvaluate(int enterType) const {
    bool openRate = SPlayer::gameSdkData().openRate;
    Util::LogDebug(logTag(), "ShowEvaluate:", "switch = ", openRate ? "true" : "false");
    if (GetEvaluateGuide(1) == 1) {
        Util::LogDebug(logTag(), "clickEvaluate evaluateGuide:", _data->evaluateGuide);
        return false;
    }
    if (enterType == EVALUATE_TYPE_CASH) {
        if (_data->cash < EVALUATE_CASH_MIN) {
            Util::LogDebug(logTag(), "no enough cash, now = ", std::to_string(_data->cash));
            return false;
        }
        if (GetEvaluateGuide(2) == 1) {
            Util::LogDebug(logTag(), "has show cash guide", "已经显示过10美元以上的引导");
            return false;
        }
        return openRate;
    }
    if (enterType == EVALUATE_TYPE_NEW_MYSTERY && GetEvaluateGuide(3) == 1) {
        Util::LogDebug(logTag(), "has show mystery item before");
        return false;
    }
    return openRate;
}

nlohmann::json GamePresenter::StateJson() const {
    if (!_data) return nlohmann::json::object();
    // Reading the state must not pick the tuning profile: that choice waits for the remote
    // values, so profile-dependent entries appear only once it is made.
    nlohmann::json j = {
        {"version", _data->version},
        {"coinCount", coinCount()},
        {"greenCoinCount", greenCoinCount()},
        {"nextCoinTime", nextCoinTime()},
        {"recoverCoinTime", recoverCoinTime()},
        {"todayRecoverCoin", _data->todayRecoverCoin},
        {"isShowRealMoney", isShowRealMoney()},
        {"hadFinishFirstPlayCoin", hadFinishFirstPlayCoin()},
        {"evaluateGuide", _data->evaluateGuide},
        {"guideState", guideState()},
        {"isGuideShowing", isGuideShowing()},
        {"showingGuideId", showingGuideId()},
        {"allShowEvaluateCash", allShowEvaluateCash()},
        {"allShowEvaluateMystery", allShowEvaluateMystery()},
    };
    if (_data->version != 0) {
        j["isNumVersion300"] = isNumVersion300();
        j["isNumVersion1000"] = isNumVersion1000();
        j["slotFirstOffCash"] = slotFirstOffCash();
        j["goldRatioLimit"] = goldRatioLimit();
        j["isInNewPlayerTime"] = isInNewPlayerTime();
    }
    return j;
}
