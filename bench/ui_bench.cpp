// Cost of the UI layer's per-frame work: stepping many tweens, building a dialog's content from
// its package, hit testing a full screen of widgets, scrolling a long virtual list, and
// filling ImGui draw lists for a screen of widgets (no GPU involved).
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <string>

#include "engine/gui/GRoot.h"
#include "engine/gui/UIPackage.h"
#include "engine/gui/UIRenderer.h"
#include "engine/gui/Widgets.h"
#include "engine/tween/Tween.h"
#include "ui/tw.h"

using namespace engine;

namespace {
// A screen of n buttons from the shipped packages, in rows.
void FillScreen(int n) {
    // Starts from an empty root, so buttons left by an earlier run are neither hit nor drawn
    // again.
    GRoot::ResetForTests();
    GRoot& root = GRoot::inst();
    for (int i = 0; i < n; ++i) {
        auto b = UIPackage::CreateObject("common", "Button");
        // Two columns at x 40 and 540, with rows 140 apart that fold back to the top at 1800: row
        // 12 (i = 24 and 25) sits at 1680, row 13 at 1820 - 1800 = 20. Beyond 26 buttons the rows
        // therefore interleave, and 200 buttons put 100 rows into the height of 13.
        b->SetXY(static_cast<float>((i % 2) * 500 + 40), static_cast<float>((i / 2) * 140 % 1800));
        root.AddChild(b);
    }
}
}  // namespace

static void BM_TweenStep(benchmark::State& state) {
    TweenManager::Reset();
    const int n = static_cast<int>(state.range(0));
    // Sized once and never grown: the tweens below keep raw pointers to its elements, which a
    // reallocation would leave dangling.
    std::vector<float> values(static_cast<size_t>(n), 0.f);
    for (int i = 0; i < n; ++i) {
        float* v = &values[static_cast<size_t>(i)];
        tween::To([v] { return *v; }, [v](float x) { *v = x; }, 1.f, 1.f)
            ->SetLoops(-1, true)
            .SetEase(Ease::OutQuad);
    }
    for (auto _ : state) {
        TweenManager::Update(1.f / 60.f, 1.f / 60.f);
        benchmark::DoNotOptimize(values.data());
    }
    state.counters["tweens"] = n;
    // Drops the tweens before `values` goes out of scope, since their getters and setters point
    // into it.
    TweenManager::Reset();
}
BENCHMARK(BM_TweenStep)->Arg(100)->Arg(1000)->Arg(5000);

static void BM_BezierJumps(benchmark::State& state) {
    TweenManager::Reset();
    GRoot::ResetForTests();
    for (auto _ : state) {
        // Making the coins is kept off the clock; the timed part is starting the jumps and
        // stepping their frames.
        state.PauseTiming();
        std::vector<std::shared_ptr<GGraph>> coins;
        for (int i = 0; i < 20; ++i) {
            auto c = std::make_shared<GGraph>();
            c->DrawRect(40, 40, 0, 0, 0xFFFFD040u);
            c->SetXY(540, 960);
            GRoot::inst().AddChild(c);
            // Keeps a reference to each coin while the jumps below work on its raw pointer.
            coins.push_back(c);
        }
        state.ResumeTiming();
        // A fly-to effect of 20 coins from start to end at 60 frames per second.
        for (auto& c : coins)
            TweenTool::RunBezierJump(c.get(), 0.5f, 100, 100, nullptr);
        // 80 frames of 1/60 s make about 1.33 s of tween time, more than the 0.5 given to each
        // jump.
        for (int f = 0; f < 80; ++f)
            TweenManager::Update(1.f / 60.f, 1.f / 60.f);
    }
    TweenManager::Reset();
    GRoot::ResetForTests();
}
BENCHMARK(BM_BezierJumps)->Unit(benchmark::kMicrosecond);

static void BM_CreateDialogContent(benchmark::State& state) {
    UIPackage::AddPackage("common");
    for (auto _ : state) {
        // The handle goes out of scope inside the loop, so letting the object go is timed along
        // with building it.
        auto obj = UIPackage::CreateObject("common", "DemoDialog");
        benchmark::DoNotOptimize(obj.get());
    }
}
BENCHMARK(BM_CreateDialogContent)->Unit(benchmark::kMicrosecond);

static void BM_HitTest(benchmark::State& state) {
    FillScreen(static_cast<int>(state.range(0)));
    GRoot& root = GRoot::inst();
    float y = 0.f;
    for (auto _ : state) {
        // y runs 37, 74 and so on up to 1924, the first value over 1900, then returns to 0: 53
        // different heights, so the figure does not hang on one lucky spot.
        y = y > 1900.f ? 0.f : y + 37.f;
        benchmark::DoNotOptimize(root.HitTest({300.f, y}));
    }
    GRoot::ResetForTests();
}
BENCHMARK(BM_HitTest)->Arg(30)->Arg(200);

static void BM_VirtualListScroll(benchmark::State& state) {
    GRoot::ResetForTests();
    UIPackage::AddPackageFromText("benchlist", R"({"items": {
        "Row": {"extension": "label", "size": [1000, 120], "children": [
            {"type": "graph", "name": "bg", "size": [1000, 120], "fill": "#ffffff"},
            {"type": "text", "name": "title", "text": "row"}]}}})");
    auto list = std::make_shared<GList>();
    list->SetSize(1000, 1600);
    list->SetDefaultItem("ui://benchlist/Row");
    GRoot::inst().AddChild(list);
    list->itemRenderer = [](int i, GObject* o) { o->SetText(std::to_string(i)); };
    list->SetVirtual();
    // The count comes last, once the row type, the renderer and virtual mode are in place.
    list->SetNumItems(static_cast<int>(state.range(0)));
    float y = 0.f;
    for (auto _ : state) {
        // A step is shorter than a 120-high row, so some steps only shift the visible rows and
        // others bring a new one into view.
        y += 45.f;
        if (y > list->maxScroll().y) y = 0.f;
        list->SetScrollPos({0.f, y});
    }
    // About 13 rows of 120 fit into the height of 1600; a figure near the item count would mean
    // that rows are not being reused.
    state.counters["children"] = list->numChildren();
    GRoot::ResetForTests();
}
BENCHMARK(BM_VirtualListScroll)->Arg(10000);

static void BM_DrawScreen(benchmark::State& state) {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // No platform backend runs here, so the size and frame time it would supply are set by hand.
    io.DisplaySize = ImVec2(540, 960);
    io.DeltaTime = 1.f / 60.f;
    UIRenderer::LoadFonts(io.Fonts);
    unsigned char* pixels;
    int w, h;
    // Asking for the pixels makes ImGui build the font atlas, which has to exist before NewFrame
    // when no renderer backend handles it; the pixels themselves are not used.
    io.Fonts->GetTexDataAsAlpha8(&pixels, &w, &h);
    FillScreen(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        ImGui::NewFrame();
        UIRenderer::Draw(ImGui::GetBackgroundDrawList());
        ImGui::Render();
        // The draw data is complete only after Render. Each frame overwrites the counter, so the
        // report shows the last frame's count.
        state.counters["vertices"] = ImGui::GetDrawData()->TotalVtxCount;
    }
    GRoot::ResetForTests();
    ImGui::DestroyContext();
}
BENCHMARK(BM_DrawScreen)->Arg(30)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
