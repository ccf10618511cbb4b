/*
 * Runs the activity from loading to redemption. CheckInit loads the record and the tables, sets up
 * the modules, repairs the record and only then subscribes to the second tick and the new day.
 * Each tick settles the round first, then runs the modules, then tells the listeners, so later
 * steps see the current round. The methods share one record through _saveData, which is null until
 * CheckInit runs, and mark it dirty through _dtaOption after changing it. The last methods derive
 * display values and odds from that record and the tables.
 */
#include "real/RealMgr.h"

#include <spdlog/spdlog.h>

#include <cmath>

#include "core/JsonMeta.h"
#include "core/SDateManager.h"
#include "core/SPlayer.h"
#include "real/RealSdkHelper.h"
#include "real/RealUtil.h"

namespace {
std::unique_ptr<RealMgr> s_instance;
}

// Creates the object but does not start it; the record and tables stay unloaded until CheckInit.
RealMgr& RealMgr::Instance() {
    if (!s_instance) s_instance.reset(new RealMgr());
    return *s_instance;
}

bool RealMgr::hasInstance() {
    return s_instance != nullptr;
}

void RealMgr::ResetForTests() {
    // The subscribed callbacks capture this object, so they are removed before it is destroyed.
    // The hasInstance checks keep the reset from creating the other singletons just to
    // unsubscribe.
    if (s_instance && s_instance->_started) {
        if (SPlayer::hasInstance()) SPlayer::RemoveAllListener(s_instance.get());
        if (SDateManager::hasInstance())
            SDateManager::instance().RemoveNewDayCallback(s_instance.get());
    }
    s_instance.reset();
}

// Both tables are checked before either is stored, so a rejected pair leaves the current ones in
// place. The cached prize infos are built from the tables and must be dropped with them.
bool RealMgr::SetTables(RealPrizeConfig prize, RealCountConfig count, std::string* error) {
    std::string e = ValidateRealTables(prize, count);
    if (!e.empty()) {
        if (error) *error = e;
        return false;
    }
    _prizeConfig = std::move(prize);
    _countConfig = std::move(count);
    _prizeInfos.clear();
    return true;
}

void RealMgr::CheckInit() {
    if (_started) return;
    // Set before loading, so a start that failed on bad tables is not tried again by a later call.
    _started = true;
    SDataManager& store = SDataManager::instance();
    _dtaOption = &store.AddOption<RealData>("RealData");
    store.LoadData(*_dtaOption);
    _saveData = &_dtaOption->data;

    try {
        RealPrizeConfig prize = JsonMeta::Load<RealPrizeConfig>(PRIZE_CONFIG);
        RealCountConfig count = JsonMeta::Load<RealCountConfig>(COUNT_CONFIG);
        if (!SetTables(std::move(prize), std::move(count), &_configError)) {
            spdlog::error("{}: the activity stays off: {}", TAG, _configError);
        }
    } catch (const std::exception& e) {
        _configError = e.what();
        spdlog::error("{}: the activity stays off: {}", TAG, _configError);
    }

    // This order is also the order in which the modules get their ticks and new-day calls.
    _moduleMgrList = {&DataMgr, &FuncController, &BubbleMgr, &SpinMgr, &LuckyPackageMgr};
    // Modules are initialised even when the tables failed, because StateJson still queries them
    // once the record exists.
    for (RealModuleMgr* m : _moduleMgrList)
        m->Init(this, _dtaOption);
    if (!_configError.empty()) return;  // the record stays as saved, untouched
    // Runs after Init because it asks DataMgr and SpinMgr what is valid, and before subscribing so
    // that no tick works on an unrepaired record.
    ValidateSaveData();

    SPlayer::listener().OnSecondTick(this, [this] { OnSecondTick(); });
    SDateManager::instance().AddNewDayCallback(this, [this] { OnNewDay(); });
    // [ui toolkit] the countdown font "daojishi" is DejaVu Sans Bold in this build
    _isInit = true;
}

void RealMgr::ValidateSaveData() {
    RealData& d = *_saveData;
    bool changed = false;
    for (auto it = d.rewardDatas.begin(); it != d.rewardDatas.end();) {
        const float v = it->second;
        // NaN would pass both range comparisons, so it needs the isfinite test.
        if (!DataMgr.IsValidPrizeId(it->first) || !std::isfinite(v) || v < 0.f || v > 1.0e9f) {
            spdlog::error("{}: dropped saved chips of prize {}: {}", TAG, it->first, v);
            it = d.rewardDatas.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    for (auto it = d.bubbleDatas.begin(); it != d.bubbleDatas.end();) {
        const int32_t p = it->second.prizeId;
        // Bubbles are numbered from 1. PrizeId_Random is accepted although it is no table id,
        // since a saved bubble may hold it.
        if (it->first < 1 || it->first > RealBubbleMgr::BUBBLE_COUNT ||
            (p != PrizeId_Random && !DataMgr.IsValidPrizeId(p))) {
            spdlog::error("{}: dropped saved bubble {} (prize {})", TAG, it->first, p);
            it = d.bubbleDatas.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    // An empty board is a normal state, as a new round clears it, so only a filled one is checked.
    if (!d.spinList.empty() && !SpinMgr.IsValidBoard()) {
        spdlog::error("{}: the saved spin board is malformed; a new one is dealt", TAG);
        d.spinList.clear();
        changed = true;
    }
    if (d.specialPrizeId != -1 && !DataMgr.IsValidPrizeId(d.specialPrizeId)) {
        spdlog::error("{}: dropped saved special prize {}", TAG, d.specialPrizeId);
        d.specialPrizeId = -1;
        changed = true;
    }
    if (d.saveCondition != -1 && (d.saveCondition < 1 || d.saveCondition > 3)) {
        // Back to -1, which makes CheckRefreshCondition ask for the setting again.
        d.saveCondition = -1;
        changed = true;
    }
    if (d.luckyPackageCd < 0 || d.luckyPackageCd > LuckyPackageMgr::LuckyPackage_CD) {
        d.luckyPackageCd =
            std::clamp<int64_t>(d.luckyPackageCd, 0, LuckyPackageMgr::LuckyPackage_CD);
        changed = true;
    }
    if (changed) _dtaOption->SetDirty(true);
}

void RealMgr::OnSecondTick() {
    if (!_isInit) return;
    // The end check comes first. A finished round rolls straight into the next with isInActivity
    // still true, so the cash threshold is not asked for again.
    CheckActivityRoundCount();
    CheckStartActivity();
    for (RealModuleMgr* m : _moduleMgrList)
        m->OnSecondTick();
    PushEvent(RealEventType::OnSecondTick);
}

void RealMgr::OnNewDay() {
    if (!_isInit) return;
    for (RealModuleMgr* m : _moduleMgrList)
        m->OnNewDay();
}

void RealMgr::CheckActivityRoundCount() {
    const int64_t now = RealUtil::GetCurrentNtpTimeSecond();
    // A time of 0 means network time is not available, so no round ends on a missing clock.
    if (now == 0 || !_saveData->isInActivity) return;
    if (now >= _saveData->endTime) {
        RealUtil::Log(TAG, "ResetActivityData ntpTime=" + std::to_string(now),
                      "endTime=" + std::to_string(_saveData->endTime));
        ResetActivityData();
    }
}

void RealMgr::CheckStartActivity() {
    if (!FuncController.IsFunOpen() || _saveData->isInActivity) return;
    // Checked before the activity is marked as running, because ResetActivityData cannot date a
    // round without network time.
    if (RealUtil::GetCurrentNtpTimeSecond() == 0) {
        RealUtil::Log(TAG, "ntp time error");
        return;
    }
    if (!FuncController.CanStartActivity()) return;
    RealSdkHelper::LoadRewardAd();
    RealUtil::Log(TAG, "On Activity Start, condition=" + std::to_string(_saveData->saveCondition));
    // Set before the reset, so that the listeners of OnNewActivityComing already see the activity
    // as running.
    _saveData->isInActivity = true;
    ResetActivityData();
}

void RealMgr::ResetActivityData() {
    const int64_t now = RealUtil::GetCurrentNtpTimeSecond();
    if (now == 0) {
        RealUtil::Log(TAG, "ResetActivityData failed !!!  ntp time error");
        return;
    }
    RealData& d = *_saveData;
    // Both ends are worked out from one clock reading, with 0 and 999 days.
    d.startTime = RealUtil::MidnightAfterDays(now, 0);
    d.endTime = RealUtil::MidnightAfterDays(now, ROUND_DAYS);
    // Chips, bubbles and the spin board belong to a round and are cleared. The switch, the start
    // condition, the special prize and the lucky package fields carry over.
    d.rewardDatas.clear();
    d.bubbleDatas.clear();
    d.spinList.clear();
    d.roundCount += 1;
    _dtaOption->SetDirty(true);
    RealUtil::Log(
        TAG, "On Activity Data Reseted, Current Round Count=" + std::to_string(d.roundCount),
        "start=" + RealUtil::FrmatDate(d.startTime), "end=" + RealUtil::FrmatDate(d.endTime));
    PushEvent(RealEventType::OnNewActivityComing);
}

// Only the ball prize can be redeemed here. The comparison is in integer hundredths of a chip to
// avoid float rounding: with a target of 50, 4999 is refused and 5000 is enough.
bool RealMgr::AllowRedeemPrize(int32_t prizeId) const {
    if (prizeId != PrizeId_Ball || !_isInit) return false;
    if (!_saveData->rewardDatas.count(prizeId)) return false;
    return DataMgr.GetCurPrizeHundredths(prizeId) >=
           static_cast<int64_t>(DataMgr.GetTargetPrizeCount(prizeId)) * 100;
}

bool RealMgr::OnClickRedeem(int32_t prizeId) {
    if (!AllowRedeemPrize(prizeId)) return false;
    // Chips above the target are kept: 5025 hundredths against a target of 50 leaves 25, stored as
    // 0.25.
    const int64_t left = DataMgr.GetCurPrizeHundredths(prizeId) -
                         static_cast<int64_t>(DataMgr.GetTargetPrizeCount(prizeId)) * 100;
    _saveData->rewardDatas[prizeId] = static_cast<float>(left) / 100.f;
    PushEvent(RealEventType::OnProgressChanged, {prizeId});
    // Comes after the deduction, because it commits the chips record together with the coins.
    FuncController.RedeemGameReward();
    return true;
}

// Names, icons and counts from the table are built once; the progress fields are refreshed on
// every call. The returned reference is to the cache itself, so its values change with the next
// call.
const std::map<int32_t, PrizeInfoBean>& RealMgr::GetPrizeInfos() {
    if (_prizeInfos.empty()) {
        for (const RealPrizeItem& it : _prizeConfig.config) {
            PrizeInfoBean b;
            b.id = it.id;
            b.name = it.name;
            // Turns a backslash followed by the letter n, as two characters in the table text,
            // into a real line break.
            for (size_t pos = b.name.find("\\n"); pos != std::string::npos;
                 pos = b.name.find("\\n", pos + 1))
                b.name.replace(pos, 2, "\n");
            b.iconUrl = std::string("ui://") + UiPackageName + "/" + it.icon;
            b.iconUrl2 = std::string("ui://") + UiPackageName2 + "/" + it.icon;
            b.chipIconUrl = std::string("ui://") + UiPackageName + "/" + it.chipIcon;
            b.iconCount = it.iconCount;
            _prizeInfos[it.id] = b;
        }
    }
    for (auto& [id, b] : _prizeInfos) {
        b.curCount = DataMgr.GetCurPrizeCount(id);
        b.curCountStr = RealUtil::FormatCount(b.curCount);
        b.targetCount = DataMgr.GetTargetPrizeCount(id);
        // Hundredths of a chip divided by whole chips gives percent directly: 12.5 chips of 50 is
        // 1250 / 50 = 25. A target of 0 gives 0 instead of a division by zero.
        b.curProgress = b.targetCount > 0 ? static_cast<float>(DataMgr.GetCurPrizeHundredths(id)) /
                                                static_cast<float>(b.targetCount)
                                          : 0.f;
        b.curProgressStr = b.curCountStr + "/" + std::to_string(b.targetCount);
    }
    return _prizeInfos;
}

// Returns a copy, with id 0 and empty texts when the prize is unknown.
PrizeInfoBean RealMgr::GetPrizeInfoById(int32_t id) {
    const auto& all = GetPrizeInfos();
    auto it = all.find(id);
    return it == all.end() ? PrizeInfoBean{} : it->second;
}

std::string RealMgr::GetActivityRunTimeStr() const {
    const int64_t now = RealUtil::GetCurrentNtpTimeSecond();
    if (now == 0 || !_saveData) return "time error";
    // Past the end it stays at zero, and the upper bound keeps the cast to 32 bits from
    // overflowing.
    const int64_t left = std::clamp<int64_t>(_saveData->endTime - now, 0, INT32_MAX);
    return RealUtil::FormatTime(static_cast<int32_t>(left), "Dd:Hh:Mm");
}

void RealMgr::OnEnterMainScene() {
    // The prize icon paths refer to this UI package, so it is added before LuckyPackageMgr gets
    // its turn.
    if (_uiHooks.addPackage) _uiHooks.addPackage(UiPackageName);
    LuckyPackageMgr.OnEnterMainScene();
}

std::map<int32_t, double> RealMgr::GetPrizeOdds() const {
    std::map<int32_t, double> out;
    if (!_isInit) return out;
    const std::vector<int32_t> w = DataMgr.GetPrizeWeights(false, false, false);
    double total = 0;
    for (int32_t v : w)
        total += v;
    if (total <= 0) return out;
    // Weights are in prize id order starting at 1: 30, 10 and 60 give prize 1 a chance of 0.3,
    // prize 2 0.1 and prize 3 0.6.
    for (size_t i = 0; i < w.size(); ++i)
        out[static_cast<int32_t>(i) + 1] = w[i] / total;
    return out;
}

std::vector<std::pair<float, double>> RealMgr::GetChipSizeOdds(int32_t prizeId) const {
    std::vector<std::pair<float, double>> out;
    if (!_isInit || !DataMgr.IsValidPrizeId(prizeId)) return out;
    // The row depends on the player's current progress for this prize, so the odds shift as chips
    // are gained.
    const CountWeightItem& row = DataMgr.CountRowFor(DataMgr.CalcCurRewardProgress(prizeId));
    double total = 0;
    for (int32_t v : row.weight)
        total += v;
    // At most five weights are paired with chip sizes. If they sum to zero, the sizes are still
    // listed, each with chance 0.
    for (size_t i = 0; i < row.weight.size() && i < 5; ++i)
        out.emplace_back(RealDataMgr::RewardCountList[i], total > 0 ? row.weight[i] / total : 0.0);
    return out;
}

std::map<int32_t, double> RealMgr::GetSpinSlotOdds() const {
    std::map<int32_t, double> out;
    if (!_saveData) return out;
    double total = 0;
    // Claimed slots count neither in the total nor in the result, so the rest share the whole
    // chance: weights 10, 30 and a claimed 60 give 0.25 and 0.75. Keys are board indexes from 0.
    for (const PrizeData& s : _saveData->spinList)
        if (!s.isClaimed) total += RealSpinMgr::GetSpinWeight(s.type);
    if (total <= 0) return out;
    for (size_t i = 0; i < _saveData->spinList.size(); ++i) {
        const PrizeData& s = _saveData->spinList[i];
        if (!s.isClaimed) out[static_cast<int32_t>(i)] = RealSpinMgr::GetSpinWeight(s.type) / total;
    }
    return out;
}

nlohmann::json RealMgr::StateJson() {
    // Before CheckInit there is no record to read, so only the isInit flag is reported.
    if (!_saveData) return nlohmann::json{{"isInit", false}};
    const RealData& d = *_saveData;
    nlohmann::json chips = nlohmann::json::object();
    for (const auto& [id, c] : d.rewardDatas)
        chips[std::to_string(id)] = c;
    nlohmann::json bubbles = nlohmann::json::array();
    // The array has one entry per bubble number, null where none is saved, so bubble 1 is at index
    // 0.
    for (int32_t i = 1; i <= RealBubbleMgr::BUBBLE_COUNT; ++i) {
        auto it = d.bubbleDatas.find(i);
        bubbles.push_back(it == d.bubbleDatas.end() ? nlohmann::json(nullptr)
                                                    : nlohmann::json(it->second));
    }
    return nlohmann::json{
        {"isInit", _isInit},
        {"configError", _configError},
        {"funOpen", FuncController.IsFunOpen()},
        {"isInActivity", d.isInActivity},
        {"startCondition", FuncController.GetStartCondition()},
        {"saveCondition", d.saveCondition},
        {"roundCount", d.roundCount},
        {"startTime", d.startTime},
        {"endTime", d.endTime},
        {"ntpTime", RealUtil::GetCurrentNtpTimeSecond()},
        {"runTime", GetActivityRunTimeStr()},
        {"specialPrizeId", d.specialPrizeId},
        {"chips", chips},
        {"spinList", d.spinList},
        {"spinRoundCount", d.spinRoundCount},
        {"allowClickRefresh", d.allowClickRefresh},
        {"isSpinNewDay", d.isSpinNewDay},
        {"spinRefreshTime", d.spinRefreshTime},
        {"spinVideoPending", SpinMgr.isVideoPending()},
        {"bubbles", bubbles},
        {"luckyPackageCd", d.luckyPackageCd},
        {"luckyPackageRewardCount", d.luckyPackageRewardCount},
        {"packageOnScreen", LuckyPackageMgr.isPackageOnScreen()},
        {"packageOffer", LuckyPackageMgr.hasOffer() ? nlohmann::json(LuckyPackageMgr.offerPrizeId())
                                                    : nlohmann::json(nullptr)},
    };
}
