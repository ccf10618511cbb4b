/*
 * Computes mesh bounds, describes the fields of the renderer's components and tracks live cameras
 * and lights. Cameras and lights join a list on entering the world and drop out on leaving it, and
 * main() picks from that list in order of entry.
 */
#include "engine/scene/Components.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Never destroyed: scenes held by other statics leave the world during exit teardown, in an
// order no translation unit controls, and must still find their lists.
std::vector<Camera*>& LiveCameras() {
    static auto* v = new std::vector<Camera*>();
    return *v;
}
std::vector<Light*>& LiveLights() {
    static auto* v = new std::vector<Light*>();
    return *v;
}

// World AABB of a local box (centre, half size) under a matrix.
void TransformBox(const glm::mat4& m, const glm::vec3& c, const glm::vec3& h, glm::vec3* mn,
                  glm::vec3* mx) {
    glm::vec3 wc = glm::vec3(m * glm::vec4(c, 1.f));
    glm::vec3 we(0.f);
    // glm indexes columns first, so m[k][i] is what local axis k adds to world axis i. Absolute
    // values give the farthest reach: half size (1, 2, 3) turned 90 degrees about z becomes (2, 1,
    // 3).
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 3; ++k)
            we[i] += std::abs(m[k][i]) * h[k];
    }
    *mn = wc - we;
    *mx = wc + we;
}
}  // namespace

void MeshRenderer::GetWorldBounds(glm::vec3* mn, glm::vec3* mx) const {
    glm::vec3 half = size * 0.5f;
    // Round shapes take their width from x alone: a cylinder of size (2, 1, 9) has half size (1,
    // 0.5, 1).
    if (mesh == MeshKind::Sphere) half = glm::vec3(size.x * 0.5f);
    if (mesh == MeshKind::Cylinder || mesh == MeshKind::Coin)
        half = glm::vec3(size.x * 0.5f, size.y * 0.5f, size.x * 0.5f);
    TransformBox(transform().localToWorldMatrix(), center, half, mn, mx);
}

glm::vec3 MeshRenderer::boundsCenter() const {
    glm::vec3 a, b;
    GetWorldBounds(&a, &b);
    return (a + b) * 0.5f;
}

glm::vec3 MeshRenderer::boundsExtents() const {
    glm::vec3 a, b;
    GetWorldBounds(&a, &b);
    return (b - a) * 0.5f;
}

void MeshRenderer::Describe(TypeBuilder<MeshRenderer>& t) {
    t.Field("mesh", &MeshRenderer::mesh)
        .Field("size", &MeshRenderer::size)
        .Field("center", &MeshRenderer::center)
        .Field("material", &MeshRenderer::material)
        .Field("castShadows", &MeshRenderer::castShadows)
        .Field("receiveShadows", &MeshRenderer::receiveShadows);
}

Camera* Camera::main() {
    auto& v = LiveCameras();
    for (Camera* c : v) {
        if (c->gameObject().CompareTag("MainCamera")) return c;
    }
    // Null when no camera is live, so callers must check.
    return v.empty() ? nullptr : v.front();
}

void Camera::OnEnterWorld() {
    LiveCameras().push_back(this);
}

void Camera::OnLeaveWorld() {
    // The list holds raw pointers; an entry left behind would let main() return a destroyed
    // camera.
    std::erase(LiveCameras(), this);
}

void Camera::Describe(TypeBuilder<Camera>& t) {
    t.Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClip", &Camera::nearClip)
        .Field("farClip", &Camera::farClip)
        .Field("clearColor", &Camera::clearColor)
        .AfterRead([](Camera& c) {
            // Written as a negated range so that NaN, which fails every comparison here, is
            // rejected too.
            if (!(c.fieldOfView > 0.f && c.fieldOfView < 180.f))
                throw FieldError("fieldOfView must lie between 0 and 180 degrees");
            if (!(c.nearClip > 0.f && c.farClip > c.nearClip))
                throw FieldError("need 0 < nearClip < farClip");
        });
}

Light* Light::main() {
    auto& v = LiveLights();
    // The light that entered first wins; when it leaves, the next in the list takes over.
    return v.empty() ? nullptr : v.front();
}

void Light::OnEnterWorld() {
    LiveLights().push_back(this);
}

void Light::OnLeaveWorld() {
    std::erase(LiveLights(), this);
}

void Light::Describe(TypeBuilder<Light>& t) {
    t.Field("color", &Light::color)
        .Field("intensity", &Light::intensity)
        .Field("shadows", &Light::shadows)
        .Field("ambient", &Light::ambient);
}

}  // namespace engine
