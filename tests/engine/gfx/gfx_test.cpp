/*
 * Checks the graphics helpers that need no window: camera projection and picking rays, generated
 * meshes, textures painted into memory, the particle pool and image operations. The camera tests
 * share one fixed view and verify that projecting to the screen and casting a ray back agree.
 * Texture tests load fonts into a GlyphPainter first and then judge the pixels by thresholds
 * instead of comparing with stored pictures. Particles is a process-wide singleton, so its test
 * empties it before and after use.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/gfx/Image.h"
#include "engine/gfx/Mesh.h"
#include "engine/gfx/Particles.h"
#include "engine/gfx/TextureGen.h"
#include "engine/gfx/ViewCamera.h"

namespace {

using engine::ViewCamera;

// The view is portrait, 540 by 960, so its centre is pixel (270, 480). The tests below rely on
// that and on the look-at point (0, 0, 0.5).
ViewCamera TableCamera() {
    ViewCamera c;
    c.position = {0.f, 9.f, 8.f};
    c.fovY = 50.f;
    c.SetViewport(540.f, 960.f);
    c.LookAt({0.f, 0.f, 0.5f});
    return c;
}

TEST(CameraTest, WorldToScreenAndScreenRayAgree) {
    ViewCamera c = TableCamera();
    // The look-at point lands in the middle of the screen.
    glm::vec3 mid = c.WorldToScreen({0.f, 0.f, 0.5f});
    EXPECT_NEAR(mid.x, 270.f, 0.01f);
    EXPECT_NEAR(mid.y, 480.f, 0.01f);
    // z is the depth in world units. From the camera at (0, 9, 8) to the target the offset is (0,
    // 9, 7.5) in size, about 11.7; on the view axis depth and distance are the same.
    EXPECT_NEAR(mid.z, glm::length(glm::vec3(0, 9, 7.5f)), 1e-3f);

    // A point right of and nearer than the centre shows right of and below the middle.
    glm::vec3 p = c.WorldToScreen({1.f, 0.f, 3.f});
    EXPECT_GT(p.x, 270.f);
    EXPECT_GT(p.y, 480.f);

    // Round trip: the ray through any screen point passes through the world points there.
    for (glm::vec3 w :
         {glm::vec3(1.f, 0.f, 3.f), glm::vec3(-2.5f, 0.3f, -2.f), glm::vec3(2.8f, 1.f, 4.f)}) {
        glm::vec3 s = c.WorldToScreen(w);
        engine::Ray r = c.ScreenPointToRay(s.x, s.y);
        EXPECT_NEAR(glm::length(r.direction), 1.f, 1e-5f);
        // With a unit direction this dot product is the distance along the ray to the point
        // closest to w, so the next check measures how far the ray misses w sideways.
        float t = glm::dot(w - r.origin, r.direction);
        EXPECT_LT(glm::length(r.At(t) - w), 1e-3f) << w.x << "," << w.y << "," << w.z;
    }
    // Behind the camera: negative depth.
    EXPECT_LT(c.WorldToScreen({0.f, 12.f, 12.f}).z, 0.f);
}

TEST(CameraTest, TapRayMeetsTheTablePlane) {
    ViewCamera c = TableCamera();
    engine::Ray r = c.ScreenPointToRay(270.f, 480.f);
    float t = 0.f;
    ASSERT_TRUE(engine::RayPlane(r, {0, 0, 0}, {0, 1, 0}, &t));
    EXPECT_NEAR(r.At(t).x, 0.f, 1e-3f);
    EXPECT_NEAR(r.At(t).z, 0.5f, 1e-3f);
    // This camera looks down steeply enough that even the top edge of the screen sees table.
    engine::Ray up = c.ScreenPointToRay(270.f, 0.f);
    // The view axis points about 50 degrees below the horizon (9 down over 7.5 forward). Half of
    // the 50 degree field of view takes off 25, so the top edge still points about 25 degrees down
    // and meets the plane.
    EXPECT_TRUE(engine::RayPlane(up, {0, 0, 0}, {0, 1, 0}, &t));
    // A ray pointing away from the plane misses it; a parallel one too.
    engine::Ray away{{0, 1, 0}, {0, 1, 0}};
    // The line would cross the plane at t = -1, behind the ray's start, which counts as a miss.
    EXPECT_FALSE(engine::RayPlane(away, {0, 0, 0}, {0, 1, 0}, &t));
    engine::Ray flat{{0, 1, 0}, {1, 0, 0}};
    EXPECT_FALSE(engine::RayPlane(flat, {0, 0, 0}, {0, 1, 0}, &t));
}

TEST(MeshTest, ShapesAreClosedOutwardFacingAndUnitSized) {
    using engine::MeshShape;
    for (MeshShape shape : {MeshShape::Coin, MeshShape::Box, MeshShape::Cylinder, MeshShape::Sphere,
                            MeshShape::Card, MeshShape::Quad}) {
        SCOPED_TRACE(engine::meshes::ShapeName(shape));
        engine::MeshData m = engine::meshes::Make(shape);
        ASSERT_FALSE(m.indices.empty());
        ASSERT_EQ(m.indices.size() % 3, 0u);
        // Starts inverted, so the first vertex replaces both bounds.
        glm::vec3 lo(1e9f), hi(-1e9f);
        for (const auto& v : m.vertices) {
            lo = glm::min(lo, v.position);
            hi = glm::max(hi, v.position);
            EXPECT_NEAR(glm::length(v.normal), 1.f, 1e-4f);
        }
        // Width and depth must be 1 so that a scale equals a size in world units. Height is not
        // checked here, as the list includes flat shapes.
        EXPECT_NEAR(hi.x - lo.x, 1.f, 1e-4f);
        EXPECT_NEAR(hi.z - lo.z, 1.f, 1e-4f);
        // Counter-clockwise triangles: the face normal agrees with the vertex normals.
        int bad = 0;
        for (size_t i = 0; i < m.indices.size(); i += 3) {
            ASSERT_LT(m.indices[i + 2], m.vertices.size());
            const auto& a = m.vertices[m.indices[i]];
            const auto& b = m.vertices[m.indices[i + 1]];
            const auto& c = m.vertices[m.indices[i + 2]];
            glm::vec3 fn = glm::cross(b.position - a.position, c.position - a.position);
            // A triangle with two corners at a pole has no area and so no direction; its zero dot
            // product would otherwise be counted as bad below.
            if (glm::length(fn) < 1e-6f) continue;  // degenerate at the sphere poles
            // The summed vertex normals stand for the outward side, which works for smooth shading
            // too, where a vertex normal differs from the face normal. Reversed winding makes the
            // dot product negative.
            if (glm::dot(fn, a.normal + b.normal + c.normal) <= 0.f) ++bad;
        }
        EXPECT_EQ(bad, 0);
    }
}

TEST(MeshTest, CoinShowsItsTextureOnTheFacesOnly) {
    engine::MeshData m = engine::meshes::Coin(16);
    for (const auto& v : m.vertices) {
        bool cap = std::abs(v.normal.y) > 0.99f;
        // uv.z acts as a texture switch: 1 on the two caps, whose normals point along y, and 0 on
        // the rim.
        EXPECT_EQ(v.uv.z, cap ? 1.f : 0.f);
        if (cap) {
            EXPECT_GE(v.uv.x, 0.f);
            EXPECT_LE(v.uv.x, 1.f);
        }
    }
    engine::MeshShape s;
    EXPECT_TRUE(engine::meshes::ShapeFromName("card", &s));
    EXPECT_EQ(s, engine::MeshShape::Card);
    EXPECT_FALSE(engine::meshes::ShapeFromName("teapot", &s));
}

TEST(TextureGenTest, ShortNumbers) {
    // Digits are cut, not rounded: 999999 gives "999k" and not "1000k". One decimal is shown below
    // ten units (1500 is "1.5k"), but 12345 is plain "12k" and a zero decimal is dropped. The last
    // value does not fit in 32 bits.
    struct {
        int64_t v;
        const char* s;
    } cases[] = {
        {0, "0"},       {5, "5"},         {999, "999"},    {1000, "1k"}, {1500, "1.5k"},
        {12345, "12k"}, {999999, "999k"}, {3000000, "3m"}, {-20, "-20"}, {2500000000, "2.5b"}};
    for (auto& c : cases)
        EXPECT_EQ(engine::ShortNumber(c.v), c.s) << c.v;
}

// Fraction of pixels whose colour differs clearly from the most common one.
double Detail(const engine::Image& img) {
    int varied = 0;
    // The reference is one sampled pixel at half the width and a quarter of the height; no colours
    // are counted, so the measure depends on that spot being plain background.
    glm::u8vec4 ref = img.At(img.width / 2, img.height / 4);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            // Widened to signed integers first, because a difference of unsigned bytes would wrap
            // round.
            glm::ivec4 d = glm::ivec4(img.At(x, y)) - glm::ivec4(ref);
            if (std::abs(d.r) + std::abs(d.g) + std::abs(d.b) > 90) ++varied;
        }
    return static_cast<double>(varied) / (img.width * img.height);
}

TEST(TextureGenTest, CoinFacesCarryTheirValue) {
    engine::GlyphPainter glyphs;
    std::string err;
    ASSERT_TRUE(glyphs.LoadText(engine::fonts::kSansBold, &err)) << err;
    engine::Image five = engine::textures::CoinFace(glyphs, 5, {0.96f, 0.74f, 0.22f}, 128);
    engine::Image twenty = engine::textures::CoinFace(glyphs, 20, {0.96f, 0.74f, 0.22f}, 128);
    ASSERT_EQ(five.width, 128);
    EXPECT_EQ(five.At(0, 0).a, 0);      // round: corners clear
    EXPECT_EQ(five.At(64, 64).a, 255);  // centre opaque
    EXPECT_NE(five.rgba, twenty.rgba);  // the digits differ
    // Ink of the digits sits in the middle of the face.
    glm::u8vec4 field = five.At(64, 20);
    int ink = 0;
    // A 40 by 40 window around the centre, 1600 pixels. Ink is a pixel at least 61 darker in red
    // than the plain face sampled near the top edge, so the digits must be dark on light.
    for (int y = 44; y < 84; ++y)
        for (int x = 44; x < 84; ++x)
            if (five.At(x, y).r + 60 < field.r) ++ink;
    EXPECT_GT(ink, 40);

    EXPECT_FALSE(glyphs.LoadText("/nonexistent/font.ttf", &err));
    EXPECT_NE(err.find("/nonexistent/font.ttf"), std::string::npos);
}

TEST(TextureGenTest, EmojiRenderInColour) {
    engine::GlyphPainter glyphs;
    std::string err;
    ASSERT_TRUE(glyphs.LoadEmoji(engine::fonts::kEmoji, &err)) << err;
    engine::Image dog = glyphs.RenderEmoji("\xF0\x9F\x90\xB6", 64);  // dog face
    ASSERT_EQ(dog.width, 64);
    int coloured = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            auto c = dog.At(x, y);
            // Grey pixels have nearly equal channels, so a gap above 30 means real colour. The
            // alpha limit leaves out soft edges.
            if (c.a > 200 && (std::abs(c.r - c.g) > 30 || std::abs(c.g - c.b) > 30)) ++coloured;
        }
    EXPECT_GT(coloured, 200);
    EXPECT_TRUE(glyphs.RenderEmoji("A", 64).empty());  // not in the emoji font
    EXPECT_TRUE(glyphs.RenderEmoji("", 64).empty());
}

TEST(TextureGenTest, TexturesByName) {
    engine::GlyphPainter glyphs;
    std::string err;
    glyphs.LoadText(engine::fonts::kSansBold, &err);
    glyphs.LoadEmoji(engine::fonts::kEmoji, &err);
    // Names are split into parts by slashes, and a part has to be valid as a whole: "5x" is not
    // read as 5, "#12345z" is not a colour, and a surplus part is refused.
    struct {
        const char* name;
        bool ok;
    } cases[] = {
        {"coin/gold/20", true},
        {"coin/#33aa55/5", true},
        {"token/purple/\xF0\x9F\x90\xBC", true},
        {"card/blue/\xF0\x9F\x8E\x81/$10", true},
        {"planks/wood", true},
        {"dot", true},
        {"emoji/\xF0\x9F\x92\xB0", true},
        {"coin/gold", true},     // no value: an emblem
        {"coin_gold_10", true},  // the underscore spelling of scene files
        {"felt", true},
        {"felt_red", true},
        {"coin/gold/5/6", false},
        {"coin/plaid/5", false},
        {"coin/gold/5x", false},
        {"coin/#12345z/5", false},
        {"emoji/A", false},
        {"sparkles", false},
        {"../secret.png", false},
        {"textures/missing.png", false},
    };
    for (auto& c : cases) {
        engine::Image img;
        // Cleared for each case so that an earlier message cannot satisfy the check that the error
        // quotes this name.
        err.clear();
        bool ok = engine::textures::FromName(glyphs, c.name, &img, &err);
        EXPECT_EQ(ok, c.ok) << c.name << ": " << err;
        if (ok) {
            EXPECT_FALSE(img.empty()) << c.name;
        } else {
            EXPECT_NE(err.find(c.name), std::string::npos) << err;
        }
    }
    engine::Image card;
    ASSERT_TRUE(engine::textures::FromName(glyphs, "card/blue/\xF0\x9F\x8E\x81/$10", &card, &err));
    EXPECT_GT(Detail(card), 0.05);  // emoji and caption drawn, not a flat card
}

TEST(ParticlesTest, BurstsSpreadFallAndExpire) {
    // The pool is shared by the process, so particles left by other code would spoil the exact
    // counts.
    engine::Particles& p = engine::Particles::instance();
    p.Clear();
    engine::ParticleBurst b;
    b.position = {1.f, 2.f, 3.f};
    b.count = 50;
    b.life = 0.5f;
    b.spread = 0.3f;
    p.Burst(b);
    ASSERT_EQ(p.alive(), 50u);
    // A narrow upward spray: every particle starts going up.
    for (const auto& q : p.live())
        EXPECT_GT(q.velocity.y, 0.f);
    // Six steps make 0.3 s, inside the 0.5 s life, so particles remain to be averaged and the
    // spray is still above its start at y = 2.
    for (int i = 0; i < 6; ++i)
        p.Update(0.05f);
    float meanY = 0.f;
    for (const auto& q : p.live())
        meanY += q.position.y;
    EXPECT_GT(meanY / static_cast<float>(p.alive()), 2.f);
    p.Update(0.f);  // no time, no change
    // Another 1.0 s brings the age to 1.3 s, well past the life of 0.5 s.
    for (int i = 0; i < 20; ++i)
        p.Update(0.05f);
    EXPECT_EQ(p.alive(), 0u);

    p.SetCapacity(30);
    p.Burst(b);
    // A burst of 50 into a pool of 30 is cut to the capacity. The larger capacity is set again
    // afterwards because the singleton outlives this test.
    EXPECT_EQ(p.alive(), 30u);
    p.SetCapacity(4096);
    p.Clear();
}

TEST(ImageTest, BlendScaleFlipAndWrite) {
    engine::Image img(4, 2, {0, 0, 255, 255});
    img.Blend(0, 0, {1.f, 0.f, 0.f, 0.5f});
    auto c = img.At(0, 0);
    // Half red over blue gives 127.5 in both channels, so a tolerance of 1 accepts either
    // rounding. The opaque background keeps alpha at 255.
    EXPECT_NEAR(c.r, 128, 1);
    EXPECT_NEAR(c.b, 127, 1);
    EXPECT_EQ(c.a, 255);
    img.Set(1, 1, {9, 9, 9, 255});
    img.FlipVertical();
    EXPECT_EQ(img.At(1, 0).r, 9);
    EXPECT_EQ(img.At(-1, 0).a, 0);  // outside reads clear
    img.Set(99, 99, {1, 1, 1, 1});  // outside writes vanish

    engine::Image src(2, 2, {255, 255, 255, 255});
    engine::Image dst(8, 8, {0, 0, 0, 0});
    // The 2 by 2 source is stretched over pixels 2 to 5 on both axes, so (3, 3) is covered and (0,
    // 0) stays clear.
    dst.DrawScaled(src, 2, 2, 4, 4);
    EXPECT_EQ(dst.At(3, 3).a, 255);
    EXPECT_EQ(dst.At(0, 0).a, 0);

    std::string err;
    EXPECT_FALSE(engine::WritePng(engine::Image(), "/tmp/x.png", &err));
    EXPECT_FALSE(engine::WritePng(dst, "/nonexistent-dir/x.png", &err));
    EXPECT_NE(err.find("nonexistent"), std::string::npos);
}

}  // namespace
