/*
 * Decides whether the activity may start and pays out a redeemed prize. On each second tick it
 * copies two settings from RealSdkHelper into the saved record until each has settled, the switch
 * at 1 and the condition at a value from 1 to 3. The condition picks the cash threshold that
 * CanStartActivity checks before RealMgr opens the first round.
 */
#include <fmt/format.h>

#include "core/SDataManager.h"
#include "core/SPlayer.h"
#include "real/RealMgr.h"
#include "real/RealSdkHelper.h"
#include "real/RealUtil.h"
#include "rules/GamePresenter.h"

namespace {
constexpr const char* TAG = RealMgr::TAG;
}

void RealFuncController::OnSecondTick() {
    CheckRefreshFuncSwitch();
    CheckRefreshCondition();
}

void RealFuncController::CheckRefreshFuncSwitch() {
    if (_saveData->fun_switch == 1) return;  // once on, never read again
    const int32_t ab = RealSdkHelper::ab_fun_switch();
    RealUtil::Log(TAG, "Get Ab Func Switch = " + std::to_string(ab),
                  "Save Func Switch=" + std::to_string(_saveData->fun_switch));
    // Any differing value is saved, not just 1, and the record already holds it when the listeners
    // run.
    if (ab != _saveData->fun_switch) {
        _saveData->fun_switch = ab;
        SetDirty();
        _presenter->PushEvent(RealEventType::OnFuncAbChanged);
    }
}

void RealFuncController::CheckRefreshCondition() {
    if (_saveData->saveCondition != -1) return;
    const int32_t c = RealSdkHelper::ab_lucky_gift_open();
    // Other values leave the record at -1, so the next tick asks again; an accepted one is kept
    // for good.
    if (c >= 1 && c <= 3) {
        RealUtil::Log(TAG, "Get Ab Condition=" + std::to_string(c));
        _saveData->saveCondition = c;
        SetDirty();
    }
}

// The default stands in while nothing is saved and is not written back, so a later setting can
// still replace it.
int32_t RealFuncController::GetStartCondition() const {
    return _saveData->saveCondition == -1 ? RealSdkHelper::lucky_gift_open_default
                                          : _saveData->saveCondition;
}

// Thresholds are in whole dollars. Condition 1 falls to the default of 0, which a balance of zero
// already meets.
int32_t RealFuncController::GetConditionValue(int32_t condition) {
    switch (condition) {
        case 3:
            return 95;
        case 2:
            return 60;
        default:
            return 0;
    }
}

// Cash is held in 1/10,000 dollars: 123456 gives 12.3456. The start check compares the integers
// and uses this only for its log line.
double RealFuncController::GetGameUsd() {
    return static_cast<double>(SDataManager::instance().gameDataOption.data.cash) * 0.0001;
}

bool RealFuncController::CanStartActivity() const {
    if (!IsFunOpen()) return false;
    const int32_t c = GetStartCondition();
    const int32_t threshold = GetConditionValue(c);
    // Whole 1/10,000 dollars, so $94.99 never rounds up to the threshold.
    const bool ok = SDataManager::instance().gameDataOption.data.cash >=
                    static_cast<int64_t>(threshold) * 10000;
    RealUtil::Log(TAG, fmt::format("curUsd=${} >= ${}", GetGameUsd(), threshold));
    RealUtil::Log(TAG, fmt::format("Can Start Activity = {} ———— condition={}", ok, c));
    return ok;
}

// OnClickRedeem has already taken the chips off the record, so call this once per deduction. The
// coins are added before the commit so that both records hold their new values when written.
void RealFuncController::RedeemGameReward() {
    SPlayer::game().AddCoinCount(static_cast<int>(RealMgr::BALL_COINS));
    // The chips and the coins leave together.
    SDataManager& store = SDataManager::instance();
    SetDirty(true);
    store.CommitNow({_dataOption, &store.gameDataOption});
    CreateFlyCoin();
}

void RealFuncController::CreateFlyCoin() {
    if (_presenter->uiHooks().flyCoins) _presenter->uiHooks().flyCoins();
}
