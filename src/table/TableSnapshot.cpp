/*
 * Moves the table between its live form and its saved form. Save walks the live entities, hands
 * them to the world presenter as plain records, stores the tower queue and marks the world data
 * for writing. For the way back, Sanitize filters saved records down to those that can be rebuilt,
 * and RestoreTowers queues the saved towers with the spawn manager.
 */
#include "table/TableSnapshot.h"

#include <spdlog/spdlog.h>
#include <cmath>

#include "core/SDataManager.h"
#include "core/SPlayer.h"
#include "table/MainScene.h"

namespace TableSnapshot {

namespace {
bool Finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

void Save(MainScene& scene) {
    WorldPresenter& world = SPlayer::world();
    // Coins of a tower under construction lie under the table: the tower itself is saved.
    struct Live {
        // A view over the scene's own list that skips tower coins while it is walked, so nothing
        // is copied. The list must not change during the walk. Both begin and ++ skip, because the
        // first entry may be a tower coin too.
        const GameEntityList& list;
        struct It {
            GameEntityList::const_iterator it, end;
            void skip() {
                while (it != end && (*it)->inTower)
                    ++it;
            }
            GameEntity* operator*() const { return *it; }
            It& operator++() {
                ++it;
                skip();
                return *this;
            }
            bool operator!=(const It& o) const { return it != o.it; }
        };
        It begin() const {
            It i{list.begin(), list.end()};
            i.skip();
            return i;
        }
        It end() const { return It{list.end(), list.end()}; }
    } live{scene.entities()};
    world.UpdateEntityDataList(live, [](GameEntity* e) {
        EntityShowInfo info;
        info.entityType = e->entityType();
        info.flagIndex = e->flagIndex();
        info.scaleIndex = e->scaleIndex();
        info.is15Boundle = e->is15Boundle;
        info.position = e->transform().position();
        info.rotation = e->transform().rotation();
        return info;
    });
    // Stored before the data is marked dirty, so items and towers go out in the same write.
    scene.spawnManager().StoreTowerQueue();
    // Written on the next frame rather than a second later, so a killed game loses at most
    // the last second of the table.
    SDataManager::instance().worldDataOption.SetDirty(true);
}

// Keeps the saved order, and bad entries do not use up room. With five entries, the second one bad
// and maxItems 3, it returns the first, third and fourth and reports 2 dropped.
std::vector<EntityShowInfo> Sanitize(const std::vector<EntityShowInfo>& saved, size_t maxItems,
                                     size_t* dropped) {
    std::vector<EntityShowInfo> out;
    out.reserve(std::min(saved.size(), maxItems));
    size_t bad = 0;
    for (const EntityShowInfo& e : saved) {
        if (out.size() >= maxItems) {
            ++bad;
            continue;
        }
        int32_t kind = static_cast<int32_t>(e.entityType);
        // Relies on Chip being the highest kind: one added after it would be dropped here until
        // this bound moves.
        if (kind < 0 || kind > static_cast<int32_t>(EntityType::Chip) || !Finite(e.position)) {
            ++bad;
            continue;
        }
        const glm::quat& q = e.rotation;
        EntityShowInfo ok = e;
        if (q.x == 0.f && q.y == 0.f && q.z == 0.f && q.w == 0.f) {
            ok.rotation = glm::quat(1.f, 0.f, 0.f, 0.f);
        } else {
            float len2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
            // A NaN or infinite component makes the squared length non-finite, and a length below
            // about 1e-6 is too short to give a reliable direction when normalised.
            if (!std::isfinite(len2) || len2 < 1e-12f) {
                ++bad;
                continue;
            }
            ok.rotation = glm::normalize(q);
        }
        out.push_back(ok);
    }
    if (dropped) *dropped = bad;
    return out;
}

void RestoreTowers(SpawnManager& spawner, const std::function<void()>& onFinish) {
    for (const auto& t : SPlayer::world().towerQueue()) {
        // A saved tower is three numbers: kind, level and a flag that counts as set only when it
        // is 1. Entries of another size or kind are skipped, and a level of 45 is cut to 30.
        if (t.size() != 3) continue;
        auto type = static_cast<EntityType>(t[0]);
        if (type != EntityType::GoldCoin && type != EntityType::GreenCoin) continue;
        int32_t level = std::clamp(t[1], 1, 30);
        spawner.AddTowerShapeToSpawnList(type, level, type == EntityType::GoldCoin ? 0.2f : 0.f,
                                         onFinish, t[2] == 1);
    }
}

}  // namespace TableSnapshot
