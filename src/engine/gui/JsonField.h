#pragma once
// Reading one field of a UI package definition without trusting its type.
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>

namespace engine {

void ReportUIError(const std::string& address, const std::string& what);

// Whether `v` holds a T: a text, a boolean, or a number within T's range (a double too large
// for a float, or a fraction for an int, does not).
template <class T>
bool Fits(const nlohmann::json& v) {
    if constexpr (std::is_same_v<T, std::string>) {
        return v.is_string();
    } else if constexpr (std::is_same_v<T, bool>) {
        return v.is_boolean();
    } else if constexpr (std::is_floating_point_v<T>) {
        return v.is_number() && std::fabs(v.get<double>()) <= std::numeric_limits<T>::max();
    } else {
        static_assert(std::is_integral_v<T> && std::is_signed_v<T>);
        if (v.is_number_unsigned())
            return v.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<T>::max());
        return v.is_number_integer() && v.get<int64_t>() >= std::numeric_limits<T>::min() &&
               v.get<int64_t>() <= std::numeric_limits<T>::max();
    }
}

// j[key] when it is there and Fits, else `def`. A value of another type is reported for
// `where` and skipped, as the package loader promises for every malformed field.
template <class T>
T FieldOr(const nlohmann::json& j, const char* key, T def, const std::string& where) {
    if (!j.is_object()) return def;
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return def;
    if (Fits<T>(*it)) return it->get<T>();
    ReportUIError(where, std::string("\"") + key +
                             "\" has the wrong type or range: " + it->dump().substr(0, 80));
    return def;
}

// A [width, height] pair of floats.
inline bool IsSize(const nlohmann::json& s) {
    return s.is_array() && s.size() == 2 && Fits<float>(s[0]) && Fits<float>(s[1]);
}

}  // namespace engine
