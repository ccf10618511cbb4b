#pragma once
// The activity's saved record and its configuration tables.
#include <cstdint>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "records/ConfigJson.h"

// One chip on offer (a spin slot or a bubble).
struct PrizeData {
    int32_t prizeId = -1;  // -1: a random prize, decided when it is won
    bool isClaimed = false;
    std::string type;  // "dice", "random", "high_value", "low_value"
    bool operator==(const PrizeData&) const = default;
};

// Saved as "RealData". Chips are kept as floats in the save; the rules count them in exact
// hundredths (see RealDataMgr) so sums of small chips never fall short of a target.
struct RealData {
    int32_t fun_switch = 0;
    int32_t saveCondition = -1;
    int32_t roundCount = 0;
    bool isInActivity = false;
    int64_t startTime = 0;
    int64_t endTime = 0;
    int32_t specialPrizeId = -1;
    std::map<int32_t, float> rewardDatas;
    std::map<int32_t, PrizeData> bubbleDatas;
    std::vector<PrizeData> spinList;
    int32_t spinRoundCount = 0;
    bool isSpinNewDay = false;
    bool allowClickRefresh = false;
    bool hasObtainedSpinReward = false;
    int64_t spinRefreshTime = 0;
    int64_t luckyPackageCd = 0;
    int32_t luckyPackageRewardCount = 0;
    bool operator==(const RealData&) const = default;
};

void to_json(nlohmann::json& j, const PrizeData& d);
void from_json(const nlohmann::json& j, PrizeData& d);
void to_json(nlohmann::json& j, const RealData& d);
// Map keys that are not whole numbers and values that are not numbers are dropped (logged);
// range checks against the tables happen in RealMgr once the tables are known.
void from_json(const nlohmann::json& j, RealData& d);

// Value pair handed to the reward animations.
struct PrizeRewardBean {
    int32_t prizeId = -1;
    float rewardCount = 0.f;
};

struct RealPrizeItem {
    int32_t id = 0;
    std::string cnName;
    std::string name;  // "\\n" in the table stands for a line break
    int32_t needChip = 0;
    std::vector<int32_t> weight;  // one per progress band
    std::string icon;
    std::string chipIcon;
    int32_t iconCount = 1;
    template <class V>
    void Visit(V& v) {
        v("id", id);
        v("cnName", cnName);
        v("name", name);
        v("needChip", needChip);
        v("weight", weight);
        v("icon", icon);
        v("chipIcon", chipIcon);
        v("iconCount", iconCount);
    }
};

struct RealPrizeConfig {
    std::vector<RealPrizeItem> config;
    template <class V>
    void Visit(V& v) {
        v("config", config);
    }
};

struct CountWeightItem {
    float progress = 0.f;
    std::vector<int32_t> weight;  // one per chip size
    template <class V>
    void Visit(V& v) {
        v("progress", progress);
        v("weight", weight);
    }
};

struct RealCountConfig {
    std::vector<CountWeightItem> config;
    template <class V>
    void Visit(V& v) {
        v("config", config);
    }
};

// "" when the two tables fit the rules, else the first fault as "<resource>: <path>: <problem>".
std::string ValidateRealTables(const RealPrizeConfig& prize, const RealCountConfig& count);
