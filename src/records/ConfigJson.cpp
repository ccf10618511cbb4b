/*
 * Converts single JSON values to C++ scalars for the configuration records and throws
 * ConfigReadError with the value's path when the type does not fit. Each Read overload checks
 * first and assigns last, so a throw leaves out unchanged. Both integer overloads share
 * ReadInteger, and Kind supplies the wording of the messages.
 */
#include "records/ConfigJson.h"

#include <cmath>
#include <limits>

namespace {

// For an int32_t at maxCoinCount, 3000000000 fails with "maxCoinCount: integer 3000000000 is out
// of range".
template <class I>
I ReadInteger(const nlohmann::json& j, const std::string& path) {
    // Unsigned comes first because is_number_integer is also true for unsigned values; read as
    // int64_t, 18446744073709551615 would turn into -1 and pass the range check.
    if (j.is_number_unsigned()) {
        auto v = j.get<uint64_t>();
        if (v > static_cast<uint64_t>(std::numeric_limits<I>::max())) {
            throw ConfigReadError(path, "integer " + std::to_string(v) + " is out of range");
        }
        return static_cast<I>(v);
    }
    if (j.is_number_integer()) {
        auto v = j.get<int64_t>();
        if (v < std::numeric_limits<I>::min() || v > std::numeric_limits<I>::max()) {
            throw ConfigReadError(path, "integer " + std::to_string(v) + " is out of range");
        }
        return static_cast<I>(v);
    }
    if (j.is_number_float()) {
        double d = j.get<double>();
        // 10.0 is an integer written by a generator; 10.5 is a mistake.
        if (std::isfinite(d) && d == std::floor(d) &&
            d >= static_cast<double>(std::numeric_limits<I>::min()) &&
            d <= static_cast<double>(std::numeric_limits<I>::max())) {
            return static_cast<I>(d);
        }
        throw ConfigReadError(path, "expected an integer, found " + j.dump());
    }
    throw ConfigReadError(path, "expected an integer, found " + ConfigReader::Kind(j));
}

}  // namespace

std::string ConfigReader::Kind(const nlohmann::json& j) {
    switch (j.type()) {
        case nlohmann::json::value_t::null:
            return "null";
        case nlohmann::json::value_t::object:
            return "an object";
        case nlohmann::json::value_t::array:
            return "an array";
        case nlohmann::json::value_t::string:
            return "a string";
        case nlohmann::json::value_t::boolean:
            return "a boolean";
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
            return "an integer";
        case nlohmann::json::value_t::number_float:
            return "a number";
        // Binary and discarded values end up here.
        default:
            return "an unsupported value";
    }
}

// 0 and 1 are not accepted: 1 fails with "expected true or false, found an integer".
void ConfigReader::Read(const nlohmann::json& j, bool& out, const std::string& path) {
    if (!j.is_boolean()) throw ConfigReadError(path, "expected true or false, found " + Kind(j));
    out = j.get<bool>();
}

void ConfigReader::Read(const nlohmann::json& j, int32_t& out, const std::string& path) {
    out = ReadInteger<int32_t>(j, path);
}

void ConfigReader::Read(const nlohmann::json& j, int64_t& out, const std::string& path) {
    out = ReadInteger<int64_t>(j, path);
}

void ConfigReader::Read(const nlohmann::json& j, double& out, const std::string& path) {
    // is_number also covers integers, so 3 reads as 3.0.
    if (!j.is_number()) throw ConfigReadError(path, "expected a number, found " + Kind(j));
    out = j.get<double>();
}

// Goes through the double overload for the type check and message, then narrows, so 0.1 becomes
// the nearest float.
void ConfigReader::Read(const nlohmann::json& j, float& out, const std::string& path) {
    double d = 0;
    Read(j, d, path);
    out = static_cast<float>(d);
}

void ConfigReader::Read(const nlohmann::json& j, std::string& out, const std::string& path) {
    if (!j.is_string()) throw ConfigReadError(path, "expected a string, found " + Kind(j));
    out = j.get<std::string>();
}
