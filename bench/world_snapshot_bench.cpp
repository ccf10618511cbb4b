// Cost of the table snapshot: the once-per-second refresh from the items on the table (which
// should allocate nothing once its buffers exist) and the data store's write of the snapshot.
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <new>
#include <optional>
#include <string>
#include <thread>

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

// The main thread's own CPU time: on a shared machine the wall clock mostly measures the
// other processes (and the worker this thread hands to).
struct Clock {
    static double now() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
    }
};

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

// A fresh world with `state.range(0)` items saved into it, over an in-memory store or (range 1
// == 1) a SQLite file; false (the benchmark skipped) when the file cannot be made.
bool SaveBenchSetUp(benchmark::State& state, const char* fileName,
                    std::optional<bqbench::FilePrefs>& file, std::list<TableItem>& table) {
    WorldPresenter& world = FreshWorld();
    if (state.range(1) == 1) {
        file.emplace(fileName);
        if (!file->ok()) {
            state.SkipWithError(file->error().c_str());
            return false;
        }
    }
    table = Table(static_cast<int>(state.range(0)));
    world.UpdateEntityDataList(table, Info);
    return true;
}

// Back-to-back data-store frames that each save the snapshot: every frame hands a copy to the
// worker and first waits for the previous one, so this is the whole cost of a save (JSON,
// Base64, store write and flush) on the main thread's clock, not the cost of a game frame.
// Args: items on the table; 0 = in-memory store, 1 = SQLite file.
void BM_SnapshotSaveFrame(benchmark::State& state) {
    std::optional<bqbench::FilePrefs> file;
    std::list<TableItem> table;
    if (!SaveBenchSetUp(state, "bq_world_bench", file, table)) return;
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

// The three game frames a snapshot save touches, with the worker done in between (the game
// saves once a second; the worker needs a few ms): the hand-over (copy, wake the worker), the
// landing (the text into the store's open transaction) and the next frame's commit. Reported
// per save: handover_us, landing_us, commit_us; the benchmark's time is the slowest of the three.
// Args: items on the table; 0 = in-memory store, 1 = SQLite file.
void BM_SnapshotSaveGameFrames(benchmark::State& state) {
    std::optional<bqbench::FilePrefs> file;
    std::list<TableItem> table;
    if (!SaveBenchSetUp(state, "bq_world_bench_frames", file, table)) return;
    WorldPresenter& world = SPlayer::world();
    SDataManager& dm = SDataManager::instance();
    ISDataOption& opt = dm.worldDataOption;
    const std::string key = opt.name;
    double handover = 0, landing = 0, commit = 0;
    for (auto _ : state) {
        engine::Prefs::Get().DeleteKey(key);
        opt.SetDirty(true);
        auto t0 = Clock::now();
        dm.Update(1.f / 60.f);  // hands the copy over
        auto t1 = Clock::now();
        // The worker runs while later frames go by.
        for (int i = 0; i < 100000 && !engine::Prefs::Get().HasKey(key); ++i) {
            auto t2 = Clock::now();
            dm.Update(1.f / 60.f);
            auto t3 = Clock::now();
            if (engine::Prefs::Get().HasKey(key)) {
                auto t4 = Clock::now();
                dm.Update(1.f / 60.f);  // the commit
                auto t5 = Clock::now();
                const double h = (t1 - t0);
                const double l = (t3 - t2);
                const double c = (t5 - t4);
                landing += l;
                commit += c;
                state.SetIterationTime(std::max({h, l, c}));
                break;
            }
            std::this_thread::yield();
        }
        handover += (t1 - t0);
        world.UpdateEntityDataList(table, Info);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["handover_us"] = handover / n * 1e6;
    state.counters["landing_us"] = landing / n * 1e6;
    state.counters["commit_us"] = commit / n * 1e6;
    state.SetLabel(state.range(1) == 1 ? "sqlite file" : "in-memory");
    SDataManager::ResetForTests();
    engine::Prefs::ResetInMemory();
}
// The synchronous save (what quitting, going to the background and money moves still do, and
// what a game frame used to do once a second): serialise, encode, write and commit on the
// main thread. Thread CPU time, like the game-frame figures above.
void BM_SnapshotSaveInFrame(benchmark::State& state) {
    std::optional<bqbench::FilePrefs> file;
    std::list<TableItem> table;
    if (!SaveBenchSetUp(state, "bq_world_bench_sync", file, table)) return;
    SDataManager& dm = SDataManager::instance();
    for (auto _ : state) {
        dm.worldDataOption.SetDirty(true);
        const double t0 = Clock::now();
        dm.SaveAllAndFlush();
        state.SetIterationTime(Clock::now() - t0);
    }
    state.SetLabel(state.range(1) == 1 ? "sqlite file" : "in-memory");
    SDataManager::ResetForTests();
    engine::Prefs::ResetInMemory();
}
BENCHMARK(BM_SnapshotSaveInFrame)
    ->ArgsProduct({{100, 300, 600, 1000, 2000}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_SnapshotSaveGameFrames)
    ->ArgsProduct({{100, 300, 600, 1000, 2000}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
