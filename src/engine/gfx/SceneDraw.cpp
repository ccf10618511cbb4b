#include "engine/gfx/SceneDraw.h"

#include <algorithm>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/gfx/Renderer.h"
#include "engine/gfx/ViewCamera.h"
#include "engine/scene/Components.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/Transform.h"

namespace engine {

namespace {
MeshShape ShapeOf(MeshKind k) {
    switch (k) {
        case MeshKind::Box:
            return MeshShape::Box;
        case MeshKind::Sphere:
            return MeshShape::Sphere;
        case MeshKind::Cylinder:
            return MeshShape::Cylinder;
        case MeshKind::Coin:
            return MeshShape::Coin;
        case MeshKind::Card:
            return MeshShape::Card;
    }
    return MeshShape::Box;
}

// Scene materials speak metallic/roughness; the renderer has one "polish" value.
float Polish(const Material& m) {
    return std::clamp(0.65f * m.metallic + 0.35f * (1.f - m.roughness), 0.f, 1.f);
}

void DrawTree(Renderer& r, const Scene& scene) {
    scene.ForEach([&r](GameObject& go) {
        if (!go.activeInHierarchy()) return;
        for (const auto& c : go.components()) {
            auto* mr = dynamic_cast<MeshRenderer*>(c.get());
            if (!mr || !mr->isLive()) continue;
            glm::mat4 m = mr->transform().localToWorldMatrix();
            m = glm::translate(m, mr->center);
            m = glm::scale(m, mr->size);
            DrawMaterial d;
            d.color = mr->material.color;
            d.texture = mr->material.texture;
            d.emissive = mr->material.emissive;
            d.specular = Polish(mr->material);
            d.castShadow = mr->castShadows;
            r.Draw(r.Mesh(ShapeOf(mr->mesh)), m, d);
        }
    });
}
bool SameView(const ViewCamera& a, const ViewCamera& b) {
    return a.position == b.position && a.rotation == b.rotation && a.fovY == b.fovY &&
           a.nearPlane == b.nearPlane && a.farPlane == b.farPlane && a.width == b.width &&
           a.height == b.height;
}
}  // namespace

void SyncViewWithScene() {
    ViewCamera& view = ViewCamera::Main();
    if (Camera* cam = Camera::main()) {
        Transform& t = cam->transform();
        view.position = t.position();
        // Scene cameras look along their +z; the drawing camera looks down its -z.
        view.rotation = t.rotation() * glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0));
        view.fovY = cam->fieldOfView;
        view.nearPlane = cam->nearClip;
        view.farPlane = cam->farClip;
    }
    DirectionalLight& light = DirectionalLight::Main();
    if (Light* l = Light::main()) {
        glm::vec3 dir = l->transform().forward();
        if (glm::dot(dir, dir) > 1e-8f) light.direction = glm::normalize(dir);
        light.color = l->color;
        light.intensity = l->intensity;
        // One ambient value in the scene: a brighter sky half and a warmer, darker ground half.
        light.skyAmbient = l->ambient * 1.5f;
        light.groundAmbient = l->ambient * glm::vec3(0.85f, 0.75f, 0.7f);
    }
    // Shadows cover what the camera sees of the table plane (y = 0), at most 30 units out.
    // The camera rarely moves: the four rays only when the view (or the light's last
    // bounds) changed since they were cast.
    static ViewCamera castFrom;
    static glm::vec3 castCenter{0.f};
    static float castRadius = -1.f;
    if (castRadius >= 0.f && SameView(castFrom, view) && light.shadowCenter == castCenter &&
        light.shadowRadius == castRadius)
        return;
    glm::vec3 lo(1e9f), hi(-1e9f);
    const float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (const auto& c : corners) {
        Ray r = view.ScreenPointToRay(c[0] * view.width, c[1] * view.height);
        float t = 0.f;
        if (!RayPlane(r, {0, 0, 0}, {0, 1, 0}, &t) || t > 30.f) t = 30.f;
        glm::vec3 p = r.At(t);
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    light.shadowCenter = (lo + hi) * 0.5f;
    light.shadowRadius = std::clamp(glm::length(hi - lo) * 0.5f, 2.f, 30.f);
    castFrom = view;
    castCenter = light.shadowCenter;
    castRadius = light.shadowRadius;
}

void DrawScene(Renderer& r) {
    SceneManager& sm = SceneManager::instance();
    if (Scene* s = sm.activeScene()) DrawTree(r, *s);
    DrawTree(r, sm.persistentScene());
}

}  // namespace engine
