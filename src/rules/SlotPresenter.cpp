/*
 * Runs the slot machine: it queues coins that enter the slot area, decides each spin, and holds
 * back the next spin until the previous reward is paid out. StartSpin computes the result before
 * the reels move, and OnSpinFinish later turns it into waiting coins, a tower or the offer of
 * another spin. As those finish, CheckEntityEnterSlotReward starts a pending respin or the next
 * queued entry. The way value runs through all of this: 0 is a spin from the queue, 1 is a spin
 * again. Counters and owed coins live in the save record bound by Init, while the showing and
 * spinning flags live only in the object.
 */
#include "rules/SlotPresenter.h"

#include <spdlog/spdlog.h>
#include <algorithm>

#include "core/JsonMeta.h"
#include "core/RandomUtil.h"
#include "core/SDataManager.h"
#include "core/SPlayer.h"
#include "core/Util.h"
#include "records/GameData.h"
#include "rules/CrazyModePresenter.h"
#include "rules/GamePresenter.h"
#include "rules/RewardPresenter.h"
#include "sdk/GameTagHelper.h"

namespace {

// The order must match the rows of the slot reward table, since PositionName looks a name up by
// row index.
constexpr const char* kPositionNames[SlotPresenter::REWARD_TABLE_SIZE] = {
    "777",     "绿币塔",  "绿币X10", "绿币X20",  "绿币X50",  "绿币X100", "硬币塔",
    "硬币X10", "硬币X20", "硬币X50", "硬币X100", "硬币X200", "硬币X300", "神秘物品"};

// Scripted results and forced ids come from tables and the test panel; both are table ids.
constexpr double kNormalSpinDivisor = 2500000.0;
constexpr double kSpinAgainDivisor = 1500000.0;
constexpr double kWinChanceCash = 2000000.0;

}  // namespace

std::string BonusResult::ToString() const {
    return "win:" + std::string(isWin ? "True" : "False") +
           ", rewardId:" + std::to_string(rewardId) + ", rewardType:" + std::to_string(rewardType) +
           ", rewardCount:" + std::to_string(rewardCount) +
           ", targetIdList:" + std::to_string(targetIdList[0]) + "," +
           std::to_string(targetIdList[1]) + "," + std::to_string(targetIdList[2]);
}

nlohmann::json BonusResult::ToJson() const {
    nlohmann::json items = nlohmann::json::array();
    for (const auto& m : mysteryInfo)
        items.push_back({{"type", static_cast<int>(m.type)}, {"flagIndex", m.flagIndex}});
    return {{"isWin", isWin},
            {"rewardId", rewardId},
            {"targetIdList", targetIdList},
            {"rewardType", rewardType},
            {"rewardCount", rewardCount},
            {"mysteryInfo", items},
            {"isBigTower", isBigTower},
            {"way", way}};
}

const char* SlotPresenter::PositionName(int index) {
    // The weight log walks the configured rows, so a table longer than the names prints "?" rather
    // than reading past the array.
    if (index < 0 || index >= REWARD_TABLE_SIZE) return "?";
    return kPositionNames[index];
}

void SlotPresenter::Init() {
    _option = &SDataManager::instance().gameDataOption;
    _data = &_option->data;
}

// The one-second entry cooldown and the delayed check after a lost respin both run on this timer,
// so they stand still while Update is not called.
void SlotPresenter::Update(float dt) {
    _timer.Update(dt);
}

void SlotPresenter::EnterMainScene() {
    // Cleared first so that entering the scene again does not list the ids twice, which would skew
    // the near-miss reels.
    _bonusIdList.clear();
    for (const auto& e : slotRewardsConfig())
        _bonusIdList.push_back(e.id);
}

void SlotPresenter::OnNewDay() {
    if (!_data) return;  // not bound to the save yet
    // Only the daily counters restart. slotTotal and slotFinish run on, and slotFinish must,
    // because it is the position in the scripted first results.
    _data->slotToday = 0;
    _data->slotFinishToday = 0;
    _option->SetDirty(true);
}

const std::vector<SlotConfig::RewardEntry>& SlotPresenter::slotRewardsConfig() const {
    return JsonMeta::slotConfig().Rewards(SPlayer::game().GetNumVersion());
}

int SlotPresenter::entityEnterSlotCount() const {
    return _data->entityEnterSlotCount;
}
int SlotPresenter::slotToday() const {
    return _data->slotToday;
}
int SlotPresenter::waitSlotGoldCoin() const {
    return _data->waitSlotGoldCoin;
}
int SlotPresenter::waitSlotGreenCoin() const {
    return _data->waitSlotGreenCoin;
}

// A negative counter would swallow coins of the next win, so counters stop at 0.
void SlotPresenter::waitSlotGoldCoin(int value) {
    value = std::max(value, 0);
    if (_data->waitSlotGoldCoin == value) return;
    _data->waitSlotGoldCoin = value;
    _option->SetDirty(false);
}

void SlotPresenter::waitSlotGreenCoin(int value) {
    value = std::max(value, 0);
    if (_data->waitSlotGreenCoin == value) return;
    _data->waitSlotGreenCoin = value;
    _option->SetDirty(false);
}

void SlotPresenter::SpawnSlotGoldCoin(int count) {
    // With nothing owed, the call is ignored and sends no event. Otherwise the debt drops by count
    // but not below 0: 3 waiting and 5 spawned leaves 0.
    if (_data->waitSlotGoldCoin <= 0) return;
    _data->waitSlotGoldCoin = std::max(_data->waitSlotGoldCoin - count, 0);
    _option->SetDirty(false);
    // The last owed coin may release the next spin. That happens before the event below, so its
    // listeners can find a spin already running.
    if (_data->waitSlotGoldCoin <= 0) CheckEntityEnterSlotReward();
    listener.EmitEvent(EventType::OnWaitSlotCoinChange);
}

void SlotPresenter::SpawnSlotCashCoin(int count) {
    if (_data->waitSlotGreenCoin <= 0) return;
    _data->waitSlotGreenCoin = std::max(_data->waitSlotGreenCoin - count, 0);
    _option->SetDirty(false);
    // Reaching 0 here is not enough on its own: the check also requires that no gold coins are
    // waiting.
    if (_data->waitSlotGreenCoin <= 0) CheckEntityEnterSlotReward();
    listener.EmitEvent(EventType::OnWaitSlotCoinChange);
}

// The gate in front of each new spin: no tower or spin-again offer on screen, no slot or
// crazy-mode coins left to spawn, and crazy mode off. A flag that is set and not cleared again
// stops the queue.
bool SlotPresenter::isSlotRewardAllFinish() const {
    const CrazyModePresenter& crazy = SPlayer::crazyMode();
    return !_isSlotTowerShowing && !_isSlotAgainShowing && _data->waitSlotGreenCoin <= 0 &&
           _data->waitSlotGoldCoin <= 0 && crazy.waitSpawnCoin() <= 0 && !crazy.isInCrazyMode;
}

void SlotPresenter::EntityEnterSlotArea(int type) {
    // An entry during the cooldown is dropped, not queued, so one second yields at most one entry.
    // The type is used only for the log line.
    if (_enterSlotAreaInCD) {
        Util::LogDebug(logTag(), "EntityEnterSlotArea is in cd:", std::to_string(type));
        return;
    }
    _enterSlotAreaInCD = true;
    _timer.SetTimer(1.0f, [this] { _enterSlotAreaInCD = false; });
    // A full queue takes no further entry, yet the code below still tries to start a spin from
    // what is already queued.
    if (_data->entityEnterSlotCount < MAX_QUEUED_ENTRIES) {
        _data->entityEnterSlotCount += 1;
        _option->SetDirty(true);
        listener.EmitEvent(EventType::OnEntityEnterSlotArea);
        listener.EmitEvent(EventType::OnUpdateEntityEnterSlotCount);
        Util::LogDebug(logTag(),
                       "EntityEnterSlotArea ok:", std::to_string(_data->entityEnterSlotCount));
    }
    Util::LogDebug(logTag(), "EntityEnterSlotArea :", std::to_string(_data->entityEnterSlotCount));
    // This is refused while a spin or reward is in progress. The entry then stays counted and is
    // picked up by CheckEntityEnterSlotReward.
    StartSpin(0);
}

bool SlotPresenter::StartSpin(int way) {
    // A refused start changes nothing: no counter moves and no event is sent.
    if (_isStartSpin || !isSlotRewardAllFinish()) return false;
    _isStartSpin = true;
    _data->slotTotal = SaturatingAdd(_data->slotTotal, 1);
    _data->slotToday = SaturatingAdd(_data->slotToday, 1);
    // The test panel starts spins with nothing queued; the queue never goes below empty.
    if (way == 0 && _data->entityEnterSlotCount > 0) _data->entityEnterSlotCount -= 1;
    _option->SetDirty(true);
    // The result must be ready before OnSpinStart, since listeners need the target ids to know
    // where the reels stop.
    _bonusResult = CalcBonusResult(way);
    listener.EmitEvent(EventType::OnSpinStart);
    if (way == 0) {
        listener.EmitEvent(EventType::OnUpdateEntityEnterSlotCount);
        GameTagHelper::instance().ShowPlayEnterSlot();
    }
    return true;
}

ResultCode SlotPresenter::SpinAgain() {
    // The offer has to be marked as closed first, otherwise isSlotRewardAllFinish would be false
    // below and the respin could not start.
    _isSlotAgainShowing = false;
    // Set before the test so the respin is not lost: if the slot is busy the caller gets Error,
    // but the flag stays and CheckEntityEnterSlotReward starts the spin later.
    _needRewardSlotAgain = true;
    if (_isStartSpin || !isSlotRewardAllFinish()) return ResultCode::Error;
    _needRewardSlotAgain = false;
    StartSpin(1);
    return ResultCode::Ok;
}

void SlotPresenter::CheckEntityEnterSlotReward() {
    if ((_data->entityEnterSlotCount > 0 || _needRewardSlotAgain) && !_isStartSpin &&
        isSlotRewardAllFinish()) {
        // An owed respin goes ahead of the queue and uses up no queued entry. Its flag is cleared
        // first so that it is granted once.
        if (_needRewardSlotAgain) {
            _needRewardSlotAgain = false;
            StartSpin(1);
        } else {
            StartSpin(0);
        }
    }
}

void SlotPresenter::OnSpinFinish() {
    // A second finish call for the same spin stops here, so the reward and the counters are
    // applied once.
    if (!_isStartSpin) {
        Util::LogDebug(logTag(), "OnSpinFinish", "!_isStartSpin");
        return;
    }
    // This refers to the member, which the next StartSpin overwrites. The event therefore comes
    // last, and r must not be read after it.
    const BonusResult& r = _bonusResult;
    // Only a lost queue spin outside crazy mode opens the offer. It blocks further spins until
    // SpinAgain or OnSlotAgainShowFinish closes it, and a lost respin does not open another.
    if (!r.isWin && r.way == 0 && !SPlayer::crazyMode().isInCrazyMode) _isSlotAgainShowing = true;
    // Raised at the end of the spin, so the next spin reads the next scripted entry.
    _data->slotFinish = SaturatingAdd(_data->slotFinish, 1);
    _data->slotFinishToday = SaturatingAdd(_data->slotFinishToday, 1);
    _option->SetDirty(true);
    // Cleared before the event so that a handler can start a new spin if nothing else blocks it.
    _isStartSpin = false;
    Util::LogDebug(logTag(), "OnSpinFinish");
    if (r.isWin) {
        if (r.isTower()) {
            // A tower adds no waiting coins here. It holds the queue through this flag until
            // OnSlotRewardTowerFinish is called.
            _isSlotTowerShowing = true;
        } else if (r.isCashCoin()) {
            // Added to what is still owed: 5 waiting plus a reward of 20 makes 25. A negative
            // count from the table is treated as 0.
            _data->waitSlotGreenCoin =
                SaturatingAdd(_data->waitSlotGreenCoin, std::max(r.rewardCount, 0));
            _option->SetDirty(false);
        } else if (r.isGoldCoin()) {
            _data->waitSlotGoldCoin =
                SaturatingAdd(_data->waitSlotGoldCoin, std::max(r.rewardCount, 0));
            _option->SetDirty(false);
        }
        Util::LogDebug(logTag(), "waitSpawnCashCoin:", std::to_string(_data->waitSlotGreenCoin),
                       "waitSpawnGoldCoin:", std::to_string(_data->waitSlotGoldCoin));
        // A win is committed at once, so the owed coins are in the save together with the
        // finished-spin counters.
        SDataManager::instance().CommitNow({_option});
    } else if (r.way == 1) {
        // A lost respin has no reward or offer whose end would restart the queue, so the timer
        // does it after a second.
        _timer.SetTimer(1.0f, [this] { CheckEntityEnterSlotReward(); });
    }
    listener.EmitEvent(EventType::OnSpinFinish);
}

void SlotPresenter::OnSlotRewardTowerFinish() {
    Util::LogDebug(logTag(),
                   "OnSlotRewardTowerFinish:", std::to_string(_data->entityEnterSlotCount));
    _isSlotTowerShowing = false;
    CheckEntityEnterSlotReward();
}

void SlotPresenter::OnSlotAgainShowFinish() {
    Util::LogDebug(logTag(),
                   "OnSlotRewardTowerFinish:", std::to_string(_data->entityEnterSlotCount));
    _isSlotAgainShowing = false;
    // Closing the offer without a respin frees the queue; the next entry starts right away if
    // nothing else is pending.
    CheckEntityEnterSlotReward();
}

// The chance falls in a straight line as cash grows. With the 1.5 divisor, no cash gives 2000000 /
// 2500000 = 0.8, cash 1500000 gives 1000000 / 2500000 = 0.4, and cash 3000000 gives 0. A respin
// divides by less, so the same 1500000 gives about 0.67; with no cash it exceeds 1.
double SlotPresenter::WinChance(int way) const {
    const GamePresenter& game = SPlayer::game();
    float divisor = game.isNumVersion1000() ? 10.0f : game.isNumVersion300() ? 3.0f : 1.5f;
    float c = static_cast<float>(_data->cash) / divisor;
    return (kWinChanceCash - c) / (way == 0 ? kNormalSpinDivisor : kSpinAgainDivisor);
}

bool SlotPresenter::CalcIsWinBonus(int way) const {
    double chance = WinChance(way);
    bool win = RandomUtil::IsInChance(chance);
    Util::LogDebug(logTag(), "Win Chance:", std::to_string(chance), win ? "True" : "False");
    return win;
}

// Returns one weight per reward row for the current cash step, which includes cash on the table.
// The adjustments run in a fixed order, later ones overriding earlier ones: gold folding, audit
// mode, then the mystery item.
std::vector<int> SlotPresenter::GetBonusWeights() const {
    const RewardPresenter& reward = SPlayer::reward();
    const GamePresenter& game = SPlayer::game();
    const GlobalSetting& g = JsonMeta::global();
    const auto& table = slotRewardsConfig();
    int k = reward.cashStepIndexTable();
    std::vector<int> w;
    w.reserve(table.size());
    for (const auto& e : table) {
        int x = 0;
        if (!e.weights.empty())
            x = e.weights[static_cast<size_t>(
                std::clamp(k, 0, static_cast<int>(e.weights.size()) - 1))];
        w.push_back(x);
    }
    // Gives null when the table is shorter than the fixed position, so each adjustment is skipped
    // instead of writing past the list.
    auto at = [&](int i) -> int* {
        return i < static_cast<int>(w.size()) ? &w[static_cast<size_t>(i)] : nullptr;
    };

    int64_t threshold = g.SlotChangeWeightGold(game.GetNumVersion());
    if (int* small = at(POS_SMALL_GOLD);
        small && reward.gold() + reward.goldValueOnTable() >= threshold) {
        // Once gold on hand and on the table reaches the threshold, the other gold rows hand their
        // weight to the small gold row. Small 20 with others of 10 and 5 becomes 35, 0 and 0; the
        // sum is unchanged, so the remaining rows keep their odds.
        for (size_t i = 0; i < w.size(); ++i) {
            if (static_cast<int>(i) == POS_SMALL_GOLD) continue;
            int type = table[i].rewardType;
            if (type == BonusResult::TYPE_GOLD_TOWER || type == BonusResult::TYPE_GOLD_COIN) {
                *small += w[i];
                w[i] = 0;
            }
        }
    }
    if (SPlayer::auditModeSwitch()) {
        // Audit mode discards the table weights and gives each row 10, then excludes 777 and sets
        // the mystery item to 20.
        std::fill(w.begin(), w.end(), 10);
        // At the last cash step only small gold keeps a weight, 120, apart from the mystery item
        // set below, so green coins can no longer be drawn.
        if (k == static_cast<int>(reward.cashStepList().size()) - 1) {
            std::fill(w.begin(), w.end(), 0);
            if (int* small = at(POS_SMALL_GOLD)) *small = 120;
        }
        if (int* p = at(POS_777)) *p = 0;
        if (int* p = at(POS_MYSTERY)) *p = 20;
    }
    // Comes last so that it also removes the mystery weight set by audit mode.
    if (!game.isShowRealMoney())
        if (int* p = at(POS_MYSTERY)) *p = 0;
    return w;
}

int SlotPresenter::BonusIdAt(int index) const {
    return _bonusIdList[static_cast<size_t>(index)];
}

// Picks the reel ids of a lost spin. It only fills targetIdList, and leaves it alone when there
// are no ids to show.
void SlotPresenter::FillNearMiss(BonusResult& r) const {
    int n = static_cast<int>(_bonusIdList.size());
    if (n == 0) return;
    int e = RandomUtil::Range(0, n);
    if (RandomUtil::IsInChance(0.5)) {
        // Two reels match and the third stops one place beside them, wrapping at the ends: with 14
        // ids, place 13 plus 1 becomes 0, and place 0 minus 1 becomes 13.
        int third = e + RandomUtil::sign();
        if (third < 0) third = n - 1;
        if (third >= n) third = 0;
        r.targetIdList = {BonusIdAt(e), BonusIdAt(e), BonusIdAt(third)};
    } else {
        int f = RandomUtil::Range(0, n);
        // If the first two reels happen to match, the third takes the next place so a loss does
        // not show three of a kind; 13 and 13 of 14 gives 0. If they differ, any third place will
        // do.
        int third = e == f ? (e + 1) % n : RandomUtil::Range(0, n);
        r.targetIdList = {BonusIdAt(e), BonusIdAt(f), BonusIdAt(third)};
    }
}

// Decides a spin in layers: the random chance, then a forced id, then the scripted first results,
// which override both. A win then gets its row from the weights, the forced id or the script, in
// the same rising priority.
BonusResult SlotPresenter::CalcBonusResult(int way) {
    // The reels need the id list even when the scene has not filled it yet (tests, tools).
    if (_bonusIdList.empty()) EnterMainScene();
    BonusResult r;
    r.isWin = CalcIsWinBonus(way);
    r.way = way;
    if (Util::IsLog) SPlayer::reward().PrintLogCashAndGold(logTag());

    // A positive value is a 1-based row and is kept until the index is chosen below. The value -1
    // forces one loss and is used up here.
    if (nextSlotBonusId > 0) {
        r.isWin = true;
    } else if (nextSlotBonusId == -1) {
        nextSlotBonusId = 0;
        r.isWin = false;
    }

    const GamePresenter& game = SPlayer::game();
    const GlobalSetting& g = JsonMeta::global();
    int64_t offCash = game.slotFirstOffCash();
    // The script applies only while entries remain, cash including the table is below the limit,
    // real money is shown and audit mode is off. The first condition also keeps slotFinish inside
    // the list when it is used as an index.
    bool scripted = _data->slotFinish < static_cast<int>(g.slotFirstBonusIdList.size()) &&
                    _data->cash + SPlayer::reward().cashCountOnTable() < offCash &&
                    game.isShowRealMoney() && !SPlayer::auditModeSwitch();
    if (scripted) r.isWin = true;

    if (!r.isWin) {
        FillNearMiss(r);
        Util::LogDebug(logTag(), "No Win:", r.ToString());
        return r;
    }

    std::vector<int> weights = GetBonusWeights();
    int index = RandomUtil::RandomWeightIndex(weights, "slot");
    if (nextSlotBonusId > 0) {
        // Ids count from 1 and rows from 0, so id 5 selects row 4. Resetting the value makes it
        // apply to one spin.
        index = nextSlotBonusId - 1;
        nextSlotBonusId = 0;
    }
    if (scripted) {
        int item = g.slotFirstBonusIdList[static_cast<size_t>(_data->slotFinish)];
        if (!(item == MYSTERY_ID && !game.isShowRealMoney())) index = item - 1;
        r.isBigTower = item == g.slotGreenTowerRewardId;
    }

    const auto& table = slotRewardsConfig();
    if (index < 0 || index >= static_cast<int>(table.size())) {
        // Nothing drawable (all weights 0, or an id outside the table): the spin is a loss.
        spdlog::warn("{} -> no drawable slot reward (index {}), the spin counts as a loss",
                     logTag(), index);
        // Starting from an empty result also drops the win and big-tower marks set above. The way
        // is put back because OnSpinFinish uses it to tell a queue spin from a respin.
        r = BonusResult{};
        r.way = way;
        FillNearMiss(r);
        return r;
    }
    const auto& entry = table[static_cast<size_t>(index)];
    r.rewardId = entry.id;
    // Three equal ids are how the reels show a win.
    r.targetIdList = {entry.id, entry.id, entry.id};
    r.rewardType = entry.rewardType;
    r.rewardCount = entry.rewardCount;
    // The items are drawn now, so they are already part of the result when the spin starts.
    if (r.isMysteryItem()) r.mysteryInfo = SPlayer::mysteryItem().CalcTwoSpawnItem();

    if (Util::IsLog) {
        std::string list;
        for (size_t i = 0; i < weights.size(); ++i)
            list += (i ? "," : "") + std::string(PositionName(static_cast<int>(i))) + "=" +
                    std::to_string(weights[i]);
        Util::LogDebug(logTag(), "FinalWeightList:", list);
        Util::LogDebug(logTag(), std::string("Result name:") + PositionName(index) +
                                     ", index:" + std::to_string(index));
        Util::LogDebug(logTag(), "Reward:", r.ToString());
    }
    return r;
}

nlohmann::json SlotPresenter::StateJson() const {
    // Without a bound record the accessors below would dereference null, so the state is an empty
    // object. Afterwards, bonusResult keeps showing the last spin until a new one starts.
    if (!_data) return nlohmann::json::object();
    nlohmann::json j = {
        {"entityEnterSlotCount", entityEnterSlotCount()},
        {"slotTotal", _data->slotTotal},
        {"slotToday", slotToday()},
        {"slotFinish", _data->slotFinish},
        {"slotFinishToday", _data->slotFinishToday},
        {"waitSlotGoldCoin", waitSlotGoldCoin()},
        {"waitSlotGreenCoin", waitSlotGreenCoin()},
        {"totalWaitSpawnCoinCount", totalWaitSpawnCoinCount()},
        {"isSpinning", isSpinning()},
        {"isSlotRewardAllFinish", isSlotRewardAllFinish()},
        {"isSlotTowerShowing", _isSlotTowerShowing},
        {"isSlotAgainShowing", _isSlotAgainShowing},
        {"needRewardSlotAgain", _needRewardSlotAgain},
        {"enterSlotAreaInCD", _enterSlotAreaInCD},
        {"nextSlotBonusId", nextSlotBonusId},
        {"bonusIdList", _bonusIdList},
        {"bonusResult", _bonusResult.ToJson()},
    };
    return j;
}
