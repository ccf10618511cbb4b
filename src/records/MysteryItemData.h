#pragma once
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <vector>

#include "core/GameTypes.h"

// A mystery item that reached the reward area and still waits for the HUD to present it.
// Saved so that a game closed in between does not lose it (it already left the table).
struct MysteryItemRewardEntry {
    MysteryItemType itemType = MysteryItemType::Invalid;
    int32_t flagIndex = 0;
    bool is15Boundle = false;

    bool operator==(const MysteryItemRewardEntry&) const = default;
};

// Collection counts of the mystery items (saved as "MysteryItemData").
struct MysteryItemData {
    int32_t amazonCard = 0;
    int32_t bundleDollar = 0;
    // Element i counts the animals (chips) of id i + 1; absent until the first one is collected.
    std::optional<std::vector<int32_t>> animalCountList;
    std::optional<std::vector<int32_t>> chipCountList;
    // The one id of each collection that is never drawn; 0 until chosen.
    int32_t invalidAnimalId = 0;
    int32_t invalidChipId = 0;
    std::vector<MysteryItemRewardEntry> waitForRewardList;

    bool operator==(const MysteryItemData&) const = default;
};

void to_json(nlohmann::json& j, const MysteryItemRewardEntry& e);
void from_json(const nlohmann::json& j, MysteryItemRewardEntry& e);
void to_json(nlohmann::json& j, const MysteryItemData& d);
void from_json(const nlohmann::json& j, MysteryItemData& d);
