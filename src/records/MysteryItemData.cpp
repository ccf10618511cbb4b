/*
 * Saves and loads the mystery item counts, with the waiting rewards nested through the entry
 * functions. Loading fills d in place: a key that is absent or null leaves the member as the
 * caller passed it.
 */
#include "records/MysteryItemData.h"

#include "records/RecordJson.h"

using records::ReadKey;

void to_json(nlohmann::json& j, const MysteryItemRewardEntry& e) {
    j = nlohmann::json{
        {"itemType", e.itemType}, {"flagIndex", e.flagIndex}, {"is15Boundle", e.is15Boundle}};
}

void from_json(const nlohmann::json& j, MysteryItemRewardEntry& e) {
    ReadKey(j, "itemType", e.itemType);
    ReadKey(j, "flagIndex", e.flagIndex);
    ReadKey(j, "is15Boundle", e.is15Boundle);
}

void to_json(nlohmann::json& j, const MysteryItemData& d) {
    j = nlohmann::json::object();
    j["amazonCard"] = d.amazonCard;
    j["bundleDollar"] = d.bundleDollar;
    // null stands for a list not yet created, which differs from an empty one saved as []; loading
    // skips null, so a fresh record's optional stays unset.
    j["animalCountList"] = d.animalCountList ? nlohmann::json(*d.animalCountList) : nullptr;
    j["chipCountList"] = d.chipCountList ? nlohmann::json(*d.chipCountList) : nullptr;
    j["invalidAnimalId"] = d.invalidAnimalId;
    j["invalidChipId"] = d.invalidChipId;
    j["waitForRewardList"] = d.waitForRewardList;
}

void from_json(const nlohmann::json& j, MysteryItemData& d) {
    records::RequireObject(j, "MysteryItemData");
    ReadKey(j, "amazonCard", d.amazonCard);
    ReadKey(j, "bundleDollar", d.bundleDollar);
    // Read as a plain vector and only then put in the optional; a wrong element type throws before
    // the member changes.
    if (auto it = j.find("animalCountList"); it != j.end() && !it->is_null())
        d.animalCountList = it->get<std::vector<int32_t>>();
    if (auto it = j.find("chipCountList"); it != j.end() && !it->is_null())
        d.chipCountList = it->get<std::vector<int32_t>>();
    ReadKey(j, "invalidAnimalId", d.invalidAnimalId);
    ReadKey(j, "invalidChipId", d.invalidChipId);
    ReadKey(j, "waitForRewardList", d.waitForRewardList);
}
