#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <vector>

namespace engine {

// uv.z weighs the material's texture against plain colour: 1 on faces that show the texture
// (a coin's faces, a card's front), 0 elsewhere (a coin's milled edge).
struct Vertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec3 uv;
};

// Triangle list on the CPU. Generated shapes are unit sized and centred on the origin, so one
// uploaded mesh serves every size through the object's scale.
struct MeshData {
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
};

enum class MeshShape { Coin, Box, Cylinder, Sphere, Card, Quad };

namespace meshes {
// Diameter 1, thickness 1 along y; textured caps (each shows the whole texture, the bottom one
// mirrored as a real coin's back is) and an untextured edge.
MeshData Coin(int segments = 24);
// Edge 1; every face shows the whole texture.
MeshData Box();
// Diameter 1, height 1 along y; texture wrapped around the side, caps textured as discs.
MeshData Cylinder(int segments = 32);
// Diameter 1, texture mapped by longitude and latitude.
MeshData Sphere(int rings = 16, int segments = 24);
// A playing-card slab, 1 × 1 × 1: only the top (+y) face shows the texture.
MeshData Card();
// A 1 × 1 square in the xz plane facing +y.
MeshData Quad();

MeshData Make(MeshShape shape);
// "coin", "box", "cylinder", "sphere", "card", "quad"; false for anything else.
bool ShapeFromName(const std::string& name, MeshShape* shape);
const char* ShapeName(MeshShape shape);
}  // namespace meshes

}  // namespace engine
