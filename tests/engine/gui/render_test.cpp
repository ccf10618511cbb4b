/*
 * Checks that wrapped text is aligned line by line and that each line's outline moves with it. The
 * fixture builds an ImGui context and font atlas without a window, then tears both down along with
 * the global GUI state. The test draws one text field into the background draw list and sorts the
 * resulting vertices by colour and height, so positions are measured from the emitted geometry and
 * not from the layout code's own figures.
 */
#include <gtest/gtest.h>

#include <imgui.h>

#include <map>
#include <string>

#include "engine/gui/GRoot.h"
#include "engine/gui/UIRenderer.h"
#include "engine/gui/Widgets.h"
#include "engine/tween/Tween.h"

using namespace engine;

namespace {
constexpr ImU32 kFill = IM_COL32(255, 255, 255, 255);
constexpr ImU32 kOutline = IM_COL32(255, 0, 0, 255);

// Draws a text field with the real fonts into an ImGui draw list (no window needed) and reads
// back where each line's glyphs of one colour landed.
class TextDrawTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TweenManager::Reset();
        GRoot::ResetForTests();
        ImGui::CreateContext();
        std::string err;
        // A skip here bypasses the test body, but TearDown still runs and destroys the context.
        if (!UIRenderer::LoadFonts(ImGui::GetIO().Fonts, &err)) GTEST_SKIP() << err;
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(1080, 1920);
        io.DeltaTime = 1.f / 60.f;
        unsigned char* px = nullptr;
        int w = 0, h = 0;
        // The pixels are discarded; the call is made because it builds the atlas, which must exist
        // before NewFrame.
        io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
        GRoot::inst().SetWindowSize(1080, 1920);
    }
    void TearDown() override {
        SetTextMeasurer(nullptr);  // the fonts go with the context
        GRoot::ResetForTests();
        if (ImGui::GetCurrentContext()) ImGui::DestroyContext();
    }
    struct Span {
        // Starts inverted, so the first vertex sets both ends.
        float minX = 1e9f, maxX = -1e9f;
        float centre() const { return (minX + maxX) * 0.5f; }
    };
    // Glyph quads of colour `col`, grouped into lines of height `lineH` from `top`.
    static std::map<int, Span> Lines(ImDrawList* dl, ImU32 col, float top, float lineH) {
        std::map<int, Span> out;
        const auto& v = dl->VtxBuffer;
        for (int i = 0; i + 3 < v.Size; i += 4) {
            if (v[i].col != col) continue;
            float cy = (v[i].pos.y + v[i + 2].pos.y) * 0.5f;
            Span& s = out[static_cast<int>((cy - top) / lineH)];
            for (int k = 0; k < 4; ++k) {
                s.minX = std::min(s.minX, v[i + k].pos.x);
                s.maxX = std::max(s.maxX, v[i + k].pos.x);
            }
        }
        return out;
    }
    // Leaves the frame open: the caller reads the list first, then calls EndFrame.
    ImDrawList* Draw() {
        ImGui::NewFrame();
        ImDrawList* dl = ImGui::GetBackgroundDrawList();
        UIRenderer::Draw(dl);
        return dl;
    }
};
}  // namespace

TEST_F(TextDrawTest, WrappedLinesAreAlignedEachWithItsOutline) {
    auto tf = std::make_shared<GTextField>();
    tf->SetAutoSize(AutoSizeType::None);
    tf->SetSize(500, 400);
    tf->SetXY(100, 200);
    tf->SetFontSize(40);
    tf->SetColor(0xFFFFFFFFu);
    // Alpha comes first here, so this is the same opaque red as kOutline.
    tf->SetStroke(2, 0xFFFF0000u);
    tf->SetText("Push the coins over the edge and collect every prize on the pier");
    GRoot::inst().AddChild(tf);
    float lineH = MeasureText("Ag", 40, false).y;
    ASSERT_GE(tf->lines(40).size(), 3u);

    struct Case {
        AlignType align;
        const char* name;
    } cases[] = {{AlignType::Center, "centre"}, {AlignType::Right, "right"}};
    for (const Case& c : cases) {
        tf->SetAlign(c.align);
        ImDrawList* dl = Draw();
        auto fill = Lines(dl, kFill, 200, lineH);
        auto outline = Lines(dl, kOutline, 200, lineH);
        ASSERT_EQ(fill.size(), tf->lines(40).size()) << c.name;
        ASSERT_EQ(outline.size(), fill.size()) << c.name;
        float widest = 0.f;
        // The field spans x 100 to 100 + 500 = 600, so centred lines have their middle at 350 and
        // right-aligned ones end at 600.
        for (const auto& [i, s] : fill) {
            widest = std::max(widest, s.maxX - s.minX);
            if (c.align == AlignType::Center)
                EXPECT_NEAR(s.centre(), 350.f, 4.f) << c.name << " line " << i;
            else
                EXPECT_NEAR(s.maxX, 600.f, 4.f) << c.name << " line " << i;
            // The outline surrounds its own line's fill, not the block's left edge.
            EXPECT_NEAR(outline[i].centre(), s.centre(), 1.f) << c.name << " line " << i;
            EXPECT_LT(outline[i].minX, s.minX) << c.name << " line " << i;
        }
        EXPECT_LE(widest, 500.f) << c.name;
        ImGui::EndFrame();
    }
}
