/*
 * Converts the activity's saved record to and from JSON and checks the two configuration tables.
 * Integer map keys are written as text and parsed back on reading, where an entry with a bad key
 * or the wrong kind of value is logged and dropped while the others still load. The table check
 * stops at the first fault and returns its text; the rules it enforces are those that RealDataMgr
 * relies on when it indexes the tables without further tests.
 */
#include "real/RealData.h"

#include <spdlog/spdlog.h>

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "records/RecordJson.h"

using records::ReadKey;

void to_json(nlohmann::json& j, const PrizeData& d) {
    j = nlohmann::json{{"prizeId", d.prizeId}, {"isClaimed", d.isClaimed}, {"type", d.type}};
}

void from_json(const nlohmann::json& j, PrizeData& d) {
    records::RequireObject(j, "PrizeData");
    ReadKey(j, "prizeId", d.prizeId);
    ReadKey(j, "isClaimed", d.isClaimed);
    ReadKey(j, "type", d.type);
}

namespace {
// The whole key must be one number that fits: "7" gives 7, while "7x" stops early, " 7" does not
// start with a digit, and an empty key has nothing to parse. out may be written even when false is
// returned, so use it only on success.
bool ParseKey(const std::string& key, int32_t& out) {
    const char* end = key.data() + key.size();
    auto r = std::from_chars(key.data(), end, out);
    return r.ec == std::errc() && r.ptr == end;
}
}  // namespace

void to_json(nlohmann::json& j, const RealData& d) {
    j = nlohmann::json::object();
    j["fun_switch"] = d.fun_switch;
    j["saveCondition"] = d.saveCondition;
    j["roundCount"] = d.roundCount;
    j["isInActivity"] = d.isInActivity;
    j["startTime"] = d.startTime;
    j["endTime"] = d.endTime;
    j["specialPrizeId"] = d.specialPrizeId;
    // JSON object keys must be strings, so ids become decimal text that ParseKey can read back.
    nlohmann::json rewards = nlohmann::json::object();
    for (const auto& [id, count] : d.rewardDatas)
        rewards[std::to_string(id)] = count;
    j["rewardDatas"] = rewards;
    nlohmann::json bubbles = nlohmann::json::object();
    for (const auto& [index, prize] : d.bubbleDatas)
        bubbles[std::to_string(index)] = prize;
    j["bubbleDatas"] = bubbles;
    j["spinList"] = d.spinList;
    j["spinRoundCount"] = d.spinRoundCount;
    j["isSpinNewDay"] = d.isSpinNewDay;
    j["allowClickRefresh"] = d.allowClickRefresh;
    j["hasObtainedSpinReward"] = d.hasObtainedSpinReward;
    j["spinRefreshTime"] = d.spinRefreshTime;
    j["luckyPackageCd"] = d.luckyPackageCd;
    j["luckyPackageRewardCount"] = d.luckyPackageRewardCount;
}

void from_json(const nlohmann::json& j, RealData& d) {
    records::RequireObject(j, "RealData");
    ReadKey(j, "fun_switch", d.fun_switch);
    ReadKey(j, "saveCondition", d.saveCondition);
    ReadKey(j, "roundCount", d.roundCount);
    ReadKey(j, "isInActivity", d.isInActivity);
    ReadKey(j, "startTime", d.startTime);
    ReadKey(j, "endTime", d.endTime);
    ReadKey(j, "specialPrizeId", d.specialPrizeId);
    // A missing or non-object value leaves the map as it was. The map is not cleared first either,
    // so pass in a fresh record to get just what the save holds.
    if (auto it = j.find("rewardDatas"); it != j.end() && it->is_object()) {
        for (auto e = it->begin(); e != it->end(); ++e) {
            int32_t id = 0;
            if (!ParseKey(e.key(), id) || !e.value().is_number()) {
                spdlog::error("RealData: dropped chip entry \"{}\": {}", e.key(), e.value().dump());
                continue;
            }
            d.rewardDatas[id] = e.value().get<float>();
        }
    }
    if (auto it = j.find("bubbleDatas"); it != j.end() && it->is_object()) {
        for (auto e = it->begin(); e != it->end(); ++e) {
            int32_t index = 0;
            if (!ParseKey(e.key(), index) || !e.value().is_object()) {
                spdlog::error("RealData: dropped bubble entry \"{}\"", e.key());
                continue;
            }
            d.bubbleDatas[index] = e.value().get<PrizeData>();
        }
    }
    ReadKey(j, "spinList", d.spinList);
    ReadKey(j, "spinRoundCount", d.spinRoundCount);
    ReadKey(j, "isSpinNewDay", d.isSpinNewDay);
    ReadKey(j, "allowClickRefresh", d.allowClickRefresh);
    ReadKey(j, "hasObtainedSpinReward", d.hasObtainedSpinReward);
    ReadKey(j, "spinRefreshTime", d.spinRefreshTime);
    ReadKey(j, "luckyPackageCd", d.luckyPackageCd);
    ReadKey(j, "luckyPackageRewardCount", d.luckyPackageRewardCount);
}

std::string ValidateRealTables(const RealPrizeConfig& prize, const RealCountConfig& count) {
    const std::string p = "jsonmeta/real_prize_config.json: ";
    const std::string c = "jsonmeta/real_count_config.json: ";
    // The rules address prizes 1..11: 1-3 high value, 4-10 low value, 11 the ball.
    if (prize.config.size() != 11)
        return p + "config: expected the 11 prizes, found " + std::to_string(prize.config.size());
    for (size_t i = 0; i < prize.config.size(); ++i) {
        const RealPrizeItem& it = prize.config[i];
        const std::string at = "config[" + std::to_string(i) + "]";
        // Ids must match their position because GetPrizeConfigById indexes the list with id - 1.
        // Two swapped rows would give each prize the other's target and weights.
        if (it.id != static_cast<int32_t>(i) + 1)
            return p + at + ".id: expected " + std::to_string(i + 1) + ", found " +
                   std::to_string(it.id);
        // This number is the divisor in the progress calculation.
        if (it.needChip <= 0) return p + at + ".needChip: must be above 0";
        // GetPrizeWeights reads bands 0 to 3 without a bounds check. Extra bands are accepted but
        // not read there.
        if (it.weight.size() < 4) return p + at + ".weight: expected at least 4 progress bands";
        for (int32_t w : it.weight)
            if (w < 0) return p + at + ".weight: weights must not be negative";
        if (it.iconCount < 1) return p + at + ".iconCount: must be at least 1";
    }
    // CountRowFor starts from the first row, so at least one must exist.
    if (count.config.empty()) return c + "config: no chip-size rows";
    for (size_t i = 0; i < count.config.size(); ++i) {
        const CountWeightItem& it = count.config[i];
        const std::string at = "config[" + std::to_string(i) + "]";
        // Weights match chip sizes by position, so a row needs exactly five.
        if (it.weight.size() != 5) return c + at + ".weight: expected 5 chip sizes";
        // Summed in 64 bits, since two large 32-bit weights could already overflow. Single zeros
        // are fine: 0, 0, 0, 1, 5 passes, five zeros do not.
        int64_t sum = 0;
        for (int32_t w : it.weight) {
            if (w < 0) return c + at + ".weight: weights must not be negative";
            sum += w;
        }
        if (sum <= 0) return c + at + ".weight: no chip size can be drawn";
        // Must come before the order test: a comparison with NaN is false, so NaN would slip
        // through it.
        if (!std::isfinite(it.progress)) return c + at + ".progress: not a number";
        // CountRowFor keeps the last row reached, which needs ascending rows. Equal neighbours
        // pass, and the later one is then used.
        if (i > 0 && it.progress < count.config[i - 1].progress)
            return c + at + ".progress: rows must rise";
    }
    return "";
}
