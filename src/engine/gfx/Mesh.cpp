/*
 * Generates the unit-sized shapes as triangle lists and maps shapes to and from their names. The
 * helpers append a piece (a quad, a disc cap, a round side) to a MeshData, offsetting indices by
 * the vertices already there, so pieces combine in any order. Triangles wind counter-clockwise
 * seen from outside, which the renderer's back-face culling depends on.
 */
#include "engine/gfx/Mesh.h"

#include <cmath>
#include <glm/gtc/constants.hpp>

namespace engine::meshes {

namespace {
// Corners go a, b, c, d counter-clockwise, starting at the picture's bottom left, since v = 0 is
// the top row. The four vertices are not shared with other quads, so each face keeps its own flat
// normal.
void AddQuad(MeshData& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 n,
             float tex) {
    auto base = static_cast<uint32_t>(m.vertices.size());
    m.vertices.push_back({a, n, {0.f, 1.f, tex}});
    m.vertices.push_back({b, n, {1.f, 1.f, tex}});
    m.vertices.push_back({c, n, {1.f, 0.f, tex}});
    m.vertices.push_back({d, n, {0.f, 0.f, tex}});
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// Six faces of the unit cube; `texOn(face)` says which faces show the texture.
template <class F>
MeshData BoxWith(F texOn) {
    MeshData m;
    const float h = 0.5f;
    // Each face: corners counter-clockwise seen from outside, normal.
    AddQuad(m, {-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h}, {0, 1, 0}, texOn(0));       // +y
    AddQuad(m, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {0, -1, 0}, texOn(1));  // -y
    AddQuad(m, {-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}, {0, 0, 1}, texOn(2));       // +z
    AddQuad(m, {h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {0, 0, -1}, texOn(3));  // -z
    AddQuad(m, {h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h}, {1, 0, 0}, texOn(4));       // +x
    AddQuad(m, {-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-1, 0, 0}, texOn(5));  // -x
    return m;
}

// Disc cap at height y facing up (+1) or down (-1). Texture coordinates map the disc onto the
// whole texture; the bottom is mirrored so the image reads correctly from below.
void AddCap(MeshData& m, int segments, float y, float dir, float tex) {
    // The hub of the fan; rim vertex i is at centre + 1 + i.
    auto centre = static_cast<uint32_t>(m.vertices.size());
    glm::vec3 n(0.f, dir, 0.f);
    m.vertices.push_back({{0.f, y, 0.f}, n, {0.5f, 0.5f, tex}});
    // Runs to segments inclusive: the last rim vertex repeats the first, so the index loop can use
    // b = a + 1 without wrapping round.
    for (int i = 0; i <= segments; ++i) {
        float a = glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(segments);
        float x = std::cos(a) * 0.5f, z = std::sin(a) * 0.5f;
        // Seen from above, +x is right and +z is towards the viewer (down the image).
        float u = 0.5f + x * dir, v = 0.5f + z;
        m.vertices.push_back({{x, y, z}, n, {u, v, tex}});
    }
    for (int i = 0; i < segments; ++i) {
        auto a = centre + 1 + static_cast<uint32_t>(i), b = a + 1;
        // The angle runs from +x towards +z, which is clockwise seen from above, so the upward cap
        // has to swap a and b.
        if (dir > 0) {
            m.indices.insert(m.indices.end(), {centre, b, a});
        } else {
            m.indices.insert(m.indices.end(), {centre, a, b});
        }
    }
}

// Vertices come in top and bottom pairs, so pair i starts at base + 2 * i. The pair at the seam is
// stored twice because it needs both u = 0 and u = 1; with 24 segments that makes 50 vertices and
// 48 triangles.
void AddSide(MeshData& m, int segments, float tex) {
    auto base = static_cast<uint32_t>(m.vertices.size());
    for (int i = 0; i <= segments; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(segments);
        float a = glm::two_pi<float>() * t;
        glm::vec3 n(std::cos(a), 0.f, std::sin(a));
        m.vertices.push_back({{n.x * 0.5f, 0.5f, n.z * 0.5f}, n, {t, 0.f, tex}});
        m.vertices.push_back({{n.x * 0.5f, -0.5f, n.z * 0.5f}, n, {t, 1.f, tex}});
    }
    for (int i = 0; i < segments; ++i) {
        auto a = base + 2 * static_cast<uint32_t>(i);
        m.indices.insert(m.indices.end(), {a, a + 2, a + 1, a + 1, a + 2, a + 3});
    }
}
}  // namespace

MeshData Coin(int segments) {
    MeshData m;
    AddCap(m, segments, 0.5f, 1.f, 1.f);
    AddCap(m, segments, -0.5f, -1.f, 1.f);
    AddSide(m, segments, 0.f);
    return m;
}

MeshData Box() {
    return BoxWith([](int) { return 1.f; });
}

MeshData Cylinder(int segments) {
    MeshData m;
    AddSide(m, segments, 1.f);
    AddCap(m, segments, 0.5f, 1.f, 1.f);
    AddCap(m, segments, -0.5f, -1.f, 1.f);
    return m;
}

// Lays out a grid of rings + 1 rows from the top pole to the bottom one, each with segments + 1
// columns so that the seam has both u = 0 and u = 1. The defaults give 17 * 25 = 425 vertices.
MeshData Sphere(int rings, int segments) {
    MeshData m;
    for (int r = 0; r <= rings; ++r) {
        float v = static_cast<float>(r) / static_cast<float>(rings);
        float phi = glm::pi<float>() * v;
        for (int s = 0; s <= segments; ++s) {
            float u = static_cast<float>(s) / static_cast<float>(segments);
            float th = glm::two_pi<float>() * u;
            glm::vec3 n(std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th));
            m.vertices.push_back({n * 0.5f, n, {u, v, 1.f}});
        }
    }
    auto row = static_cast<uint32_t>(segments + 1);
    for (uint32_t r = 0; r < static_cast<uint32_t>(rings); ++r) {
        for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
            uint32_t a = r * row + s, b = a + row;
            // In the first and last rows one triangle of each pair shrinks to practically nothing,
            // because all columns meet at the pole.
            m.indices.insert(m.indices.end(), {a, a + 1, b, a + 1, b + 1, b});
        }
    }
    return m;
}

MeshData Card() {
    return BoxWith([](int face) { return face == 0 ? 1.f : 0.f; });
}

MeshData Quad() {
    MeshData m;
    const float h = 0.5f;
    AddQuad(m, {-h, 0, h}, {h, 0, h}, {h, 0, -h}, {-h, 0, -h}, {0, 1, 0}, 1.f);
    return m;
}

MeshData Make(MeshShape shape) {
    switch (shape) {
        case MeshShape::Coin:
            return Coin();
        case MeshShape::Box:
            return Box();
        case MeshShape::Cylinder:
            return Cylinder();
        case MeshShape::Sphere:
            return Sphere();
        case MeshShape::Card:
            return Card();
        case MeshShape::Quad:
            return Quad();
    }
    // Reached only by a value outside the enum; ShapeName falls back to "box" in the same way.
    return Box();
}

namespace {
struct NamedShape {
    const char* name;
    MeshShape shape;
};
// Both name lookups read this table, so a new MeshShape needs a row here as well as a case in
// Make.
constexpr NamedShape kShapes[] = {
    {"coin", MeshShape::Coin},     {"box", MeshShape::Box},   {"cylinder", MeshShape::Cylinder},
    {"sphere", MeshShape::Sphere}, {"card", MeshShape::Card}, {"quad", MeshShape::Quad},
};
}  // namespace

// The match is exact, including case. On false `shape` is left as it was; pass null to only test a
// name.
bool ShapeFromName(const std::string& name, MeshShape* shape) {
    for (const auto& s : kShapes) {
        if (name == s.name) {
            if (shape) *shape = s.shape;
            return true;
        }
    }
    return false;
}

const char* ShapeName(MeshShape shape) {
    for (const auto& s : kShapes)
        if (s.shape == shape) return s.name;
    return "box";
}

}  // namespace engine::meshes
