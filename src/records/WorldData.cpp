/*
 * Converts the table snapshot to and from JSON, either straight from the record or through a flat
 * copy taken for another thread. The type list and the transform list are paired by index, so a
 * null entry is carried through each step as null instead of being left out. Floats take the
 * ShortDouble route on the way out and are read back as plain numbers.
 */
#include "records/WorldData.h"

#include <charconv>
#include <type_traits>

#include "records/RecordJson.h"

using records::ReadKey;

namespace {

// A float widened to double prints with 17 digits ("0.012999999709427357"); going through the
// float's shortest text keeps the same float on reload and makes the snapshot a third the size,
// which is most of its cost to write.
double ShortDouble(float f) {
    char buf[32];
    // 0.013f gives the text "0.013", which parses to the double that prints as 0.013 again. The
    // buffer is larger than the shortest form of any float, so the error code needs no check.
    auto end = std::to_chars(buf, buf + sizeof buf, f).ptr;
    double d = f;
    std::from_chars(buf, end, d);
    return d;
}

nlohmann::json FloatsToJson(const std::vector<float>& v) {
    nlohmann::json arr = nlohmann::json::array();
    // The json class has no reserve of its own, so the underlying array is reached through
    // get_ref.
    arr.get_ref<nlohmann::json::array_t&>().reserve(v.size());
    for (float f : v)
        arr.push_back(ShortDouble(f));
    return arr;
}

template <class P>
bool SameEntries(const std::vector<P>& a, const std::vector<P>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Two nulls are equal, a null and a buffer are not. Past this branch both pointers are set
        // and can be dereferenced.
        if (!a[i] || !b[i]) {
            if (a[i] != b[i]) return false;
            continue;
        }
        if (*a[i] != *b[i]) return false;
    }
    return true;
}

template <class P>
nlohmann::json EntriesToJson(const std::vector<P>& list) {
    nlohmann::json arr = nlohmann::json::array();
    arr.get_ref<nlohmann::json::array_t&>().reserve(list.size());
    for (const auto& e : list) {
        // Writing null keeps the later items at their index, in step with the other list.
        if (!e) {
            arr.push_back(nullptr);
        } else if constexpr (std::is_same_v<typename P::element_type, std::vector<float>>) {
            arr.push_back(FloatsToJson(*e));
        } else {
            arr.push_back(*e);
        }
    }
    return arr;
}

template <class T>
void EntriesFromJson(const nlohmann::json& j, const char* key,
                     std::vector<std::shared_ptr<std::vector<T>>>& out) {
    auto it = j.find(key);
    // A missing or null key leaves the list as it was. Any other value that is not an array throws
    // at get_ref, by which time the list is already cleared.
    if (it == j.end() || it->is_null()) return;
    out.clear();
    out.reserve(it->size());
    for (const auto& e : it->get_ref<const nlohmann::json::array_t&>()) {
        if (e.is_null()) {
            out.push_back(nullptr);
        } else {
            out.push_back(std::make_shared<std::vector<T>>(e.get<std::vector<T>>()));
        }
    }
}

}  // namespace

bool WorldData::operator==(const WorldData& o) const {
    // The cheap fields come first, so the walk over all entries happens only when they agree.
    return version == o.version && slotBucketTweenPos == o.slotBucketTweenPos &&
           wallTweenPos == o.wallTweenPos && towerQueue == o.towerQueue &&
           SameEntries(entityTypeList, o.entityTypeList) &&
           SameEntries(entityTransformList, o.entityTransformList);
}

void to_json(nlohmann::json& j, const WorldData& d) {
    j = nlohmann::json::object();
    j["version"] = d.version;
    j["entityTypeList"] = EntriesToJson(d.entityTypeList);
    j["entityTransformList"] = EntriesToJson(d.entityTransformList);
    j["slotBucketTweenPos"] = ShortDouble(d.slotBucketTweenPos);
    j["wallTweenPos"] = ShortDouble(d.wallTweenPos);
    // An empty queue writes no key; from_json reads the missing key back as an empty queue.
    if (!d.towerQueue.empty()) j["towerQueue"] = d.towerQueue;
}

void from_json(const nlohmann::json& j, WorldData& d) {
    records::RequireObject(j, "WorldData");
    ReadKey(j, "version", d.version);
    EntriesFromJson(j, "entityTypeList", d.entityTypeList);
    EntriesFromJson(j, "entityTransformList", d.entityTransformList);
    ReadKey(j, "slotBucketTweenPos", d.slotBucketTweenPos);
    ReadKey(j, "wallTweenPos", d.wallTweenPos);
    // Cleared before the lookup, unlike the two lists above, which keep their contents when their
    // key is missing.
    d.towerQueue.clear();
    if (auto it = j.find("towerQueue"); it != j.end() && it->is_array()) {
        // Entries that are not three whole numbers are dropped, not fatal.
        for (const auto& e : *it) {
            if (!e.is_array() || e.size() != 3) continue;
            std::vector<int32_t> t;
            for (const auto& v : e) {
                // A value that is not an integer is skipped, which leaves t short: [1, 2.5, 0]
                // ends with two numbers and fails the size check below.
                if (v.is_number_integer()) t.push_back(v.get<int32_t>());
            }
            if (t.size() == 3) d.towerQueue.push_back(std::move(t));
        }
    }
}

namespace {

// Lays the entries end to end: {1, 2}, null, {3} becomes values 1, 2, 3 and sizes 2, -1, 1. An
// empty entry has size 0 and so stays distinct from null. Both outputs are appended to and must
// come in empty.
template <class T>
void Flatten(const std::vector<std::shared_ptr<std::vector<T>>>& list, std::vector<T>& values,
             std::vector<int32_t>& sizes) {
    size_t total = 0;
    for (const auto& e : list)
        total += e ? e->size() : 0;
    values.reserve(total);
    sizes.reserve(list.size());
    for (const auto& e : list) {
        if (!e) {
            sizes.push_back(-1);
            continue;
        }
        sizes.push_back(static_cast<int32_t>(e->size()));
        values.insert(values.end(), e->begin(), e->end());
    }
}

template <class T>
nlohmann::json FlatToJson(const std::vector<T>& values, const std::vector<int32_t>& sizes) {
    nlohmann::json arr = nlohmann::json::array();
    arr.get_ref<nlohmann::json::array_t&>().reserve(sizes.size());
    // Runs on across all entries and moves only for sizes above 0, so the sizes other than -1 must
    // add up to values.size(), as Flatten leaves them.
    size_t at = 0;
    for (int32_t n : sizes) {
        if (n < 0) {
            arr.push_back(nullptr);
            continue;
        }
        nlohmann::json entry = nlohmann::json::array();
        for (int32_t k = 0; k < n; ++k, ++at) {
            if constexpr (std::is_same_v<T, float>)
                entry.push_back(ShortDouble(values[at]));
            else
                entry.push_back(values[at]);
        }
        arr.push_back(std::move(entry));
    }
    return arr;
}

}  // namespace

// Reads the shared entry buffers, so it has to run where the refresh cannot rewrite them at the
// same time. The result holds no pointer into the record.
WorldDataCopy WorldDataCopy::Of(const WorldData& d) {
    WorldDataCopy c;
    c.version = d.version;
    c.slotBucketTweenPos = d.slotBucketTweenPos;
    c.wallTweenPos = d.wallTweenPos;
    Flatten(d.entityTypeList, c.ints, c.intSizes);
    Flatten(d.entityTransformList, c.floats, c.floatSizes);
    return c;
}

nlohmann::json WorldDataCopy::ToJson() const {
    nlohmann::json j = nlohmann::json::object();
    j["version"] = version;
    j["entityTypeList"] = FlatToJson(ints, intSizes);
    j["entityTransformList"] = FlatToJson(floats, floatSizes);
    j["slotBucketTweenPos"] = ShortDouble(slotBucketTweenPos);
    j["wallTweenPos"] = ShortDouble(wallTweenPos);
    return j;
}
