#pragma once
// Puts every item onto the table: single drops along the drop line, taps, coin towers rising
// through the tower opening, the shake's big coin, won mystery items, the slot machine's coin
// drip and the saved table at start. Owned by the scene driver, which calls Init, Update and
// Destroy; timers and tower rises advance only in Update, so they stop while the table is paused.
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <list>
#include <optional>
#include <vector>

#include "core/GameTypes.h"
#include "core/STimer.h"
#include "engine/scene/Registry.h"
#include "engine/tween/Tween.h"
#include "rules/MysteryItemPresenter.h"

namespace engine {
class Transform;
class GameObject;
class RigidBody;
}  // namespace engine
class GameEntity;

// A tower layout read from a template.
struct TowerConfig {
    glm::vec3 scale{1.f};
    glm::quat rotation{1.f, 0.f, 0.f, 0.f};
    std::vector<glm::vec3> positionList1;
    std::vector<glm::vec3> positionList2;
    float height = 0.f;

    // Normal tower: children "1" and "2" hold one layer pattern each.
    void SetWithTarget(const engine::GameObject& tmpl);
    // Big tower: every grandchild is a coin position.
    void SetWithBigTower(const engine::GameObject& tmpl);
};

// One queued tower request.
struct TowerShaperInfo {
    EntityType _type = EntityType::GoldCoin;
    int32_t _level = 0;
    float _delayTime = 0.f;
    bool _isBigTower = false;
    std::function<void()> onSpawnFinish;
    bool isGoldCoin() const { return _type == EntityType::GoldCoin; }
    bool isGreenCoin() const { return _type == EntityType::GreenCoin; }
};

// Fast fall of a dropped coin and the landing effect; removes itself a second after landing.
class DropAndShakeGround : public engine::Behaviour {
  public:
    static void Describe(engine::TypeBuilder<DropAndShakeGround>&) {}
    void SetBig(bool big);
    bool isBig() const { return _isBig; }
    void Start() override;
    void Update() override;

  private:
    engine::RigidBody* _body = nullptr;
    bool _isBig = false;
    bool _landed = false;
    float _checkTimer = 0.1f;
    float _removeTimer = 1.f;
    float _lastVy = 0.f;
};

// Marker of the brand-new player's coin carpet.
class FirstPlayCoinSpawn : public engine::Behaviour {
  public:
    static void Describe(engine::TypeBuilder<FirstPlayCoinSpawn>&) {}
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    // Lays the carpet and the 15-dollar bundle when the player never had them; destroys the
    // marker in every case.
    void Spawn();
};

class SpawnManager {
  public:
    static constexpr const char* CHECK_WAIT_SPAWN_COIN = "CheckWaitSpawnCoin";
    // A saved table larger than this is a corrupt one; the rest is dropped.
    static constexpr size_t MAX_RESTORED_ITEMS = 3000;

    SpawnManager() = default;
    ~SpawnManager();
    SpawnManager(const SpawnManager&) = delete;
    SpawnManager& operator=(const SpawnManager&) = delete;

    void Init(engine::Transform* scene);
    void Update(float deltaTime);
    void Destroy();

    glm::vec3 GetDropPoint(float ratio) const;
    glm::vec3 GetDropPoint(float xRatio, float zRatio) const;
    int32_t GetFlagIndexWith(EntityType type) const;
    GameEntity* CreateEntity(EntityType type, int32_t flagIndex, const glm::vec3& position);
    void SpawnObject(EntityType type, int32_t flagIndex, float ratio, float delayTime,
                     std::function<void()> onSpawnFinish);
    void SpawnObject(EntityType type, int32_t flagIndex, glm::vec3 position, float delayTime,
                     std::function<void()> onSpawnFinish);
    // False when no coin was made (no camera, no drop line).
    // Without a ground hit the coin goes to the tap's screen ratio along the drop line only
    // when `fallbackToRatio`; otherwise nothing is made. Null when no coin was made.
    GameEntity* SpawnObjectWithTouchPoint(EntityType type, glm::vec2 touchPoint,
                                          bool fallbackToRatio = false);
    void AddTowerShapeToSpawnList(EntityType type, int32_t level, float delayTime,
                                  std::function<void()> onSpawnFinish, bool isBigTower);
    void SpawnTowerShape(EntityType type, int32_t level, float delayTime, bool isBigTower,
                         std::function<void()> onSpawnFinish);
    void SpawnMysteryItem(const std::vector<MysteryItemPresenter::SpawnItem>& spawnItems);
    void LoadEntityFromData();
    void OnEntitySpawn(GameEntity* entity);
    void CheckWaitSpawnCoin();
    void SpawnBigCoin();
    // Writes the won towers not built yet (the one being built first) to the save.
    void StoreTowerQueue();

    // Tower requests waiting for the plate, plus the one being built (saved so a won tower
    // survives a quit).
    const std::list<TowerShaperInfo>& towerQueue() const { return _towerShapeToSpawnList; }
    bool isBuildingTower() const { return _building.has_value(); }
    const TowerShaperInfo* buildingTower() const { return _building ? &*_building : nullptr; }
    size_t tweenCount() const { return _tweenList.size(); }
    const STimer& timer() const { return _timer; }
    glm::vec3 leftBound() const { return _leftBound; }
    glm::vec3 rightBound() const { return _rightBound; }
    bool isInit() const { return _scene != nullptr; }

  private:
    void OnStopHead();
    void OnSpawnMysteryEntity();
    void BuildTowerLayer(engine::GameObject* container, EntityType type, int32_t level,
                         bool isBigTower, int i, glm::vec3 base, std::function<void()> done);
    int RandomSign() const;

    engine::Transform* _scene = nullptr;
    TowerConfig _towerConfig;
    TowerConfig _bigTowerConfig;
    glm::vec3 _dropCenter{0.f}, _dropExtents{0.f};
    glm::vec3 _leftBound{0.f}, _rightBound{0.f}, _deltaBound{0.f};
    STimer _timer;
    glm::vec3 _towerSpawnPoint{0.f};
    float _towerSpawnHeight = 0.f;
    std::vector<engine::TweenPtr> _tweenList;
    std::list<TowerShaperInfo> _towerShapeToSpawnList;
    std::optional<TowerShaperInfo> _building;
    bool _listening = false;
};
