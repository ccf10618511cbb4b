/*
 * Turns the UI object tree into ImGui draw-list commands and holds the fonts and image provider
 * needed for that. Draw starts at the root's children and DrawObject recurses, handing down a
 * window-pixel origin, a per-axis scale, the multiplied alpha and the grey flag. Shapes, images
 * and clip frames end in DrawVisual and text in DrawTextField, both of which convert from UI units
 * to pixels as they draw. LoadFonts fills the shared state that PickFont reads and installs a
 * measurer built on the same fonts, so layout and drawing work from one set of metrics.
 */
#include "engine/gui/UIRenderer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include <imgui_internal.h>

#include "engine/gui/GRoot.h"
#include "engine/gui/UIPackage.h"
#include "engine/gui/Widgets.h"
#include "engine/platform/Log.h"

namespace engine {

namespace {
constexpr const char* kFontDir = "/usr/share/fonts/truetype/dejavu/";
// Must stay in ascending order: LoadFonts fills the font lists in this order and PickFont takes
// the first entry that is large enough.
constexpr float kFontPixels[] = {14.f, 20.f, 28.f, 40.f, 56.f, 80.f};

struct FontState {
    UIRenderer::ImageProvider images;
    std::vector<std::pair<float, ImFont*>> regular, bold;
    // ImGui keeps a pointer to this array from AddFontFromFileTTF until the atlas is built, so it
    // has to outlive LoadFonts' locals.
    ImVector<ImWchar> ranges;
};
// The state is allocated on first use and not freed, so static objects destroyed at exit can still
// reach it.
FontState& State() {
    static auto* s = new FontState();
    return *s;
}

// Color is laid out as 0xAARRGGBB, while IM_COL32 takes the channels one by one. Grey replaces all
// three channels with a weighted brightness: pure red gives 255 * 299 / 1000 = 76. The object's
// alpha scales the colour's own alpha.
ImU32 ToImColor(Color c, float alpha, bool gray) {
    uint32_t a = (c >> 24) & 0xFF, r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    if (gray) {
        uint32_t l = (r * 299 + g * 587 + b * 114) / 1000;
        r = g = b = l;
    }
    a = static_cast<uint32_t>(std::clamp(static_cast<float>(a) * alpha, 0.f, 255.f));
    return IM_COL32(r, g, b, a);
}

// Multiplies channel by channel, alpha included, with 255 standing for 1. White leaves the other
// colour unchanged, and 0x80 times 0x80 gives 128 * 128 / 255 = 64.
Color Multiply(Color a, Color b) {
    auto ch = [](Color c, int s) { return (c >> s) & 0xFF; };
    Color out = 0;
    for (int s : {0, 8, 16, 24})
        out |= ((ch(a, s) * ch(b, s)) / 255) << s;
    return out;
}

// The font size comes in UI units and becomes pixels here. PickFont supplies the nearest loaded
// size, which ImGui then scales to exactly px; a wrap of 0 means no wrapping.
void DrawText(ImDrawList* dl, const std::string& text, float fontSize, bool bold, ImVec2 pos,
              ImU32 col, float wrap, float scale) {
    if (text.empty()) return;
    float px = fontSize * scale;
    ImFont* f = UIRenderer::PickFont(px, bold);
    if (!f) f = ImGui::GetFont();
    if (!f) return;
    dl->AddText(f, px, pos, col, text.c_str(), text.c_str() + text.size(), wrap);
}

// Measures in UI units and scales the result afterwards, so the figures agree with those the
// layout code works from.
ImVec2 TextSizePx(const std::string& text, float fontSize, bool bold, float scale) {
    glm::vec2 s = MeasureText(text, fontSize, bold);
    return {s.x * scale, s.y * scale};
}

// Paints up to three layers in a fixed order: shape, then texture, then glyph. The tint multiplies
// fills and the texture but leaves the outline and glyph colours alone. With Shape::None only the
// texture and glyph remain.
void DrawVisual(ImDrawList* dl, const Visual& v, ImVec2 a, ImVec2 b, Color tint, float alpha,
                bool gray, float scale) {
    // Half the shorter side is the largest possible corner: a 100 x 40 pixel box asking for radius
    // 30 gets 20.
    float rounding = std::min(v.radius * scale, std::min(b.x - a.x, b.y - a.y) * 0.5f);
    if (v.shape == Visual::Shape::Rect) {
        Color fill = Multiply(v.fill, tint);
        // A second fill of 0 means there is no gradient.
        if (v.fill2) {
            ImU32 top = ToImColor(fill, alpha, gray),
                  bot = ToImColor(Multiply(v.fill2, tint), alpha, gray);
            if (rounding > 0.5f) {
                // The rounded shape in one piece, its vertices then shaded top to bottom: right
                // at every height, a pill (height = 2 x radius) included.
                const int first = dl->VtxBuffer.Size;
                dl->AddRectFilled(a, b, top, rounding);
                // Recolours just the vertices added since first. Their alpha is kept, which
                // preserves the soft antialiased edge and means the top colour's alpha applies to
                // the whole shape.
                ImGui::ShadeVertsLinearColorGradientKeepAlpha(dl, first, dl->VtxBuffer.Size, a,
                                                              ImVec2(a.x, b.y), top, bot);
            } else {
                dl->AddRectFilledMultiColor(a, b, top, top, bot, bot);
            }
        } else if ((fill >> 24) != 0) {
            dl->AddRectFilled(a, b, ToImColor(fill, alpha, gray), rounding);
        }
        if (v.lineSize > 0.f && (v.line >> 24) != 0)
            dl->AddRect(a, b, ToImColor(v.line, alpha, gray), rounding, 0, v.lineSize * scale);
    } else if (v.shape == Visual::Shape::Ellipse) {
        ImVec2 c((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);
        float rx = (b.x - a.x) * 0.5f, ry = (b.y - a.y) * 0.5f;
        // The number of segments grows with the larger radius within limits: 10 pixels gives 8,
        // raised to 12; 50 gives 40; 100 gives 80, lowered to 64.
        int n = std::clamp(static_cast<int>(std::max(rx, ry) * 0.8f), 12, 64);
        for (int i = 0; i < n; ++i) {
            float t = static_cast<float>(i) / static_cast<float>(n) * 6.2831853f;
            dl->PathLineTo(ImVec2(c.x + std::cos(t) * rx, c.y + std::sin(t) * ry));
        }
        if (v.lineSize > 0.f && (v.line >> 24) != 0) {
            // PathFillConvex empties the path, so the points are saved and put back for the
            // outline.
            ImVector<ImVec2> pts = dl->_Path;
            dl->PathFillConvex(ToImColor(Multiply(v.fill, tint), alpha, gray));
            dl->_Path = pts;
            dl->PathStroke(ToImColor(v.line, alpha, gray), ImDrawFlags_Closed, v.lineSize * scale);
        } else {
            dl->PathFillConvex(ToImColor(Multiply(v.fill, tint), alpha, gray));
        }
    }
    if (!v.texture.empty()) {
        ImVec2 sz;
        // A null texture, from a missing provider or an unknown address, simply leaves this layer
        // out.
        if (ImTextureID tex = UIRenderer::GetImage(v.texture, &sz)) {
            ImU32 col = ToImColor(tint, alpha, gray);
            if (rounding > 0.5f)
                dl->AddImageRounded(tex, a, b, ImVec2(0, 0), ImVec2(1, 1), col, rounding);
            else
                dl->AddImage(tex, a, b, ImVec2(0, 0), ImVec2(1, 1), col);
        }
    }
    if (!v.glyph.empty()) {
        float h = b.y - a.y;
        // The glyph takes 60% of the box height. Dividing by scale undoes the multiplication in
        // DrawText: a 40 pixel box at scale 2 gives 12 units, drawn at 24 pixels.
        float fs = h * 0.6f / scale;
        ImVec2 ts = TextSizePx(v.glyph, fs, true, scale);
        DrawText(dl, v.glyph, fs, true,
                 ImVec2((a.x + b.x - ts.x) * 0.5f, (a.y + b.y - ts.y) * 0.5f),
                 ToImColor(v.glyphColor, alpha, gray), 0.f, scale);
    }
}

// A movie-clip frame smaller than the clip (a coin seen edge-on) is drawn centred at its own
// share of the clip's box.
void DrawFrame(ImDrawList* dl, const Visual& v, glm::vec2 clipSize, ImVec2 a, ImVec2 b, Color tint,
               float alpha, bool gray, float scale) {
    // A frame 10 wide in a clip 40 wide covers a quarter of the box, so 20 of 80 pixels, around
    // the same centre. The limit of 1 keeps larger frames inside the box; when a size is missing
    // the frame fills it.
    if (clipSize.x > 0 && clipSize.y > 0 && v.size.x > 0 && v.size.y > 0) {
        float kx = std::min(1.f, v.size.x / clipSize.x), ky = std::min(1.f, v.size.y / clipSize.y);
        ImVec2 c((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);
        float hw = (b.x - a.x) * 0.5f * kx, hh = (b.y - a.y) * 0.5f * ky;
        a = ImVec2(c.x - hw, c.y - hh);
        b = ImVec2(c.x + hw, c.y + hh);
    }
    DrawVisual(dl, v, a, b, tint, alpha, gray, scale);
}

// Works out positions in UI units relative to the field and converts them with s when drawing; o
// is the field's top-left in pixels.
void DrawTextField(ImDrawList* dl, GTextField* tf, ImVec2 o, float s, float alpha, bool gray) {
    GTextInput* input = tf->asTextInput();
    std::string text = tf->displayText();
    Color color = tf->color();
    bool prompt = false;
    if (input && text.empty() && !input->focused() && !input->promptText().empty()) {
        text = input->promptText();
        // The prompt keeps the text colour but has its alpha byte set to 0x80, about half opaque.
        color = (color & 0x00FFFFFFu) | 0x80000000u;
        prompt = true;
    }
    float fontSize = tf->fontSize();
    float w = tf->width(), h = tf->height();
    bool bold = tf->bold();
    if (tf->autoSize() == AutoSizeType::Shrink) {
        float tw = MeasureText(text, fontSize, bold).x;
        // Takes width as proportional to font size: text 200 wide in a field of 100 goes from size
        // 30 to 15. Text that already fits is not enlarged.
        if (tw > w && tw > 0.f) fontSize *= w / tw;
    }
    // Lines are laid out here once, so that alignment, outline and fill agree line by line.
    std::vector<std::string> single;
    // Input text stays one entry, unbroken, so that caret and selection offsets refer to the same
    // string that is measured and drawn.
    if (input || prompt) single.push_back(text);
    const std::vector<std::string>& lines = input || prompt ? single : tf->lines(fontSize);
    std::vector<glm::vec2> sizes;
    float totalH = 0.f;
    for (const std::string& line : lines) {
        // An empty line is measured as a space to keep its height, then given zero width so that
        // alignment treats it as empty.
        glm::vec2 ls = MeasureText(line.empty() ? " " : line, fontSize, bold);
        if (line.empty()) ls.x = 0.f;
        sizes.push_back(ls);
        totalH += ls.y;
    }
    auto lineX = [&](size_t i) {
        if (tf->align() == AlignType::Center) return (w - sizes[i].x) * 0.5f;
        if (tf->align() == AlignType::Right) return w - sizes[i].x;
        return 0.f;
    };
    // Index 0 exists even for empty text, because BreakLines returns at least one line.
    float x = lineX(0), y = 0.f;
    if (tf->valign() == VertAlignType::Middle)
        y = (h - totalH) * 0.5f;
    else if (tf->valign() == VertAlignType::Bottom)
        y = h - totalH;
    if (input) {
        // Keep the caret in view: scroll the text left when it runs past the right edge.
        glm::vec2 caretPos =
            MeasureText(tf->displayText().substr(0, input->caret()), fontSize, bold);
        // Places the caret 4 units inside the right edge: in a field 100 wide with the caret at
        // 120, x becomes -24 and the caret lands at 96.
        if (caretPos.x + x > w - 4.f) x = w - 4.f - caretPos.x;
    }
    ImVec2 pos(o.x + x * s, o.y + y * s);
    bool clip = input != nullptr;
    if (clip) dl->PushClipRect(o, ImVec2(o.x + w * s, o.y + h * s), true);
    if (input && input->focused() && input->hasSelection() && !prompt) {
        const std::string& d = tf->displayText();
        float a = MeasureText(d.substr(0, input->selectionStart()), fontSize, bold).x;
        float b = MeasureText(d.substr(0, input->selectionEnd()), fontSize, bold).x;
        // Drawn before the text so that the letters stay on top of the highlight.
        dl->AddRectFilled(ImVec2(pos.x + a * s, pos.y),
                          ImVec2(pos.x + b * s, pos.y + sizes[0].y * s),
                          ToImColor(0xFF7FB2FFu, alpha * 0.6f, gray));
    }
    auto drawLines = [&](ImU32 col, ImVec2 offset) {
        float ly = pos.y;
        for (size_t i = 0; i < lines.size(); ++i) {
            // The first line uses pos.x because that may include the caret scroll; later lines are
            // aligned on their own widths.
            float lx = i == 0 ? pos.x : o.x + lineX(i) * s;
            DrawText(dl, lines[i], fontSize, bold, ImVec2(lx + offset.x, ly + offset.y), col, 0.f,
                     s);
            ly += sizes[i].y * s;
        }
    };
    if (tf->stroke() > 0.f) {
        // The outline first, under the fill of every line.
        ImU32 sc = ToImColor(tf->strokeColor(), alpha, gray);
        float d = tf->stroke() * s;
        // The outline is made of eight copies of the text, shifted by the stroke width in steps of
        // 45 degrees.
        for (int i = 0; i < 8; ++i) {
            float t = static_cast<float>(i) * 0.785398f;
            drawLines(sc, ImVec2(std::cos(t) * d, std::sin(t) * d));
        }
    }
    drawLines(ToImColor(color, alpha, gray), ImVec2(0.f, 0.f));
    if (input && input->focused()) {
        float cx = MeasureText(tf->displayText().substr(0, input->caret()), fontSize, tf->bold()).x;
        // The caret shows for the first 0.6 of each second. Without an ImGui context the time
        // counts as 0, so it stays visible.
        bool blinkOn = std::fmod(ImGui::GetCurrentContext() ? ImGui::GetTime() : 0.0, 1.0) < 0.6;
        if (blinkOn)
            dl->AddLine(ImVec2(pos.x + cx * s, pos.y),
                        ImVec2(pos.x + cx * s, pos.y + fontSize * 1.2f * s),
                        ToImColor(tf->color(), alpha, gray), std::max(1.f, 2.f * s));
    }
    if (clip) dl->PopClipRect();
}
}  // namespace

void UIRenderer::SetImageProvider(ImageProvider p) {
    State().images = std::move(p);
}

ImTextureID UIRenderer::GetImage(const std::string& url, ImVec2* size) {
    // Without a provider the result is a null texture and size is left untouched.
    return State().images ? State().images(url, size) : ImTextureID{};
}

bool UIRenderer::fontsLoaded() {
    return !State().regular.empty();
}

ImFont* UIRenderer::PickFont(float pixels, bool bold) {
    // Bold text falls back to the regular fonts when no bold font was loaded.
    auto& list = bold && !State().bold.empty() ? State().bold : State().regular;
    if (list.empty()) return nullptr;
    // A font may be up to 10% smaller than asked for, since slight enlarging is accepted: 22
    // pixels needs 19.8 and gets the 20 font, while 23 needs 20.7 and gets 28. Requests beyond the
    // largest size get the last entry.
    for (const auto& [px, f] : list)
        if (px >= pixels * 0.9f) return f;
    return list.back().second;
}

bool UIRenderer::LoadFonts(ImFontAtlas* atlas, std::string* error) {
    namespace fs = std::filesystem;
    std::string regular = std::string(kFontDir) + "DejaVuSans.ttf";
    std::string bold = std::string(kFontDir) + "DejaVuSans-Bold.ttf";
    std::error_code ec;
    // The error_code form of exists reports failure by returning false instead of throwing.
    // Returning here leaves previously loaded fonts and the current text measurer in place.
    if (!atlas || !fs::exists(regular, ec)) {
        if (error) *error = "font file " + regular + " is missing";
        spdlog::error("UI fonts: {} is missing; using ImGui's built-in font", regular);
        return false;
    }
    FontState& st = State();
    // The lists hold plain pointers to fonts that the atlas owns, so entries from an earlier load
    // must not mix with the new ones.
    st.regular.clear();
    st.bold.clear();
    // Basic Latin and Latin-1, punctuation, currency signs and arrows, plus every character the
    // packages use. Debian's ImGui has 16-bit ImWchar: nothing above U+FFFF.
    ImFontGlyphRangesBuilder b;
    b.AddRanges(atlas->GetGlyphRangesDefault());
    static const ImWchar extra[] = {0x0100, 0x017F, 0x2000, 0x206F, 0x20A0, 0x20BF, 0x2190, 0x21FF,
                                    0x2500, 0x25FF, 0x2600, 0x26FF, 0x2713, 0x2717, 0};
    b.AddRanges(extra);
    std::string texts = UIPackage::CollectTexts();
    b.AddText(texts.c_str(), texts.c_str() + texts.size());
    st.ranges.clear();
    b.BuildRanges(&st.ranges);
    ImFontConfig cfg;
    cfg.OversampleH = 2;
    cfg.OversampleV = 1;
    bool haveBold = fs::exists(bold, ec);
    for (float px : kFontPixels) {
        // A size that fails to load is skipped; the rest still go in ascending order.
        if (ImFont* f = atlas->AddFontFromFileTTF(regular.c_str(), px, &cfg, st.ranges.Data))
            st.regular.emplace_back(px, f);
        if (haveBold)
            if (ImFont* f = atlas->AddFontFromFileTTF(bold.c_str(), px, &cfg, st.ranges.Data))
                st.bold.emplace_back(px, f);
    }
    // Emptying both lists makes fontsLoaded false and PickFont null, so nobody gets a font from an
    // atlas that failed to build.
    if (st.regular.empty() || !atlas->Build()) {
        if (error) *error = "the font atlas could not be built";
        st.regular.clear();
        st.bold.clear();
        return false;
    }
    // Installed only once the atlas is built, and it also makes text fields redo their cached line
    // breaks. Fonts are looked up at each call, so a later failed load reaches the estimate: 10
    // bytes at size 20 give 110 by 24.
    SetTextMeasurer([](const std::string& text, float fontSize, bool isBold) {
        ImFont* f = PickFont(fontSize, isBold);
        if (!f) return glm::vec2(text.size() * fontSize * 0.55f, fontSize * 1.2f);
        ImVec2 s = f->CalcTextSizeA(fontSize, 1e9f, 0.f, text.c_str(), text.c_str() + text.size());
        // The lower limit keeps line height at 1.17 times the font size or more, whatever the font
        // reports.
        return glm::vec2(s.x, std::max(s.y, fontSize * 1.17f));
    });
    return true;
}

void UIRenderer::Draw(ImDrawList* dl) {
    GRoot& root = GRoot::inst();
    float s = root.contentScaleFactor();
    // Passing false replaces the current clip rectangle instead of intersecting with it, so the
    // root can cover the whole window.
    dl->PushClipRect(ImVec2(0, 0), ImVec2(root.windowSize().x, root.windowSize().y), false);
    for (const auto& c : root.children()) {
        GObject* o = c.get();
        // Mapping the object's own origin into its parent gives its top-left corner, whatever its
        // anchor settings are.
        glm::vec2 p = o->LocalToParent({0.f, 0.f});
        glm::vec2 gs = o->scale();
        DrawObject(dl, o, ImVec2(p.x * s, p.y * s), ImVec2(s * gs.x, s * gs.y), 1.f, false);
    }
    dl->PopClipRect();
}

// Draws an object's own content first and its children over it. Subtrees that are hidden, almost
// transparent, or have a zero or negative scale are dropped here whole.
void UIRenderer::DrawObject(ImDrawList* dl, GObject* obj, ImVec2 o, ImVec2 sc, float alpha,
                            bool gray) {
    if (!obj->effectiveVisible()) return;
    alpha *= obj->alpha();
    if (alpha <= 0.002f) return;
    if (sc.x <= 0.f || sc.y <= 0.f) return;
    gray = gray || obj->grayed();
    // Text, corner radii and line widths need a single scale, so they follow the smaller axis,
    // while the box itself stretches on both.
    float s = std::min(sc.x, sc.y);
    ImVec2 br(o.x + obj->width() * sc.x, o.y + obj->height() * sc.y);

    if (auto* g = obj->asGraph()) {
        DrawVisual(dl, g->visual(), o, br, 0xFFFFFFFFu, alpha, gray, s);
    } else if (auto* img = obj->asImage()) {
        DrawVisual(dl, img->visual(), o, br, img->color(), alpha, gray, s);
    } else if (auto* tf = obj->asTextField()) {
        DrawTextField(dl, tf, o, s, alpha, gray);
    } else if (auto* mc = obj->asMovieClip()) {
        if (const Visual* v = mc->currentVisual())
            DrawFrame(dl, *v, mc->frames().empty() ? glm::vec2(0.f) : mc->frames()[0].size, o, br,
                      mc->color(), alpha, gray, s);
    } else if (auto* ld = obj->asLoader()) {
        glm::vec2 cs = ld->contentSize();
        ImVec2 a = o, b = br;
        // Scale fits the content inside the loader and keeps its proportions: 50 x 50 content in a
        // 200 x 100 loader gets k = 2 and is drawn 100 x 100, centred. None keeps k at 1, and
        // ScaleFree fills the whole box.
        if (cs.x > 0 && cs.y > 0 && ld->fill() != LoaderFill::ScaleFree) {
            float k = ld->fill() == LoaderFill::Scale
                          ? std::min(ld->width() / cs.x, ld->height() / cs.y)
                          : 1.f;
            float w = cs.x * k * sc.x, h = cs.y * k * sc.y;
            a = ImVec2((o.x + br.x - w) * 0.5f, (o.y + br.y - h) * 0.5f);
            b = ImVec2(a.x + w, a.y + h);
        }
        if (const Visual* v = ld->visual()) {
            DrawVisual(dl, *v, a, b, ld->color(), alpha, gray, s);
        } else if (GMovieClip* clip = ld->movieClip()) {
            if (const Visual* v = clip->currentVisual())
                DrawFrame(dl, *v, clip->size(), a, b, ld->color(), alpha, gray, s);
        } else if (GComponent* com = ld->component()) {
            // Recovers the factor between the component's own size and the fitted box, so that its
            // children scale along with it. A zero size would divide by zero, so it counts as 1.
            float kx = cs.x > 0 ? (b.x - a.x) / (cs.x * sc.x) : 1.f;
            float ky = cs.y > 0 ? (b.y - a.y) / (cs.y * sc.y) : 1.f;
            DrawObject(dl, com, a, ImVec2(sc.x * kx, sc.y * ky), alpha, gray);
        }
    }

    GComponent* com = obj->asCom();
    if (!com) return;
    bool clip = com->overflow() != Overflow::Visible || com->mask();
    if (clip) {
        ImVec2 ca = o, cb = br;
        // A mask clips to the box between its two mapped corners. The scroll offset is not applied
        // to it, so it stays put while the children scroll.
        if (GObject* m = com->mask()) {
            glm::vec2 p0 = m->LocalToParent({0.f, 0.f}), p1 = m->LocalToParent(m->size());
            ca = ImVec2(o.x + p0.x * sc.x, o.y + p0.y * sc.y);
            cb = ImVec2(o.x + p1.x * sc.x, o.y + p1.y * sc.y);
        }
        dl->PushClipRect(ca, cb, true);
    }
    // Read after the push, so the rectangle already includes the clips of all ancestors.
    glm::vec2 scroll = com->scrollPos();
    ImVec4 clipRect =
        dl->_ClipRectStack.Size ? dl->_ClipRectStack.back() : ImVec4(-1e9f, -1e9f, 1e9f, 1e9f);
    for (const auto& c : com->children()) {
        GObject* child = c.get();
        // The mask only defines the clip area and is not drawn itself.
        if (child == com->mask()) continue;
        glm::vec2 p = child->LocalToParent({0.f, 0.f}) - scroll;
        ImVec2 co(o.x + p.x * sc.x, o.y + p.y * sc.y);
        ImVec2 csc(sc.x * child->scale().x, sc.y * child->scale().y);
        // Skip what lies wholly outside the clip (long lists).
        if (clip && child->asCom() == nullptr) {
            float x1 = co.x + child->width() * csc.x, y1 = co.y + child->height() * csc.y;
            if (x1 < clipRect.x || y1 < clipRect.y || co.x > clipRect.z || co.y > clipRect.w)
                continue;
        }
        DrawObject(dl, child, co, csc, alpha, gray);
    }
    if (clip) dl->PopClipRect();
}

}  // namespace engine
