// Start-up costs of the configuration tables and the synthesised sounds, and the per-play cost
// of a rate-limited sound (the coin-shower path).
#include <benchmark/benchmark.h>

#include "core/GameSounds.h"
#include "core/JsonMeta.h"
#include "core/SAudioManager.h"
#include "core/SPlayer.h"
#include "engine/audio/Audio.h"
#include "engine/platform/Prefs.h"

namespace {

// Reading, parsing, mapping and checking the four tables, as start-up does once.
void BM_LoadTables(benchmark::State& state) {
    for (auto _ : state) {
        JsonMeta::ResetForTests();
        std::string error;
        if (!JsonMeta::TryLoad(&error)) state.SkipWithError(error.c_str());
    }
}
BENCHMARK(BM_LoadTables)->Unit(benchmark::kMillisecond);

// Making one sound from nothing (each is made once per run, on first use).
void BM_MakeSound(benchmark::State& state, const char* name) {
    for (auto _ : state) {
        GameSounds::Clear();
        benchmark::DoNotOptimize(GameSounds::Get(name));
    }
}
BENCHMARK_CAPTURE(BM_MakeSound, coinPickUp1, "coinPickUp1")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MakeSound, coinDropLot, "coinDropLot")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MakeSound, mainBackgroundMusic, "mainBackgroundMusic")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MakeSound, crazyModeBGM, "crazyModeBGM")->Unit(benchmark::kMillisecond);

void BM_MakeEverySound(benchmark::State& state) {
    for (auto _ : state) {
        GameSounds::Clear();
        for (const auto& n : GameSounds::Names())
            benchmark::DoNotOptimize(GameSounds::Get(n));
    }
    state.counters["sounds"] = static_cast<double>(GameSounds::Names().size());
}
BENCHMARK(BM_MakeEverySound)->Unit(benchmark::kMillisecond);

// A limited play that the bucket refuses: what most coins of a shower cost.
void BM_LimitedPlayRefused(benchmark::State& state) {
    engine::Prefs::ResetInMemory();
    engine::Audio::Init(/*forceSilent=*/true);
    SAudioManager::instance().CheckInit();
    auto clip = GameSounds::Get("coinDropOnGround1");
    SAudioManager::PlaySoundLimit(clip, "CoinDropOnGround", 0.2f, 1);
    for (auto _ : state)
        SAudioManager::PlaySoundLimit(clip, "CoinDropOnGround", 0.2f, 1);
    SPlayer::ResetForTests();
    engine::Audio::Shutdown();
}
BENCHMARK(BM_LimitedPlayRefused);

}  // namespace

BENCHMARK_MAIN();
