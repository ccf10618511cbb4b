#pragma once
// The current remote switch values, rebuilt every second from the platform's remote
// configuration and handed to the player root. Never saved.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

struct GameSdkData {
    bool openMoney = false;     // show real-money content
    bool openRate = false;      // rating prompts allowed
    bool loadingReady = false;  // the loading scene may finish early
    int32_t freeAdDaily = 50;
    int32_t freeBuyDaily = 5;
    int32_t freeBuyCoinDaily = 10;
    int32_t fullISlot = 4;
    int32_t fullISecondSlot = 180;
    int32_t fullISlotAgain = 2;
    int32_t fullIMystery = 0;
    int32_t fullIFever = 0;
    int32_t crazyModeEnergy = 200;
    bool big_bundle_switch = false;
    int32_t numerical_version = 150;
    bool big_initial_switch = false;
    bool auditModeSwitch = true;

    // Diagnostic text for the log.
    std::string GetDataStr() const;
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(GameSdkData, openMoney, openRate, loadingReady,
                                                freeAdDaily, freeBuyDaily, freeBuyCoinDaily,
                                                fullISlot, fullISecondSlot, fullISlotAgain,
                                                fullIMystery, fullIFever, crazyModeEnergy,
                                                big_bundle_switch, numerical_version,
                                                big_initial_switch, auditModeSwitch)
