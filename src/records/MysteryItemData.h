#pragma once
// Saved record of its presenter; the fields arrive with the presenter's rules.
#include <nlohmann/json.hpp>

struct MysteryItemData {
    // Keeps the JSON form an object while the record has no fields yet.
    friend void to_json(nlohmann::json& j, const MysteryItemData&) { j = nlohmann::json::object(); }
    friend void from_json(const nlohmann::json& j, MysteryItemData&) {
        if (!j.is_object())
            throw nlohmann::json::type_error::create(302, "MysteryItemData must be an object", &j);
    }
};
