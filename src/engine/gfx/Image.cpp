/*
 * Builds and edits pictures in memory and saves them as PNG. Pixels sit in one byte array, four
 * bytes each, so pixel x, y starts at (y * width + x) * 4. At gives a clear pixel outside the
 * picture and Set and Blend drop writes there, so drawing may run over the edges; DrawScaled
 * relies on this, as it samples with At and paints through Blend.
 */
#include "engine/gfx/Image.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>

namespace engine {

// A negative side yields no pixels, and empty() then reports true.
Image::Image(int w, int h, glm::u8vec4 fill) : width(w), height(h) {
    rgba.resize(static_cast<size_t>(std::max(0, w)) * static_cast<size_t>(std::max(0, h)) * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = fill.r;
        rgba[i + 1] = fill.g;
        rgba[i + 2] = fill.b;
        rgba[i + 3] = fill.a;
    }
}

glm::u8vec4 Image::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void Image::Set(int x, int y, glm::u8vec4 c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

void Image::Blend(int x, int y, glm::vec4 c) {
    if (x < 0 || y < 0 || x >= width || y >= height || c.a <= 0.f) return;
    uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    float sa = std::min(1.f, c.a);
    float da = static_cast<float>(p[3]) / 255.f;
    // The source leaves (1 - sa) of the pixel to what lies below: 0.5 over an opaque pixel gives
    // 0.5 + 1 * 0.5 = 1, over a clear one 0.5.
    float oa = sa + da * (1.f - sa);
    for (int i = 0; i < 3; ++i) {
        float d = static_cast<float>(p[i]) / 255.f;
        // Dividing by oa takes the alpha back out, because stored colours are not premultiplied.
        float o = oa > 0.f ? (c[i] * sa + d * da * (1.f - sa)) / oa : 0.f;
        p[i] = static_cast<uint8_t>(std::clamp(o, 0.f, 1.f) * 255.f + 0.5f);
    }
    p[3] = static_cast<uint8_t>(std::clamp(oa, 0.f, 1.f) * 255.f + 0.5f);
}

void Image::DrawScaled(const Image& src, int x0, int y0, int w, int h) {
    if (src.empty() || w <= 0 || h <= 0) return;
    for (int y = 0; y < h; ++y) {
        // Lines up pixel centres: 2 source rows drawn 4 high sample at -0.25, 0.25, 0.75 and 1.25,
        // and the clamps below repeat the edge row for the outer two.
        float sy = (static_cast<float>(y) + 0.5f) * static_cast<float>(src.height) / h - 0.5f;
        for (int x = 0; x < w; ++x) {
            float sx = (static_cast<float>(x) + 0.5f) * static_cast<float>(src.width) / w - 0.5f;
            int ix = static_cast<int>(std::floor(sx)), iy = static_cast<int>(std::floor(sy));
            float fx = sx - ix, fy = sy - iy;
            glm::vec4 acc(0.f);
            float alpha = 0.f;
            // Weighted by alpha so transparent texels do not darken the edges.
            for (int k = 0; k < 4; ++k) {
                int cx = std::clamp(ix + (k & 1), 0, src.width - 1);
                int cy = std::clamp(iy + (k >> 1), 0, src.height - 1);
                float wgt = ((k & 1) ? fx : 1.f - fx) * ((k >> 1) ? fy : 1.f - fy);
                glm::vec4 c = glm::vec4(src.At(cx, cy)) / 255.f;
                acc += glm::vec4(glm::vec3(c) * c.a, c.a) * wgt;
                alpha += c.a * wgt;
            }
            if (alpha <= 0.f) continue;
            Blend(x0 + x, y0 + y, glm::vec4(glm::vec3(acc) / alpha, alpha));
        }
    }
}

// Swaps rows in pairs from the outside in; the middle row of an odd height stays put.
void Image::FlipVertical() {
    size_t row = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height / 2; ++y) {
        std::swap_ranges(rgba.begin() + y * row, rgba.begin() + (y + 1) * row,
                         rgba.begin() + (height - 1 - y) * row);
    }
}

bool WritePng(const Image& img, const std::string& path, std::string* error) {
    if (img.empty()) {
        if (error) *error = "empty image";
        return false;
    }
    if (!stbi_write_png(path.c_str(), img.width, img.height, 4, img.rgba.data(), img.width * 4)) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace engine
