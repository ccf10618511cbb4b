#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <vector>

namespace engine {

// An 8-bit RGBA picture, rows top to bottom, alpha not premultiplied.
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;

    Image() = default;
    Image(int w, int h, glm::u8vec4 fill = {0, 0, 0, 0});
    bool empty() const { return width <= 0 || height <= 0; }
    glm::u8vec4 At(int x, int y) const;
    void Set(int x, int y, glm::u8vec4 c);
    // Source-over blend of a colour with coverage `a` (0..1).
    void Blend(int x, int y, glm::vec4 c);
    // Copies `src` scaled (bilinear) into the rectangle at x, y of size w × h, blending over.
    void DrawScaled(const Image& src, int x, int y, int w, int h);
    void FlipVertical();
};

bool WritePng(const Image& img, const std::string& path, std::string* error);

}  // namespace engine
