/*
 * Picks the goal map for an economy version; versions other than 300 and 1000, such as 0, get
 * config.
 */
#include "records/RedeemConfig.h"

#include "records/GlobalSetting.h"

const std::map<std::string, RedeemConfig::ItemMeta>& RedeemConfig::Config(int version) const {
    switch (NumVersion::Normalize(version)) {
        case NumVersion::V1000:
            return config1000;
        case NumVersion::V300:
            return config300;
        default:
            return config;
    }
}
