#pragma once
// Global tuning ("pusher_global_setting"). Field names are the JSON keys. Cash amounts are in
// 1/10,000 dollar. Lists with a number suffix belong to that economy profile; the accessors
// taking `version` pick the list a profile uses.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class GlobalSetting {
  public:
    int32_t animalCount = 0;
    int32_t chipCount = 0;
    std::vector<int64_t> cashStepList;
    std::vector<int64_t> greenWeightStepList;
    std::vector<int64_t> goldStepList;
    std::vector<int64_t> crazyCashStepList;
    std::vector<int64_t> cashStepList300;
    std::vector<int64_t> cashStepList1000;
    std::vector<int64_t> greenWeightStepList300;
    std::vector<int64_t> greenWeightStepList1000;
    std::vector<int64_t> goldStepList300;
    std::vector<int64_t> crazyCashStepList300;
    std::vector<int64_t> crazyCashStepList1000;
    int32_t maxCoinCount = 0;
    int32_t recoverCoinTime = 0;  // kept for the table's sake; regeneration uses fixed rates
    int64_t goldRatioLimit = 0;
    int64_t goldRatioLimit300 = 0;
    int64_t crazyModeOffGold300 = 0;
    int64_t crazyModeOffGold = 0;
    int32_t crazyModeDuration = 0;
    std::vector<int32_t> slotFirstBonusIdList;
    int64_t slotFirstOffCash = 0;
    int64_t slotFirstOffCash300 = 0;
    int64_t slotFirstOffCash1000 = 0;
    int32_t slotGreenTowerRewardId = 0;
    int32_t shakeWorldCD = 0;
    int32_t wallRaiseUpDuration = 0;
    int64_t slotChangeWeightGold = 0;
    int64_t slotChangeWeightGold300 = 0;
    std::map<std::string, std::string> errorCodes;

    // Profile selection: 300 and 1000 have their own columns, any other version reads the
    // 150 column.
    std::vector<int64_t>& CashStepList(int version);
    const std::vector<int64_t>& CashStepList(int version) const;
    const std::vector<int64_t>& GreenWeightStepList(int version) const;
    const std::vector<int64_t>& GoldStepList(int version) const;
    const std::vector<int64_t>& CrazyCashStepList(int version) const;
    int64_t GoldRatioLimit(int version) const;
    int64_t CrazyModeOffGold(int version) const;
    int64_t SlotFirstOffCash(int version) const;
    int64_t SlotChangeWeightGold(int version) const;

    // The step of `amount` in an ascending threshold list: the largest index whose threshold
    // `amount` reaches, scanning from the end; 0 when none does (or the list is empty).
    static int StepIndex(const std::vector<int64_t>& steps, int64_t amount);

    template <class V>
    void Visit(V& v) {
        v("animalCount", animalCount);
        v("chipCount", chipCount);
        v("cashStepList", cashStepList);
        v("greenWeightStepList", greenWeightStepList);
        v("goldStepList", goldStepList);
        v("crazyCashStepList", crazyCashStepList);
        v("cashStepList300", cashStepList300);
        v("cashStepList1000", cashStepList1000);
        v("greenWeightStepList300", greenWeightStepList300);
        v("greenWeightStepList1000", greenWeightStepList1000);
        v("goldStepList300", goldStepList300);
        v("crazyCashStepList300", crazyCashStepList300);
        v("crazyCashStepList1000", crazyCashStepList1000);
        v("maxCoinCount", maxCoinCount);
        v("recoverCoinTime", recoverCoinTime);
        v("goldRatioLimit", goldRatioLimit);
        v("goldRatioLimit300", goldRatioLimit300);
        v("crazyModeOffGold300", crazyModeOffGold300);
        v("crazyModeOffGold", crazyModeOffGold);
        v("crazyModeDuration", crazyModeDuration);
        v("slotFirstBonusIdList", slotFirstBonusIdList);
        v("slotFirstOffCash", slotFirstOffCash);
        v("slotFirstOffCash300", slotFirstOffCash300);
        v("slotFirstOffCash1000", slotFirstOffCash1000);
        v("slotGreenTowerRewardId", slotGreenTowerRewardId);
        v("shakeWorldCD", shakeWorldCD);
        v("wallRaiseUpDuration", wallRaiseUpDuration);
        v("slotChangeWeightGold", slotChangeWeightGold);
        v("slotChangeWeightGold300", slotChangeWeightGold300);
        v("errorCodes", errorCodes);
    }
};

// The three economy profiles.
namespace NumVersion {
inline constexpr int V150 = 150;
inline constexpr int V300 = 300;
inline constexpr int V1000 = 1000;
// 300 and 1000 stay themselves; everything else is the 150 profile.
inline int Normalize(int version) {
    return version == V300 || version == V1000 ? version : V150;
}
}  // namespace NumVersion
