#pragma once
#include <cstdint>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>

// Ad plays, purchases and free uses by key (saved as "AdData").
struct AdData {
    int32_t totalAdPlayCount = 0;
    int32_t dailyAdPlayCount = 0;
    std::map<std::string, int32_t> playCounts;     // since install
    std::map<std::string, int32_t> useFreeCounts;  // since install, never reset
    std::map<std::string, int32_t> dailyCounts;    // emptied at each new day

    bool operator==(const AdData&) const = default;
};

void to_json(nlohmann::json& j, const AdData& d);
void from_json(const nlohmann::json& j, AdData& d);
