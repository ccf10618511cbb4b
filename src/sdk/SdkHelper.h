#pragma once
// Reading one value out of a remote-configuration or start-up configuration text. Anything
// that does not fit (empty, not a JSON object, member missing or empty, wrong type) gives the
// default; nothing here throws.
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>

class ISdk;

class SdkHelper {
  public:
    // The member `configKey` of the remote content named `abKey`.
    template <class T>
    static T getABConfigVal(ISdk* sdk, const std::string& abKey, const std::string& configKey,
                            T defaultVal);

    // The member `configKey` of a configuration text.
    template <class T>
    static T getInitConfig(const std::string& config, const std::string& configKey, T defaultVal) {
        std::string error;
        std::optional<T> v = ReadMember<T>(config, configKey, &error);
        if (!v) {
            if (!error.empty()) LogError(error);
            return defaultVal;
        }
        return *v;
    }

    // Parses `content` as an object and converts its member. Empty result without `error`
    // for an absent value; with `error` for a malformed one.
    template <class T>
    static std::optional<T> ReadMember(const std::string& content, const std::string& key,
                                       std::string* error);

    // A JSON value as T: booleans, whole numbers in range, or a text holding one of them.
    template <class T>
    static std::optional<T> Convert(const nlohmann::json& v);

    static std::string GetContent(ISdk* sdk, const std::string& abKey);
    // A warning once per distinct fault (the switches are re-read every second), plus the
    // debug error line.
    static void LogError(const std::string& message);
};

template <class T>
std::optional<T> SdkHelper::Convert(const nlohmann::json& v) {
    using nlohmann::json;
    if constexpr (std::is_same_v<T, bool>) {
        if (v.is_boolean()) return v.get<bool>();
        if (v.is_number_integer()) return v.get<int64_t>() != 0;
        if (v.is_string()) {
            const std::string& s = v.get_ref<const std::string&>();
            if (s == "true" || s == "True" || s == "1") return true;
            if (s == "false" || s == "False" || s == "0") return false;
        }
        return std::nullopt;
    } else if constexpr (std::is_integral_v<T>) {
        int64_t n = 0;
        if (v.is_number_integer()) {
            if (v.is_number_unsigned() &&
                v.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
                return std::nullopt;
            n = v.get<int64_t>();
        } else if (v.is_number_float()) {
            double d = v.get<double>();
            // Range first: converting a double outside int64 is undefined.
            if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return std::nullopt;
            if (d != static_cast<double>(static_cast<int64_t>(d))) return std::nullopt;
            n = static_cast<int64_t>(d);
        } else if (v.is_string()) {
            const std::string& s = v.get_ref<const std::string&>();
            size_t used = 0;
            try {
                n = std::stoll(s, &used);
            } catch (...) {
                return std::nullopt;
            }
            if (used != s.size()) return std::nullopt;
        } else {
            return std::nullopt;
        }
        if (n < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
            n > static_cast<int64_t>(std::numeric_limits<T>::max()))
            return std::nullopt;
        return static_cast<T>(n);
    } else if constexpr (std::is_floating_point_v<T>) {
        auto fits = [](double d) -> std::optional<T> {
            if (!(std::fabs(d) <= static_cast<double>(std::numeric_limits<T>::max())))
                return std::nullopt;
            return static_cast<T>(d);
        };
        if (v.is_number()) return fits(v.get<double>());
        if (v.is_string()) {
            try {
                size_t used = 0;
                const std::string& s = v.get_ref<const std::string&>();
                double d = std::stod(s, &used);
                if (used == s.size()) return fits(d);
            } catch (...) {
            }
        }
        return std::nullopt;
    } else {
        static_assert(std::is_same_v<T, std::string>, "unsupported remote value type");
        if (v.is_string()) return v.get<std::string>();
        return v.dump();
    }
}

template <class T>
std::optional<T> SdkHelper::ReadMember(const std::string& content, const std::string& key,
                                       std::string* error) {
    if (content.empty() || key.empty()) return std::nullopt;
    nlohmann::json j = nlohmann::json::parse(content, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        if (error) *error = "not a JSON object: " + content.substr(0, 80);
        return std::nullopt;
    }
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::nullopt;
    if (it->is_string() && it->get_ref<const std::string&>().empty()) return std::nullopt;
    std::optional<T> v = Convert<T>(*it);
    if (!v && error) *error = "member \"" + key + "\" has an unusable value: " + it->dump();
    return v;
}

template <class T>
T SdkHelper::getABConfigVal(ISdk* sdk, const std::string& abKey, const std::string& configKey,
                            T defaultVal) {
    if (!sdk || abKey.empty() || configKey.empty()) return defaultVal;
    std::string error;
    std::optional<T> v = ReadMember<T>(GetContent(sdk, abKey), configKey, &error);
    if (!v) {
        if (!error.empty()) LogError(abKey + ": " + error);
        return defaultVal;
    }
    return *v;
}
