/*
 * Returns rewards1000 for the normalized 1000 profile and the shared table otherwise.
 */
#include "records/SlotConfig.h"

#include "records/GlobalSetting.h"

const std::vector<SlotConfig::RewardEntry>& SlotConfig::Rewards(int version) const {
    return NumVersion::Normalize(version) == NumVersion::V1000 ? rewards1000 : rewards;
}
