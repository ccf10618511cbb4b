/*
 * Draws a frame with OpenGL from a queue of objects. Begin stores the camera and light and empties
 * the queue, Draw only adds to it, and End does the drawing: it sorts the queue into instanced
 * batches, renders the shadow map, then the sky, the objects and the particles. Meshes and
 * textures are referred to by index into growing lists, and all batches share one instance buffer
 * that is refilled every frame. Init must succeed first, with the GL context current, because
 * meshes hook into buffers it creates.
 */
#include "engine/gfx/Renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/gfx/Particles.h"
#include "engine/gfx/TextureGen.h"
#include "engine/platform/Log.h"

namespace engine {

// One light shared by the whole program; the reference is mutable, so callers adjust it in place.
DirectionalLight& DirectionalLight::Main() {
    static DirectionalLight light;
    return light;
}

namespace {

// The model matrix arrives per instance as four columns in locations 3 to 6, followed by the
// colour and the emission; AddMesh and BindInstances use the same numbers. vEmit carries the
// emissive colour in rgb and the specular strength in a.
const char* kMainVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec3 aUv;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iEmit;
uniform mat4 uViewProj;
uniform mat4 uLightVP;
out vec3 vWorld;
out vec3 vNormal;
out vec3 vUv;
out vec4 vColor;
out vec4 vEmit;
out vec4 vLight;
void main() {
    mat4 m = mat4(iM0, iM1, iM2, iM3);
    vec4 w = m * vec4(aPos, 1.0);
    // Normal of a rotated and scaled (not sheared) model: divide by the squared scales.
    vec3 s2 = vec3(dot(m[0].xyz, m[0].xyz), dot(m[1].xyz, m[1].xyz), dot(m[2].xyz, m[2].xyz));
    vNormal = mat3(m) * (aNormal / max(s2, vec3(1e-8)));
    vWorld = w.xyz;
    vUv = aUv;
    vColor = iColor;
    vEmit = iEmit;
    vLight = uLightVP * w;
    gl_Position = uViewProj * w;
}
)";

// Lights one fragment. The base colour moves from the object's colour to the texture by tex.a *
// vUv.z, so a clear texel or an untextured face shows the plain colour. Specular strength steers
// the rest: from 0 to 1 the highlight exponent goes from 12 to 96 and its weight from 0.1 to 1.2.
// Shadow returns 1, fully lit, for points outside the map, and its bias grows from 0.0015 facing
// the light to 0.0055 at a grazing angle, where depth changes fastest across a texel.
const char* kMainFs = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec3 vUv;
in vec4 vColor;
in vec4 vEmit;
in vec4 vLight;
uniform sampler2D uTex;
uniform float uTint;
uniform sampler2DShadow uShadow;
uniform int uShadowOn;
uniform float uTexel;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uSky;
uniform vec3 uGround;
uniform vec3 uEye;
out vec4 oColor;

float Shadow(float ndl) {
    if (uShadowOn == 0) return 1.0;
    vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
    if (p.z >= 1.0 || p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0) return 1.0;
    float bias = 0.0015 + 0.004 * (1.0 - ndl);
    // Four bilinear compares (each already a 2x2 filter) give soft edges at little cost.
    float s = 0.0;
    s += texture(uShadow, vec3(p.xy + vec2(-0.7, -0.7) * uTexel, p.z - bias));
    s += texture(uShadow, vec3(p.xy + vec2(0.7, -0.7) * uTexel, p.z - bias));
    s += texture(uShadow, vec3(p.xy + vec2(-0.7, 0.7) * uTexel, p.z - bias));
    s += texture(uShadow, vec3(p.xy + vec2(0.7, 0.7) * uTexel, p.z - bias));
    return s * 0.25;
}

void main() {
    vec4 tex = texture(uTex, vUv.xy);
    // Surfaces (felt, wood) are tinted by the colour; pictures (coin faces, icons) show as drawn.
    vec3 texel = tex.rgb * mix(vec3(1.0), vColor.rgb, uTint);
    vec3 base = mix(vColor.rgb, texel, tex.a * vUv.z);
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 v = normalize(uEye - vWorld);
    float spec = vEmit.a;
    float ndl = max(dot(n, uToLight), 0.0);
    float sh = Shadow(ndl);
    vec3 ambient = mix(uGround, uSky, n.y * 0.5 + 0.5);
    vec3 h = normalize(uToLight + v);
    float shininess = mix(12.0, 96.0, spec);
    float hl = pow(max(dot(n, h), 0.0), shininess) * (0.1 + 1.1 * spec) * sh;
    // Polished things reflect the sky: cheap environment term that makes metal read as metal.
    vec3 r = reflect(-v, n);
    vec3 env = mix(uGround, uSky * 1.6, clamp(r.y * 0.5 + 0.5, 0.0, 1.0));
    float fres = pow(1.0 - max(dot(n, v), 0.0), 4.0);
    // Metal shows mostly what it reflects, so its diffuse part shrinks with polish.
    vec3 c = base * (ambient * (1.0 - 0.5 * spec) + uLightColor * ndl * sh * (1.0 - 0.45 * spec))
           + uLightColor * hl * mix(vec3(1.0), base, spec)
           + env * base * spec * 0.45 + env * fres * 0.2
           + vEmit.rgb;
    // Soft shoulder so bright highlights do not clip to flat white.
    c = c / (1.0 + 0.25 * max(max(c.r, c.g), c.b));
    c *= 1.25;
    oColor = vec4(c, vColor.a);
}
)";

// Uses the same attribute locations as the main shader, so the shadow pass can draw with the same
// vertex arrays.
const char* kShadowVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
uniform mat4 uLightVP;
void main() {
    gl_Position = uLightVP * mat4(iM0, iM1, iM2, iM3) * vec4(aPos, 1.0);
}
)";

// The colour goes nowhere, as the shadow framebuffer has no colour buffer; the pass is run for its
// depth.
const char* kShadowFs = R"(#version 330 core
out vec4 oColor;
void main() { oColor = vec4(1.0); }
)";

// Vertex numbers 0, 1 and 2 become the corners (-1, -1), (3, -1) and (-1, 3). The triangle reaches
// past the screen, and vY runs from 0 at the bottom edge to 1 at the top edge of the visible part.
const char* kSkyVs = R"(#version 330 core
out float vY;
void main() {
    // One triangle covering the screen, no buffers needed.
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2) * 2.0 - 1.0;
    vY = p.y * 0.5 + 0.5;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* kSkyFs = R"(#version 330 core
in float vY;
uniform vec3 uTop;
uniform vec3 uBottom;
out vec4 oColor;
void main() { oColor = vec4(mix(uBottom, uTop, vY), 1.0); }
)";

// Corners lie at ±0.5, so iPosSize.w is the full width of the quad in world units. Spanning it
// with the camera's right and up axes keeps it facing the viewer.
const char* kPartVs = R"(#version 330 core
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iPosSize;
layout(location = 2) in vec4 iColor;
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vUv;
out vec4 vColor;
void main() {
    vec3 p = iPosSize.xyz + (uRight * aCorner.x + uUp * aCorner.y) * iPosSize.w;
    vUv = aCorner + 0.5;
    vColor = iColor;
    gl_Position = uViewProj * vec4(p, 1.0);
}
)";

const char* kPartFs = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 oColor;
void main() { oColor = vColor * texture(uTex, vUv); }
)";

// Returns 0 on failure, which is never a valid shader name, and puts the driver's log into `error`
// if one is given. The caller deletes a shader that compiled.
unsigned Compile(GLenum type, const char* src, std::string* error) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        if (error) *error = std::string("shader: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Compiles both stages and links them; any failure returns 0 with nothing left behind.
unsigned Link(const char* vs, const char* fs, std::string* error) {
    GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
    if (!v) return 0;
    GLuint f = Compile(GL_FRAGMENT_SHADER, fs, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Deleting now only marks the shaders: GL keeps them while they are attached and frees them
    // along with the program.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        if (error) *error = std::string("program: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// Gives -1 for a uniform the linker dropped as unused, and glUniform calls ignore that location.
GLint U(unsigned prog, const char* name) {
    return glGetUniformLocation(prog, name);
}

// The caller owns the returned texture. It stays bound on the active texture unit, replacing
// whatever was bound there.
unsigned Upload(const Image& img, bool repeat) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 img.rgba.data());
    // The minifying filter below reads the mipmap levels, so they have to exist for the texture to
    // be usable.
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return t;
}

}  // namespace

// Holds the painter that Texture() passes on when it makes an image from a name.
struct Renderer::Glyphs {
    GlyphPainter painter;
    bool loaded = false;
};

// The constructor and destructor are defined here because unique_ptr needs the complete Glyphs
// type to destroy it.
Renderer::Renderer() : _glyphs(std::make_unique<Glyphs>()) {}

Renderer::~Renderer() {
    // GL objects die with the context; Shutdown releases them earlier when the context lives on.
}

// Returns false with the reason in `error` when a shader program cannot be built. Until it has
// succeeded, End and Shutdown do nothing.
bool Renderer::Init(std::string* error) {
    _mainProg = Link(kMainVs, kMainFs, error);
    // Each program is linked only if the one before it worked, so `error` keeps the first failure
    // and the last handle tells whether all four exist.
    _shadowProg = _mainProg ? Link(kShadowVs, kShadowFs, error) : 0;
    _skyProg = _shadowProg ? Link(kSkyVs, kSkyFs, error) : 0;
    _partProg = _skyProg ? Link(kPartVs, kPartFs, error) : 0;
    if (!_partProg) return false;

    // Has to exist before the first AddMesh, which binds it while setting up a mesh.
    glGenBuffers(1, &_instanceVbo);
    // A core profile refuses to draw without a bound vertex array, even when the shader reads no
    // attributes; the sky uses this one.
    glGenVertexArrays(1, &_emptyVao);

    // Untextured objects sample a clear texel, so the shader shows their plain colour.
    Image clear(1, 1, {0, 0, 0, 0});
    _whiteTex = Upload(clear, true);
    _dotTex = Upload(textures::SoftDot(), false);

    // Particle quad corners and their instance buffer.
    const float corners[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
    // The corners run counter-clockwise so that four vertices form the quad as a triangle fan.
    glGenVertexArrays(1, &_partVao);
    glBindVertexArray(_partVao);
    glGenBuffers(1, &_partQuadVbo);
    glBindBuffer(GL_ARRAY_BUFFER, _partQuadVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glGenBuffers(1, &_partInstVbo);
    glBindBuffer(GL_ARRAY_BUFFER, _partInstVbo);
    glEnableVertexAttribArray(1);
    // Each particle is 8 floats: position and size, then colour. The pointer remembers the buffer
    // bound at this moment, not its storage, so DrawParticles can reallocate the buffer without
    // touching the vertex array.
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
    // A divisor of 1 steps the attribute once per particle instead of once per corner.
    glVertexAttribDivisor(1, 1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                          reinterpret_cast<void*>(4 * sizeof(float)));
    glVertexAttribDivisor(2, 1);
    glBindVertexArray(0);

    std::string ferr;
    // A missing font is only logged; the renderer still starts.
    if (!_glyphs->painter.LoadText(fonts::kSansBold, &ferr)) spdlog::warn("gfx: {}", ferr);
    if (!_glyphs->painter.LoadEmoji(fonts::kEmoji, &ferr)) spdlog::warn("gfx: {}", ferr);
    _ready = true;
    return true;
}

// Needs the context to be current. Mesh and texture ids handed out earlier are invalid afterwards;
// a second call returns at once.
void Renderer::Shutdown() {
    if (!_ready) return;
    for (auto& m : _meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    _meshes.clear();
    _shadowMesh.clear();
    _shapeMeshes.clear();
    for (unsigned t : _textures)
        glDeleteTextures(1, &t);
    _textures.clear();
    _textureTint.clear();
    _textureSizes.clear();
    _textureNames.clear();
    // _shadowTex is still 0 if no shadow map was ever made; GL ignores zero names when deleting.
    GLuint more[] = {_whiteTex, _dotTex, _shadowTex};
    glDeleteTextures(3, more);
    GLuint bufs[] = {_instanceVbo, _partQuadVbo, _partInstVbo};
    glDeleteBuffers(3, bufs);
    GLuint vaos[] = {_emptyVao, _partVao};
    glDeleteVertexArrays(2, vaos);
    if (_shadowFbo) glDeleteFramebuffers(1, &_shadowFbo);
    for (unsigned p : {_mainProg, _shadowProg, _skyProg, _partProg})
        glDeleteProgram(p);
    // Cleared so that EnsureShadowMap creates the map afresh after another Init.
    _shadowFbo = _shadowTex = 0;
    _shadowBuilt = 0;
    _ready = false;
}

// Uploads the mesh and returns its index in _meshes. The data is copied to GL, so `mesh` need not
// outlive the call.
int Renderer::AddMesh(const MeshData& mesh) {
    GpuMesh g;
    glGenVertexArrays(1, &g.vao);
    glBindVertexArray(g.vao);
    glGenBuffers(1, &g.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(Vertex)),
                 mesh.vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, uv)));
    glGenBuffers(1, &g.ibo);
    // The vertex array records this binding, so it must be made while g.vao is bound and must not
    // be undone before the array is unbound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    // Instance attributes: a model matrix, colour and emissive+specular per object.
    glBindBuffer(GL_ARRAY_BUFFER, _instanceVbo);
    // Only switches on locations 3 to 8, one step per instance. Where they read from depends on
    // the batch, so BindInstances sets the pointers before each draw.
    for (int i = 0; i < 6; ++i) {
        glEnableVertexAttribArray(3 + i);
        glVertexAttribDivisor(3 + i, 1);
    }
    glBindVertexArray(0);
    g.indexCount = static_cast<int>(mesh.indices.size());
    _meshes.push_back(g);
    int id = static_cast<int>(_meshes.size()) - 1;
    // One entry per mesh keeps _shadowMesh in step with _meshes; by default a mesh casts its own
    // shadow.
    _shadowMesh.push_back(id);
    return id;
}

// Builds a shape the first time it is asked for and returns the same id from then on.
int Renderer::Mesh(MeshShape shape) {
    auto it = _shapeMeshes.find(shape);
    if (it != _shapeMeshes.end()) return it->second;
    int id = AddMesh(meshes::Make(shape));
    _shapeMeshes[shape] = id;
    // Coins are many and small: their shadows come from a coarser coin.
    if (shape == MeshShape::Coin) _shadowMesh[id] = AddMesh(meshes::Coin(10));
    return id;
}

// The three lists grow together, so one id indexes the GL name, the tint flag and the size.
int Renderer::AddTexture(const Image& img, bool repeat, bool tint) {
    _textures.push_back(Upload(img, repeat));
    _textureTint.push_back(tint);
    _textureSizes.emplace_back(img.width, img.height);
    return static_cast<int>(_textures.size()) - 1;
}

// Replacing a texture keeps its id, so draws already queued with that id show the new picture. A
// name that failed to load before has id -1 and gets a fresh entry instead, which overwrites the
// remembered failure.
void Renderer::SetTexture(const std::string& name, const Image& img, bool repeat, bool tint) {
    auto it = _textureNames.find(name);
    if (it != _textureNames.end() && it->second >= 0) {
        glDeleteTextures(1, &_textures[it->second]);
        _textures[it->second] = Upload(img, repeat);
        _textureTint[it->second] = tint;
        _textureSizes[it->second] = {img.width, img.height};
        return;
    }
    _textureNames[name] = AddTexture(img, repeat, tint);
}

// Loads the texture if it is not there yet. Any output pointer may be null, and none is written on
// false. SetTexture deletes the GL texture it replaces, so ask for glId again after it.
bool Renderer::TextureInfo(const std::string& name, unsigned* glId, int* w, int* h) {
    int id = Texture(name);
    if (id < 0) return false;
    if (glId) *glId = _textures[id];
    if (w) *w = _textureSizes[id].first;
    if (h) *h = _textureSizes[id].second;
    return true;
}

// Returns the id for a name, making the texture on first use, or -1 for an empty or unknown name,
// which draws in plain colour.
int Renderer::Texture(const std::string& name) {
    if (name.empty()) return -1;
    auto it = _textureNames.find(name);
    if (it != _textureNames.end()) return it->second;
    Image img;
    std::string err;
    int id = -1;
    if (textures::FromName(_glyphs->painter, name, &img, &err)) {
        // Surfaces tile and take the material's tint; faces and icons clamp so their edges stay
        // clean, and keep their own colours.
        bool surface =
            name.starts_with("planks") || name.starts_with("felt") || name.ends_with(".png");
        id = AddTexture(img, surface, surface);
    } else {
        spdlog::warn("gfx: {}", err);
    }
    // Failures are stored as -1 too; otherwise every Draw with a bad name would try again and log
    // another warning.
    _textureNames[name] = id;
    return id;
}

// Only notes the size; the next End rebuilds the map. A size of 0 or less turns shadows off.
void Renderer::SetShadowMapSize(int size) {
    _shadowSize = std::clamp(size, 0, 8192);
}

// Makes the shadow map match the wanted size and returns whether there is one to use. A rebuild
// leaves the shadow framebuffer bound, so End saves the caller's target beforehand.
bool Renderer::EnsureShadowMap() {
    if (_shadowSize <= 0) return false;
    // Nothing to do while the size is unchanged, which is the normal case in each frame.
    if (_shadowBuilt == _shadowSize) return true;
    if (!_shadowTex) glGenTextures(1, &_shadowTex);
    glBindTexture(GL_TEXTURE_2D, _shadowTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, _shadowSize, _shadowSize, 0,
                 GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Makes a lookup return the result of the depth comparison, as the shader's sampler2DShadow
    // requires: 1 where the point is no farther from the light than the stored depth. With linear
    // filtering, four such results are blended.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    if (!_shadowFbo) glGenFramebuffers(1, &_shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, _shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, _shadowTex, 0);
    GLenum none = GL_NONE;
    // With only a depth attachment, colour output and reading are switched off; older GL versions
    // otherwise report the framebuffer as incomplete.
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!ok) {
        spdlog::warn("gfx: shadow map framebuffer incomplete, shadows off");
        // Size 0 keeps later frames from trying and warning again, until SetShadowMapSize asks
        // anew.
        _shadowSize = 0;
    }
    _shadowBuilt = ok ? _shadowSize : 0;
    return ok;
}

// Starts a frame: copies the camera and light, so later changes to them do not affect it, and
// resets the queue and the counters.
void Renderer::Begin(const ViewCamera& camera, const DirectionalLight& light, int fbWidth,
                     int fbHeight) {
    _camera = camera;
    _light = light;
    _fbW = std::max(1, fbWidth);
    _fbH = std::max(1, fbHeight);
    _queue.clear();
    _stats = {};
}

// Queues one object; nothing is drawn before End. An unknown mesh id is skipped silently. The
// first use of a texture name uploads it here, so the GL context must be current already.
void Renderer::Draw(int mesh, const glm::mat4& model, const DrawMaterial& m) {
    if (mesh < 0 || mesh >= static_cast<int>(_meshes.size())) return;
    Queued q;
    // Alpha below 0.999 counts as blended, so even 254/255 (about 0.996) goes through the blended
    // path and casts no shadow.
    q.key = {mesh, Texture(m.texture), m.color.a < 0.999f, m.castShadow};
    q.inst = {model, m.color, glm::vec4(m.emissive, std::clamp(m.specular, 0.f, 1.f))};
    _queue.push_back(q);
}

// Sorts the queue so that objects with equal keys are neighbours, turns each run into a batch, and
// uploads all instances in that order. Both the shadow pass and the main pass draw from the
// result.
void Renderer::BuildBatches() {
    // Within a batch, opaque objects go front to back so the depth test rejects hidden
    // fragments early (big win on software GL); blended ones back to front so they layer.
    glm::vec3 eye = _camera.position;
    for (Queued& q : _queue) {
        glm::vec3 d = glm::vec3(q.inst.model[3]) - eye;
        // The squared distance to the object's origin sorts the same as the distance and saves a
        // square root.
        q.depth = glm::dot(d, d);
    }
    std::sort(_queue.begin(), _queue.end(), [](const Queued& a, const Queued& b) {
        if (a.key < b.key) return true;
        if (b.key < a.key) return false;
        return a.key.blended ? a.depth > b.depth : a.depth < b.depth;
    });
    _sorted.clear();
    _batches.clear();
    for (size_t i = 0; i < _queue.size(); ++i) {
        const Queued& q = _queue[i];
        // Two keys are equal when neither is less than the other, so the key only needs operator<.
        bool same =
            !_batches.empty() && !(_batches.back().key < q.key) && !(q.key < _batches.back().key);
        // Opens a batch at this index; the count is raised just below. Sorted keys A, A, B become
        // A with first 0, count 2 and B with first 2, count 1.
        if (!same) _batches.push_back({q.key, i, 0});
        ++_batches.back().count;
        _sorted.push_back(q.inst);
    }
    glBindBuffer(GL_ARRAY_BUFFER, _instanceVbo);
    size_t bytes = _sorted.size() * sizeof(Instance);
    if (bytes > _instanceCapacity) {
        // Doubling keeps reallocations rare as a scene grows: with room for 1000 bytes, a need of
        // 1100 allocates 2000, and a need of 3000 allocates 3000.
        _instanceCapacity = std::max(bytes, _instanceCapacity * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_instanceCapacity), nullptr,
                     GL_STREAM_DRAW);
    } else {
        // Orphan the old storage so the driver need not wait for last frame's draws.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_instanceCapacity), nullptr,
                     GL_STREAM_DRAW);
    }
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), _sorted.data());
    _stats.batches = static_cast<int>(_batches.size());
    _stats.instances = static_cast<int>(_sorted.size());
}

// The pointers are stored in the bound vertex array, so bind the mesh's array before calling this.
void Renderer::BindInstances(size_t first) {
    // GLES 3.0 has no base instance: point the instance attributes at the batch instead.
    glBindBuffer(GL_ARRAY_BUFFER, _instanceVbo);
    size_t base = first * sizeof(Instance);
    for (int i = 0; i < 6; ++i) {
        // Reads an Instance as six vec4 of 16 bytes: four matrix columns, colour, emission. With
        // 96 bytes per instance, a batch with first = 2 starts at byte 192 and its colour at 192 +
        // 64 = 256. The struct must keep this order without gaps.
        glVertexAttribPointer(3 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(base + i * sizeof(glm::vec4)));
    }
}

// Renders the depth of the shadow casters as seen from the light and leaves the matrix in
// _lightVP, which the main pass needs to look the shadows up.
void Renderer::DrawShadows() {
    // An orthographic view from the light around the shadow sphere.
    glm::vec3 dir = glm::normalize(_light.direction);
    float r = std::max(0.5f, _light.shadowRadius);
    // Standing 2r back with the far plane at 4r puts the sphere in the middle of the range: for r
    // = 5 the eye is 10 away and the sphere covers depths 5 to 15 of 20. The spare room in front
    // catches casters between the light and the sphere.
    glm::vec3 eye = _light.shadowCenter - dir * (r * 2.f);
    // lookAt fails when up is parallel to the view direction, so a light shining almost straight
    // down or up uses z instead.
    glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    glm::mat4 view = glm::lookAt(eye, _light.shadowCenter, up);
    glm::mat4 proj = glm::ortho(-r, r, -r, r, 0.01f, r * 4.f);
    _lightVP = proj * view;

    glBindFramebuffer(GL_FRAMEBUFFER, _shadowFbo);
    glViewport(0, 0, _shadowSize, _shadowSize);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depths slightly away from the light, so that surfaces do not shadow
    // themselves through rounding; the bias in the main shader adds to this.
    glPolygonOffset(1.5f, 2.f);
    glUseProgram(_shadowProg);
    glUniformMatrix4fv(U(_shadowProg, "uLightVP"), 1, GL_FALSE, glm::value_ptr(_lightVP));
    for (const Batch& b : _batches) {
        if (!b.key.shadow || b.key.blended) continue;
        // The instances are those of the batch; only the geometry may be swapped for a coarser
        // mesh.
        const GpuMesh& m = _meshes[_shadowMesh[b.key.mesh]];
        glBindVertexArray(m.vao);
        BindInstances(b.first);
        glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(b.count));
        ++_stats.drawCalls;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
}

// Paints the gradient over the whole target without testing or writing depth. It therefore has to
// come before the objects, which then draw over it.
void Renderer::DrawSky() {
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glUseProgram(_skyProg);
    glUniform3fv(U(_skyProg, "uTop"), 1, glm::value_ptr(_skyTop));
    glUniform3fv(U(_skyProg, "uBottom"), 1, glm::value_ptr(_skyBottom));
    glBindVertexArray(_emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++_stats.drawCalls;
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
}

// Draws all live particles in one instanced call. It runs after the objects so that their depths
// can hide particles behind them.
void Renderer::DrawParticles(const Particles& particles) {
    const auto& live = particles.live();
    if (live.empty()) return;
    std::vector<float> data;
    data.reserve(live.size() * 8);
    for (const Particle& p : live) {
        // t runs from 0 at birth to 1 at the end of life, fading to the end colour and shrinking
        // to half size: at age 0.4 of 0.8, t is 0.5 and the size is 0.75 of the original.
        float t = std::clamp(p.age / p.life, 0.f, 1.f);
        glm::vec4 c = p.color + (p.colorEnd - p.color) * t;
        data.insert(data.end(), {p.position.x, p.position.y, p.position.z,
                                 p.size * (1.f - 0.5f * t), c.r, c.g, c.b, c.a});
    }
    glBindBuffer(GL_ARRAY_BUFFER, _partInstVbo);
    size_t bytes = data.size() * sizeof(float);
    if (bytes > _partCapacity) _partCapacity = std::max(bytes, _partCapacity * 2);
    // Fresh storage each frame, as for the mesh instances, avoids waiting for draws that still use
    // the old one.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_partCapacity), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data.data());

    glm::mat4 view = _camera.View();
    // The rows of the view matrix are the camera's axes in world space; glm indexes by column
    // first, so row 0 is [0][0], [1][0], [2][0].
    glm::vec3 right(view[0][0], view[1][0], view[2][0]);
    glm::vec3 up(view[0][1], view[1][1], view[2][1]);
    glUseProgram(_partProg);
    glm::mat4 vp = _camera.ViewProjection();
    glUniformMatrix4fv(U(_partProg, "uViewProj"), 1, GL_FALSE, glm::value_ptr(vp));
    glUniform3fv(U(_partProg, "uRight"), 1, glm::value_ptr(right));
    glUniform3fv(U(_partProg, "uUp"), 1, glm::value_ptr(up));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _dotTex);
    glUniform1i(U(_partProg, "uTex"), 0);
    glEnable(GL_BLEND);
    // Adding gives the same sum in any order, so particles need no sorting.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);  // additive sparkle
    // Depth is still tested but not written, so particles do not cut holes into each other.
    glDepthMask(GL_FALSE);
    glBindVertexArray(_partVao);
    glDrawArraysInstanced(GL_TRIANGLE_FAN, 0, 4, static_cast<GLsizei>(live.size()));
    ++_stats.drawCalls;
    // glClear obeys the depth mask, so without this the next frame's depth buffer would not be
    // cleared.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// Draws everything queued since Begin into the framebuffer that is bound when this is called. Pass
// null to leave out particles.
void Renderer::End(const Particles* particles) {
    if (!_ready) return;
    GLint target = 0;
    // Remembered because the shadow pass binds its own framebuffer.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
    // Has to come before DrawShadows, which walks these batches.
    BuildBatches();
    bool shadows = EnsureShadowMap();
    if (shadows) DrawShadows();

    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    glViewport(0, 0, _fbW, _fbH);
    glClearColor(_skyBottom.r, _skyBottom.g, _skyBottom.b, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    DrawSky();

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glUseProgram(_mainProg);
    glm::mat4 vp = _camera.ViewProjection();
    // The light's direction is the way it travels, while the shader wants the vector towards the
    // light.
    glm::vec3 toLight = -glm::normalize(_light.direction);
    glm::vec3 lc = _light.color * _light.intensity;
    glUniformMatrix4fv(U(_mainProg, "uViewProj"), 1, GL_FALSE, glm::value_ptr(vp));
    glUniformMatrix4fv(U(_mainProg, "uLightVP"), 1, GL_FALSE, glm::value_ptr(_lightVP));
    glUniform3fv(U(_mainProg, "uToLight"), 1, glm::value_ptr(toLight));
    glUniform3fv(U(_mainProg, "uLightColor"), 1, glm::value_ptr(lc));
    glUniform3fv(U(_mainProg, "uSky"), 1, glm::value_ptr(_light.skyAmbient));
    glUniform3fv(U(_mainProg, "uGround"), 1, glm::value_ptr(_light.groundAmbient));
    glUniform3fv(U(_mainProg, "uEye"), 1, glm::value_ptr(_camera.position));
    glUniform1i(U(_mainProg, "uShadowOn"), shadows ? 1 : 0);
    glUniform1f(U(_mainProg, "uTexel"), shadows ? 1.f / static_cast<float>(_shadowSize) : 0.f);
    glUniform1i(U(_mainProg, "uTex"), 0);
    // Unit 1 even when shadows are off: GL rejects a draw in which samplers of different types
    // share a unit, and uTex is on unit 0.
    glUniform1i(U(_mainProg, "uShadow"), 1);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadows ? _shadowTex : 0);
    // Back to unit 0, since the batch loop binds its textures on the active unit.
    glActiveTexture(GL_TEXTURE0);

    bool blending = false;
    for (const Batch& b : _batches) {
        // Blending is switched on once and stays on for the rest of the loop, so the key order
        // must place all blended batches after the opaque ones.
        if (b.key.blended && !blending) {
            blending = true;
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            // Blended objects do not write depth, so they cannot hide each other.
            glDepthMask(GL_FALSE);
        }
        const GpuMesh& m = _meshes[b.key.mesh];
        bool tex = b.key.texture >= 0;
        glBindTexture(GL_TEXTURE_2D, tex ? _textures[b.key.texture] : _whiteTex);
        glUniform1f(U(_mainProg, "uTint"), tex && _textureTint[b.key.texture] ? 1.f : 0.f);
        glBindVertexArray(m.vao);
        BindInstances(b.first);
        glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(b.count));
        ++_stats.drawCalls;
        // Counts the main pass only, whereas drawCalls also includes the shadow, sky and particle
        // draws.
        _stats.triangles += static_cast<int64_t>(m.indexCount / 3) * static_cast<int64_t>(b.count);
    }
    if (blending) {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
    glDisable(GL_CULL_FACE);
    if (particles) DrawParticles(*particles);
    // Unbinding keeps GL code that runs after the frame from changing a mesh's vertex array by
    // accident.
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_DEPTH_TEST);
}

}  // namespace engine
