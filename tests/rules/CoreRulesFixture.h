#pragma once
// Shared set-up for the rule presenter tests: preferences in memory, fresh singletons, small
// tuning tables written here (so retuning the shipped tables never changes a test), and every
// presenter through Init and OnEnter as at start-up.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/JsonMeta.h"
#include "core/SDataManager.h"
#include "core/SPlayer.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/Random.h"
#include "records/GameData.h"
#include "rules/CrazyModePresenter.h"
#include "rules/GamePresenter.h"
#include "rules/PusherHandPresenter.h"
#include "rules/RewardPresenter.h"
#include "rules/SlotPresenter.h"
#include "sdk/GameStatisticsHelper.h"
#include "sdk/GameTagHelper.h"
#include "sdk/SdkDesktopProxy.h"

namespace bqtest::presenters {

// Records event names in the order they fire.
class EventRecorder {
  public:
    std::vector<std::string> events;
    std::function<void()> Rec(std::string name) {
        return [this, name] { events.push_back(name); };
    }
    void Clear() { events.clear(); }
};

inline RewardConfig::SpawnEntry Spawn(int id, std::vector<int> weights) {
    RewardConfig::SpawnEntry e;
    e.id = id;
    e.value = id;
    e.weights = std::move(weights);
    return e;
}

inline SlotConfig::RewardEntry SlotEntry(int id, int type, int count, std::vector<int> weights) {
    SlotConfig::RewardEntry e;
    e.id = id;
    e.rewardType = type;
    e.rewardCount = count;
    e.weights = std::move(weights);
    return e;
}

// Tables with round numbers the tests can reason about.
inline void InstallTestTables() {
    GlobalSetting g;
    g.maxCoinCount = 50;
    g.cashStepList = {0, 500000, 1000000, 1400000};
    g.cashStepList300 = {0, 1000000, 2000000, 2900000};
    g.cashStepList1000 = {0, 3000000, 6000000, 9000000};
    g.greenWeightStepList = {0, 500000, 1000000};
    g.greenWeightStepList300 = {0, 1000000, 2000000};
    g.greenWeightStepList1000 = {0, 3000000, 6000000};
    g.goldStepList = {0, 10000, 100000};
    g.goldStepList300 = {0, 20000, 200000};
    g.crazyCashStepList = {0, 500000, 1000000};
    g.crazyCashStepList300 = {0, 1000000, 2000000};
    g.crazyCashStepList1000 = {0, 3000000, 6000000};
    g.goldRatioLimit = 100000;
    g.goldRatioLimit300 = 200000;
    g.crazyModeOffGold = 500000;
    g.crazyModeOffGold300 = 900000;
    g.crazyModeDuration = 20;
    g.slotFirstBonusIdList = {2, 5, 10};
    g.slotFirstOffCash = 300000;
    g.slotFirstOffCash300 = 600000;
    g.slotFirstOffCash1000 = 2000000;
    g.slotGreenTowerRewardId = 2;
    g.shakeWorldCD = 30;
    g.wallRaiseUpDuration = 60;
    g.slotChangeWeightGold = 400000;
    g.slotChangeWeightGold300 = 800000;

    RewardConfig r;
    r.gold = {Spawn(1, {0, 10, 50}), Spawn(10, {50, 40, 10}), Spawn(100, {50, 0, 0})};
    r.gold300 = {Spawn(5, {0, 10, 50}), Spawn(50, {50, 40, 10}), Spawn(200, {50, 0, 0})};
    r.green = {Spawn(1, {10, 50, 90}), Spawn(10, {90, 50, 10})};
    r.green300 = {Spawn(5, {10, 50, 90}), Spawn(20, {90, 50, 10})};
    r.green1000 = {Spawn(10, {10, 50, 90}), Spawn(100, {90, 50, 10})};
    r.greenValue = {100, 50, 10};
    r.crazyCoinList = {{30, 20, 30}, {20, 10, 20}, {10, 5, 10}};
    r.mystery = {25, 25, 25, 25};

    SlotConfig s;
    // The 14 positions the weight rules address: 777, green tower, green x10..x100, gold
    // tower, gold x10..x300, mystery.
    const int types[14] = {2, 20, 2, 2, 2, 2, 10, 1, 1, 1, 1, 1, 1, 3};
    const int counts[14] = {200, 1, 10, 20, 50, 100, 1, 10, 20, 50, 100, 200, 300, 1};
    for (int i = 0; i < 14; ++i)
        s.rewards.push_back(SlotEntry(i + 1, types[i], counts[i], {10, 10, 10, 10}));
    s.rewards1000 = s.rewards;

    // Load the shipped tables once (so JsonMeta is initialised), then replace what the rules read.
    JsonMeta::instance();
    JsonMeta::global() = std::move(g);
    JsonMeta::rewardConfig() = std::move(r);
    JsonMeta::slotConfig() = std::move(s);
}

class RulesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Prefs::ResetInMemory();
        SPlayer::ResetForTests();
        SDataManager::ResetForTests();
        engine::Random::Seed(12345);
        GameSdkData& sdk = SPlayer::gameSdkData();
        sdk = GameSdkData{};
        sdk.auditModeSwitch = false;
        sdk.openMoney = true;
        InstallTestTables();
        // Analytics land in the desktop bridge's in-memory sink.
        GameTagHelper::ResetForTests();
        GameStatisticsHelper::ResetForTests();
        sdkProxy = std::make_unique<SdkDesktopProxy>();
        GameTagHelper::instance().BandSDK(sdkProxy.get());
        SDataManager::instance().CheckInit();
        for (SPresenter* p : SPlayer::instance().presenters())
            p->Init();
        for (SPresenter* p : SPlayer::instance().presenters())
            p->OnEnter();
    }
    void TearDown() override {
        SPlayer::RemoveAllListener(&rec);
        SPlayer::ResetForTests();
        SDataManager::ResetForTests();
        JsonMeta::ResetForTests();
        GameTagHelper::ResetForTests();
        sdkProxy.reset();
    }

    // Names (and first parameter) of the analytics events sent so far.
    std::vector<std::string> Analytics() const {
        std::vector<std::string> out;
        for (const auto& e : sdkProxy->events())
            out.push_back(e.ebk1.empty() ? e.name : e.name + ":" + e.ebk1);
        return out;
    }

    GameData& data() { return SDataManager::instance().gameDataOption.data; }
    GameSdkData& sdk() { return SPlayer::gameSdkData(); }
    GamePresenter& game() { return SPlayer::game(); }
    RewardPresenter& reward() { return SPlayer::reward(); }
    SlotPresenter& slot() { return SPlayer::slot(); }
    CrazyModePresenter& crazy() { return SPlayer::crazyMode(); }
    PusherHandPresenter& pusher() { return SPlayer::pusherHand(); }
    // Chooses the tuning profile of the save.
    void UseProfile(int version) { data().version = version; }
    // One second of running game time for every presenter.
    void Tick(int seconds = 1) {
        for (int i = 0; i < seconds; ++i)
            for (SPresenter* p : SPlayer::instance().presenters())
                p->OnSecondTick();
    }
    // Frame time for the presenters' own timers.
    void Advance(float seconds, float step = 0.1f) {
        for (float t = 0; t < seconds - 1e-4f; t += step)
            for (SPresenter* p : SPlayer::instance().presenters())
                p->Update(step);
    }

    EventRecorder rec;
    std::unique_ptr<SdkDesktopProxy> sdkProxy;
};

}  // namespace bqtest::presenters
