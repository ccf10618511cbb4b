// Cost of the table snapshot: the once-per-second refresh from the items on the table (which
// should allocate nothing once its buffers exist) and the data store's write of the snapshot.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <new>
#include <optional>
#include <string>

#include "AllocCounter.h"
#include "BenchPrefs.h"
#include "core/SDataManager.h"
#include "core/SPlayer.h"
#include "engine/platform/Prefs.h"
#include "rules/WorldPresenter.h"

namespace {

struct TableItem {
    EntityType kind;
    int value;
    float x, y, z;
};

std::list<TableItem> Table(int n) {
    std::list<TableItem> items;
    for (int i = 0; i < n; ++i)
        items.push_back({i % 7 == 0 ? EntityType::GreenCoin : EntityType::GoldCoin, 1 + i % 5,
                         static_cast<float>(i % 20) * 0.1f, 0.2f,
                         static_cast<float>(i / 20) * 0.1f});
    return items;
}

EntityShowInfo Info(const TableItem& t) {
    EntityShowInfo e;
    e.entityType = t.kind;
    e.flagIndex = t.value;
    e.position = {t.x, t.y, t.z};
    e.rotation = glm::quat(1.f, 0.f, 0.f, 0.f);
    return e;
}

WorldPresenter& FreshWorld() {
    engine::Prefs::ResetInMemory();
    SPlayer::ResetForTests();
    SDataManager::ResetForTests();
    WorldPresenter& w = SPlayer::world();
    w.Init();
    return w;
}

// Arg: items on the table.
void BM_SnapshotRefresh(benchmark::State& state) {
    WorldPresenter& world = FreshWorld();
    auto table = Table(static_cast<int>(state.range(0)));
    world.UpdateEntityDataList(table, Info);  // the buffers exist from the first refresh on
    long long before = bqbench::Allocations();
    for (auto _ : state) {
        world.UpdateEntityDataList(table, Info);
        benchmark::ClobberMemory();
    }
    state.counters["allocs_per_refresh"] =
        benchmark::Counter(static_cast<double>(bqbench::Allocations() - before) /
                           static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SnapshotRefresh)->Arg(100)->Arg(300)->Arg(600)->Arg(1000);

// A data-store frame that writes the snapshot (JSON, Base64, store write and flush).
// Args: items on the table; 0 = in-memory store, 1 = SQLite file.
void BM_SnapshotSaveFrame(benchmark::State& state) {
    std::optional<bqbench::FilePrefs> file;
    WorldPresenter& world = FreshWorld();
    if (state.range(1) == 1) {
        file.emplace("bq_world_bench");
        if (!file->ok()) {
            state.SkipWithError(file->error().c_str());
            return;
        }
    }
    auto table = Table(static_cast<int>(state.range(0)));
    world.UpdateEntityDataList(table, Info);
    SDataManager& dm = SDataManager::instance();
    for (auto _ : state) {
        dm.worldDataOption.SetDirty(true);
        dm.Update(1.f / 60.f);
    }
    state.SetLabel(state.range(1) == 1 ? "sqlite file" : "in-memory");
    SDataManager::ResetForTests();
    engine::Prefs::ResetInMemory();
}
BENCHMARK(BM_SnapshotSaveFrame)
    ->ArgsProduct({{100, 300, 600, 1000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
