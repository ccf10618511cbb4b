#pragma once
#include <nlohmann/json.hpp>
#include <string>

namespace records {

// A record's JSON must be an object; anything else is a corrupt value.
inline void RequireObject(const nlohmann::json& j, const char* record) {
    if (!j.is_object())
        throw nlohmann::json::type_error::create(302, std::string(record) + " must be an object",
                                                 &j);
}

// Saved records keep their defaults for keys that are absent or null, so a save written before a
// field existed still loads. A key of the wrong type throws: the data store treats the value as
// corrupt instead of half-loading it.
template <class T>
void ReadKey(const nlohmann::json& j, const char* key, T& out) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return;
    it->get_to(out);
}

}  // namespace records
