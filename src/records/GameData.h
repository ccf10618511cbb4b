#pragma once
// The shared saved record of coins, balances and counters. Several presenters edit their own
// fields of the one instance held by the data store. JSON keys are the field names; keys
// missing from a save keep their defaults.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

struct GameData {
    int version = 0;  // economy variant 150/300/1000; 0 until chosen
    int64_t gold = 0;
    int64_t cash = 0;  // 1/10,000 dollar
    int coinCount = 50;
    int greenCoinCount = 50;  // taps that still drop a green coin; only decreases
    int waitSlotGreenCoin = 0;
    int waitSlotGoldCoin = 0;
    int nextCoinTime = -1;  // seconds to the next regenerated coin; -1 while full
    int wallRaiseUpTime = 0;
    int firstPlayCoin = 0;
    int slotTotal = 0;
    int slotToday = 0;
    int slotFinish = 0;
    int slotFinishToday = 0;
    int shakeWorldCD = 0;
    std::string evaluateGuide = "00000";  // one "0"/"1" per rating-prompt kind
    int guideId = 0;
    int crazyEnergy = 0;
    int crazyTime = 0;
    int entityEnterSlotCount = 0;
    int todayRecoverCoin = 0;
    float floatGold = 0.f;  // fractional gold from 0.1 and 0.5 coins
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(GameData, version, gold, cash, coinCount,
                                                greenCoinCount, waitSlotGreenCoin, waitSlotGoldCoin,
                                                nextCoinTime, wallRaiseUpTime, firstPlayCoin,
                                                slotTotal, slotToday, slotFinish, slotFinishToday,
                                                shakeWorldCD, evaluateGuide, guideId, crazyEnergy,
                                                crazyTime, entityEnterSlotCount, todayRecoverCoin,
                                                floatGold)
