/*
 * Selects the tuning values of an economy version and finds an amount's step in a threshold list.
 * The selectors pass the version through NumVersion::Normalize, so 0 or an unknown version gets
 * the unsuffixed 150 field. Some settings have three columns and others two; in the latter,
 * version 1000 shares the 300 value.
 */
#include "records/GlobalSetting.h"

// The reference is to the member itself, so a caller's edits change this setting for later
// readers.
std::vector<int64_t>& GlobalSetting::CashStepList(int version) {
    switch (NumVersion::Normalize(version)) {
        case NumVersion::V1000:
            return cashStepList1000;
        case NumVersion::V300:
            return cashStepList300;
        default:
            return cashStepList;
    }
}

// Reuses the switch above; the cast removes const only to call an overload that picks a member and
// changes nothing.
const std::vector<int64_t>& GlobalSetting::CashStepList(int version) const {
    return const_cast<GlobalSetting*>(this)->CashStepList(version);
}

const std::vector<int64_t>& GlobalSetting::GreenWeightStepList(int version) const {
    switch (NumVersion::Normalize(version)) {
        case NumVersion::V1000:
            return greenWeightStepList1000;
        case NumVersion::V300:
            return greenWeightStepList300;
        default:
            return greenWeightStepList;
    }
}

const std::vector<int64_t>& GlobalSetting::GoldStepList(int version) const {
    return NumVersion::Normalize(version) == NumVersion::V150 ? goldStepList : goldStepList300;
}

const std::vector<int64_t>& GlobalSetting::CrazyCashStepList(int version) const {
    switch (NumVersion::Normalize(version)) {
        case NumVersion::V1000:
            return crazyCashStepList1000;
        case NumVersion::V300:
            return crazyCashStepList300;
        default:
            return crazyCashStepList;
    }
}

int64_t GlobalSetting::GoldRatioLimit(int version) const {
    return NumVersion::Normalize(version) == NumVersion::V150 ? goldRatioLimit : goldRatioLimit300;
}

int64_t GlobalSetting::CrazyModeOffGold(int version) const {
    return NumVersion::Normalize(version) == NumVersion::V150 ? crazyModeOffGold
                                                              : crazyModeOffGold300;
}

int64_t GlobalSetting::SlotFirstOffCash(int version) const {
    switch (NumVersion::Normalize(version)) {
        case NumVersion::V1000:
            return slotFirstOffCash1000;
        case NumVersion::V300:
            return slotFirstOffCash300;
        default:
            return slotFirstOffCash;
    }
}

int64_t GlobalSetting::SlotChangeWeightGold(int version) const {
    return NumVersion::Normalize(version) == NumVersion::V150 ? slotChangeWeightGold
                                                              : slotChangeWeightGold300;
}

// With steps {100, 500, 900}, 600 fails at 900 and stops at index 1; 50 and 100 both give 0. The
// signed cast makes an empty list start at -1 and skip the loop, so 0 can come back with no
// element to index.
int GlobalSetting::StepIndex(const std::vector<int64_t>& steps, int64_t amount) {
    for (int i = static_cast<int>(steps.size()) - 1; i >= 0; --i) {
        if (amount >= steps[static_cast<size_t>(i)]) return i;
    }
    return 0;
}
