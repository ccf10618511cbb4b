#pragma once
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/gfx/Image.h"
#include "engine/gfx/Mesh.h"
#include "engine/gfx/ViewCamera.h"

namespace engine {

class Particles;

struct DrawMaterial {
    glm::vec4 color{1.f};     // alpha < 1 draws blended after the opaque pass
    std::string texture;      // a texture name (see Renderer::Texture); empty for none
    glm::vec3 emissive{0.f};  // added light, unaffected by shadows
    float specular = 0.2f;    // 0 matte … 1 polished metal
    bool castShadow = true;
};

struct DirectionalLight {
    glm::vec3 direction{0.3f, -1.f, -0.35f};  // the way the light travels
    glm::vec3 color{1.f, 0.96f, 0.88f};
    float intensity = 0.85f;
    glm::vec3 skyAmbient{0.50f, 0.53f, 0.62f};
    glm::vec3 groundAmbient{0.30f, 0.26f, 0.24f};
    // The shadow map covers a sphere around this point.
    glm::vec3 shadowCenter{0.f};
    float shadowRadius = 10.f;

    static DirectionalLight& Main();
};

struct RenderStats {
    int drawCalls = 0;
    int instances = 0;
    int batches = 0;
    int64_t triangles = 0;
};

// Draws the 3D scene on OpenGL 3.3 core (kept to what GLES 3.0 has). Objects are queued with
// Draw between Begin and End; End sorts them into batches of the same mesh and texture and
// draws each batch with one instanced call, so the draw calls depend on the number of kinds,
// not on the number of coins. Needs a current GL context for everything but construction.
class Renderer {
  public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    bool Init(std::string* error);
    void Shutdown();
    bool ready() const { return _ready; }

    int AddMesh(const MeshData& mesh);
    int Mesh(MeshShape shape);  // generated once, then cached

    // Textures by name: a file under the resources ("textures/felt.png") or a generated one
    // (see textures::FromName). Made on first use; -1 when the name cannot be made (logged
    // once), and such objects draw untextured.
    int Texture(const std::string& name);
    // `tint`: the material colour multiplies the texture (surfaces); otherwise the texture is a
    // picture shown in its own colours over the material colour (coin faces, icons).
    int AddTexture(const Image& img, bool repeat = false, bool tint = false);
    void SetTexture(const std::string& name, const Image& img, bool repeat = false,
                    bool tint = false);
    // The GL name and size of a texture (made on first use), for the UI's images.
    bool TextureInfo(const std::string& name, unsigned* glId, int* w, int* h);

    // Shadow map size in texels (square); 0 turns shadows off.
    void SetShadowMapSize(int size);
    // Background gradient, top and bottom of the screen.
    void SetBackground(glm::vec3 top, glm::vec3 bottom) {
        _skyTop = top;
        _skyBottom = bottom;
    }

    // Starts a frame into the currently bound framebuffer of the given pixel size.
    void Begin(const ViewCamera& camera, const DirectionalLight& light, int fbWidth, int fbHeight);
    void Draw(int mesh, const glm::mat4& model, const DrawMaterial& material);
    // Draws everything queued, then the particles.
    void End(const Particles* particles);

    const RenderStats& stats() const { return _stats; }

  private:
    struct GpuMesh {
        unsigned vao = 0, vbo = 0, ibo = 0;
        int indexCount = 0;
    };
    struct Instance {
        glm::mat4 model;
        glm::vec4 color;
        glm::vec4 emissive;  // rgb emissive, a specular
    };
    struct BatchKey {
        int mesh, texture;
        bool blended, shadow;
        bool operator<(const BatchKey& o) const {
            if (blended != o.blended) return !blended;  // opaque first
            if (mesh != o.mesh) return mesh < o.mesh;
            if (texture != o.texture) return texture < o.texture;
            return shadow < o.shadow;
        }
    };
    struct Batch {
        BatchKey key;
        size_t first, count;
    };

    void BuildBatches();
    void BindInstances(size_t first);
    void DrawShadows();
    void DrawSky();
    void DrawParticles(const Particles& particles);
    bool EnsureShadowMap();

    bool _ready = false;
    unsigned _mainProg = 0, _shadowProg = 0, _skyProg = 0, _partProg = 0;
    unsigned _instanceVbo = 0;
    size_t _instanceCapacity = 0;
    unsigned _shadowFbo = 0, _shadowTex = 0;
    int _shadowSize = 2048, _shadowBuilt = 0;
    unsigned _whiteTex = 0, _dotTex = 0;
    unsigned _emptyVao = 0;
    unsigned _partVao = 0, _partQuadVbo = 0, _partInstVbo = 0;
    size_t _partCapacity = 0;

    std::vector<GpuMesh> _meshes;
    std::vector<int> _shadowMesh;  // the mesh each one casts its shadow with
    std::map<MeshShape, int> _shapeMeshes;
    std::vector<unsigned> _textures;
    std::vector<bool> _textureTint;
    std::vector<std::pair<int, int>> _textureSizes;
    std::unordered_map<std::string, int> _textureNames;

    struct Queued {
        BatchKey key;
        Instance inst;
        float depth = 0.f;  // squared distance from the eye
    };
    std::vector<Queued> _queue;
    std::vector<Instance> _sorted;
    std::vector<Batch> _batches;

    ViewCamera _camera;
    DirectionalLight _light;
    glm::mat4 _lightVP{1.f};
    int _fbW = 1, _fbH = 1;
    glm::vec3 _skyTop{0.16f, 0.20f, 0.34f}, _skyBottom{0.04f, 0.05f, 0.10f};
    RenderStats _stats;

    struct Glyphs;
    std::unique_ptr<Glyphs> _glyphs;
};

}  // namespace engine
