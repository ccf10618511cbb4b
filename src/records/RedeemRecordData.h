#pragma once
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>

// One cash-out request, kept on the device only.
struct RedeemRecordData {
    std::string orderKey;  // id + "_" + id + "_" + createTime, also the key in the history
    int32_t redeemId = 0;
    int64_t createTime = 0;  // device time, Unix seconds
    int32_t rewardType = 0;
    int64_t rewardVal = 0;
    int32_t collectType = 0;
    int32_t collectTarget = 0;
    // The payment address the player typed: personal data, never logged.
    std::string centerText;

    bool operator==(const RedeemRecordData&) const = default;
};

void to_json(nlohmann::json& j, const RedeemRecordData& r);
void from_json(const nlohmann::json& j, RedeemRecordData& r);
