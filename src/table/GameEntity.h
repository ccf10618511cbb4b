#pragma once
// A physical item on the pusher table (coin, bundle, gift card, animal ball, chip): its kind,
// value and size, its registration with the scene driver, and what happens when it reaches one
// of the table's trigger volumes. MaterialConfig holds the looks per kind and value.
#include <cstdint>
#include <list>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/GameTypes.h"
#include "engine/scene/Components.h"
#include "engine/scene/Registry.h"

namespace engine {
class RigidBody;
class MeshRenderer;
class Collider;
}  // namespace engine

class GameEntity;
using GameEntityList = std::list<GameEntity*>;

// One look of a coin value.
struct ValueMaterial {
    int32_t value = 1;
    engine::Material material;
};

template <>
struct engine::StructFields<ValueMaterial> {
    static constexpr bool defined = true;
    static void Describe(StructBuilder<ValueMaterial>& b) {
        b.Field("value", &ValueMaterial::value).Field("material", &ValueMaterial::material);
    }
};

// The item looks of the scene, one instance per scene.
class MaterialConfig : public engine::Behaviour {
  public:
    static void Describe(engine::TypeBuilder<MaterialConfig>& t);
    static MaterialConfig* instance() { return s_instance; }

    // Null when the kind has no looks or the value none (the item keeps its current look).
    const engine::Material* GetMaterial(EntityType type, int32_t flagIndex) const;

    void Awake() override;
    void OnDestroy() override;

    std::vector<ValueMaterial> _goldMaterials;
    std::vector<ValueMaterial> _greenMaterials;
    std::vector<engine::Material> _chipMaterials;

  private:
    static const engine::Material* Find(const std::vector<ValueMaterial>& list,
                                        std::initializer_list<int32_t> known, int32_t value);
    static inline MaterialConfig* s_instance = nullptr;
};

class GameEntity : public engine::Behaviour {
  public:
    static void Describe(engine::TypeBuilder<GameEntity>& t);

    EntityType entityType() const { return _type; }
    int32_t flagIndex() const { return _flagIndex; }
    void flagIndex(int32_t value);
    int32_t scaleIndex() const { return _scaleIndex; }
    void scaleIndex(int32_t value);
    engine::RigidBody* rigidBody() const { return _rigidBody; }
    bool isCoin() const { return _type == EntityType::GoldCoin || _type == EntityType::GreenCoin; }

    // Registers the item with the scene driver, once.
    void AttachToScene();
    // Unregisters the item and destroys its object; nothing when already disposed.
    void RemoveSelf();

    // What a volume of this tag does to the item; the driver's trigger callback calls this.
    void OnEnterArea(const std::string& tag);
    // Items that left the table since the start, by volume tag and kind ({"ItemRewardArea":
    // {"GoldCoin": n, ...}, ...}; "Fell": thrown clear of every volume): what the scripted
    // comparisons of physics settings count.
    static nlohmann::json LeftCounts();

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnDestroy() override;

    bool is15Boundle = false;
    GameEntityList::iterator linkNode{};
    GameEntityList::iterator greenCoinLinkNode{};
    bool hasLinkNode = false;
    bool hasGreenCoinLinkNode = false;
    bool isDisposed = false;
    bool isAttachToScene = false;
    // The value the on-table sums gained when it registered; removal takes exactly this off.
    int64_t registeredValue = 0;
    // Held in a tower that is still being built: not part of the saved table.
    bool inTower = false;

  private:
    void CountLeft(const std::string& how) const;

    EntityType _type = EntityType::GoldCoin;
    engine::RigidBody* _rigidBody = nullptr;
    engine::MeshRenderer* _renderer = nullptr;
    int32_t _flagIndex = 0;
    int32_t _scaleIndex = 0;
    glm::vec3 _rawScale{1.f};
};

template <>
struct engine::EnumNames<EntityType> {
    static constexpr bool defined = true;
    static inline const std::vector<std::pair<EntityType, const char*>> list = {
        {EntityType::GoldCoin, "GoldCoin"},
        {EntityType::GreenCoin, "GreenCoin"},
        {EntityType::BundleDollar, "BundleDollar"},
        {EntityType::AmazonCard, "AmazonCard"},
        {EntityType::AnimalA, "AnimalA"},
        {EntityType::AnimalB, "AnimalB"},
        {EntityType::Chip, "Chip"},
    };
};
