#pragma once
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <vector>

// Snapshot of the items on the table (saved as "WorldData"). The entry lists hold shared
// buffers so the once-per-second refresh can rewrite the same arrays in place; a null entry is
// what a corrupt save may contain and is skipped on restore.
struct WorldData {
    using IntEntry = std::shared_ptr<std::vector<int32_t>>;
    using FloatEntry = std::shared_ptr<std::vector<float>>;

    int32_t version = 0;
    // Per item: kind, flagIndex (coin value or id), scaleIndex, is15Boundle (1/0).
    std::vector<IntEntry> entityTypeList;
    // Per item, same order: position x, y, z, then rotation quaternion x, y, z, w.
    std::vector<FloatEntry> entityTransformList;
    float slotBucketTweenPos = 0.f;
    float wallTweenPos = 0.f;
    // Won coin towers not built yet, per tower: kind, layers, big (1/0). Kept until built so a
    // quit never loses one.
    std::vector<std::vector<int32_t>> towerQueue;

    // Compares the contents of the entries, not the buffers.
    bool operator==(const WorldData& o) const;
};

// A private copy of the record in a few flat buffers, for writing it on another thread: the
// entry buffers above are rewritten in place by the table's refresh, so a worker must never read
// them. Taking it costs a copy of the numbers and no allocation per item.
struct WorldDataCopy {
    int32_t version = 0;
    float slotBucketTweenPos = 0.f;
    float wallTweenPos = 0.f;
    std::vector<int32_t> ints, intSizes;  // entries back to back; a size of -1 is a null entry
    std::vector<float> floats;
    std::vector<int32_t> floatSizes;

    static WorldDataCopy Of(const WorldData& d);
    nlohmann::json ToJson() const;  // exactly what to_json gives for the original
};

void to_json(nlohmann::json& j, const WorldData& d);
void from_json(const nlohmann::json& j, WorldData& d);
