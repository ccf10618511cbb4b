#pragma once
// Saved record of its presenter; the fields arrive with the presenter's rules.
#include <nlohmann/json.hpp>

struct WorldData {
    // Keeps the JSON form an object while the record has no fields yet.
    friend void to_json(nlohmann::json& j, const WorldData&) { j = nlohmann::json::object(); }
    friend void from_json(const nlohmann::json& j, WorldData&) {
        if (!j.is_object())
            throw nlohmann::json::type_error::create(302, "WorldData must be an object", &j);
    }
};
