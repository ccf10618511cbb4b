/*
 * Turns a texture name into pixels on the CPU: a PNG from the resources, or a picture drawn here
 * from noise, sines, shaded discs and font glyphs. FromName splits the name into parts, has
 * ParseColor read the colour and calls the painter for that kind. The coin, token, card and emoji
 * kinds draw through a GlyphPainter, which owns the FreeType library and up to two faces. LoadText
 * and LoadEmoji come first; without them lettering and emoji are left out, and the coin, token and
 * card shapes are still painted. Measuring and drawing text both change the size set on the shared
 * text face.
 */
#include "engine/gfx/TextureGen.h"

#include "engine/platform/Resources.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace engine {

namespace {
// Decodes UTF-8; malformed bytes become U+FFFD so bad text never stops drawing.
std::vector<uint32_t> Decode(const std::string& s) {
    std::vector<uint32_t> out;
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the sequence length. A stray continuation byte (0x80 to
        // 0xBF) matches no case and gets 0, as does a sequence that would run past the end of the
        // string.
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // Masks off the length marker: 0x1F for two bytes, 0x0F for three, 0x07 for four. The
        // bytes E2 98 85 give 0x2, then 0x98, then 0x2605.
        uint32_t cp = len == 1 ? c : c & (0x7F >> len);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        out.push_back(ok ? cp : 0xFFFD);
        // After a bad sequence only the lead byte is skipped, so a valid character that follows a
        // truncated one is still decoded.
        i += ok ? len : 1;
    }
    return out;
}

// Opens face 0 of the font file. The caller owns the returned face and must release it with
// FT_Done_Face; null means failure, with the reason in error when that is given.
FT_Face OpenFace(FT_Library lib, const std::string& path, std::string* error) {
    FT_Face face = nullptr;
    if (!lib) {
        if (error) *error = "FreeType did not start";
        return nullptr;
    }
    if (FT_New_Face(lib, path.c_str(), 0, &face) != 0) {
        if (error) *error = "cannot open font " + path;
        return nullptr;
    }
    return face;
}

glm::vec4 Lerp(glm::vec4 a, glm::vec4 b, float t) {
    return a + (b - a) * t;
}
}  // namespace

// Both faces belong to lib, so they are valid only while it lives. A null member means not loaded,
// and the methods test for that before use.
struct GlyphPainter::Faces {
    FT_Library lib = nullptr;
    FT_Face text = nullptr;
    FT_Face emoji = nullptr;
};

GlyphPainter::GlyphPainter() : _f(std::make_unique<Faces>()) {
    // A failed start is kept as a null library, which OpenFace reports at the first load.
    if (FT_Init_FreeType(&_f->lib) != 0) _f->lib = nullptr;
}

GlyphPainter::~GlyphPainter() {
    // Faces go before the library: FT_Done_FreeType also destroys the faces still open on it, so
    // releasing them afterwards would touch freed memory.
    if (_f->text) FT_Done_Face(_f->text);
    if (_f->emoji) FT_Done_Face(_f->emoji);
    if (_f->lib) FT_Done_FreeType(_f->lib);
}

bool GlyphPainter::LoadText(const std::string& path, std::string* error) {
    FT_Face face = OpenFace(_f->lib, path, error);
    if (!face) return false;
    // The old face is released only after the new one has opened, so a failed load keeps the
    // previous font working.
    if (_f->text) FT_Done_Face(_f->text);
    _f->text = face;
    return true;
}

bool GlyphPainter::LoadEmoji(const std::string& path, std::string* error) {
    FT_Face face = OpenFace(_f->lib, path, error);
    if (!face) return false;
    // Colour emoji fonts are bitmap strikes: pick the first (Noto has one, 109 px).
    if (face->num_fixed_sizes < 1 || FT_Select_Size(face, 0) != 0) {
        // The face is not stored in _f yet, so the destructor would not release it.
        FT_Done_Face(face);
        if (error) *error = "no bitmap strike in " + path;
        return false;
    }
    if (_f->emoji) FT_Done_Face(_f->emoji);
    _f->emoji = face;
    return true;
}

bool GlyphPainter::hasText() const {
    return _f->text != nullptr;
}
bool GlyphPainter::hasEmoji() const {
    return _f->emoji != nullptr;
}

// Sums the advances of the glyphs at this pixel size, without kerning. Characters that fail to
// load add nothing, and DrawText skips them too, so the two agree on the width. Leaves the text
// face set to px.
int GlyphPainter::MeasureText(const std::string& utf8, int px) {
    if (!_f->text || px <= 0) return 0;
    FT_Set_Pixel_Sizes(_f->text, 0, static_cast<FT_UInt>(px));
    long adv = 0;
    for (uint32_t cp : Decode(utf8)) {
        if (FT_Load_Char(_f->text, cp, FT_LOAD_DEFAULT) == 0) adv += _f->text->glyph->advance.x;
    }
    // FreeType advances are in 1/64 pixel; the sum is converted once at the end so that fractions
    // are not lost per glyph.
    return static_cast<int>(adv >> 6);
}

// Draws one line centred on (cx, cy) in pixels, with y growing downwards. The outline is a radius
// in pixels, and 0 means none. Without a text face the image is left as it is.
void GlyphPainter::DrawText(Image& img, const std::string& utf8, int px, float cx, float cy,
                            glm::vec4 color, int outline, glm::vec4 outlineColor) {
    if (!_f->text || px <= 0) return;
    FT_Face f = _f->text;
    FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(px));
    float width = static_cast<float>(MeasureText(utf8, px));
    FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(px));
    float ascender = static_cast<float>(f->size->metrics.ascender >> 6);
    // The descender is negative for fonts that reach below the baseline. With ascender 30,
    // descender -10 and cy 50 the baseline lands on 60, so the line box runs from 30 to 70.
    float descender = static_cast<float>(f->size->metrics.descender >> 6);
    // Centre the line box between ascender and descender on cy.
    float baseline = cy + (ascender + descender) * 0.5f;
    auto cps = Decode(utf8);
    // Pass 0 lays the outline of the whole string and pass 1 the fill. In a single pass the
    // outline of each letter would cover the edge of the letter before it.
    for (int pass = outline > 0 ? 0 : 1; pass < 2; ++pass) {
        float pen = cx - width * 0.5f;
        for (uint32_t cp : cps) {
            if (FT_Load_Char(f, cp, FT_LOAD_RENDER) != 0) continue;
            FT_GlyphSlot g = f->glyph;
            const FT_Bitmap& bm = g->bitmap;
            int gx = static_cast<int>(std::lround(pen)) + g->bitmap_left;
            // bitmap_top counts upwards from the baseline while image rows count downwards, hence
            // the subtraction.
            int gy = static_cast<int>(std::lround(baseline)) - g->bitmap_top;
            for (unsigned y = 0; y < bm.rows; ++y) {
                for (unsigned x = 0; x < bm.width; ++x) {
                    // Rows are stepped by pitch, not width, because FreeType may pad them. Each
                    // byte is a coverage from 0 to 255.
                    float a = static_cast<float>(bm.buffer[y * bm.pitch + x]) / 255.f;
                    if (a <= 0.f) continue;
                    int px0 = gx + static_cast<int>(x), py0 = gy + static_cast<int>(y);
                    if (pass == 0) {
                        // Stamps a disc of the outline's radius around each covered pixel. A stamp
                        // carries half the alpha, and the stamps of neighbouring pixels overlap.
                        for (int oy = -outline; oy <= outline; ++oy)
                            for (int ox = -outline; ox <= outline; ++ox)
                                if (ox * ox + oy * oy <= outline * outline)
                                    img.Blend(px0 + ox, py0 + oy,
                                              {glm::vec3(outlineColor), outlineColor.a * a * 0.5f});
                    } else {
                        img.Blend(px0, py0, {glm::vec3(color), color.a * a});
                    }
                }
            }
            // The pen keeps its fraction and is rounded only when a glyph is placed, so rounding
            // errors do not add up along the line.
            pen += static_cast<float>(g->advance.x) / 64.f;
        }
    }
}

// Draws a single code point, centred in a square of the given size with its proportions kept.
// Returns an empty image when there is no emoji face, no such glyph or no colour bitmap for it.
Image GlyphPainter::RenderEmoji(const std::string& utf8, int size) {
    if (!_f->emoji || size <= 0) return {};
    uint32_t cp = 0;
    for (uint32_t c : Decode(utf8)) {
        // Variation selectors and the zero-width joiner have no picture of their own. The first
        // other code point is used, so a joined sequence shows just its first member.
        if (c == 0xFE0F || c == 0xFE0E || c == 0x200D) continue;
        cp = c;
        break;
    }
    // Glyph index 0 is the font's "missing" box, which must not pass for an emoji.
    if (cp == 0 || FT_Get_Char_Index(_f->emoji, cp) == 0) return {};
    if (FT_Load_Char(_f->emoji, cp, FT_LOAD_COLOR) != 0) return {};
    const FT_Bitmap& bm = _f->emoji->glyph->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_BGRA || bm.width == 0 || bm.rows == 0) return {};
    Image glyph(static_cast<int>(bm.width), static_cast<int>(bm.rows));
    for (unsigned y = 0; y < bm.rows; ++y) {
        for (unsigned x = 0; x < bm.width; ++x) {
            const uint8_t* p = bm.buffer + y * bm.pitch + x * 4;  // premultiplied BGRA
            uint8_t a = p[3];
            // Undoes the premultiplication, since the image is blended with straight alpha: 64 at
            // alpha 128 becomes 127. The cap keeps rounding in the font data from wrapping past
            // 255, and alpha 0 avoids the division.
            auto un = [a](uint8_t v) {
                return a ? static_cast<uint8_t>(std::min(255, v * 255 / a)) : uint8_t{0};
            };
            glyph.Set(static_cast<int>(x), static_cast<int>(y), {un(p[2]), un(p[1]), un(p[0]), a});
        }
    }
    Image out(size, size);
    // Fits the longer side. A 136 by 128 strike at size 64 becomes 64 by 60, placed 2 pixels down.
    float scale = static_cast<float>(size) / static_cast<float>(std::max(bm.width, bm.rows));
    int w = std::max(1, static_cast<int>(std::lround(bm.width * scale)));
    int h = std::max(1, static_cast<int>(std::lround(bm.rows * scale)));
    out.DrawScaled(glyph, (size - w) / 2, (size - h) / 2, w, h);
    return out;
}

// Shortens by cutting, not rounding, so the size of a number is never overstated: 1234 gives 1.2k,
// 1000 gives 1k, 12345 gives 12k and 999999 gives 999k. Past the last unit the digits just grow,
// as in 5000t.
std::string ShortNumber(int64_t v) {
    const char* units[] = {"", "k", "m", "b", "t"};
    bool neg = v < 0;
    // Taken as a double because the lowest int64_t has no positive counterpart.
    double x = std::abs(static_cast<double>(v));
    int u = 0;
    while (x >= 1000.0 && u < 4) {
        x /= 1000.0;
        ++u;
    }
    char buf[32];
    // Values that reach this branch are below 1000 in size, so llabs cannot overflow.
    if (u == 0) {
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(std::llabs(v)));
    } else if (x < 10.0 && std::floor(x * 10.0) != std::floor(x) * 10.0) {
        std::snprintf(buf, sizeof buf, "%.1f%s", std::floor(x * 10.0) / 10.0, units[u]);
    } else {
        std::snprintf(buf, sizeof buf, "%d%s", static_cast<int>(std::floor(x)), units[u]);
    }
    return (neg ? "-" : "") + std::string(buf);
}

namespace textures {

namespace {
// Anti-aliased disc fill with a radial shading function.
template <class Shade>
void Disc(Image& img, float cx, float cy, float r, Shade shade) {
    // Visits every pixel of the image however small the disc is, so the cost follows the image
    // size and the number of discs.
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            float dx = static_cast<float>(x) + 0.5f - cx, dy = static_cast<float>(y) + 0.5f - cy;
            float d = std::sqrt(dx * dx + dy * dy);
            // Coverage falls from 1 to 0 across one pixel around the edge: with r 64 it is 1 at
            // distance 63.5, 0.5 at 64 and 0 at 64.5. The shading function can therefore see d
            // slightly above 1.
            float cover = std::clamp(r - d + 0.5f, 0.f, 1.f);
            if (cover <= 0.f) continue;
            glm::vec4 c = shade(d / r, dx / r, dy / r);
            img.Blend(x, y, {glm::vec3(c), c.a * cover});
        }
    }
}

glm::vec3 Shade(glm::vec3 base, float k) {
    return glm::clamp(base * k, glm::vec3(0.f), glm::vec3(1.f));
}
}  // namespace

// Paints from the outside in, each smaller disc covering the middle of the one before, so the
// order of the calls matters. A negative value draws a star instead of a number.
Image CoinFace(GlyphPainter& glyphs, int64_t value, glm::vec3 metal, int size) {
    Image img(size, size, {0, 0, 0, 0});
    float c = static_cast<float>(size) * 0.5f, r = c;
    // Outer rim, a sunken field, and a light from the top left.
    Disc(img, c, c, r, [&](float d, float dx, float dy) {
        // dx and dy are negative towards the top left, so the minus sign brightens that side:
        // about 1.35 there against 0.65 at the bottom right.
        float light = 1.0f - 0.25f * (dx + dy);
        return glm::vec4(Shade(metal, 0.9f * light), 1.f);
    });
    Disc(img, c, c, r * 0.84f, [&](float d, float dx, float dy) {
        float light = 0.85f + 0.2f * (dx + dy);  // inner bevel lit from the other side
        return glm::vec4(Shade(metal, light), 1.f);
    });
    Disc(img, c, c, r * 0.78f, [&](float d, float dx, float dy) {
        float light = 1.05f - 0.18f * d - 0.12f * (dx + dy);
        return glm::vec4(Shade(metal, light), 1.f);
    });
    // Small dots around the rim, as pressed into real tokens.
    for (int i = 0; i < 24; ++i) {
        float a = 6.2831853f * static_cast<float>(i) / 24.f;
        float px = c + std::cos(a) * r * 0.91f, py = c + std::sin(a) * r * 0.91f;
        Disc(img, px, py, r * 0.035f,
             [&](float, float, float) { return glm::vec4(Shade(metal, 1.25f), 1.f); });
    }
    if (glyphs.hasText()) {
        std::string text = value < 0 ? "\xE2\x98\x85" : ShortNumber(value);  // a star
        // Short labels start larger: at size 128 that is 58 px for "10" and 43 px for "1.2k". The
        // loop below then takes off 2 px at a time and gives up at about 8 px, even if the text is
        // still too wide.
        int px = static_cast<int>(static_cast<float>(size) * (text.size() <= 2 ? 0.46f : 0.34f));
        // Shrink long numbers until they fit the field.
        while (px > 8 && glyphs.MeasureText(text, px) > static_cast<int>(r * 1.35f))
            px -= 2;
        glm::vec4 ink(Shade(metal, 0.45f), 1.f);
        glm::vec4 hi(Shade(metal, 1.5f) + glm::vec3(0.1f), 0.9f);
        // The light copy, shifted 2 pixels down and right, must go first so that the dark ink
        // leaves just its edge showing.
        glyphs.DrawText(img, text, px, c + 2.f, c + 2.f, hi);  // embossed highlight
        glyphs.DrawText(img, text, px, c, c, ink);
    }
    return img;
}

// Paints a shaded rim, then a field that fades from white at the centre to a light tint of the
// base, then the emoji at 62% of the size. When the emoji cannot be drawn the plain token is
// returned.
Image EmojiToken(GlyphPainter& glyphs, const std::string& emoji, glm::vec3 base, int size) {
    Image img(size, size, {0, 0, 0, 0});
    float c = static_cast<float>(size) * 0.5f;
    Disc(img, c, c, c, [&](float d, float dx, float dy) {
        return glm::vec4(Shade(base, 1.1f - 0.3f * d - 0.1f * (dx + dy)), 1.f);
    });
    Disc(img, c, c, c * 0.8f, [&](float d, float, float) {
        return glm::vec4(Lerp(glm::vec4(1.f), glm::vec4(Shade(base, 1.3f), 1.f), d));
    });
    Image e = glyphs.RenderEmoji(emoji, static_cast<int>(static_cast<float>(size) * 0.62f));
    if (!e.empty())
        img.DrawScaled(e, (size - e.width) / 2, (size - e.height) / 2, e.width, e.height);
    return img;
}

Image CardFace(GlyphPainter& glyphs, const std::string& emoji, const std::string& caption,
               glm::vec3 base, int size) {
    Image img(size, size, {0, 0, 0, 0});
    float rr = static_cast<float>(size) * 0.1f, s = static_cast<float>(size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Rounded-rectangle coverage.
            float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            // Distance past an inner rectangle inset by the corner radius, and 0 inside it. At
            // size 100 the left edge's middle pixel is 9.5 out, giving full coverage at radius 10;
            // the corner pixel is about 13.4 out and is skipped.
            float qx = std::max(std::abs(px - s * 0.5f) - (s * 0.5f - rr), 0.f);
            float qy = std::max(std::abs(py - s * 0.5f) - (s * 0.5f - rr), 0.f);
            float cover = std::clamp(rr - std::sqrt(qx * qx + qy * qy) + 0.5f, 0.f, 1.f);
            if (cover <= 0.f) continue;
            float shade = 1.1f - 0.35f * py / s;
            img.Blend(x, y, {Shade(base, shade), cover});
        }
    }
    Image e = glyphs.RenderEmoji(emoji, static_cast<int>(s * 0.5f));
    if (!e.empty())
        img.DrawScaled(e, (size - e.width) / 2, static_cast<int>(s * 0.12f), e.width, e.height);
    if (!caption.empty() && glyphs.hasText()) {
        // The caption starts at a fifth of the card and shrinks until it fits 90% of the width or
        // reaches about 8 px.
        int px = static_cast<int>(s * 0.2f);
        while (px > 8 && glyphs.MeasureText(caption, px) > static_cast<int>(s * 0.9f))
            px -= 2;
        glyphs.DrawText(img, caption, px, s * 0.5f, s * 0.8f, {1, 1, 1, 1}, 2,
                        {Shade(base, 0.4f), 1.f});
    }
    return img;
}

// The colour is white even where alpha is 0, so texture filtering near the rim does not pull in a
// dark fringe.
Image SoftDot(int size) {
    Image img(size, size, {255, 255, 255, 0});
    float c = static_cast<float>(size) * 0.5f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float dx = (static_cast<float>(x) + 0.5f - c) / c;
            float dy = (static_cast<float>(y) + 0.5f - c) / c;
            float a = std::clamp(1.f - std::sqrt(dx * dx + dy * dy), 0.f, 1.f);
            // Squaring the falloff makes the rim softer: halfway out the alpha is 63, not 127.
            img.Set(x, y, {255, 255, 255, static_cast<uint8_t>(a * a * 255.f)});
        }
    }
    return img;
}

Image Felt(glm::vec3 base, int size) {
    Image img(size, size);
    // The fixed seed makes the result the same on every run.
    uint32_t seed = 12345u;
    auto rnd = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // Uses the upper 24 bits, as the low bits of such a generator repeat quickly. They fit a
        // float exactly, so the result stays below 1.
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    // Fine fibre noise on a tile that repeats without seams (noise only, no gradients).
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float k = 0.9f + 0.12f * rnd();
            glm::vec3 c = Shade(base, k);
            img.Set(x, y,
                    {static_cast<uint8_t>(c.r * 255.f), static_cast<uint8_t>(c.g * 255.f),
                     static_cast<uint8_t>(c.b * 255.f), 255});
        }
    }
    return img;
}

Image Planks(glm::vec3 base, int size) {
    Image img(size, size);
    const int planks = 4;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int plank = x * planks / size;
            float fx = static_cast<float>(x) / static_cast<float>(size);
            float fy = static_cast<float>(y) / static_cast<float>(size);
            // Grain: a few stretched sines per plank, each plank slightly different.
            float grain = 0.5f + 0.5f * std::sin(fy * 40.f + std::sin(fx * 90.f + plank) * 2.f +
                                                 static_cast<float>(plank) * 1.7f);
            // Ranges from 0.86 to 1.0, so the base colour is never brightened; odd planks are
            // slightly lighter.
            float k = 0.86f + 0.1f * grain + 0.04f * static_cast<float>(plank % 2);
            // The remainder restarts at each plank's left side and grows by 4 per pixel. At size
            // 256 the test below holds for the first two columns of every 64.
            int edge = (x * planks) % size;
            if (edge < planks * 2) k *= 0.7f;  // gap between planks
            glm::vec3 c = Shade(base, k);
            img.Set(x, y,
                    {static_cast<uint8_t>(c.r * 255.f), static_cast<uint8_t>(c.g * 255.f),
                     static_cast<uint8_t>(c.b * 255.f), 255});
        }
    }
    return img;
}

// Accepts a name from the table, in lower case, or # followed by six hex digits in either case. On
// failure out is left untouched.
bool ParseColor(const std::string& text, glm::vec3* out) {
    struct Named {
        const char* name;
        glm::vec3 c;
    };
    static const Named named[] = {
        {"gold", {0.96f, 0.74f, 0.22f}},   {"green", {0.30f, 0.78f, 0.38f}},
        {"silver", {0.78f, 0.80f, 0.84f}}, {"red", {0.88f, 0.26f, 0.24f}},
        {"blue", {0.25f, 0.50f, 0.92f}},   {"purple", {0.62f, 0.36f, 0.86f}},
        {"wood", {0.55f, 0.36f, 0.20f}},   {"felt", {0.12f, 0.42f, 0.30f}},
    };
    for (const auto& n : named) {
        if (text == n.name) {
            *out = n.c;
            return true;
        }
    }
    if (text.size() == 7 && text[0] == '#') {
        unsigned v = 0;
        for (size_t i = 1; i < 7; ++i) {
            char ch = text[i];
            int d = (ch >= '0' && ch <= '9')   ? ch - '0'
                    : (ch >= 'a' && ch <= 'f') ? ch - 'a' + 10
                    : (ch >= 'A' && ch <= 'F') ? ch - 'A' + 10
                                               : -1;
            if (d < 0) return false;
            // Each digit shifts the earlier ones up by four bits, leaving red in the top byte:
            // #FF8000 gives 1, 0.502 and 0.
            v = v * 16 + static_cast<unsigned>(d);
        }
        *out = glm::vec3((v >> 16) & 255, (v >> 8) & 255, v & 255) / 255.f;
        return true;
    }
    return false;
}

// Writes out only on success; on failure error, when given, names the texture and the reason.
bool FromName(GlyphPainter& glyphs, const std::string& name, Image* out, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = "texture \"" + name + "\": " + why;
        return false;
    };
    // Scene files may also write "coin_gold_10" or "felt": underscores stand for slashes.
    std::string spec = name;
    // A name that already has a slash keeps its underscores, so a caption written in the slash
    // form can contain them.
    if (spec.find('/') == std::string::npos && !spec.ends_with(".png"))
        std::replace(spec.begin(), spec.end(), '_', '/');
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t slash = spec.find('/', start);
        // A length of npos takes the rest of the string. At least one part is always added, even
        // for an empty name, so parts[0] exists.
        parts.push_back(spec.substr(start, slash == std::string::npos ? slash : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    glm::vec3 colour;
    // colour holds a value only after this has returned true, so each branch checks it before
    // painting.
    auto needColour = [&](size_t i) { return parts.size() > i && ParseColor(parts[i], &colour); };
    const std::string& kind = parts[0];
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) {
        // Refuses two dots in a row anywhere, even within a plain file name such as a..b.png.
        if (name.find("..") != std::string::npos) return fail("path leaves the resources");
        auto path = Resources::Root() / name;
        int w = 0, h = 0, n = 0;
        // The 4 makes stb_image return RGBA whatever the file holds, which the copy of w * h * 4
        // bytes depends on; n is the file's own channel count and is not used.
        unsigned char* px = stbi_load(path.string().c_str(), &w, &h, &n, 4);
        if (!px) return fail(stbi_failure_reason() ? stbi_failure_reason() : "unreadable");
        Image img(w, h);
        std::copy(px, px + static_cast<size_t>(w) * h * 4, img.rgba.begin());
        stbi_image_free(px);
        *out = std::move(img);
        return true;
    }
    if (kind == "coin" && parts.size() == 2) {
        if (!needColour(1)) return fail("unknown colour");
        *out = CoinFace(glyphs, -1, colour);  // no value: an emblem instead
        return true;
    }
    if (kind == "coin" && parts.size() == 3) {
        if (!needColour(1)) return fail("unknown colour");
        char* end = nullptr;
        long long v = std::strtoll(parts[2].c_str(), &end, 10);
        // strtoll reads an empty part as 0 and stops exactly at its end, so that case needs its
        // own test. Trailing letters, as in 10x, leave end short of the terminator.
        if (parts[2].empty() || *end != '\0') return fail("value is not a whole number");
        *out = CoinFace(glyphs, v, colour);
        return true;
    }
    if (kind == "token" && parts.size() == 3) {
        if (!needColour(1)) return fail("unknown colour");
        *out = EmojiToken(glyphs, parts[2], colour);
        return true;
    }
    // The fourth part is the optional caption; an empty one makes CardFace skip the lettering.
    if (kind == "card" && (parts.size() == 3 || parts.size() == 4)) {
        if (!needColour(1)) return fail("unknown colour");
        *out = CardFace(glyphs, parts[2], parts.size() == 4 ? parts[3] : "", colour);
        return true;
    }
    if (kind == "emoji" && parts.size() == 2) {
        Image e = glyphs.RenderEmoji(parts[1], 128);
        if (e.empty()) return fail("no such emoji in the font");
        *out = std::move(e);
        return true;
    }
    if (kind == "planks" && parts.size() == 2) {
        if (!needColour(1)) return fail("unknown colour");
        *out = Planks(colour);
        return true;
    }
    if (kind == "felt" && parts.size() <= 2) {
        glm::vec3 base(0.5f);  // neutral: the material colour tints it
        if (parts.size() == 2 && !needColour(1)) return fail("unknown colour");
        if (parts.size() == 2) base = colour;
        *out = Felt(base);
        return true;
    }
    if (name == "dot") {
        *out = SoftDot();
        return true;
    }
    return fail("unknown kind of texture");
}

}  // namespace textures

}  // namespace engine
