/*
 * Chooses the coin table for a version after normalizing it; there is no separate gold table for
 * 1000, so that profile shares gold300 with 300.
 */
#include "records/RewardConfig.h"

#include "records/GlobalSetting.h"

const std::vector<RewardConfig::SpawnEntry>& RewardConfig::Gold(int version) const {
    return NumVersion::Normalize(version) == NumVersion::V150 ? gold : gold300;
}

const std::vector<RewardConfig::SpawnEntry>& RewardConfig::Green(int version) const {
    switch (NumVersion::Normalize(version)) {
        case NumVersion::V1000:
            return green1000;
        case NumVersion::V300:
            return green300;
        default:
            return green;
    }
}
