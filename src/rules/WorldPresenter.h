#pragma once
// The table snapshot: every item on the table (kind, value, size, pose) plus the positions of
// the slot bucket's and the side walls' motions, saved so a returning player finds the same
// table. Refreshed once per second by the main scene; read once by the spawner at start.
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <vector>

#include "core/GameTypes.h"
#include "core/SDataManager.h"
#include "core/SPresenter.h"
#include "records/WorldData.h"

// One item to restore onto the table (also what the main scene reports of a live item).
struct EntityShowInfo {
    EntityType entityType = EntityType::GoldCoin;
    int32_t flagIndex = 0;  // coin value, card or figure id
    int32_t scaleIndex = 0;
    glm::vec3 position{0.f};
    // x, y, z, w as saved; all zero when the save had no rotation.
    glm::quat rotation{0.f, 0.f, 0.f, 0.f};
    bool is15Boundle = false;

    // "entityType:<kind>, flagIndex:<value>, pos:(x, y, z), rotation:(x, y, z, w)"
    std::string ToString() const;
};

class WorldPresenter : public SPresenter {
  public:
    static constexpr size_t TYPE_ENTRY_SIZE = 4;
    static constexpr size_t TRANSFORM_ENTRY_SIZE = 7;

    void Init() override;
    void OnEnter() override;
    nlohmann::json StateJson() const override;

    // Built at OnEnter from the save; consumed once by the spawner.
    const std::vector<EntityShowInfo>& entityShowList() const { return _entityShowList; }

    // Replaces the snapshot with `items`, in order. `toInfo(item)` describes one item. Reuses
    // one buffer per index, so a refresh allocates nothing once the caches are large enough.
    template <class Items, class ToInfo>
    void UpdateEntityDataList(const Items& items, ToInfo&& toInfo) {
        size_t n = 0;
        for (auto it = std::begin(items); it != std::end(items); ++it)
            ++n;
        BeginUpdate(n);
        size_t i = 0;
        for (const auto& item : items)
            AppendEntity(i++, toInfo(item));
        EndUpdate();
    }
    void UpdateEntityDataList(const std::vector<EntityShowInfo>& items) {
        UpdateEntityDataList(items,
                             [](const EntityShowInfo& e) -> const EntityShowInfo& { return e; });
    }

    void FixCachesSize(size_t size);
    size_t cachesSize() const { return _cachesTypeList.size(); }

    float slotBucketTweenPos() const { return _data->slotBucketTweenPos; }
    void slotBucketTweenPos(float v);
    float wallTweenPos() const { return _data->wallTweenPos; }
    void wallTweenPos(float v);
    // Won towers not built yet (kind, layers, big); stored at once when it changes.
    const std::vector<std::vector<int32_t>>& towerQueue() const { return _data->towerQueue; }
    void towerQueue(const std::vector<std::vector<int32_t>>& list);

  private:
    void BeginUpdate(size_t count);
    void AppendEntity(size_t index, const EntityShowInfo& info);
    void EndUpdate();

    SDataOption<WorldData>* _option = nullptr;
    WorldData* _data = nullptr;
    std::vector<WorldData::FloatEntry> _cachesTransformList;
    std::vector<WorldData::IntEntry> _cachesTypeList;
    std::vector<EntityShowInfo> _entityShowList;
};
