/*
 * Formats the switch values as one line of text. Doubled braces print as single ones, and the
 * arguments must keep the order of the placeholders, since fmt pairs them by position.
 */
#include "sdk/GameSdkData.h"

#include <fmt/format.h>

std::string GameSdkData::GetDataStr() const {
    return fmt::format(
        "GameSdkData{{openMoney={}, openRate={}, freeAdDaily={}, freeBuyDaily={}, fullISlot={}, "
        "fullISecondSlot={}, fullISlotAgain={}, fullIMystery={}, fullIFever={}, "
        "crazyModeEnergy={}, big_bundle_switch={}, numerical_version={}, "
        "big_initial_switch={}}}",
        openMoney, openRate, freeAdDaily, freeBuyDaily, fullISlot, fullISecondSlot, fullISlotAgain,
        fullIMystery, fullIFever, crazyModeEnergy, big_bundle_switch, numerical_version,
        big_initial_switch);
}
