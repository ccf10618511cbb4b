#pragma once
// The scene's item templates and the two markers of the drop area and the tower opening.
#include <glm/glm.hpp>

#include "core/GameTypes.h"
#include "engine/scene/Registry.h"

namespace engine {
class GameObject;
}

class SpawnTemplateConfig : public engine::Behaviour {
  public:
    static void Describe(engine::TypeBuilder<SpawnTemplateConfig>& t);
    static SpawnTemplateConfig* instance() { return s_instance; }

    // The template of a kind and size; unknown kinds give the gold coin.
    const engine::PrefabRef& GetTemplateWithType(EntityType type, int scaleIndex) const;
    glm::vec3 GetBigLocalScale(EntityType type) const;
    // Reads the big coins' scales, then removes both markers for good.
    void RemoveAllPointObject();

    glm::vec3 coinSize() const { return _coinSize; }
    glm::vec3 coinSizeWorld() const;

    void Awake() override;
    void OnDestroy() override;

    engine::PrefabRef goldCoin, greenCoin, amazonCard, coinTower, animalA, animalB, bundleDollar,
        chip, bigGoldCoin, bigGreenCoin, bigGreenTower, bundleDollar15;
    engine::GameObject* coinDropPoint = nullptr;
    engine::GameObject* towerSpawnPoint = nullptr;

  private:
    static inline SpawnTemplateConfig* s_instance = nullptr;
    glm::vec3 _coinSize{0.9f, 0.12f, 0.9f};
    glm::vec3 _bigGoldLocalScale{1.f};
    glm::vec3 _bigGreenLocalScale{1.f};
};
