#pragma once
#include <functional>
#include <string>

#include <imgui.h>

namespace engine {

class GObject;

// Draws the UI tree through ImGui's draw lists, over the 3D frame. The window owns the ImGui
// context and backends; it calls LoadFonts once after creating the context and Draw in the
// DrawUI phase, between ImGui::NewFrame and ImGui::Render.
class UIRenderer {
  public:
    // Textures for image addresses that are not package shapes ("emoji:🪙", files). Returns
    // null when there is none; `size` receives the texture's natural size in pixels.
    using ImageProvider = std::function<ImTextureID(const std::string& url, ImVec2* size)>;
    static void SetImageProvider(ImageProvider p);
    static ImTextureID GetImage(const std::string& url, ImVec2* size);

    // Loads DejaVu Sans (regular and bold) in several pixel sizes with every glyph the UI
    // packages use that the font has, builds the atlas and switches text measuring to the real
    // metrics. False (with `error`) when the font files are missing; ImGui's own font is used.
    static bool LoadFonts(ImFontAtlas* atlas, std::string* error = nullptr);
    static bool fontsLoaded();
    // The loaded font closest to `pixels` (rounding up), or null before LoadFonts.
    static ImFont* PickFont(float pixels, bool bold);

    // Draws the root's tree into `dl` in window pixels.
    static void Draw(ImDrawList* dl);
    // Draws one object (and its children) with its top-left at `origin` and `scale` pixels per
    // unit.
    static void DrawObject(ImDrawList* dl, GObject* obj, ImVec2 origin, ImVec2 scale, float alpha,
                           bool gray);
};

}  // namespace engine
