/*
 * Runs the energy meter and the timed coin shower it sets off. AddEnergy fills the meter and, when
 * it is full, calls EnterCrazyMode, which resets the tallies and loads the countdown; OnSecondTick
 * runs that down and ends the mode. Coins that arrive in between are tallied, and EndRewardGold
 * works out the gold total. Energy and remaining time live in the game save, while the mode flag,
 * tallies and wait counters are held in the presenter.
 */
#include "rules/CrazyModePresenter.h"

#include <spdlog/spdlog.h>
#include <algorithm>

#include "core/JsonMeta.h"
#include "core/SDataManager.h"
#include "core/SPlayer.h"
#include "core/Util.h"
#include "records/GameData.h"
#include "rules/GamePresenter.h"
#include "rules/RewardPresenter.h"
#include "rules/SlotPresenter.h"
#include "sdk/GameTagHelper.h"

void CrazyModePresenter::Init() {
    _option = &SDataManager::instance().gameDataOption;
    _data = &_option->data;
}

void CrazyModePresenter::Update(float dt) {
    _timer.Update(dt);
}

int CrazyModePresenter::MAX_ENERGY() {
    int remote = SPlayer::gameSdkData().crazyModeEnergy;
    if (remote >= 1) return remote;
    // A maximum of 0 or less would make every paid item start a new shower.
    static bool s_warned = false;
    // The maximum is asked for on each energy gain and each state dump, so the flag limits the
    // warning to one per run.
    if (!s_warned) {
        s_warned = true;
        spdlog::warn("CrazyMode -> remote crazy_on {} is not a usable maximum, using {}", remote,
                     DEFAULT_MAX_ENERGY);
    }
    return DEFAULT_MAX_ENERGY;
}

int64_t CrazyModePresenter::crazyModeOffGold() const {
    return JsonMeta::global().CrazyModeOffGold(SPlayer::game().GetNumVersion());
}

bool CrazyModePresenter::isShowCrazyMode() const {
    // Strictly below: with a threshold of 1000, 999 gold still allows the mode and 1000 does not.
    // Only gaining energy and entering check this; the countdown does not, so crossing it leaves a
    // running shower alone.
    return SPlayer::reward().gold() < crazyModeOffGold();
}

int CrazyModePresenter::energy() const {
    return _data->crazyEnergy;
}

void CrazyModePresenter::energy(int value) {
    // An unchanged value does not mark the save dirty. No event is sent from here; AddEnergy sends
    // its own.
    if (_data->crazyEnergy == value) return;
    _data->crazyEnergy = value;
    _option->SetDirty(false);
}

int CrazyModePresenter::crazyTime() const {
    return _data->crazyTime;
}

void CrazyModePresenter::AddEnergy(int count) {
    // Energy earned during a shower, or with too much gold, is dropped and not kept for later.
    if (isInCrazyMode || !isShowCrazyMode()) return;
    // Any surplus is lost: at 9 of 10, adding 5 stores 10.
    energy(std::min(SaturatingAdd(energy(), count), MAX_ENERGY()));
    Util::LogDebug(logTag(), "TotalEnergy:", std::to_string(energy()));
    // Sent before entering, so listeners see the full meter before EnterCrazyMode sets it to 0.
    listener.EmitEvent(EventType::OnCrazyEnergyUpdate);
    if (isFullEnergy()) EnterCrazyMode();
}

void CrazyModePresenter::EnterCrazyMode() {
    if (isInCrazyMode || !isShowCrazyMode()) return;
    // Set ahead of the events, so a listener that adds energy or tries to enter again is turned
    // away.
    isInCrazyMode = true;
    // The tallies are reset on entry and not on exit, because the end reward still needs them once
    // the mode is off.
    _crazyModeEarnGold = 0;
    _crazyModeEarnGreen = 0;
    mFloatGoldCount1 = 0;
    mFloatGoldCount5 = 0;
    energy(0);
    _data->crazyTime = JsonMeta::global().crazyModeDuration;
    _option->SetDirty(false);
    listener.EmitEvent(EventType::OnEnterCrazyMode);
    listener.EmitEvent(EventType::OnCrazyTimeChange);
    listener.EmitEvent(EventType::OnEarnCoinChange);
    GameTagHelper::instance().EnterCrazyMode();
}

void CrazyModePresenter::OnSecondTick() {
    if (!_data) return;
    // The countdown stands still while the player is not running.
    if (!isInCrazyMode || !SPlayer::isRunning()) return;
    _data->crazyTime -= 1;
    _option->SetDirty(false);
    if (_data->crazyTime <= 0) {
        // Settled at 0 before the exit, so its listeners never read a negative time. On the last
        // tick the exit event goes out before the time change.
        _data->crazyTime = 0;
        ExitCrazyMode();
    }
    listener.EmitEvent(EventType::OnCrazyTimeChange);
}

void CrazyModePresenter::ExitCrazyMode() {
    // The end reward is built from the exit event; a second exit would pay the same tallies
    // again.
    if (!isInCrazyMode) return;
    // Cleared first, so the slot check and the exit listeners already see the mode as ended.
    isInCrazyMode = false;
    SPlayer::slot().CheckEntityEnterSlotReward();
    listener.EmitEvent(EventType::OnExitCrazyMode);
}

int64_t CrazyModePresenter::EndRewardGold() const {
    // Counted in tenths so 10 coins of 0.1 are exactly 1.0, which (not being above 1) adds
    // nothing.
    int64_t tenths = int64_t{mFloatGoldCount1} + 5 * int64_t{mFloatGoldCount5};
    int64_t g = _crazyModeEarnGold;
    // Three coins of 0.1 and two of 0.5 make 3 + 10 = 13 tenths, which adds 1; the division drops
    // the other 3 tenths.
    if (tenths > 10) g += tenths / 10;
    return g;
}

void CrazyModePresenter::AddGoldFromEntity(int64_t count, bool isFloatGold1, bool isFloatGold5) {
    if (!isInCrazyMode) return;
    // A fractional coin raises its own counter by one and its count is ignored. If both flags are
    // set, the first wins.
    if (isFloatGold1)
        mFloatGoldCount1 += 1;
    else if (isFloatGold5)
        mFloatGoldCount5 += 1;
    else
        _crazyModeEarnGold += count;
    listener.EmitEvent(EventType::OnEarnCoinChange);
}

void CrazyModePresenter::AddGreenFromEntity(int64_t count) {
    if (!isInCrazyMode) return;
    _crazyModeEarnGreen += count;
    listener.EmitEvent(EventType::OnEarnCoinChange);
}

// counter refers to the gold or the green member, so both setters share the lower bound of 0, the
// slot check and the event.
void CrazyModePresenter::SetWaitCounter(int& counter, int value) {
    if (counter == value) return;
    counter = std::max(value, 0);
    // Read after the store, so the change that brings the wait down to 0 triggers the slot check
    // itself.
    if (waitSpawnCoin() <= 0) SPlayer::slot().CheckEntityEnterSlotReward();
    listener.EmitEvent(EventType::OnWaitSpawnCoinUpdate);
}

void CrazyModePresenter::waitSpawnGoldCoin(int value) {
    SetWaitCounter(_waitSpawnGoldCoin, value);
}
void CrazyModePresenter::waitSpawnGreenCoin(int value) {
    SetWaitCounter(_waitSpawnGreenCoin, value);
}

const std::vector<int64_t>& CrazyModePresenter::crazyCashStepList() const {
    return JsonMeta::global().CrazyCashStepList(SPlayer::game().GetNumVersion());
}

int CrazyModePresenter::crazyCashStepIndexTable() const {
    const RewardPresenter& reward = SPlayer::reward();
    // Cash still on the table counts too, so the step rises before those coins are collected.
    int64_t total = reward.cash() + reward.cashCountOnTable();
    int k = RewardPresenter::StepIndex(crazyCashStepList(), total);
    if (Util::IsLog) {
        Util::LogDebug(logTag(), "totalCash:", std::to_string(total));
        Util::LogDebug(logTag(), "cash:", std::to_string(reward.cash()));
        Util::LogDebug(logTag(), "cashCountOnTable:", std::to_string(reward.cashCountOnTable()));
        Util::LogDebug(logTag(), "crazyCashStepIndexTable:", std::to_string(k));
    }
    return k;
}

RewardConfig::CrazyCoinEntry CrazyModePresenter::crazyCoinConfig() const {
    const auto& list = JsonMeta::rewardConfig().crazyCoinList;
    int k = crazyCashStepIndexTable();
    RewardConfig::CrazyCoinEntry entry;
    // An index past the end uses the last row: with 5 rows, 7 reads row 4. An empty list leaves
    // the entry at all zeros.
    if (!list.empty())
        entry = list[static_cast<size_t>(std::clamp(k, 0, static_cast<int>(list.size()) - 1))];
    // Audit mode discards the configured row and uses the same fixed count for each wave.
    if (SPlayer::auditModeSwitch()) {
        entry = RewardConfig::CrazyCoinEntry{};
        entry.goldCoin1 = AUDIT_SHOWER_COINS;
        entry.greenCoin = AUDIT_SHOWER_COINS;
        entry.goldCoin2 = AUDIT_SHOWER_COINS;
        if (k == static_cast<int>(list.size()) - 1) entry.greenCoin = 0;
    }
    Util::LogDebug(logTag(), "crazyCoinConfig:", std::to_string(entry.goldCoin1),
                   std::to_string(entry.greenCoin), std::to_string(entry.goldCoin2),
                   "cash step Index:", std::to_string(k));
    return entry;
}

nlohmann::json CrazyModePresenter::StateJson() const {
    if (!_data) return nlohmann::json::object();
    nlohmann::json j = {
        {"isInCrazyMode", isInCrazyMode},
        {"energy", energy()},
        {"MAX_ENERGY", MAX_ENERGY()},
        {"isFullEnergy", isFullEnergy()},
        {"crazyTime", crazyTime()},
        {"crazyModeEarnGold", crazyModeEarnGold()},
        {"crazyModeEarnGreen", crazyModeEarnGreen()},
        {"mFloatGoldCount1", mFloatGoldCount1},
        {"mFloatGoldCount5", mFloatGoldCount5},
        {"endRewardGold", EndRewardGold()},
        {"waitSpawnGoldCoin", waitSpawnGoldCoin()},
        {"waitSpawnGreenCoin", waitSpawnGreenCoin()},
        {"waitSpawnCoin", waitSpawnCoin()},
    };
    // These three look up their tables by the game's version number, so they are left out while
    // the saved version is 0.
    if (_data->version != 0) {
        j["isShowCrazyMode"] = isShowCrazyMode();
        j["crazyModeOffGold"] = crazyModeOffGold();
        j["crazyCashStepIndexTable"] = crazyCashStepIndexTable();
    }
    return j;
}
