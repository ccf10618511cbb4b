/*
 * Holds the item templates of the table scene and answers which template, size and scale belong to
 * an item type. The fields are filled by name through Describe, and loading fails if an item
 * template is missing. Awake then publishes the instance and measures the gold coin once; later
 * size queries scale that measurement. RemoveAllPointObject ends the setup: it drops the two
 * position markers and stores the big coins' scales, which GetBigLocalScale returns for coins from
 * then on.
 */
#include "table/SpawnTemplateConfig.h"

#include "engine/scene/Components.h"
#include "engine/scene/SceneLoader.h"
#include "table/MainScene.h"

void SpawnTemplateConfig::Describe(engine::TypeBuilder<SpawnTemplateConfig>& t) {
    t.Field("goldCoin", &SpawnTemplateConfig::goldCoin)
        .Field("greenCoin", &SpawnTemplateConfig::greenCoin)
        .Field("amazonCard", &SpawnTemplateConfig::amazonCard)
        .Field("coinTower", &SpawnTemplateConfig::coinTower)
        .Field("animalA", &SpawnTemplateConfig::animalA)
        .Field("animalB", &SpawnTemplateConfig::animalB)
        .Field("bundleDollar", &SpawnTemplateConfig::bundleDollar)
        .Field("chip", &SpawnTemplateConfig::chip)
        .Field("bigGoldCoin", &SpawnTemplateConfig::bigGoldCoin)
        .Field("bigGreenCoin", &SpawnTemplateConfig::bigGreenCoin)
        .Field("bigGreenTower", &SpawnTemplateConfig::bigGreenTower)
        .Field("bundleDollar15", &SpawnTemplateConfig::bundleDollar15)
        .Field("coinDropPoint", &SpawnTemplateConfig::coinDropPoint)
        .Field("towerSpawnPoint", &SpawnTemplateConfig::towerSpawnPoint)
        .AfterRead([](SpawnTemplateConfig& c) {
            // The two point markers are left out of this check, so they may be null;
            // RemoveAllPointObject allows for that.
            for (const engine::PrefabRef* p :
                 {&c.goldCoin, &c.greenCoin, &c.amazonCard, &c.coinTower, &c.animalA, &c.animalB,
                  &c.bundleDollar, &c.chip, &c.bigGoldCoin, &c.bigGreenCoin, &c.bigGreenTower,
                  &c.bundleDollar15}) {
                if (!*p) throw engine::FieldError("every item template must be set");
            }
        });
}

void SpawnTemplateConfig::Awake() {
    s_instance = this;
    // The coin's size as the template gives it, before any scaling by the table.
    if (goldCoin) {
        auto g = goldCoin->Build();
        if (auto* r = g->GetComponentInChildren<engine::MeshRenderer>(true)) {
            glm::vec3 mn, mx;
            r->GetWorldBounds(&mn, &mx);
            // Extent of the bounding box per axis: corners at -1 and 1 give 2. Without a renderer
            // _coinSize keeps its earlier value.
            _coinSize = mx - mn;
        }
    }
}

void SpawnTemplateConfig::OnDestroy() {
    // A newer instance may have replaced this one in Awake, and its registration must survive.
    if (s_instance == this) s_instance = nullptr;
}

glm::vec3 SpawnTemplateConfig::coinSizeWorld() const {
    // Scaled on each call, so a changed sceneScale takes effect at once: size 2 at scale 0.5 gives
    // 1.
    return _coinSize * MainScene::sceneScale;
}

// Any non-zero scaleIndex picks the big variant, but only for the two coin types; the others
// ignore it.
const engine::PrefabRef& SpawnTemplateConfig::GetTemplateWithType(EntityType type,
                                                                  int scaleIndex) const {
    switch (type) {
        case EntityType::GoldCoin:
            return scaleIndex != 0 ? bigGoldCoin : goldCoin;
        case EntityType::GreenCoin:
            return scaleIndex != 0 ? bigGreenCoin : greenCoin;
        case EntityType::BundleDollar:
            return bundleDollar;
        case EntityType::AmazonCard:
            return amazonCard;
        case EntityType::AnimalA:
            return animalA;
        case EntityType::AnimalB:
            return animalB;
        case EntityType::Chip:
            return chip;
    }
    // Reached only by a value outside the cases above.
    return goldCoin;
}

glm::vec3 SpawnTemplateConfig::GetBigLocalScale(EntityType type) const {
    if (type == EntityType::GreenCoin) return _bigGreenLocalScale;
    if (type == EntityType::GoldCoin) return _bigGoldLocalScale;
    // Types without a big variant get the normal gold coin's scale, not their own template's.
    return goldCoin ? goldCoin->Build()->transform().localScale() : glm::vec3(1.f);
}

// Read the markers' positions before calling this, as both pointers are null afterwards. A second
// call skips them and just reads the scales again.
void SpawnTemplateConfig::RemoveAllPointObject() {
    for (engine::GameObject** marker : {&coinDropPoint, &towerSpawnPoint}) {
        if (*marker) {
            (*marker)->SetActive(false);
            engine::Destroy(*marker);
        }
        *marker = nullptr;
    }
    if (bigGoldCoin) _bigGoldLocalScale = bigGoldCoin->Build()->transform().localScale();
    if (bigGreenCoin) _bigGreenLocalScale = bigGreenCoin->Build()->transform().localScale();
}
