#pragma once
// A redeem goal as the redeem table holds it, for tests that set their own goals.
#include <cstdint>
#include <string>

#include "records/RedeemConfig.h"

namespace bqtest {

inline RedeemConfig::ItemMeta Goal(int32_t id, int32_t index, int32_t rewardType, int64_t rewardVal,
                                   int32_t collectTarget, std::string title = "Cash out ${val}") {
    RedeemConfig::ItemMeta m;
    m.id = id;
    m.index = index;
    m.cardStr = "card" + std::to_string(id);
    m.title = std::move(title);
    m.rewardType = rewardType;
    m.rewardVal = rewardVal;
    m.collectType = id;
    m.collectTarget = collectTarget;
    return m;
}

}  // namespace bqtest
