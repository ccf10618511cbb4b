/*
 * Spawns bursts of short-lived particles and moves them frame by frame. Burst appends to one list,
 * so the oldest stay in front and are the ones dropped over capacity; Update ages, moves and
 * removes them, and the renderer reads what is left.
 */
#include "engine/gfx/Particles.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

namespace engine {

Particles& Particles::instance() {
    static Particles p;
    return p;
}

// The state must never become 0, since xorshift would then return 0 for good.
float Particles::Next() {
    // xorshift32
    _seed ^= _seed << 13;
    _seed ^= _seed >> 17;
    _seed ^= _seed << 5;
    return static_cast<float>(_seed >> 8) / static_cast<float>(1u << 24);
}

void Particles::Burst(const ParticleBurst& b) {
    glm::vec3 dir =
        glm::length(b.direction) > 1e-6f ? glm::normalize(b.direction) : glm::vec3(0.f, 1.f, 0.f);
    // A frame around the main direction.
    glm::vec3 t = std::abs(dir.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    glm::vec3 u = glm::normalize(glm::cross(dir, t)), v = glm::cross(dir, u);
    float spread = std::clamp(b.spread, 0.f, 1.f);
    for (int i = 0; i < b.count; ++i) {
        // Uniform over a cone whose half angle grows with spread (π at 1).
        float cosMax = std::cos(spread * glm::pi<float>());
        // An even spread of the cosine covers the cone evenly: spread 0.5 gives cosMax 0, a half
        // sphere.
        float c = 1.f - Next() * (1.f - cosMax);
        float s = std::sqrt(std::max(0.f, 1.f - c * c));
        float a = Next() * glm::two_pi<float>();
        glm::vec3 d = dir * c + (u * std::cos(a) + v * std::sin(a)) * s;
        Particle p;
        p.position = b.position;
        p.velocity = d * b.speed * (0.6f + 0.8f * Next());
        p.color = b.color;
        p.colorEnd = b.colorEnd;
        p.age = 0.f;
        // The floor keeps life above zero, as the renderer divides age by it.
        p.life = std::max(0.05f, b.life * (0.7f + 0.6f * Next()));
        p.size = b.size * (0.7f + 0.6f * Next());
        p.gravity = b.gravity;
        _live.push_back(p);
    }
    if (_live.size() > _capacity)
        _live.erase(_live.begin(), _live.begin() + static_cast<long>(_live.size() - _capacity));
}

void Particles::Update(float dt) {
    if (dt <= 0.f) return;
    for (Particle& p : _live) {
        p.age += dt;
        p.velocity.y += p.gravity * dt;
        // The inner min stops a dt above 2/3 s from reversing the velocity.
        p.velocity *= 1.f - std::min(1.f, 1.5f * dt);  // air drag
        p.position += p.velocity * dt;
    }
    std::erase_if(_live, [](const Particle& p) { return p.age >= p.life; });
}

}  // namespace engine
