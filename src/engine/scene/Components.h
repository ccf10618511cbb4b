#pragma once
// Data components the renderer reads: meshes with their material, the camera and the light.
// The scene layer only stores and loads them; drawing lives in engine/gfx.
#include <glm/glm.hpp>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"

namespace engine {

enum class MeshKind { Box, Sphere, Cylinder, Coin, Card };

template <>
struct EnumNames<MeshKind> {
    static constexpr bool defined = true;
    static inline const std::vector<std::pair<MeshKind, const char*>> list = {
        {MeshKind::Box, "box"},   {MeshKind::Sphere, "sphere"}, {MeshKind::Cylinder, "cylinder"},
        {MeshKind::Coin, "coin"}, {MeshKind::Card, "card"},
    };
};

// Surface look. `texture` names a texture the renderer knows or generates ("coin_gold_10");
// empty means plain colour.
struct Material {
    glm::vec4 color{1.f};
    std::string texture;
    glm::vec3 emissive{0.f};
    float metallic = 0.f;
    float roughness = 0.6f;
    bool operator==(const Material&) const = default;
};

template <>
struct StructFields<Material> {
    static constexpr bool defined = true;
    static void Describe(StructBuilder<Material>& b) {
        b.Field("color", &Material::color)
            .Field("texture", &Material::texture)
            .Field("emissive", &Material::emissive)
            .Field("metallic", &Material::metallic)
            .Field("roughness", &Material::roughness);
    }
};

// A procedural mesh: `size` is the full extent of the mesh in local units along x, y, z
// (a sphere uses x as its diameter; cylinders and coins stand along y with diameter x).
// Disabled renderers are not drawn.
class MeshRenderer : public Component {
  public:
    MeshKind mesh = MeshKind::Box;
    glm::vec3 size{1.f};
    glm::vec3 center{0.f};
    Material material;
    bool castShadows = true;
    bool receiveShadows = true;

    // World-space axis-aligned bounds of the mesh.
    void GetWorldBounds(glm::vec3* min, glm::vec3* max) const;
    glm::vec3 boundsCenter() const;
    glm::vec3 boundsExtents() const;  // half size
    static void Describe(TypeBuilder<MeshRenderer>& t);
};

// A perspective camera looking along its object's forward (+z) axis. The renderer owns the
// projection maths; this holds the editor values. The first live camera tagged "MainCamera"
// (else the first live camera) is the main one.
class Camera : public Component {
  public:
    float fieldOfView = 60.f;  // vertical, degrees
    float nearClip = 0.1f;
    float farClip = 200.f;
    glm::vec4 clearColor{0.08f, 0.09f, 0.12f, 1.f};
    static Camera* main();
    static void Describe(TypeBuilder<Camera>& t);

  protected:
    void OnEnterWorld() override;
    void OnLeaveWorld() override;
};

// A directional light shining along its object's forward (+z) direction.
class Light : public Component {
  public:
    glm::vec3 color{1.f};
    float intensity = 1.f;
    bool shadows = true;
    glm::vec3 ambient{0.25f};
    static Light* main();
    static void Describe(TypeBuilder<Light>& t);

  protected:
    void OnEnterWorld() override;
    void OnLeaveWorld() override;
};

}  // namespace engine
