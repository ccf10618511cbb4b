/*
 * Keeps the saved ad counters and turns them into daily limits, grants and purchases. Plays and
 * purchases share the same two maps, one lifetime and one daily, and are told apart by the prefix
 * of their key; a new day empties only the daily side. Finished videos, free uses and purchases
 * all grant through ReceiveVideoAdReward, then commit the game save and the ad save together. Init
 * has to run before anything is counted, because the counters are reached through the pointers it
 * binds.
 */
#include "rules/AdPresenter.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/SPlayer.h"
#include "core/Util.h"
#include "rules/GamePresenter.h"
#include "rules/PusherHandPresenter.h"
#include "rules/RewardPresenter.h"
#include "rules/SlotPresenter.h"

namespace {

struct NamedPoint {
    const AdPointId* point;
    const char* name;
};

// The names become part of the saved counter keys, so changing one here would make its placement
// start again from 0. A placement added to AdPointId needs a row here and a larger array size, or
// name() returns an empty string for it.
constexpr std::array<NamedPoint, 10> kDeclared = {{
    {&AdPointId::OPEN_AD, "OPEN_AD"},
    {&AdPointId::VIDEO_SHAKE, "VIDEO_SHAKE"},
    {&AdPointId::VIDEO_WALL, "VIDEO_WALL"},
    {&AdPointId::VIDEO_OBTAIN_COIN, "VIDEO_OBTAIN_COIN"},
    {&AdPointId::VIDEO_SLOT_AGAIN, "VIDEO_SLOT_AGAIN"},
    {&AdPointId::VIDEO_CRAZY_DOUBLE, "VIDEO_CRAZY_DOUBLE"},
    {&AdPointId::FULL_SLOT_REWARD, "FULL_SLOT_REWARD"},
    {&AdPointId::FULL_SLOT_AGAIN, "FULL_SLOT_AGAIN"},
    {&AdPointId::FULL_MYSTERY_OPEN, "FULL_MYSTERY_OPEN"},
    {&AdPointId::FULL_CRAZY_REWARD, "FULL_CRAZY_REWARD"},
}};

}  // namespace

std::string_view AdPointId::name() const {
    for (const auto& d : kDeclared) {
        // Compares addresses, which identify a placement because AdPointId cannot be copied and
        // its inline constants have one address across the program. Tags and positions are not
        // looked at; many placements share a position.
        if (d.point == this) return d.name;
    }
    return {};
}

// "AdPlay_" and VIDEO_SHAKE give "AdPlay_VIDEO_SHAKE". A placement with an empty name gives the
// bare prefix.
std::string AdPresenter::Key(const char* prefix, const AdPointId& pointId) {
    std::string key(prefix);
    key += pointId.name();
    return key;
}

int32_t AdPresenter::Read(const std::map<std::string, int32_t>& m, const std::string& key) {
    auto it = m.find(key);
    // A count below 0 never happened; a damaged save must not turn the limits upside down.
    return it == m.end() ? 0 : std::max(it->second, 0);
}

void AdPresenter::Raise(std::map<std::string, int32_t>& m, const std::string& key, int32_t count) {
    // operator[] creates a missing key at 0, so the first raise by 1 stores 1.
    int32_t& v = m[key];
    v = SaturatingAdd(v, count);
}

// Both pointers are null until this runs. OnNewDay and StateJson check for that; the counting and
// reading methods do not.
void AdPresenter::Init() {
    _option = &SDataManager::instance().adDtaOption;
    _data = &_option->data;
}

void AdPresenter::AddAdPlayCount(const AdPointId& pointId, int32_t count) {
    _data->totalAdPlayCount = SaturatingAdd(_data->totalAdPlayCount, count);
    _data->dailyAdPlayCount = SaturatingAdd(_data->dailyAdPlayCount, count);
    std::string key = Key(AD_PLAY_PREFIX, pointId);
    Raise(_data->playCounts, key, count);
    Raise(_data->dailyCounts, key, count);
    _option->SetDirty(true);
}

// Leaves the total and daily play totals alone, since no video was played for a purchase.
void AdPresenter::AddAdBuyCount(const AdPointId& pointId, int32_t count) {
    std::string key = Key(AD_BUY_PREFIX, pointId);
    Raise(_data->playCounts, key, count);
    Raise(_data->dailyCounts, key, count);
    _option->SetDirty(true);
}

void AdPresenter::AddAdUseFreeCount(const AdPointId& pointId, int32_t count) {
    AddUseFreeCount(Key(AD_USE_FREE_PREFIX, pointId), count);
}

void AdPresenter::AddPlayCount(const std::string& key, int32_t count) {
    Raise(_data->playCounts, key, count);
    _option->SetDirty(true);
}

void AdPresenter::AddDailyCount(const std::string& key, int32_t count) {
    Raise(_data->dailyCounts, key, count);
    _option->SetDirty(true);
}

void AdPresenter::AddUseFreeCount(const std::string& key, int32_t count) {
    Raise(_data->useFreeCounts, key, count);
    _option->SetDirty(true);
}

int32_t AdPresenter::GetPlayCount(const std::string& key) const {
    return Read(_data->playCounts, key);
}

int32_t AdPresenter::GetDailyCount(const std::string& key) const {
    return Read(_data->dailyCounts, key);
}

int32_t AdPresenter::GetUseFreeCount(const std::string& key) const {
    return Read(_data->useFreeCounts, key);
}

int32_t AdPresenter::GetDailyAdPlayCount(const AdPointId& pointId) const {
    return GetDailyCount(Key(AD_PLAY_PREFIX, pointId));
}

int32_t AdPresenter::GetDailyAdBuyCount(const AdPointId& pointId) const {
    return GetDailyCount(Key(AD_BUY_PREFIX, pointId));
}

int32_t AdPresenter::GetAdUseFreeCount(const AdPointId& pointId) const {
    return GetUseFreeCount(Key(AD_USE_FREE_PREFIX, pointId));
}

// Plays and purchases draw on one daily total. With freeAdDaily 5, a buy limit of 2, three plays
// and one purchase, remainTotal is 5 - 3 - 1 = 1, and both validAdCount and validBuyCount are 1,
// so whichever comes first uses up the day.
AdPresenter::ValidAdCountResult AdPresenter::GetValidAdCountResult(const AdPointId& pointId) const {
    const GameSdkData& sdk = SPlayer::gameSdkData();
    // 64-bit, and remote limits below 0 read as 0: any int32 limit or count stays in range.
    const int64_t freeAdDaily = std::max<int64_t>(sdk.freeAdDaily, 0);
    int64_t buyLimit = 0;
    // In audit mode the limit stays 0, so nothing can be bought and earlier purchases of the day
    // stop counting.
    if (!SPlayer::auditModeSwitch()) {
        buyLimit = std::max<int64_t>(
            &pointId == &AdPointId::VIDEO_OBTAIN_COIN ? sdk.freeBuyCoinDaily : sdk.freeBuyDaily, 0);
    }
    // Plays count for at most one less than the total, so videos cannot take the last use: with
    // freeAdDaily 5 and no purchases, four or more plays leave remainTotal 1 but validAdCount 0.
    const int64_t plays =
        std::clamp<int64_t>(GetDailyAdPlayCount(pointId), 0, std::max<int64_t>(freeAdDaily - 1, 0));
    // Capped so that a remote limit lowered below what was already bought yields no negative
    // allowance.
    const int64_t buys = std::min<int64_t>(GetDailyAdBuyCount(pointId), buyLimit);
    const int64_t remain = std::max<int64_t>(freeAdDaily - plays - buys, 0);
    ValidAdCountResult r;
    // One free use per placement. Its counter is in a map that OnNewDay leaves alone, so a spent
    // one does not return the next day.
    r.freeCount = std::max(1 - GetAdUseFreeCount(pointId), 0);
    r.remainTotal = static_cast<int32_t>(remain);
    // A remote limit of 0 would make these negative; no count is ever below 0.
    r.validBuyCount = static_cast<int32_t>(std::max<int64_t>(std::min(buyLimit - buys, remain), 0));
    r.validAdCount =
        static_cast<int32_t>(std::max<int64_t>(std::min(freeAdDaily - 1 - plays, remain), 0));
    r.maxCount = static_cast<int32_t>(freeAdDaily);
    // Taken from remain and not from the raw counts, so useTotal and remainTotal add up to
    // maxCount even when the saved counts exceed the limits.
    r.useTotal = static_cast<int32_t>(freeAdDaily - remain);
    return r;
}

AdPresenter::ValidAdCountResult AdPresenter::shakeValidAdCount() const {
    return GetValidAdCountResult(AdPointId::VIDEO_SHAKE);
}

AdPresenter::ValidAdCountResult AdPresenter::wallValidAdCount() const {
    return GetValidAdCountResult(AdPointId::VIDEO_WALL);
}

AdPresenter::ValidAdCountResult AdPresenter::obtainCoinValidAdCount() const {
    return GetValidAdCountResult(AdPointId::VIDEO_OBTAIN_COIN);
}

// Grants without counting or checking limits; that is left to the callers. Shake and walls pass on
// the hand presenter's answer, so they can be refused, while coins and the extra spin return Ok.
ResultCode AdPresenter::ReceiveVideoAdReward(const AdPointId& pointId) {
    if (&pointId == &AdPointId::VIDEO_SHAKE) return SPlayer::pusherHand().ShakeWorld();
    if (&pointId == &AdPointId::VIDEO_WALL) return SPlayer::pusherHand().WallRaiseUp();
    if (&pointId == &AdPointId::VIDEO_OBTAIN_COIN) {
        SPlayer::game().AddCoinCount(OBTAIN_COIN_COUNT);
        return ResultCode::Ok;
    }
    if (&pointId == &AdPointId::VIDEO_SLOT_AGAIN) {
        SPlayer::slot().SpinAgain();
        return ResultCode::Ok;
    }
    return ResultCode::Error;
}

void AdPresenter::OnVideoAdFinish(const AdPointId& pointId) {
    Util::LogDebug(logTag(), fmt::format("OnVideoAdFinish: {} => ({}, {})", pointId.name(),
                                         pointId.eventTag(), pointId.position()));
    // Counted before the grant and whatever its result: the video was watched even if a shake is
    // refused.
    AddAdPlayCount(pointId, 1);
    // Stored before the listeners run, because a dialog reads it while handling the reward event.
    _lastVideoRewardResult = ReceiveVideoAdReward(pointId);
    SDataManager& dm = SDataManager::instance();
    dm.SaveAllDataNow();
    // Listeners may grant more of the reward; the play count and everything granted land in
    // one commit.
    listener.EmitAdReward(pointId);
    dm.CommitNow({&dm.gameDataOption, _option});
}

ResultCode AdPresenter::UseFree(const AdPointId& pointId) {
    // Only the free use is checked here, so it still works when the daily total is used up.
    if (GetValidAdCountResult(pointId).freeCount <= 0) return ResultCode::Error;
    ResultCode r = ReceiveVideoAdReward(pointId);
    if (r != ResultCode::Ok) return r;
    AddAdUseFreeCount(pointId, 1);
    SDataManager& dm = SDataManager::instance();
    dm.CommitNow({&dm.gameDataOption, _option});
    return r;
}

ResultCode AdPresenter::BuyWithBalance(const AdPointId& pointId) {
    const bool coins = &pointId == &AdPointId::VIDEO_OBTAIN_COIN;
    // VIDEO_SLOT_AGAIN has to be stopped here: ReceiveVideoAdReward would grant it, and the code
    // below would charge gold for it.
    if (!coins && &pointId != &AdPointId::VIDEO_SHAKE && &pointId != &AdPointId::VIDEO_WALL)
        return ResultCode::Error;
    if (GetValidAdCountResult(pointId).validBuyCount <= 0) return ResultCode::Error;
    RewardPresenter& reward = SPlayer::reward();
    // The balance is checked before the grant because the charge follows it; once the feature is
    // granted, nothing below turns the purchase down.
    if (coins && !reward.HasCashCoin(BUY_CASH_PRICE)) return ResultCode::NotEnoughCash;
    if (!coins && !reward.HasGold(BUY_GOLD_PRICE)) return ResultCode::NotEnoughGold;
    ResultCode r = ReceiveVideoAdReward(pointId);
    if (r != ResultCode::Ok) return r;
    if (coins) {
        reward.CostCashCoin(BUY_CASH_PRICE);
    } else {
        reward.CostGold(BUY_GOLD_PRICE);
    }
    AddAdBuyCount(pointId, 1);
    // The charge, the feature and the purchase count are saved together or not at all.
    SDataManager& dm = SDataManager::instance();
    dm.CommitNow({&dm.gameDataOption, _option});
    return ResultCode::Ok;
}

void AdPresenter::OnNewDay() {
    if (!_data) return;  // the clock may report before the presenters are bound
    _data->dailyAdPlayCount = 0;
    _data->dailyCounts.clear();
    _option->SetDirty(true);
}

nlohmann::json AdPresenter::StateJson() const {
    if (!_data) return nlohmann::json::object();  // asked before the save is bound
    auto valid = [](const ValidAdCountResult& r) {
        return nlohmann::json{{"maxCount", r.maxCount},           {"remainTotal", r.remainTotal},
                              {"useTotal", r.useTotal},           {"validAdCount", r.validAdCount},
                              {"validBuyCount", r.validBuyCount}, {"freeCount", r.freeCount}};
    };
    return {{"totalAdPlayCount", _data->totalAdPlayCount},
            {"dailyAdPlayCount", _data->dailyAdPlayCount},
            {"playCounts", _data->playCounts},
            {"dailyCounts", _data->dailyCounts},
            {"useFreeCounts", _data->useFreeCounts},
            {"shake", valid(shakeValidAdCount())},
            {"wall", valid(wallValidAdCount())},
            {"obtainCoin", valid(obtainCoinValidAdCount())}};
}
