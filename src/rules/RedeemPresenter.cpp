/*
 * Builds the redeem screen's data and carries out cash-out requests against the player's gold or
 * cash. Goals come from a table picked by the player's numerical version, and their progress is
 * read from the reward and mystery item presenters. A request passes its checks, charges the
 * balance, adds a record to the saved history and commits both before listeners hear of it. Init
 * must bind the save before the history is read or a request is made.
 */
#include "rules/RedeemPresenter.h"

#include <algorithm>

#include "core/SPlayer.h"
#include "core/Util.h"
#include "engine/platform/Reachability.h"
#include "rules/GamePresenter.h"
#include "rules/MysteryItemPresenter.h"
#include "rules/RewardPresenter.h"

namespace {

constexpr int32_t kPaypalRewardType = 1;
// Cash amounts are held in ten-thousandths of a dollar, so 25000 stands for 2.50 dollars.
constexpr int64_t kCashUnitsPerDollar = 10000;
// Keeps a value like 2.5 from printing as 2.499 once cut to three decimals.
constexpr double kCashEpsilon = 0.00000001;

std::string WholeDollars(int64_t rewardVal) {
    // Integer division drops the cents: 25000 gives "2".
    return std::to_string(rewardVal / kCashUnitsPerDollar);
}

const char* TabPay(int32_t rewardType) {
    // Any type other than 1 falls to "amazon", so a new payment kind needs its own case here.
    return rewardType == kPaypalRewardType ? "paypal" : "amazon";
}

}  // namespace

void RedeemPresenter::Init() {
    _option = &SDataManager::instance().redeemDataOption;
    _data = &_option->data;
}

// Does nothing, without an error, when real money is hidden or the UI has not set openRedeemPage.
void RedeemPresenter::ShowRedeemPage() {
    if (!SPlayer::game().isShowRealMoney()) return;
    if (openRedeemPage) openRedeemPage();
}

const std::map<std::string, RedeemPresenter::ItemMeta>& RedeemPresenter::redeemMeta() const {
    // Showing the goals must not choose the profile; DoRedeem chooses it before it pays.
    const RedeemConfig& cfg = JsonMeta::redeemConfig();
    // Versions other than 1000 and 300 share the default table, so there is always a table to
    // return.
    const int version = SPlayer::game().PeekNumVersion();
    if (version == GamePresenter::Num_version_1000) return cfg.config1000;
    if (version == GamePresenter::Num_version_300) return cfg.config300;
    return cfg.config;
}

// The table is keyed by the id written as decimal text, so id 2 is looked up as "2". The pointer
// refers into the config table, and null means the current table has no such goal.
const RedeemPresenter::ItemMeta* RedeemPresenter::GetRedeemItem(int32_t redeemId) const {
    const auto& meta = redeemMeta();
    auto it = meta.find(std::to_string(redeemId));
    return it == meta.end() ? nullptr : &it->second;
}

std::vector<RedeemShowEntity> RedeemPresenter::GetRedeemShowList() const {
    std::vector<RedeemShowEntity> list;
    for (const auto& [key, item] : redeemMeta()) {
        if (auto e = GetRedeemShowEntity(item.id)) list.push_back(std::move(*e));
    }
    // The map iterates in text order of its keys, where "10" comes before "2", so the display
    // order has to come from index. The stable sort keeps map order for goals with equal indexes.
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return a.index < b.index; });
    return list;
}

std::optional<RedeemShowEntity> RedeemPresenter::GetRedeemShowEntity(int32_t redeemId) const {
    const ItemMeta* item = GetRedeemItem(redeemId);
    if (!item) return std::nullopt;

    RedeemShowEntity e;
    e.redeemId = item->id;
    e.redeemType = RedeemIdToType(item->id);
    e.index = item->index;
    e.showRewardVal = WholeDollars(item->rewardVal);
    e.ctrlTabPay = TabPay(item->rewardType);
    e.ctrlCardStr = item->cardStr;
    e.showTitle = item->title;
    e.ctrlTabCollectType = std::to_string(item->collectType);
    e.showTargetCollectValStr = Util::NumberToString(item->collectTarget, 0);
    // These defaults remain for an id outside the known kinds, because RedeemIdToType is a plain
    // cast that accepts any number.
    e.showCurCollectValStr = "0";
    e.ctrlProgressIcon = "none";
    double target = item->collectTarget;
    double current = 0;

    const MysteryItemPresenter& mystery = SPlayer::mysteryItem();
    // Shared by the four goals that count items. It sets both the number used for progress and its
    // text; titleVal is true just for the card goal, whose title takes the target as a variable.
    auto countGoal = [&](int32_t count, bool titleVal) {
        current = count;
        e.showCurCollectValStr = Util::NumberToString(count, 0);
        if (titleVal) e.showTitleVal = {{{"val", e.showTargetCollectValStr}}};
    };
    switch (e.redeemType) {
        case RedeemType::Gold: {
            const RewardPresenter& reward = SPlayer::reward();
            current = static_cast<double>(reward.gold());
            e.showCurCollectValStr = reward.goldString();
            e.showTargetCollectValStr = Util::ToKMBTUnitString(item->collectTarget);
            e.showTitleVal = {{{"val", e.showTargetCollectValStr}}};
            e.ctrlProgressIcon = "gold";
            break;
        }
        case RedeemType::Cash:
            // Both sides are converted to dollars with the same epsilon, so a balance equal to the
            // target gives exactly 100 percent. A balance of 25000 becomes 2.5 and is shown with
            // up to three decimals, the target with none.
            current = static_cast<double>(SPlayer::reward().cash()) * 0.0001 + kCashEpsilon;
            e.showCurCollectValStr = Util::NumberToString(current, 3);
            target = item->collectTarget * 0.0001 + kCashEpsilon;
            e.showTargetCollectValStr = Util::NumberToString(target, 0);
            e.showTitleVal = {{{"val", e.showTargetCollectValStr}}};
            e.ctrlProgressIcon = "cash";
            break;
        case RedeemType::AmazonCard:
            countGoal(mystery.amazonCardCount(), true);
            break;
        case RedeemType::BundleDollar:
            countGoal(mystery.bundleDollarCount(), false);
            break;
        case RedeemType::Animal:
            countGoal(mystery.animalCollectCount(), false);
            break;
        case RedeemType::Chip:
            countGoal(mystery.chipCollectCount(), false);
            break;
        default:
            break;
    }
    // A target of 0 would divide by zero, so it reports 0 percent. The result is not clamped: 75
    // items of 50 give 150.
    e.showCurCollectProgress = target > 0 ? current / target * 100.0 : 0.0;
    return e;
}

std::vector<CashOutShowEntry> RedeemPresenter::GetCashOutShowList() const {
    std::vector<CashOutShowEntry> list;
    list.reserve(_data->cashOutRecords.size());
    for (const auto& [key, r] : _data->cashOutRecords) {
        CashOutShowEntry e;
        e.redeemId = r.redeemId;
        e.showRewardVal = WholeDollars(r.rewardVal);
        e.ctrlTabPay = TabPay(r.rewardType);
        e.ctrlCardStr = r.redeemId == TypeToRedeemId(RedeemType::Gold) ? "lan" : "lv";
        // centerText holds the address that DoCreatOrder stored from the request.
        e.showTitle = r.centerText;
        e.showTime = Util::TimeStampFormat(r.createTime);
        list.push_back(std::move(e));
    }
    return list;
}

// Compares balances with the goal's target without changing anything; a balance exactly on the
// target is Ok. Connectivity and the per-second limit are left to DoRedeem.
ResultCode RedeemPresenter::AllowDoRedeem(int32_t redeemId) const {
    const ItemMeta* item = GetRedeemItem(redeemId);
    if (!item) return ResultCode::Error;
    switch (RedeemIdToType(redeemId)) {
        case RedeemType::Gold:
            return SPlayer::reward().gold() < item->collectTarget ? ResultCode::NotEnoughGold
                                                                  : ResultCode::Ok;
        case RedeemType::Cash:
            return SPlayer::reward().cash() < item->collectTarget ? ResultCode::NotEnoughCash
                                                                  : ResultCode::Ok;
        // These goals show progress only; they are never paid out.
        case RedeemType::AmazonCard:
            return ResultCode::NotEnoughAmazonCard;
        case RedeemType::BundleDollar:
            return ResultCode::NotEnoughBundleDollar;
        case RedeemType::Animal:
            return ResultCode::NotEnoughAnimal;
        case RedeemType::Chip:
            return ResultCode::NotEnoughChip;
        default:
            return ResultCode::Error;
    }
}

std::string RedeemPresenter::OrderKey(int32_t id, int64_t now) {
    // Goal 1 at second 1700000000 gives "1_1_1700000000". The key changes with the goal and the
    // second alone, which is what limits requests to one per goal per second.
    return std::to_string(id) + "_" + std::to_string(id) + "_" + std::to_string(now);
}

ResultCode RedeemPresenter::DoRedeem(int32_t redeemId, const std::string& mail) {
    // The address is the player's personal data: it is stored, never logged.
    auto refuse = [&](ResultCode code) {
        Util::LogDebug(logTag(), "DoRedeem", redeemId, ToString(code));
        return code;
    };
    // Checked first, so an offline attempt is refused before the numerical version gets fixed.
    if (!engine::Reachability::Get().IsReachable()) return refuse(ResultCode::NetworkError);
    SPlayer::game().GetNumVersion();  // a payment is a rule: the profile is fixed from here on
    // Must follow GetNumVersion, because the version decides which table the goal and its price
    // come from.
    const ItemMeta* item = GetRedeemItem(redeemId);
    if (!item) return refuse(ResultCode::Error);

    RewardPresenter& reward = SPlayer::reward();
    const RedeemType type = RedeemIdToType(redeemId);
    if (type == RedeemType::Cash) {
        if (!reward.HasCashCoin(item->rewardVal)) return refuse(ResultCode::Error);
    } else if (type == RedeemType::Gold) {
        if (!reward.HasGold(item->rewardVal)) return refuse(ResultCode::Error);
    } else {
        // Gold and cash are the only kinds that can be paid out; the item-count goals and unknown
        // ids end here.
        return refuse(ResultCode::Error);
    }
    // One record per goal and second: a second request in the same second is refused before
    // the balance is touched, with the tip that asks the player to wait.
    const int64_t now = deviceClock();
    if (_data->cashOutRecords.ContainsKey(OrderKey(item->id, now)))
        return refuse(ResultCode::InCooldown);

    // The charge reports its own success, and without it no order is written.
    bool charged = type == RedeemType::Cash ? reward.CostCashCoin(item->rewardVal)
                                            : reward.CostGold(item->rewardVal);
    if (!charged) return refuse(ResultCode::Error);
    // Takes the same now as the duplicate check above; reading the clock again could cross into
    // another second and produce a key that was not checked.
    DoCreatOrder(redeemId, mail, now);
    // The charge and the order are saved together or not at all.
    SDataManager& dm = SDataManager::instance();
    // The balance and the history live in separate save options, so both are passed to one commit.
    dm.CommitNow({&dm.gameDataOption, _option});
    Util::LogDebug(logTag(), "DoRedeem", redeemId, "Ok");
    // Emitted after the commit, so a handler that rebuilds the history finds the new record in it.
    listener.EmitEvent(EventType::OnCashOutOk);
    return ResultCode::Ok;
}

bool RedeemPresenter::DoCreatOrder(int32_t redeemId, const std::string& msg, int64_t now) {
    const ItemMeta* item = GetRedeemItem(redeemId);
    if (!item) return false;
    std::string key = OrderKey(item->id, now);
    if (_data->cashOutRecords.ContainsKey(key)) return false;
    // The goal's values are copied into the record, so the history can be shown without the table
    // and keeps its amounts if the table later changes.
    RedeemRecordData r;
    r.orderKey = key;
    r.redeemId = item->id;
    r.createTime = now;
    r.rewardType = item->rewardType;
    r.rewardVal = item->rewardVal;
    r.collectType = item->collectType;
    r.collectTarget = item->collectTarget;
    r.centerText = msg;
    // The record is moved into the map here, so r must not be read afterwards.
    _data->cashOutRecords.Add(key, std::move(r));
    _option->SetDirty(true);
    return true;
}

int32_t RedeemPresenter::GetRedeemTargetByType(RedeemType type) const {
    const ItemMeta* item = GetRedeemItem(TypeToRedeemId(type));
    // A result of 0 means that the current table has no goal of this kind.
    return item ? item->collectTarget : 0;
}

nlohmann::json RedeemPresenter::StateJson() const {
    if (!_data) return nlohmann::json::object();  // asked before the save is bound
    nlohmann::json goals = nlohmann::json::array();
    // Goals appear in the same order as on the screen, each with the numeric ResultCode from
    // AllowDoRedeem.
    for (const auto& e : GetRedeemShowList()) {
        goals.push_back({{"redeemId", e.redeemId},
                         {"index", e.index},
                         {"showRewardVal", e.showRewardVal},
                         {"ctrlTabPay", e.ctrlTabPay},
                         {"progress", e.showCurCollectProgress},
                         {"current", e.showCurCollectValStr},
                         {"target", e.showTargetCollectValStr},
                         {"allow", static_cast<int32_t>(AllowDoRedeem(e.redeemId))}});
    }
    // The history without the payment addresses: state answers end up in test logs.
    nlohmann::json records = nlohmann::json::array();
    for (const auto& [key, r] : _data->cashOutRecords) {
        records.push_back({{"orderKey", key},
                           {"redeemId", r.redeemId},
                           {"createTime", r.createTime},
                           {"rewardVal", r.rewardVal},
                           {"showTime", Util::TimeStampFormat(r.createTime)}});
    }
    // Includes reachability because it is the first condition DoRedeem tests, which helps explain
    // a NetworkError refusal.
    return {{"goals", goals},
            {"cashOutRecords", records},
            {"networkReachable", engine::Reachability::Get().IsReachable()}};
}
