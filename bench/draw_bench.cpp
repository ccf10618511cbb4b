// Cost of drawing one windowed frame of the pusher table with N coins (Mesa llvmpipe under
// Xvfb here: run as `xvfb-run -a -s "-screen 0 1280x1024x24" build/release/draw_bench`).
// Counters: draw calls and instances per frame; they must not grow with the coin count.
// BQ_DRAW_SHOT=FILE writes a screenshot of the frame with BQ_DRAW_SHOT_N coins (600).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <glm/gtc/matrix_transform.hpp>
#include <memory>
#include <string>

#include "engine/app/App.h"
#include "engine/app/WindowHost.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/ViewCamera.h"
#include "engine/platform/Log.h"

namespace {

// The static initialiser runs once, so every benchmark size shares one window. A failed creation
// is remembered as null and not tried again; callers must check for it.
engine::WindowHost* Window() {
    static engine::WindowHost* host = [] {
        engine::AppOptions opt;
        opt.headless = false;
        std::string err;
        auto h = engine::WindowHost::Create(opt, &err);
        if (!h) {
            spdlog::error("draw_bench: {}", err);
            return static_cast<engine::WindowHost*>(nullptr);
        }
        // Taken before the move, which leaves h empty. Ownership passes to the App, so this
        // pointer is only borrowed.
        engine::WindowHost* raw = h.get();
        engine::App::instance().SetHost(std::move(h));
        return raw;
    }();
    return host;
}

void SetUpView() {
    engine::ViewCamera& cam = engine::ViewCamera::Main();
    cam.position = {0.f, 9.5f, 8.5f};
    cam.fovY = 50.f;
    cam.LookAt({0.f, 0.f, 0.6f});
    engine::DirectionalLight& light = engine::DirectionalLight::Main();
    light.shadowCenter = {0.f, 0.f, 0.f};
    light.shadowRadius = 7.f;
}

// A table, side walls, the plate and `coins` coins in a loose pile of the usual kinds.
void DrawTable(engine::Renderer& r, int coins) {
    using engine::MeshShape;
    // The size is applied before the translation, so pos is not scaled by it.
    auto box = [&](glm::vec3 pos, glm::vec3 size, const engine::DrawMaterial& m) {
        r.Draw(r.Mesh(MeshShape::Box), glm::scale(glm::translate(glm::mat4(1.f), pos), size), m);
    };
    engine::DrawMaterial wood{{1, 1, 1, 1}, "planks/wood", {0, 0, 0}, 0.1f, true};
    engine::DrawMaterial felt{{0.16f, 0.42f, 0.36f, 1}, "", {0, 0, 0}, 0.05f, true};
    engine::DrawMaterial chrome{{0.75f, 0.78f, 0.85f, 1}, "", {0, 0, 0}, 0.9f, true};
    box({0, -0.25f, 0}, {6.f, 0.5f, 9.f}, felt);
    box({-3.2f, 0.4f, 0}, {0.4f, 1.3f, 9.f}, wood);
    box({3.2f, 0.4f, 0}, {0.4f, 1.3f, 9.f}, wood);
    box({0, 0.5f, -3.2f}, {6.f, 1.f, 2.5f}, chrome);
    const char* kinds[] = {"coin/gold/1", "coin/gold/5", "coin/gold/20", "coin/green/1"};
    int perRow = 24;
    for (int i = 0; i < coins; ++i) {
        // A layer holds 24 x 14 = 336 coins. Coin 1999 gets layer 5 and k = 319, which is row 13,
        // column 7: x = -1.02 and z = 3.7 before the jitter.
        int layer = i / (perRow * 14);
        int k = i % (perRow * 14);
        float x = -2.6f + 5.2f * static_cast<float>(k % perRow) / static_cast<float>(perRow - 1);
        float z = -1.8f + 5.5f * static_cast<float>(k / perRow) / 13.f;
        // The jitter depends on the index alone, so each frame and each run draws the same pile,
        // with coins at most 0.07 off the grid per axis.
        x += 0.07f * std::sin(static_cast<float>(i) * 12.9898f);
        z += 0.07f * std::cos(static_cast<float>(i) * 78.233f);
        // Built as translate, rotate, scale, so a vertex is flattened first, then tilted by up to
        // 0.3 rad, then moved. Another order would skew the coin or swing it away from its place.
        glm::mat4 m = glm::translate(glm::mat4(1.f), {x, 0.06f + 0.13f * layer, z});
        m = glm::rotate(m, 0.3f * std::sin(static_cast<float>(i)), {1, 0, 0.3f});
        m = glm::scale(m, {0.42f, 0.1f, 0.42f});
        engine::DrawMaterial coin{{1, 0.84f, 0.35f, 1}, kinds[i % 4], {0, 0, 0}, 0.85f, true};
        if (i % 4 == 3) coin.color = {0.35f, 0.8f, 0.45f, 1};
        r.Draw(r.Mesh(MeshShape::Coin), m, coin);
    }
}

void BM_WindowedFrame(benchmark::State& state) {
    engine::WindowHost* host = Window();
    if (!host) {
        state.SkipWithError("no window (run under xvfb-run)");
        return;
    }
    int coins = static_cast<int>(state.range(0));
    SetUpView();
    // The count is captured by value because the host outlives this call and may still hold the
    // drawer.
    host->SetSceneDrawer([coins](engine::Renderer& r) { DrawTable(r, coins); });
    engine::App& app = engine::App::instance();
    for (int i = 0; i < 3; ++i) {  // textures and buffers made outside the timing
        app.RunFrame(1.f / 60.f);
        host->Present();
    }
    // Waits for the warm-up frames' GL work, which would otherwise be charged to the first timed
    // frame.
    glFinish();
    using clock = std::chrono::steady_clock;
    double drawS = 0, presentS = 0;
    for (auto _ : state) {
        auto t0 = clock::now();
        app.RunFrame(1.f / 60.f);
        glFinish();  // llvmpipe renders at the flush: count the real work
        auto t1 = clock::now();
        // Timed apart from drawing; the glFinish after it charges any work the present queues to
        // presentS.
        host->Present();
        glFinish();
        auto t2 = clock::now();
        drawS += std::chrono::duration<double>(t1 - t0).count();
        presentS += std::chrono::duration<double>(t2 - t1).count();
    }
    double n = static_cast<double>(state.iterations());
    state.counters["draw_ms"] = n > 0 ? drawS / n * 1e3 : 0;
    state.counters["present_ms"] = n > 0 ? presentS / n * 1e3 : 0;
    // Read once after the loop instead of averaged, since the pile depends only on the coin count.
    const auto& st = host->renderer().stats();
    state.counters["draw_calls"] = st.drawCalls;
    state.counters["instances"] = st.instances;
    state.counters["triangles"] = static_cast<double>(st.triangles);
    // Only the run whose size equals BQ_DRAW_SHOT_N saves, so the number must be one of the
    // registered sizes: 0, 100, 600 or 2000. Text that is no number reads as 0 and picks the empty
    // table. A failed save is logged and the counters stand.
    if (const char* shot = std::getenv("BQ_DRAW_SHOT");
        shot &&
        coins == std::atoi(std::getenv("BQ_DRAW_SHOT_N") ? std::getenv("BQ_DRAW_SHOT_N") : "600")) {
        std::string err;
        if (!host->SaveScreenshot(shot, &err)) spdlog::error("draw_bench: {}", err);
    }
}
BENCHMARK(BM_WindowedFrame)->Arg(0)->Arg(100)->Arg(600)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    engine::Log::Init();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Must follow the last benchmark: Window() keeps its raw pointer and would go on returning it
    // after the App gives up the host.
    engine::App::instance().SetHost(nullptr);
    benchmark::Shutdown();
    return 0;
}
