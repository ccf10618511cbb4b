// Cost of the core's hot paths: emitting an event, and a frame in which the data store writes
// GameData (serialise, Base64, store write, flush).
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <optional>
#include <string>

#include "AllocCounter.h"
#include "BenchPrefs.h"
#include "core/SDataManager.h"
#include "core/SEventDispatch.h"
#include "engine/platform/Prefs.h"

namespace {

enum class Ev { OnCoinCountChanged = 0, OnGoldUpdate = 1 };
struct Listener : SEventDispatch<Ev> {};

void BM_EmitEvent10Subscribers(benchmark::State& state) {
    Listener l;
    int owners[10];
    long long sink = 0;
    for (int& o : owners)
        l.Add(&o, Ev::OnGoldUpdate, [&sink] { ++sink; });
    long long before = bqbench::Allocations();
    for (auto _ : state) {
        l.EmitEvent(Ev::OnGoldUpdate);
        benchmark::DoNotOptimize(sink);
    }
    long long allocs = bqbench::Allocations() - before;
    state.counters["allocs_per_emit"] =
        benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(state.iterations()));
    state.counters["allocs_total"] = static_cast<double>(allocs);
}
BENCHMARK(BM_EmitEvent10Subscribers);

// A frame whose Update writes GameData and flushes; arg 0: in-memory store, 1: SQLite file.
void BM_DataStoreFrameWritingGameData(benchmark::State& state) {
    std::optional<bqbench::FilePrefs> file;
    if (state.range(0) == 1) {
        file.emplace("bq_core_bench");
        if (!file->ok()) {
            state.SkipWithError(file->error().c_str());
            return;
        }
    } else {
        engine::Prefs::ResetInMemory();
    }
    SDataManager::ResetForTests();
    SDataManager& dm = SDataManager::instance();
    dm.CheckInit();
    GameData& g = dm.gameDataOption.data;
    g.gold = 123456789;
    g.cash = 98765;
    for (auto _ : state) {
        g.gold += 1;
        dm.gameDataOption.SetDirty(true);
        dm.Update(1.f / 60.f);
    }
    state.SetLabel(state.range(0) == 1 ? "sqlite file" : "in-memory");
    SDataManager::ResetForTests();
    engine::Prefs::ResetInMemory();
}
BENCHMARK(BM_DataStoreFrameWritingGameData)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One money move: GameData and a RedeemData of 50 orders committed together into the SQLite
// file, as a cash-out does.
void BM_DataStoreCommitNowCashOut(benchmark::State& state) {
    bqbench::FilePrefs file("bq_core_bench_commit");
    if (!file.ok()) {
        state.SkipWithError(file.error().c_str());
        return;
    }
    SDataManager::ResetForTests();
    SDataManager& dm = SDataManager::instance();
    dm.CheckInit();
    for (int i = 0; i < 50; ++i) {
        RedeemRecordData r;
        r.orderKey = "2_2_" + std::to_string(1718000000 + i);
        r.centerText = "player@example.com";
        dm.redeemDataOption.data.cashOutRecords.Add(r.orderKey, std::move(r));
    }
    GameData& g = dm.gameDataOption.data;
    g.cash = 1'000'000'000;
    for (auto _ : state) {
        g.cash -= 1;
        dm.CommitNow({&dm.gameDataOption, &dm.redeemDataOption});
    }
    SDataManager::ResetForTests();
    engine::Prefs::ResetInMemory();
}
BENCHMARK(BM_DataStoreCommitNowCashOut)->Unit(benchmark::kMicrosecond);

// A frame in which nothing is due: the common case.
void BM_DataStoreIdleFrame(benchmark::State& state) {
    engine::Prefs::ResetInMemory();
    SDataManager::ResetForTests();
    SDataManager& dm = SDataManager::instance();
    dm.CheckInit();
    long long before = bqbench::Allocations();
    for (auto _ : state)
        dm.Update(1.f / 60.f);
    state.counters["allocs_total"] = static_cast<double>(bqbench::Allocations() - before);
    SDataManager::ResetForTests();
}
BENCHMARK(BM_DataStoreIdleFrame);

}  // namespace

BENCHMARK_MAIN();
