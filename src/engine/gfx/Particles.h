#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

namespace engine {

struct ParticleBurst {
    glm::vec3 position{0.f};
    int count = 24;
    glm::vec4 color{1.f, 0.85f, 0.3f, 1.f};
    glm::vec4 colorEnd{1.f, 0.5f, 0.1f, 0.f};  // colour at the end of life
    float speed = 3.f;                         // initial speed, varied ±40 %
    glm::vec3 direction{0.f, 1.f, 0.f};        // main direction of the spray
    float spread = 0.8f;                       // 0: a jet along direction, 1: a full sphere
    float life = 0.8f;                         // seconds, varied ±30 %
    float size = 0.12f;                        // world units
    float gravity = -6.f;
};

struct Particle {
    glm::vec3 position;
    glm::vec3 velocity;
    glm::vec4 color, colorEnd;
    float age, life, size, gravity;
};

// Short sparkle and dust bursts. Simulated on the CPU every frame (headless too, so both modes
// behave alike) and drawn by the renderer as camera-facing quads in one draw call.
class Particles {
  public:
    static Particles& instance();

    void Burst(const ParticleBurst& b);
    void Update(float dt);
    void Clear() { _live.clear(); }
    size_t alive() const { return _live.size(); }
    const std::vector<Particle>& live() const { return _live; }
    // Oldest particles give way past this many.
    void SetCapacity(size_t n) { _capacity = n; }

  private:
    float Next();  // 0..1, own generator: bursts must not disturb the game's random sequence
    std::vector<Particle> _live;
    size_t _capacity = 4096;
    uint32_t _seed = 0x9E3779B9u;
};

}  // namespace engine
