#pragma once

namespace engine {

// Size of the game's screen in logical pixels (the space of pointer events), and how many
// framebuffer pixels one logical pixel has on high-DPI displays. Headless runs keep the size
// of --window so layout and taps behave as in a window. Header-only so the UI toolkit can
// read it without linking the drawing layer.
struct Screen {
    static float width() { return s_width; }
    static float height() { return s_height; }
    static float pixelRatio() { return s_pixelRatio; }
    static void Set(float w, float h, float pixelRatio = 1.f) {
        s_width = w > 1.f ? w : 1.f;
        s_height = h > 1.f ? h : 1.f;
        s_pixelRatio = pixelRatio > 0.f ? pixelRatio : 1.f;
    }

  private:
    static inline float s_width = 540.f;
    static inline float s_height = 960.f;
    static inline float s_pixelRatio = 1.f;
};

}  // namespace engine
