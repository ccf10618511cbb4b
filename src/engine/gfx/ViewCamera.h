#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

struct Ray {
    glm::vec3 origin{0.f};
    glm::vec3 direction{0.f, 0.f, -1.f};  // unit length
    glm::vec3 At(float t) const { return origin + direction * t; }
};

// A perspective camera. The world is right-handed with y up; the camera looks down its local
// -z. Screen points are window pixels with the origin top left and y down, the same space as
// pointer events.
class ViewCamera {
  public:
    glm::vec3 position{0.f, 0.f, 10.f};
    glm::quat rotation{1.f, 0.f, 0.f, 0.f};
    float fovY = 60.f;  // degrees
    float nearPlane = 0.1f;
    float farPlane = 200.f;
    float width = 540.f, height = 960.f;  // viewport in pixels

    // The camera the game draws with and casts taps from. Scenes place it; the window host
    // (or the headless loop) keeps its viewport at the window size.
    static ViewCamera& Main();

    void SetViewport(float w, float h) {
        width = w > 1.f ? w : 1.f;
        height = h > 1.f ? h : 1.f;
    }
    // Turns the camera so that it looks at `target` with `up` as close to screen up as it gets.
    void LookAt(const glm::vec3& target, const glm::vec3& up = {0.f, 1.f, 0.f});

    glm::mat4 View() const;
    glm::mat4 Projection() const;
    glm::mat4 ViewProjection() const { return Projection() * View(); }
    glm::vec3 Forward() const { return rotation * glm::vec3(0.f, 0.f, -1.f); }

    // x, y in pixels; z is the distance in front of the camera along its view direction
    // (negative behind it, where x and y mean nothing).
    glm::vec3 WorldToScreen(const glm::vec3& world) const;
    // The ray from the eye through a screen point.
    Ray ScreenPointToRay(float x, float y) const;
};

// Where a ray meets the plane through `point` with normal `normal`; false when it runs
// parallel to the plane or the plane is behind it.
bool RayPlane(const Ray& ray, const glm::vec3& point, const glm::vec3& normal, float* t);

}  // namespace engine
