/*
 * Saves and loads the cash-out records while keeping the order they were added in. A JSON object
 * here sorts its keys, so saving writes the records under cashOutRecords and their sequence apart
 * in cashOutOrder. Loading walks that sequence to rebuild the map, then appends the records it
 * does not name.
 */
#include "records/RedeemData.h"

#include <algorithm>
#include <map>

#include "records/RecordJson.h"

using records::ReadKey;

void to_json(nlohmann::json& j, const RedeemRecordData& r) {
    j = nlohmann::json{{"orderKey", r.orderKey},           {"redeemId", r.redeemId},
                       {"createTime", r.createTime},       {"rewardType", r.rewardType},
                       {"rewardVal", r.rewardVal},         {"collectType", r.collectType},
                       {"collectTarget", r.collectTarget}, {"centerText", r.centerText}};
}

void from_json(const nlohmann::json& j, RedeemRecordData& r) {
    ReadKey(j, "orderKey", r.orderKey);
    ReadKey(j, "redeemId", r.redeemId);
    ReadKey(j, "createTime", r.createTime);
    ReadKey(j, "rewardType", r.rewardType);
    ReadKey(j, "rewardVal", r.rewardVal);
    ReadKey(j, "collectType", r.collectType);
    ReadKey(j, "collectTarget", r.collectTarget);
    ReadKey(j, "centerText", r.centerText);
}

const RedeemRecordData* CashOutRecordMap::Find(const std::string& key) const {
    for (const auto& [k, r] : _items) {
        if (k == key) return &r;
    }
    return nullptr;
}

// A duplicate key is refused and the first record kept; the new one is dropped.
bool CashOutRecordMap::Add(const std::string& key, RedeemRecordData record) {
    if (ContainsKey(key)) return false;
    _items.emplace_back(key, std::move(record));
    return true;
}

void to_json(nlohmann::json& j, const RedeemData& d) {
    nlohmann::json records = nlohmann::json::object();
    nlohmann::json order = nlohmann::json::array();
    // Records added as "b", then "a" give cashOutOrder ["b", "a"].
    for (const auto& [key, r] : d.cashOutRecords) {
        records[key] = r;
        order.push_back(key);
    }
    j = nlohmann::json{{"cashOutRecords", std::move(records)}, {"cashOutOrder", std::move(order)}};
}

void from_json(const nlohmann::json& j, RedeemData& d) {
    records::RequireObject(j, "RedeemData");
    std::map<std::string, RedeemRecordData> byKey;
    ReadKey(j, "cashOutRecords", byKey);
    std::vector<std::string> order;
    ReadKey(j, "cashOutOrder", order);

    CashOutRecordMap result;
    for (const auto& key : order) {
        auto it = byKey.find(key);
        // A name without a record is skipped.
        if (it == byKey.end()) continue;
        result.Add(key, std::move(it->second));
        // Erasing keeps a key listed twice from being added again and leaves only unnamed records
        // for the step below.
        byKey.erase(it);
    }
    // Records the order does not name (an older save): oldest first.
    std::vector<std::pair<std::string, RedeemRecordData>> rest(
        std::make_move_iterator(byKey.begin()), std::make_move_iterator(byKey.end()));
    // rest starts in key order, so records with equal createTime stay sorted by key.
    std::stable_sort(rest.begin(), rest.end(), [](const auto& a, const auto& b) {
        return a.second.createTime < b.second.createTime;
    });
    for (auto& [key, r] : rest)
        result.Add(key, std::move(r));
    // Assigned last, so a throw while reading leaves d as it was.
    d.cashOutRecords = std::move(result);
}
