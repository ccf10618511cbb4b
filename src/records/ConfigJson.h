#pragma once
// Field-by-field JSON mapping for the configuration records. Each record lists its fields once
// in `Visit(v)`; reading walks that list so a wrongly typed value is reported with its JSON
// path, and a missing (or null) key leaves the field at its default.
#include <concepts>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

class ConfigReader;
class ConfigWriter;

template <class T>
concept ConfigRecord = requires(T& t, ConfigReader& r) {
    t.Visit(r);
};

// A value in a table that cannot be mapped onto its field. `path` is the JSON path of the
// value (for example "gold[2].weights[0]").
class ConfigReadError : public std::runtime_error {
  public:
    ConfigReadError(std::string path, const std::string& problem)
        : std::runtime_error(path + ": " + problem), _path(std::move(path)), _problem(problem) {}
    const std::string& path() const { return _path; }
    const std::string& problem() const { return _problem; }

  private:
    std::string _path;
    std::string _problem;
};

class ConfigReader {
  public:
    ConfigReader(const nlohmann::json& object, std::string path)
        : _object(object), _path(std::move(path)) {}

    template <class T>
    void operator()(const char* key, T& field) {
        auto it = _object.find(key);
        if (it == _object.end() || it->is_null()) return;
        Read(*it, field, Member(_path, key));
    }

    static std::string Member(const std::string& path, const std::string& key) {
        return path.empty() ? key : path + "." + key;
    }

    static void Read(const nlohmann::json& j, bool& out, const std::string& path);
    static void Read(const nlohmann::json& j, int32_t& out, const std::string& path);
    static void Read(const nlohmann::json& j, int64_t& out, const std::string& path);
    static void Read(const nlohmann::json& j, float& out, const std::string& path);
    static void Read(const nlohmann::json& j, double& out, const std::string& path);
    static void Read(const nlohmann::json& j, std::string& out, const std::string& path);

    template <class T>
    static void Read(const nlohmann::json& j, std::vector<T>& out, const std::string& path) {
        if (!j.is_array()) throw ConfigReadError(path, "expected an array, found " + Kind(j));
        std::vector<T> items(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            Read(j[i], items[i], path + "[" + std::to_string(i) + "]");
        }
        out = std::move(items);
    }

    template <class T>
    static void Read(const nlohmann::json& j, std::map<std::string, T>& out,
                     const std::string& path) {
        if (!j.is_object()) throw ConfigReadError(path, "expected an object, found " + Kind(j));
        std::map<std::string, T> items;
        for (auto it = j.begin(); it != j.end(); ++it) {
            Read(it.value(), items[it.key()], path + "[\"" + it.key() + "\"]");
        }
        out = std::move(items);
    }

    template <ConfigRecord T>
    static void Read(const nlohmann::json& j, T& out, const std::string& path) {
        if (!j.is_object()) throw ConfigReadError(path, "expected an object, found " + Kind(j));
        ConfigReader r(j, path);
        out.Visit(r);
    }

    // "a string", "an array", ... for messages.
    static std::string Kind(const nlohmann::json& j);

  private:
    const nlohmann::json& _object;
    std::string _path;
};

class ConfigWriter {
  public:
    explicit ConfigWriter(nlohmann::json& object) : _object(object) {}
    template <class T>
    void operator()(const char* key, const T& field) {
        _object[key] = Write(field);
    }

    template <class T>
    static nlohmann::json Write(const T& v) {
        if constexpr (ConfigRecord<T>) {
            nlohmann::json j = nlohmann::json::object();
            ConfigWriter w(j);
            const_cast<T&>(v).Visit(w);  // Visit only reads the fields through a writer
            return j;
        } else {
            return nlohmann::json(v);
        }
    }
    template <class T>
    static nlohmann::json Write(const std::vector<T>& v) {
        nlohmann::json j = nlohmann::json::array();
        for (const auto& e : v)
            j.push_back(Write(e));
        return j;
    }
    template <class T>
    static nlohmann::json Write(const std::map<std::string, T>& v) {
        nlohmann::json j = nlohmann::json::object();
        for (const auto& [k, e] : v)
            j[k] = Write(e);
        return j;
    }

  private:
    nlohmann::json& _object;
};

// Lets `json.get<T>()` and `json(t)` work on every configuration record. Reading throws
// ConfigReadError for a wrongly typed value.
template <ConfigRecord T>
void from_json(const nlohmann::json& j, T& t) {
    ConfigReader::Read(j, t, "");
}
template <ConfigRecord T>
void to_json(nlohmann::json& j, const T& t) {
    j = ConfigWriter::Write(t);
}
