/*
 * Decodes the saved table into items to restore, and encodes the live table back into the save.
 * The save holds two parallel lists, integers for kind and flags and floats for pose, paired by
 * index, so both must grow together. OnEnter reads them once into _entityShowList; a refresh runs
 * BeginUpdate, AppendEntity for each item and EndUpdate, using the same field order as the reader.
 * Init must bind _data before these steps, and StateJson alone copes with an unbound save.
 */
#include "rules/WorldPresenter.h"

#include <fmt/format.h>
#include <algorithm>
#include <array>

#include "engine/platform/Log.h"

namespace {

// The range test relies on the kinds from GoldCoin to Chip being numbered without gaps.
bool IsKnownKind(int32_t kind) {
    return kind >= static_cast<int32_t>(EntityType::GoldCoin) &&
           kind <= static_cast<int32_t>(EntityType::Chip);
}

bool IsCoin(EntityType t) {
    return t == EntityType::GoldCoin || t == EntityType::GreenCoin;
}

}  // namespace

std::string EntityShowInfo::ToString() const {
    return fmt::format("entityType:{}, flagIndex:{}, pos:({}, {}, {}), rotation:({}, {}, {}, {})",
                       static_cast<int32_t>(entityType), flagIndex, position.x, position.y,
                       position.z, rotation.x, rotation.y, rotation.z, rotation.w);
}

void WorldPresenter::Init() {
    _option = &SDataManager::instance().worldDataOption;
    _data = &_option->data;
}

void WorldPresenter::OnEnter() {
    _entityShowList.clear();
    const auto& types = _data->entityTypeList;
    const auto& transforms = _data->entityTransformList;
    // A save written by a crashed or foreign build may disagree with itself: restore only what
    // both lists describe, and skip entries that say too little to place an item.
    size_t count = std::min(types.size(), transforms.size());
    // Entries past the end of the shorter list have no partner and count as skipped: 10 types with
    // 8 transforms give count 8 and start skipped at 2.
    size_t skipped = std::max(types.size(), transforms.size()) - count;
    _entityShowList.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const auto& t = types[i];
        const auto& tr = transforms[i];
        // Kind and flag are the required minimum. The null and size tests must stay ahead of the
        // read of element 0.
        if (!t || !tr || t->size() < 2 || !IsKnownKind((*t)[0])) {
            ++skipped;
            continue;
        }
        EntityShowInfo info;
        info.entityType = static_cast<EntityType>((*t)[0]);
        info.flagIndex = (*t)[1];
        // The later fields are optional, so a shorter entry keeps the defaults of EntityShowInfo.
        if (t->size() > 2) info.scaleIndex = (*t)[2];
        if (t->size() > 3) info.is15Boundle = (*t)[3] == 1;
        // A coin must be worth at least 1, so a saved value of 0 or less is raised to 1.
        if (IsCoin(info.entityType) && info.flagIndex <= 0) info.flagIndex = 1;
        if (tr->size() >= 3) info.position = {(*tr)[0], (*tr)[1], (*tr)[2]};
        // The glm::quat constructor takes w first while the save stores x, y, z, w, hence index 6
        // leads. An entry of 3 to 6 floats restores its position but keeps the zero rotation.
        if (tr->size() > 6) info.rotation = glm::quat((*tr)[6], (*tr)[3], (*tr)[4], (*tr)[5]);
        _entityShowList.push_back(info);
    }
    if (skipped > 0) spdlog::warn("WorldPresenter: skipped {} unusable table entries", skipped);
    FixCachesSize(_entityShowList.size());
}

// The caches grow but never shrink, so buffers left over from a fuller table are reused later.
void WorldPresenter::FixCachesSize(size_t size) {
    if (_cachesTransformList.capacity() < size) _cachesTransformList.reserve(size);
    if (_cachesTypeList.capacity() < size) _cachesTypeList.reserve(size);
    while (_cachesTransformList.size() < size)
        _cachesTransformList.push_back(
            std::make_shared<std::vector<float>>(TRANSFORM_ENTRY_SIZE, 0.f));
    while (_cachesTypeList.size() < size)
        _cachesTypeList.push_back(std::make_shared<std::vector<int32_t>>(TYPE_ENTRY_SIZE, 0));
    if (_data->entityTypeList.capacity() < size) _data->entityTypeList.reserve(size);
    if (_data->entityTransformList.capacity() < size) _data->entityTransformList.reserve(size);
}

void WorldPresenter::BeginUpdate(size_t count) {
    FixCachesSize(count);
    // Clearing drops only the save's references; the buffers live on in the caches.
    _data->entityTypeList.clear();
    _data->entityTransformList.clear();
}

// The index must be below the count given to BeginUpdate. Cache and save share the buffer, so the
// next refresh overwrites it in place.
void WorldPresenter::AppendEntity(size_t index, const EntityShowInfo& info) {
    auto& t = *_cachesTypeList[index];
    t[0] = static_cast<int32_t>(info.entityType);
    t[1] = info.flagIndex;
    t[2] = info.scaleIndex;
    t[3] = info.is15Boundle ? 1 : 0;
    _data->entityTypeList.push_back(_cachesTypeList[index]);

    auto& tr = *_cachesTransformList[index];
    tr[0] = info.position.x;
    tr[1] = info.position.y;
    tr[2] = info.position.z;
    tr[3] = info.rotation.x;
    tr[4] = info.rotation.y;
    tr[5] = info.rotation.z;
    tr[6] = info.rotation.w;
    _data->entityTransformList.push_back(_cachesTransformList[index]);
}

void WorldPresenter::EndUpdate() {
    _option->SetDirty(false);
}

void WorldPresenter::slotBucketTweenPos(float v) {
    _data->slotBucketTweenPos = v;
    _option->SetDirty(false);
}

void WorldPresenter::wallTweenPos(float v) {
    _data->wallTweenPos = v;
    _option->SetDirty(false);
}

nlohmann::json WorldPresenter::StateJson() const {
    if (!_data) return nlohmann::json::object();  // asked before the save is bound
    // The kind's number is the index, so the seven counters must cover every value IsKnownKind
    // accepts.
    std::array<int32_t, 7> byKind{};
    for (const auto& t : _data->entityTypeList) {
        if (t && !t->empty() && IsKnownKind((*t)[0])) ++byKind[static_cast<size_t>((*t)[0])];
    }
    return {
        {"savedEntityCount", _data->entityTypeList.size()}, {"savedEntityCountByKind", byKind},
        {"entityShowCount", _entityShowList.size()},        {"cachesSize", _cachesTypeList.size()},
        {"slotBucketTweenPos", _data->slotBucketTweenPos},  {"wallTweenPos", _data->wallTweenPos}};
}

void WorldPresenter::towerQueue(const std::vector<std::vector<int32_t>>& list) {
    // An unchanged queue returns here and costs no immediate write.
    if (_data->towerQueue == list) return;
    _data->towerQueue = list;
    // A won tower is worth a lot: write it now, not a second later.
    _option->SaveNow();
}
