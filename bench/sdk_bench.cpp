// Per-second costs of the SDK layer: the game clock's tick with its save and flush, the remote
// switch refresh (a dozen lookups in parsed remote contents), and one analytics event.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "BenchPrefs.h"
#include "core/SDataManager.h"
#include "core/SDateManager.h"
#include "core/SPlayer.h"
#include "engine/platform/Prefs.h"
#include "sdk/GameStatisticsHelper.h"
#include "sdk/GameTagHelper.h"
#include "sdk/RiskControllerMgr.h"
#include "sdk/SdkDesktopProxy.h"
#include "sdk/SdkMgr.h"

namespace {

// One clock tick that takes a network time, saves the record and flushes the store in the
// frame (arg 0: in-memory store, 1: SQLite file).
void BM_ClockTickWithSave(benchmark::State& state) {
    std::optional<bqbench::FilePrefs> file;
    if (state.range(0) == 1) {
        file.emplace("bq_sdk_bench");
        if (!file->ok()) {
            state.SkipWithError(file->error().c_str());
            return;
        }
    } else {
        engine::Prefs::ResetInMemory();
    }
    SDataManager::ResetForTests();
    SDateManager::ResetForTests();
    SDataManager::instance().CheckInit();
    int64_t ntp = 1781078400;
    SDateManager& clock = SDateManager::instance();
    clock.SetNetworkTimeSource([&ntp] { return ntp * 1000; });
    clock.CheckInit();
    for (auto _ : state) {
        ntp += 1;
        clock.OnSecondTick();
        SDataManager::instance().Update(1.f / 60.f);
    }
    state.SetLabel(state.range(0) == 1 ? "sqlite file" : "in-memory");
    SDateManager::ResetForTests();
    SDataManager::ResetForTests();
    engine::Prefs::ResetInMemory();
}
BENCHMARK(BM_ClockTickWithSave)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void StartBridge() {
    engine::Prefs::ResetInMemory();
    SPlayer::ResetForTests();
    auto proxy = std::make_unique<SdkDesktopProxy>(DesktopSdkSettings{});
    SdkDesktopProxy* raw = proxy.get();
    raw->SetRemoteContent("eid", R"({"lucky_gold_switch":1})");
    raw->SetRemoteContent("fun_rate_switch", R"({"fun_rate_switch":1})");
    raw->SetRemoteContent("audit_mode", R"({"audit_mode_switch":1})");
    raw->SetRemoteContent(
        "ab_ad_interval",
        R"({"full_slot_time":4,"full_slot_second":180,"full_again":2,)"
        R"("full_items":0,"full_crazy":0,"crazy_on":200,)"
        R"("numerical_version":300,"big_bundle_switch":1,"big_initial_switch":2})");
    SdkMgr::Instance().OnGameInit(std::move(proxy), nullptr);
    SPlayer::instance().CheckInit();
}

// The every-second rebuild of GameSdkData from the remote contents.
void BM_SwitchRefresh(benchmark::State& state) {
    StartBridge();
    for (auto _ : state)
        GameTagHelper::instance().SyncSDKGameData();
    benchmark::DoNotOptimize(SPlayer::gameSdkData().crazyModeEnergy);
    SPlayer::ResetForTests();
}
BENCHMARK(BM_SwitchRefresh)->Unit(benchmark::kMicrosecond);

// One event with two parameters into the desktop SDK's in-memory sink.
void BM_AnalyticsEvent(benchmark::State& state) {
    StartBridge();
    for (auto _ : state)
        GameStatisticsHelper::instance().StartSlotSpin(7, 0);
    SPlayer::ResetForTests();
}
BENCHMARK(BM_AnalyticsEvent);

}  // namespace

BENCHMARK_MAIN();
