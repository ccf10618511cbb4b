/*
 * Keeps the player's gold and cash in the bound save record and turns those balances into step
 * indexes, which choose the coin spawn odds and the cash a green coin pays. Init binds the record
 * and must run before a balance is read. The gold and cash setters write the record, mark it dirty
 * and then emit an event. For spawning, the balance plus the value on the table gives a step, the
 * step picks one weight per table row, and a weighted draw over those weights returns the face
 * value. Audit mode skips the draw and uses fixed values.
 */
#include "rules/RewardPresenter.h"

#include <spdlog/spdlog.h>
#include <algorithm>
#include <cmath>

#include "core/JsonMeta.h"
#include "core/RandomUtil.h"
#include "core/SDataManager.h"
#include "core/SPlayer.h"
#include "core/Util.h"
#include "records/GameData.h"
#include "rules/CrazyModePresenter.h"
#include "rules/GamePresenter.h"
#include "sdk/GameStatisticsHelper.h"

namespace {

// Tables are validated at load to hold one weight per step; the clamp only keeps a bad
// index from reading outside the array.
template <class T>
T At(const std::vector<T>& v, int k) {
    // An empty vector yields a zero value, so a missing rate pays 0 and a missing weight adds 0
    // instead of indexing into nothing.
    if (v.empty()) return T{};
    return v[static_cast<size_t>(std::clamp(k, 0, static_cast<int>(v.size()) - 1))];
}

std::string JoinNumbers(const std::vector<int64_t>& v) {
    std::string s;
    for (size_t i = 0; i < v.size(); ++i) {
        if (i) s += ",";
        s += std::to_string(v[i]);
    }
    return s;
}

}  // namespace

// Both pointers refer to the record owned by SDataManager. The balance accessors dereference _data
// without a check; StateJson is the one that tolerates being called earlier.
void RewardPresenter::Init() {
    _option = &SDataManager::instance().gameDataOption;
    _data = &_option->data;
}

void RewardPresenter::OnEnter() {
    GameStatisticsHelper::instance().OnRewardPresenterEnter(cash());
}

int64_t RewardPresenter::gold() const {
    return _data->gold;
}

void RewardPresenter::gold(int64_t value) {
    // An unchanged value returns early, so it neither dirties the save nor wakes listeners. The
    // write comes before the event because handlers read the balance back from the presenter.
    if (_data->gold == value) return;
    _data->gold = value;
    _option->SetDirty(false);
    listener.EmitEvent(EventType::OnGoldUpdate);
}

int64_t RewardPresenter::cash() const {
    return _data->cash;
}

void RewardPresenter::cash(int64_t value) {
    if (_data->cash == value) return;
    _data->cash = value;
    _option->SetDirty(false);
    listener.EmitEvent(EventType::OnCashUpdate);
    // The new balance is reported, not the difference, and that happens for spending through
    // CostCashCoin as well as for gains.
    GameStatisticsHelper::instance().GetRewardCash(value);
}

float RewardPresenter::floatGold() const {
    return _data->floatGold;
}

void RewardPresenter::floatGold(float value) {
    _data->floatGold = value;
    // Whole coins carry over into the integer balance: setting 1.25 adds 1 gold and leaves 0.25.
    // The carry goes through gold(), which emits its own OnGoldUpdate, so listeners hear two
    // updates in that case and one when only the fraction changes.
    if (_data->floatGold > 1.0f) {
        gold(gold() + 1);
        _data->floatGold -= 1.0f;
    }
    _option->SetDirty(false);
    listener.EmitEvent(EventType::OnGoldUpdate);
}

std::string RewardPresenter::ToGoldString(int64_t value) {
    return Util::ToKMBTUnitString(value);
}

std::string RewardPresenter::ToCashString(int64_t value) {
    return Util::NumberToString(static_cast<double>(value) * GamePresenter::CASH_PROPORTION_C, 3);
}

bool RewardPresenter::CostGold(int64_t cost) {
    // The test is inclusive, so a balance of 100 can pay 100 and ends at 0. A balance that is too
    // small stays untouched and the caller gets false, so there is no partial payment.
    if (gold() >= cost) {
        gold(std::max<int64_t>(gold() - cost, 0));
        return true;
    }
    Util::LogDebug(logTag(), "扣金币失败", std::to_string(gold()));
    return false;
}

bool RewardPresenter::CostCashCoin(int64_t cost) {
    // Only collected cash counts here; cash lying on the table cannot be spent. The deduction uses
    // the setter, so the event and the statistics report follow from it.
    if (cash() >= cost) {
        cash(std::max<int64_t>(cash() - cost, 0));
        return true;
    }
    Util::LogDebug(logTag(), "扣代券失败", std::to_string(cash()));
    return false;
}

void RewardPresenter::AddGoldWithFlyEffect(int64_t delta) {
    // The balance is read after the handlers have run, so a change they make is kept and delta is
    // added on top of it. A delta of 0 still starts the effect but causes no OnGoldUpdate.
    listener.EmitEvent(EventType::OnShowGoldFlyEffect);
    gold(gold() + delta);
}

void RewardPresenter::AddCashWithFlyEffect(int64_t delta) {
    listener.EmitEvent(EventType::OnShowCashFlyEffect);
    cash(cash() + delta);
}

void RewardPresenter::AddFissionRewardEffect() {
    listener.EmitEvent(EventType::OnShowFissionRewardEffect);
}

void RewardPresenter::OnGoldFlyEffectFinish() {
    listener.EmitEvent(EventType::OnGoldFlyEffectFinish);
}
void RewardPresenter::OnCashFlyEffectFinish() {
    listener.EmitEvent(EventType::OnCashFlyEffectFinish);
}

void RewardPresenter::AddGoldFromEntity(int64_t count, bool isFloatGold1, bool isFloatGold5) {
    // The balance is not touched here: the crazy-mode presenter receives the coin and decides what
    // it is worth.
    SPlayer::crazyMode().AddGoldFromEntity(count, isFloatGold1, isFloatGold5);
}

void RewardPresenter::AddGreenFromEntity(int64_t count) {
    SPlayer::crazyMode().AddGreenFromEntity(count);
}

const std::vector<int64_t>& RewardPresenter::cashStepList() const {
    // The top cash step begins exactly at these amounts, whatever the table says; the
    // rewrite stays in the loaded table so every reader sees the same steps.
    GlobalSetting& g = JsonMeta::global();
    // The switch is read on each call, so the last entry follows it when it changes. A total of
    // 1495000 reaches the last entry of cashStepList in audit mode (1490000) but falls short of it
    // otherwise (1499250).
    bool audit = SPlayer::auditModeSwitch();
    if (!g.cashStepList300.empty())
        g.cashStepList300.back() = audit ? AUDIT_TOP_CASH_STEP_300 : TOP_CASH_STEP_300;
    if (!g.cashStepList.empty())
        g.cashStepList.back() = audit ? AUDIT_TOP_CASH_STEP_150 : TOP_CASH_STEP_150;
    return g.CashStepList(SPlayer::game().GetNumVersion());
}

const std::vector<int64_t>& RewardPresenter::greenWeightStepList() const {
    return JsonMeta::global().GreenWeightStepList(SPlayer::game().GetNumVersion());
}

const std::vector<int64_t>& RewardPresenter::goldStepList() const {
    // The step list and the spawn table are both selected by the same version number, which keeps
    // an index found in one valid as a column of the other.
    return JsonMeta::global().GoldStepList(SPlayer::game().GetNumVersion());
}

const std::vector<RewardConfig::SpawnEntry>& RewardPresenter::goldMeta() const {
    return JsonMeta::rewardConfig().Gold(SPlayer::game().GetNumVersion());
}

const std::vector<RewardConfig::SpawnEntry>& RewardPresenter::greenMeta() const {
    return JsonMeta::rewardConfig().Green(SPlayer::game().GetNumVersion());
}

const std::vector<int>& RewardPresenter::greenValueMeta() const {
    // Unlike the lists above, this one is shared by all versions. CalcCashWithGreenValue indexes
    // it with the green weight step.
    return JsonMeta::rewardConfig().greenValue;
}

int RewardPresenter::StepIndex(const std::vector<int64_t>& list, int64_t amount) {
    return GlobalSetting::StepIndex(list, amount);
}

int RewardPresenter::cashStepIndexTable() const {
    // Cash on the table counts as if already collected, so the step can advance before the coins
    // are picked up. With steps 0, 100, 200, cash 80 and 30 on the table this gives 1, while
    // cashStepIndex gives 0.
    return StepIndex(cashStepList(), cash() + cashCountOnTable());
}
int RewardPresenter::cashStepIndex() const {
    return StepIndex(cashStepList(), cash());
}
int RewardPresenter::greenWeightsStepIndexTable() const {
    return StepIndex(greenWeightStepList(), cash() + cashCountOnTable());
}
int RewardPresenter::goldStepIndexTable() const {
    return StepIndex(goldStepList(), gold() + goldValueOnTable());
}
int RewardPresenter::goldStepIndex() const {
    return StepIndex(goldStepList(), gold());
}

// Builds one weight per goldMeta row, in row order, taken from the column of the current step.
// DrawSpawnValue relies on that order to map the drawn index back to a row.
std::vector<int> RewardPresenter::GetGoldSpawnWeights() const {
    int k = goldStepIndexTable();
    std::vector<int> w;
    for (const auto& e : goldMeta())
        w.push_back(At(e.weights, k));
    return w;
}

std::vector<int> RewardPresenter::GetGreenSpawnWeights() const {
    int k = greenWeightsStepIndexTable();
    std::vector<int> w;
    for (const auto& e : greenMeta())
        w.push_back(At(e.weights, k));
    return w;
}

// Weights and meta must describe the same rows: if index 2 is drawn, the id of the third row is
// returned as the coin's face value.
int RewardPresenter::DrawSpawnValue(const std::vector<int>& weights,
                                    const std::vector<RewardConfig::SpawnEntry>& meta,
                                    const char* name) const {
    int index = RandomUtil::RandomWeightIndex(weights, name);
    if (index < 0 || index >= static_cast<int>(meta.size())) {
        // A column without a positive weight has nothing to draw: the coin still drops, worth 1.
        spdlog::warn("{} -> no drawable {} coin value at this step, using 1", logTag(), name);
        return 1;
    }
    return meta[static_cast<size_t>(index)].id;
}

int RewardPresenter::CalcGoldCoinSpawnValue() const {
    // Audit mode gives each coin the face value 1 and does not consult the weights.
    if (SPlayer::auditModeSwitch()) return 1;
    return DrawSpawnValue(GetGoldSpawnWeights(), goldMeta(), "gold");
}

int RewardPresenter::CalcGreenCoinSpawnValue() const {
    if (SPlayer::auditModeSwitch()) return 1;
    return DrawSpawnValue(GetGreenSpawnWeights(), greenMeta(), "green");
}

// Converts a green face value to cash. In audit mode 5 pays 50; otherwise 5 at a step whose rate
// is 8 pays 40. The rate uses the same step as the green spawn weights, so odds and payout move
// together.
int64_t RewardPresenter::CalcCashWithGreenValue(int64_t v) const {
    if (SPlayer::auditModeSwitch()) return v * AUDIT_GREEN_CASH;
    // 64-bit on purpose: a large saved face value times the step's rate overflows 32 bits.
    return v * static_cast<int64_t>(At(greenValueMeta(), greenWeightsStepIndexTable()));
}

void RewardPresenter::PrintLogCashAndGold(const std::string& tag) const {
    // Leaves before any work is done, because the lines below rebuild both weight lists just for
    // the log.
    if (!Util::IsLog) return;
    auto line = [&](const std::string& s) { Util::LogDebug(tag, s); };
    line("Current Gold:" + std::to_string(gold()));
    line("Current Cash:" + std::to_string(cash()));
    line("Table   Gold:" + std::to_string(goldValueOnTable()));
    line("Table  Cash:" + std::to_string(cashCountOnTable()));
    line("Table  Green:" + std::to_string(greenValueOnTable()));
    line("GoldStepIndex:" + std::to_string(goldStepIndexTable()));
    line("CashStepIndex:" + std::to_string(cashStepIndexTable()));
    line("GreenStepIndex:" + std::to_string(greenWeightsStepIndexTable()));
    line("CashStepList:" + JoinNumbers(cashStepList()));
    line("GoldStepList:" + JoinNumbers(goldStepList()));
    std::string gw, cw;
    auto goldW = GetGoldSpawnWeights();
    const auto& gm = goldMeta();
    // The bound covers both lists, so a row is printed only when it has an id and a weight.
    for (size_t i = 0; i < goldW.size() && i < gm.size(); ++i)
        gw += (i ? "," : "") + std::to_string(gm[i].id) + "金币=" + std::to_string(goldW[i]);
    auto greenW = GetGreenSpawnWeights();
    const auto& cm = greenMeta();
    for (size_t i = 0; i < greenW.size() && i < cm.size(); ++i)
        cw += (i ? "," : "") + std::to_string(cm[i].id) + "美元=" + std::to_string(greenW[i]);
    line("GoldSpawnWeightList:" + gw);
    line("GreenSpawnWeightList:" + cw);
}

nlohmann::json RewardPresenter::StateJson() const {
    // Before Init there is no record to read, so the state is an empty object.
    if (!_data) return nlohmann::json::object();
    nlohmann::json j = {
        {"gold", gold()},
        {"cash", cash()},
        {"floatGold", floatGold()},
        {"goldString", goldString()},
        {"cashString", cashString()},
        {"goldValueOnTable", goldValueOnTable()},
        {"greenValueOnTable", greenValueOnTable()},
        {"cashCountOnTable", cashCountOnTable()},
        {"totalGoldWithTable", totalGoldWithTable()},
    };
    // The step and weight fields are added only when the saved version is nonzero, so a reader of
    // this state must expect them to be absent.
    if (_data->version != 0) {
        j["cashStepIndexTable"] = cashStepIndexTable();
        j["cashStepIndex"] = cashStepIndex();
        j["greenWeightsStepIndexTable"] = greenWeightsStepIndexTable();
        j["goldStepIndexTable"] = goldStepIndexTable();
        j["goldStepIndex"] = goldStepIndex();
        j["goldSpawnWeights"] = GetGoldSpawnWeights();
        j["greenSpawnWeights"] = GetGreenSpawnWeights();
    }
    return j;
}
