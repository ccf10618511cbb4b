#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "engine/gfx/Image.h"

namespace engine {

// Fonts the game draws into textures; Debian's font packages put them here.
namespace fonts {
const char* const kSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const char* const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kEmoji = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
}  // namespace fonts

// Text and emoji drawn with FreeType into images. One instance holds its faces open; it is
// used on one thread at a time.
class GlyphPainter {
  public:
    GlyphPainter();
    ~GlyphPainter();
    GlyphPainter(const GlyphPainter&) = delete;
    GlyphPainter& operator=(const GlyphPainter&) = delete;

    // False (with the reason) when the font file is missing or unreadable.
    bool LoadText(const std::string& path, std::string* error);
    bool LoadEmoji(const std::string& path, std::string* error);
    bool hasText() const;
    bool hasEmoji() const;

    // Width in pixels of UTF-8 text at `px` pixels.
    int MeasureText(const std::string& utf8, int px);
    // Draws text centred on (cx, cy) with the given colour; an outline of `outline` pixels in
    // `outlineColor` is drawn under it when outline > 0.
    void DrawText(Image& img, const std::string& utf8, int px, float cx, float cy, glm::vec4 color,
                  int outline = 0, glm::vec4 outlineColor = {0, 0, 0, 1});
    // One emoji (a code point sequence; variation selectors are ignored) as a colour picture of
    // size × size; an empty image when the font lacks it.
    Image RenderEmoji(const std::string& utf8, int size);

  private:
    struct Faces;
    std::unique_ptr<Faces> _f;
};

// Shown on coin faces: 5, 20, 1.5k, 12k, 3m.
std::string ShortNumber(int64_t value);

namespace textures {
// A coin face: metal disc with a rim and the value in the middle. `metal` is the base colour
// (gold, green, ...). Works without fonts (no digits then).
Image CoinFace(GlyphPainter& glyphs, int64_t value, glm::vec3 metal, int size = 256);
// A round token with an emoji on it (chips, animal balls).
Image EmojiToken(GlyphPainter& glyphs, const std::string& emoji, glm::vec3 base, int size = 256);
// A card front: rounded rectangle, emoji and a caption (gift cards, dollar bundles).
Image CardFace(GlyphPainter& glyphs, const std::string& emoji, const std::string& caption,
               glm::vec3 base, int size = 256);
// A soft round spot used by particles.
Image SoftDot(int size = 64);
// Fine cloth noise that tiles; a mid grey base lets the material colour show through.
Image Felt(glm::vec3 base, int size = 128);
// A tiling wood-like surface for the table.
Image Planks(glm::vec3 base, int size = 256);

// Colours by name ("gold", "green", "silver", "red", "blue", "purple", "wood", "felt") or as
// "#rrggbb".
bool ParseColor(const std::string& text, glm::vec3* out);

// Makes a texture from its name, so scene files can ask for generated pictures:
//   "coin/<colour>/<value>"                 a coin face ("coin/<colour>": with a star)
//   "token/<colour>/<emoji>"                a round token with an emoji
//   "card/<colour>/<emoji>[/<caption>]"     a card front
//   "emoji/<emoji>"                         the bare emoji
//   "planks/<colour>", "felt[/<colour>]", "dot"
//   the same with underscores: "coin_gold_10", "felt"
//   "<path>.png"                            a picture under the resources folder
// False with the reason for names it cannot make.
bool FromName(GlyphPainter& glyphs, const std::string& name, Image* out, std::string* error);
}  // namespace textures

}  // namespace engine
