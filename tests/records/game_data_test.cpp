/*
 * Pins the saved form of GameData and the built-in values of GameSdkData. The first test turns a
 * record into JSON and back, then loads a partial object to see what missing keys become. The
 * second checks a fresh GameSdkData and its diagnostic text.
 */
#include <gtest/gtest.h>

#include "records/GameData.h"
#include "sdk/GameSdkData.h"

TEST(GameData, JsonUsesTheFieldNamesAndKeepsDefaultsForMissingKeys) {
    GameData d;
    // Too large for 32 bits, so a narrower type anywhere on the way to JSON and back would change
    // it.
    d.gold = 1234567890123LL;
    d.cash = 42;
    d.floatGold = 0.5f;
    d.evaluateGuide = "10000";
    nlohmann::json j = d;
    for (const char* k : {"version",
                          "gold",
                          "cash",
                          "coinCount",
                          "greenCoinCount",
                          "waitSlotGreenCoin",
                          "waitSlotGoldCoin",
                          "nextCoinTime",
                          "wallRaiseUpTime",
                          "firstPlayCoin",
                          "slotTotal",
                          "slotToday",
                          "slotFinish",
                          "slotFinishToday",
                          "shakeWorldCD",
                          "evaluateGuide",
                          "guideId",
                          "crazyEnergy",
                          "crazyTime",
                          "entityEnterSlotCount",
                          "todayRecoverCoin",
                          "floatGold"})
        EXPECT_TRUE(j.contains(k)) << k;
    // Together with the name list this pins the exact key set: a renamed field fails above, an
    // added one fails here.
    EXPECT_EQ(j.size(), 22u);

    GameData back = j.get<GameData>();
    EXPECT_EQ(back.gold, 1234567890123LL);
    EXPECT_EQ(back.evaluateGuide, "10000");

    // A key the record does not know is ignored, not an error.
    GameData partial = nlohmann::json{{"cash", 7}, {"unknown", true}}.get<GameData>();
    EXPECT_EQ(partial.cash, 7);
    EXPECT_EQ(partial.coinCount, 50);
    EXPECT_EQ(partial.greenCoinCount, 50);
    EXPECT_EQ(partial.nextCoinTime, -1);
}

TEST(GameSdkData, DefaultsAndDiagnosticText) {
    GameSdkData d;
    EXPECT_TRUE(d.auditModeSwitch);
    EXPECT_EQ(d.numerical_version, 150);
    EXPECT_EQ(d.crazyModeEnergy, 200);
    // Compared whole, so the order and spelling of the fields count too.
    EXPECT_EQ(d.GetDataStr(),
              "GameSdkData{openMoney=false, openRate=false, freeAdDaily=50, freeBuyDaily=5, "
              "fullISlot=4, fullISecondSlot=180, fullISlotAgain=2, fullIMystery=0, fullIFever=0, "
              "crazyModeEnergy=200, big_bundle_switch=false, numerical_version=150, "
              "big_initial_switch=false}");
}
