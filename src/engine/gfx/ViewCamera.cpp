/*
 * Turns a position, a rotation and a lens into view and projection matrices and uses them both
 * ways: WorldToScreen takes a point to pixels, ScreenPointToRay takes a pixel to a ray. RayPlane
 * then gives the distance at which such a ray meets a plane. The matrices are rebuilt on each
 * call, so changed fields count at once.
 */
#include "engine/gfx/ViewCamera.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace engine {

ViewCamera& ViewCamera::Main() {
    static ViewCamera camera;
    return camera;
}

void ViewCamera::LookAt(const glm::vec3& target, const glm::vec3& up) {
    glm::vec3 f = target - position;
    if (glm::dot(f, f) < 1e-12f) return;
    f = glm::normalize(f);
    glm::vec3 u = up;
    // An up vector nearly parallel to the view leaves no sideways axis; looking straight down with
    // the default up therefore puts world -z at the top of the screen.
    if (std::abs(glm::dot(f, glm::normalize(u))) > 0.999f) u = glm::vec3(0.f, 0.f, -1.f);
    // quatLookAt gives the rotation whose -z looks along f.
    rotation = glm::quatLookAt(f, glm::normalize(u));
}

glm::mat4 ViewCamera::View() const {
    glm::mat4 world = glm::translate(glm::mat4(1.f), position) * glm::mat4_cast(rotation);
    return glm::inverse(world);
}

glm::mat4 ViewCamera::Projection() const {
    return glm::perspective(glm::radians(fovY), width / height, nearPlane, farPlane);
}

glm::vec3 ViewCamera::WorldToScreen(const glm::vec3& world) const {
    glm::vec4 view = View() * glm::vec4(world, 1.f);
    glm::vec4 clip = Projection() * view;
    float depth = -view.z;
    if (std::abs(clip.w) < 1e-9f) return {0.f, 0.f, depth};
    glm::vec3 ndc = glm::vec3(clip) / clip.w;
    // With the default camera the world origin lands at (270, 480) with depth 10.
    return {(ndc.x * 0.5f + 0.5f) * width, (0.5f - ndc.y * 0.5f) * height, depth};
}

Ray ViewCamera::ScreenPointToRay(float x, float y) const {
    float nx = x / width * 2.f - 1.f;
    float ny = 1.f - y / height * 2.f;
    glm::mat4 inv = glm::inverse(ViewProjection());
    glm::vec4 a = inv * glm::vec4(nx, ny, -1.f, 1.f);
    glm::vec4 b = inv * glm::vec4(nx, ny, 1.f, 1.f);
    glm::vec3 pa = glm::vec3(a) / a.w, pb = glm::vec3(b) / b.w;
    Ray r;
    r.origin = position;
    r.direction = glm::normalize(pb - pa);
    return r;
}

bool RayPlane(const Ray& ray, const glm::vec3& point, const glm::vec3& normal, float* t) {
    float d = glm::dot(normal, ray.direction);
    if (std::abs(d) < 1e-8f) return false;
    // From (0, 0, 10) along -z to the plane z = 0 with normal +z: -10 / -1 gives t = 10.
    float tt = glm::dot(point - ray.origin, normal) / d;
    if (tt < 0.f) return false;
    if (t) *t = tt;
    return true;
}

}  // namespace engine
